#include "cli_runner.h"

namespace vk::test {

CliRun runCli(const QStringList& args, const QString& workDir)
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // The machine's own configuration (a user's, or a developer's) stays out of the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VESKARO_INI"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/veskaro-tests"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("VESKARO_CLI", QStringLiteral(VK_CLI_PATH)), args);
    p.waitForFinished(120000);
    CliRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace vk::test
