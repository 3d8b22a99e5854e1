// A bad environment: an INI that cannot be read, no database, an output directory missing or
// read-only, a full disk, a damaged spreadsheet. Each is a French message with exit status 1,
// and the files written before are left as they were.

#include "cli_runner.h"
#include "crash_fixture.h"
#include "server_database.h"
#include "spreadsheet.h"
#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vk;
using namespace vk::test;

namespace {

// Runs veskaro-cli under /bin/sh with a file-size limit in the shell's blocks (512 bytes for
// dash, 1 KiB for bash; 0: none), as the full disk or quota a write may meet; run by root, it runs as user nobody so that directory permissions
// apply to it.
CliRun runConstrained(const QStringList& args, int fileBlocks, const QString& workDir)
{
    const QString cli = qEnvironmentVariable("VESKARO_CLI", QStringLiteral(VK_CLI_PATH));
    QStringList command;
    if (::geteuid() == 0)
        command << "setpriv" << "--reuid=nobody" << "--regid=nogroup" << "--clear-groups";
    command << "/bin/sh" << "-c"
            << (fileBlocks > 0 ? QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(fileBlocks)
                               : QStringLiteral("exec \"$0\" \"$@\""))
            << cli << args;
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(command.takeFirst(), command);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A directory others may enter and read, or write too (the program may run as another user).
void openToEveryone(const QString& path, bool writable = false)
{
    QFile::setPermissions(path, QFile::Permissions(writable ? 0x7777 : 0x7755));
}

} // namespace

TEST(BadEnvironment, AnUnreadableIniOrAMissingDatabaseIsAFrenchFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("CheminBase.ini"));  // there, but not a file to read
    auto unreadable = runCli({"--ini", dir.filePath("CheminBase.ini"), "sql",
                              "SELECT 1 FROM RDB$DATABASE"});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_TRUE(unreadable.err.contains("Vérifier le chemin de la base!")) << unreadable.err.toStdString();

    QFile ini(dir.filePath("vide.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[CheminBase]\nRep=%1\n").arg(dir.path()).toUtf8());
    ini.close();
    auto missing = runCli({"--ini", ini.fileName(), "generate", "--company", kDemoCompany,
                           "--out", dir.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("Impossible d'ouvrir la base de données")) << missing.err.toStdString();
}

// Every command that writes files, into a directory that is missing, read-only or on a full
// disk: refused in French with status 1, the earlier files unchanged and nothing left behind.
TEST(BadEnvironment, FilesThatCannotBeWrittenAreRefusedAndTheEarlierOnesKept)
{
    VK_SERVER_DATABASE_OR_SKIP(server, true);  // the database's own writes stay unlimited
    QTemporaryDir dir;
    openToEveryone(dir.path());
    const QString ini = server.writeIni(dir.path());
    QFile::setPermissions(ini, QFile::Permissions(0x6644));
    const QString out = dir.filePath("sortie");
    ASSERT_TRUE(QDir().mkpath(out));
    openToEveryone(out, true);

    struct Command {
        QStringList args;  // "@" is the output directory
    };
    const std::vector<Command> commands = {
        {{"generate", "--company", kDemoCompany, "--out", "@"}},
        {{"tej-xml", "--company", kDemoCompany, "--declaration", "1", "--out", "@"}},
        {{"print", "annexe", "--company", kDemoCompany, "--annexe", "1", "--out", "@/a.pdf"}},
    };
    auto with = [&](const Command& c, const QString& target) {
        QStringList args{"--ini", ini};
        for (const QString& a : c.args)
            args << QString(a).replace("@", target);
        return args;
    };
    for (const Command& c : commands) {
        const CliRun first = runConstrained(with(c, out), 0, dir.path());
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    }
    const auto earlier = visibleFiles(out);
    ASSERT_GE(earlier.size(), size_t(3));

    for (const Command& c : commands) {
        const CliRun missing = runConstrained(with(c, dir.filePath("absent")), 0, dir.path());
        EXPECT_EQ(missing.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_FALSE(missing.err.isEmpty());

        const CliRun full = runConstrained(with(c, out), 2, dir.path());
        EXPECT_EQ(full.exitCode, 1) << c.args.join(' ').toStdString() << full.err.toStdString();
        EXPECT_TRUE(full.err.contains("Impossible d'écrire le fichier")) << full.err.toStdString();

        QFile::setPermissions(out, QFile::Permissions(0x5555));
        const CliRun readOnly = runConstrained(with(c, out), 0, dir.path());
        openToEveryone(out, true);
        EXPECT_EQ(readOnly.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(readOnly.err.contains("Impossible d'écrire le fichier")) << readOnly.err.toStdString();

        EXPECT_TRUE(visibleFiles(out) == earlier) << c.args.join(' ').toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(earlier.size()));
    }
}

// A damaged .xls that the spreadsheet library reads past its buffers (found by fuzzing): a
// French refusal naming the file, and the next file reads as usual.
TEST(BadEnvironment, ADamagedSpreadsheetIsRefusedAndTheNextOneRead)
{
    const QString damaged = QStringLiteral(VK_FIXTURES "/overread.xls");
    auto refused = imports::readSpreadsheet(damaged);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("overread.xls")) << refused.error().message.toStdString();
    EXPECT_TRUE(refused.error().message.contains("endommagé")) << refused.error().message.toStdString();
    auto good = imports::readSpreadsheet(QStringLiteral(VK_FIXTURES "/../../spreadsheet/fixtures/sample.xls"));
    ASSERT_TRUE(good.ok()) << good.error().message.toStdString();
    EXPECT_EQ(good->sheets.front().cell(1, 1).toString(), QStringLiteral("Société Générale à Tunis"));
}
