#include "test_database.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace vk;

namespace {

// True once the process has the file open (it has attached the database).
bool hasOpen(qint64 pid, const QString& file)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == file)
            return true;
    return false;
}

} // namespace

// A logout (SIGTERM) or Ctrl+C (SIGINT) quits the program with status 128 + signal, although
// the database client library sets handlers of its own when it attaches; what was committed
// stays and nothing is left in the working directory.
TEST(Termination, TheProgramQuitsOnSigtermAndSigint)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        test::TestDatabase t(true);
        const QString ini = t.writeIni();
        ASSERT_TRUE(t.db().close().ok());  // one program at a time on an embedded file
        QTemporaryDir work;

        QProcess program;
        program.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VK_GUI_PATH), {"--ini", ini});
        ASSERT_TRUE(program.waitForStarted());
        const QString file = QFileInfo(t.path()).canonicalFilePath();
        for (int i = 0; i < 600 && !hasOpen(program.processId(), file); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(hasOpen(program.processId(), file)) << "the program never opened the base";

        ::kill(pid_t(program.processId()), sig);
        const bool ended = program.waitForFinished(30000);
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended) << "still running after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + sig);

        auto db = db::Database::attach(t.path());
        ASSERT_TRUE(db.ok()) << db.error().message.toStdString();
        auto n = db->scalar("SELECT COUNT(*) FROM SOCIETE");
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(n->toInt(), 1);
        const QDir workDir(work.path());
        EXPECT_EQ(workDir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}
