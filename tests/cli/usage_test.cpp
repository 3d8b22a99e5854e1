#include "cli_runner.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::test::runCli;

// Every command listed by --help explains itself on "COMMAND --help" (and -h), on standard
// output with status 0, without looking for a database or asking for its options.
TEST(CliUsage, EveryCommandPrintsItsUsageOnHelp)
{
    const auto help = runCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    QStringList commands;
    static const QRegularExpression usageLine(QStringLiteral("^  ([a-z][a-z0-9-]*)( |$)"));
    for (const QString& line : help.out.split(u'\n')) {
        const auto m = usageLine.match(line);
        if (m.hasMatch())
            commands << m.captured(1);
    }
    EXPECT_GE(commands.size(), 11) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("VESKARO_INI")) << "the lookup order is documented";

    for (const QString& command : commands) {
        for (const char* flag : {"--help", "-h"}) {
            if (command == "print" && QByteArray(flag) == "-h")
                continue;  // print documents its own --help only
            SCOPED_TRACE(command.toStdString() + ' ' + flag);
            const auto usage = runCli({command, QString::fromLatin1(flag)});
            EXPECT_EQ(usage.exitCode, 0) << usage.err.toStdString();
            EXPECT_TRUE(usage.out.contains(command)) << usage.out.toStdString();
            EXPECT_FALSE(usage.err.contains("Option inconnue")) << usage.err.toStdString();
        }
    }
}

// Without any configuration the command says which files it looked for, and init-db does not
// turn the placeholder path into a directory.
TEST(CliUsage, AMissingConfigurationNamesTheFilesLookedFor)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("run");
    for (const QStringList& args : {QStringList{"sql", "select 1 from rdb$database"},
                                    QStringList{"init-db", "--demo"}}) {
        const auto run = runCli(args, dir.filePath("run"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(dir.filePath("CheminBase.ini"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("veskaro/CheminBase.ini")) << run.err.toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath("run")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}
