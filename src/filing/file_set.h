#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace vk::filing {

struct OutputFile {
    QString name;        // file name inside the target directory
    QByteArray content;
};

// Writes the files into the directory all together or not at all: each is first written
// under a temporary name in that directory, and only when every one is complete (and on
// disk) are they renamed to their names, each replacing the older file of its name in one
// step. On failure the older files are left (or put back) as they were and no temporary
// file remains. A program killed while renaming leaves a note of the renames in the
// directory: the next write there (or finishInterruptedWrite) completes them first.
Status writeFilesTogether(const QString& directory, const std::vector<OutputFile>& files);

// Completes the renames of a write killed halfway through them, so that the directory holds
// the whole new set; nothing to do when no write was interrupted there.
Status finishInterruptedWrite(const QString& directory);

} // namespace vk::filing
