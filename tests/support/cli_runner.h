#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vk::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs veskaro-cli (the one built here, or $VESKARO_CLI) with the arguments, in workDir if given.
CliRun runCli(const QStringList& args, const QString& workDir = QString());

} // namespace vk::test
