/*
 * Tests the first-start dialog as a user with no configuration would meet it. NewUser points the
 * XDG configuration and data directories into a temporary home, clears VESKARO_INI and moves into
 * a fresh working directory, then restores all of these when it is destroyed. Each test builds a
 * dialog on Settings::find(), picks a choice and calls accept(). It then checks the result, the
 * last recorded message and whether the ini file was written, and uses companies() to count the
 * companies in the chosen directory.
 */
#include "first_start.h"
#include "gui_test.h"
#include "test_database.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;

namespace {

// A user without any configuration: XDG directories of their own, nothing else.
struct NewUser {
    QTemporaryDir home;
    // The user's own values are read by these member initialisers, before the constructor body
    // replaces them.
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray oldData = qgetenv("XDG_DATA_HOME");
    QByteArray oldIni = qgetenv("VESKARO_INI");
    QString oldDirectory = QDir::currentPath();
    test::MessageRecorder messages;
    NewUser()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qunsetenv("VESKARO_INI");
        // Started from the menu: the working directory is the home directory.
        QDir(home.path()).mkpath("user");
        QDir::setCurrent(home.filePath("user"));
    }
    ~NewUser()
    {
        QDir::setCurrent(oldDirectory);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("XDG_DATA_HOME", oldData);
        // VESKARO_INI is put back only if it had a value; if it was unset or empty before, it
        // stays unset.
        if (!oldIni.isEmpty())
            qputenv("VESKARO_INI", oldIni);
    }
    QString iniPath() const { return home.filePath("config/veskaro/CheminBase.ini"); }
    // Searched afresh on each call, so it sees the environment NewUser set up.
    static Settings searched() { return Settings::find(); }
};

// Counts the rows of SOCIETE in VESKARO.gdb under the given directory. Returns -1 when the
// database cannot be attached or the count fails.
int companies(const QString& rep)
{
    auto db = db::Database::attach(rep + "/VESKARO.gdb");
    if (!db)
        return -1;
    auto n = db->scalar("SELECT COUNT(*) FROM SOCIETE");
    (void)db->close();
    return n ? n->toInt() : -1;
}

} // namespace

TEST(FirstStart, CreatesTheDemoDatabaseInTheUserDataDirAndWritesTheConfiguration)
{
    NewUser user;
    app::FirstStartDialog dialog(user.searched());
    // The create choice is checked by default, and the demo choice is picked on top of it.
    EXPECT_TRUE(dialog.createChoice()->isChecked());
    dialog.demoChoice()->setChecked(true);
    dialog.show();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << user.messages.last().toStdString();

    const Settings written = Settings::find();
    ASSERT_TRUE(written.iniFound);
    EXPECT_EQ(written.iniPath, user.iniPath());
    EXPECT_EQ(written.rep, user.home.filePath("data/veskaro"));
    EXPECT_TRUE(QDir(written.modelesExcel).exists());
    EXPECT_EQ(dialog.settings().rep, written.rep);
    // The demo database holds one company.
    EXPECT_EQ(companies(written.rep), 1);

    // Asked again (the configuration removed), the database there is not replaced.
    QFile::remove(user.iniPath());
    app::FirstStartDialog again(user.searched());
    again.accept();
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_TRUE(user.messages.last().contains("existe déjà")) << user.messages.last().toStdString();
    // Refused before anything is written: no ini file appears, and the company count is unchanged.
    EXPECT_FALSE(QFile::exists(user.iniPath()));
    EXPECT_EQ(companies(written.rep), 1);
}

// Opening a file or a server is checked before anything is written: a wrong choice is
// refused in French and leaves no configuration.
TEST(FirstStart, AnExistingDatabaseOrAServerIsTriedBeforeItIsSaved)
{
    NewUser user;
    test::TestDatabase existing(true);
    // The test database is closed before its file is copied into the temporary home.
    ASSERT_TRUE(existing.db().close().ok());
    QFile::copy(existing.path(), user.home.filePath("autre.gdb"));

    struct Case {
        bool server;
        QString text;
        QString refusal;  // empty: accepted
    };
    // Each refusal is matched on part of its message. The copied file under another name gets a
    // message naming VESKARO.gdb; the other refusals are a missing file, a server text not of the
    // form serveur:/répertoire, and a server that cannot be opened. Only the test database's own
    // path is accepted.
    const Case cases[] = {
        {false, user.home.filePath("autre.gdb"), "VESKARO.gdb"},
        {false, user.home.filePath("absente/VESKARO.gdb"), "n'existe pas"},
        {true, "pas un serveur", "serveur:/répertoire"},
        {true, "127.0.0.1/1:/nulle/part", "Impossible d'ouvrir"},
        {false, existing.path(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        user.messages.clear();
        app::FirstStartDialog dialog(user.searched());
        (c.server ? dialog.serverChoice() : dialog.openChoice())->setChecked(true);
        (c.server ? dialog.serverPath() : dialog.openPath())->setText(c.text);
        // With an open or server choice checked, the demo choice is disabled.
        EXPECT_FALSE(dialog.demoChoice()->isEnabled());
        dialog.accept();
        if (!c.refusal.isEmpty()) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(user.messages.last().contains(c.refusal))
                << user.messages.last().toStdString();
            EXPECT_FALSE(QFile::exists(user.iniPath()));
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << user.messages.last().toStdString();
        const Settings written = Settings::find();
        EXPECT_TRUE(written.iniFound);
        // Once accepted, the data directory is the directory of the existing database.
        EXPECT_EQ(written.rep, existing.dir());
        EXPECT_EQ(companies(written.rep), 1);
    }
}
