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
// under a temporary name in that directory, and only when every one is complete are they
// renamed to their names, replacing older files of the same names. On failure the older
// files are left (or put back) as they were and no temporary file remains.
Status writeFilesTogether(const QString& directory, const std::vector<OutputFile>& files);

} // namespace vk::filing
