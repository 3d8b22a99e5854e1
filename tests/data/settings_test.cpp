/*
 * Tests how Settings finds and reads CheminBase.ini, builds the database path and wraps a
 * connection error with what was read or looked for. It also covers the XDG user directories,
 * writing an INI and telling remote database paths from local ones. InDirectory and EnvVar change
 * process-wide state, the current directory and the environment, and restore it when destroyed.
 * Every test that depends on them therefore declares them before calling Settings and lets them
 * unwind in reverse order at scope end.
 */
#include "database.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::Error;
using vk::Settings;

namespace {

// Runs with the current directory set to dir/run, so "../CheminBase.ini" is dir's.
struct InDirectory {
    // The old directory is saved before it is changed, so the destructor can restore it.
    explicit InDirectory(const QString& dir) : m_old(QDir::currentPath())
    {
        // The run subdirectory is created so that the parent of the new current directory is dir
        // itself.
        QDir(dir).mkpath(QStringLiteral("run"));
        QDir::setCurrent(dir + QStringLiteral("/run"));
    }
    // The destructor also runs when an ASSERT returns early from the test body, so later tests
    // never start in a deleted temporary directory.
    ~InDirectory() { QDir::setCurrent(m_old); }
    QString m_old;
};

// The ASSERT inside returns only from this helper, not from the calling test; QFile closes and
// flushes when it goes out of scope.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Settings, MissingFileGivesTheDefaultTextsAndTheFailureNamesThePath)
{
    QTemporaryDir dir;
    InDirectory cd(dir.path());
    // No CheminBase.ini exists in dir, so every field keeps its default text.
    Settings s = Settings::load();
    EXPECT_FALSE(s.iniFound);
    EXPECT_EQ(s.rep, QStringLiteral("Vérifier le chemin de la base!"));
    EXPECT_EQ(s.modelesExcel, QStringLiteral("Répertoire excel non défini!"));
    // The file name is appended even to the default text, so the path shown on failure is always
    // the one that attach tried.
    EXPECT_EQ(s.databasePath(), QStringLiteral("Vérifier le chemin de la base!/VESKARO.gdb"));

    auto db = vk::db::Database::attach(s.databasePath());
    ASSERT_FALSE(db.ok());
    EXPECT_TRUE(db.error().message.contains(
        QStringLiteral("« Vérifier le chemin de la base!/VESKARO.gdb »")));
    // The message also names the INI file looked for, so that the user knows where to put it.
    const QString shown = s.connectionFailure(db.error()).message;
    EXPECT_TRUE(shown.contains("Vérifier le chemin de la base!/VESKARO.gdb"));
    // The expected path is resolved from dir/run, the directory that load() searches from.
    EXPECT_TRUE(shown.contains(QStringLiteral("Fichier de configuration introuvable : « %1 »")
                                   .arg(QDir::current().absoluteFilePath("../CheminBase.ini"))))
        << shown.toStdString();
}

// An INI without Rep (or with an empty one) is named with what it lacks; one with Rep is
// named with the directory it gave.
TEST(Settings, ConnectionFailureNamesTheIniReadAndWhatItLacks)
{
    QTemporaryDir dir;
    const Error engine = Error::of("Impossible d'ouvrir la base de données");
    const struct {
        QByteArray text;
        QString expected;
    } cases[] = {
        {"[CheminBase]\nModelessexcel=/m\n", "ne donne pas le répertoire de la base"},
        {"[CheminBase]\nRep=\n", "ne donne pas le répertoire de la base"},
        {"[Autre]\nRep=/srv\n", "ne donne pas le répertoire de la base"},
        {"[CheminBase]\nRep=/srv/base\n", "Répertoire de la base lu dans"},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same file and loads it by explicit path, so the current
        // directory does not matter here.
        const QString ini = dir.filePath("CheminBase.ini");
        write(ini, c.text);
        const QString shown = Settings::load(ini).connectionFailure(engine).message;
        // The engine's message comes first, and the INI explanation is added after it.
        EXPECT_TRUE(shown.startsWith(engine.message)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("« %1 »").arg(ini))) << shown.toStdString();
    }
}

TEST(Settings, ReadsTheParentIniIgnoringCaseAndKeepsRepAsWritten)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("CheminBase.ini")),
          "; comment\r\n[cheminbase]\r\nREP = /data/veskaro/ \r\nModelesSexcel=/modeles\r\n");
    InDirectory cd(dir.path());
    Settings s = Settings::load();
    EXPECT_TRUE(s.iniFound);
    EXPECT_EQ(s.rep, QStringLiteral("/data/veskaro/"));
    EXPECT_EQ(s.databasePath(), QStringLiteral("/data/veskaro//VESKARO.gdb"));
    EXPECT_EQ(s.modelesExcel, QStringLiteral("/modeles"));
}

TEST(Settings, MissingKeyFallsBackAndAnsiTextIsRead)
{
    QTemporaryDir dir;
    // The byte after "donn" is not valid UTF-8, so reading it as the expected "données" shows that
    // ANSI text is accepted.
    write(dir.filePath(QStringLiteral("other.ini")), "[CheminBase]\nRep=/srv/donn\xe9\x65s\n");
    Settings s = Settings::load(dir.filePath(QStringLiteral("other.ini")));
    EXPECT_EQ(s.rep, QStringLiteral("/srv/données"));
    // ModelesSexcel is absent, so its default constant is used.
    EXPECT_EQ(s.modelesExcel, Settings::kMissingExcelDir);
}

TEST(Settings, RemotePathsAreRecognised)
{
    EXPECT_TRUE(vk::db::isRemotePath(QStringLiteral("serveur:/data/VESKARO.gdb")));
    // A host or address, even with a port, followed by a colon marks a remote path.
    EXPECT_TRUE(vk::db::isRemotePath(QStringLiteral("127.0.0.1/3051:/data/VESKARO.gdb")));
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("/data/VESKARO.gdb")));
    // A colon that comes after a slash is part of a local path.
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("/data/a:b/VESKARO.gdb")));
    // A drive letter is not taken for a host name.
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("C:\\data\\VESKARO.gdb")));
}

namespace {

// Sets an environment variable for the test's length (unset when value is empty).
struct EnvVar {
    // Both the old value and whether the variable was set are kept, because qgetenv gives an empty
    // array both for an unset variable and for one set to empty.
    EnvVar(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name))
    {
        m_had = qEnvironmentVariableIsSet(name);
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value.toUtf8());
    }
    ~EnvVar() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

// --ini, then VESKARO_INI, then ../CheminBase.ini, then the user's XDG file; each present file
// hides the later ones, and one named explicitly is kept even when missing.
TEST(Settings, TheConfigurationIsLookedForInOrder)
{
    // givenMissing names --ini without writing the file, so a file that is named explicitly but
    // absent can be told apart from no --ini at all.
    struct Case {
        const char* name;
        bool given, env, parent, user;
        bool givenMissing;
        const char* expectedRep;
    };
    const Case cases[] = {
        {"all present", true, true, true, true, false, "/given"},
        {"no --ini", false, true, true, true, false, "/env"},
        {"no variable", false, false, true, true, false, "/parent"},
        {"only the user's", false, false, false, true, false, "/user"},
        {"none", false, false, false, false, false, nullptr},
        {"--ini names a missing file", true, false, true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto ini = [&](const QString& path, const char* rep) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            write(path, QByteArray("[CheminBase]\nRep=") + rep + '\n');
        };
        const QString given = dir.filePath("given.ini");
        const QString env = dir.filePath("env.ini");
        const QString user = dir.filePath("config/veskaro/CheminBase.ini");
        if (c.given && !c.givenMissing)
            ini(given, "/given");
        if (c.env)
            ini(env, "/env");
        if (c.parent)
            ini(dir.filePath("CheminBase.ini"), "/parent");
        if (c.user)
            ini(user, "/user");
        // XDG_CONFIG_HOME points into dir, so the user file used is always the temporary one.
        EnvVar config("XDG_CONFIG_HOME", dir.filePath("config"));
        // An empty value unsets VESKARO_INI, so a variable left set by the calling environment
        // cannot leak in.
        EnvVar variable("VESKARO_INI", c.env ? env : QString());
        InDirectory cd(dir.path());

        // An empty string means no --ini was given.
        const Settings s = Settings::find(c.given ? given : QString());
        EXPECT_EQ(Settings::userIniPath(), user);
        EXPECT_EQ(s.iniFound, c.expectedRep != nullptr);
        if (c.expectedRep) {
            EXPECT_EQ(s.rep, QString::fromLatin1(c.expectedRep));
            // When a file was found, only its Rep value is checked.
            continue;
        }
        // What was looked for is said in French, each path written out.
        const QString text = s.searchedText();
        if (c.givenMissing) {
            // A missing file named explicitly is the only one looked for; the search does not fall
            // back to the others.
            EXPECT_EQ(s.searched, QStringList{given});
            EXPECT_TRUE(text.contains(given)) << text.toStdString();
        } else {
            // With neither --ini nor the variable set, only the parent and user paths are
            // searched, in that order.
            EXPECT_EQ(s.searched, (QStringList{dir.filePath("CheminBase.ini"), user}));
            EXPECT_TRUE(text.contains(dir.filePath("CheminBase.ini")) && text.contains(user))
                << text.toStdString();
        }
    }
}

TEST(Settings, UserDirectoriesFollowXdgAndIgnoreRelativeValues)
{
    // An absolute XDG_DATA_HOME is used with "veskaro" appended.
    EnvVar data("XDG_DATA_HOME", QStringLiteral("/srv/donnees"));
    EXPECT_EQ(Settings::userDataDir(), QStringLiteral("/srv/donnees/veskaro"));
    EnvVar config("XDG_CONFIG_HOME", QStringLiteral("relatif/config"));
    // A relative XDG_CONFIG_HOME is ignored, and the home directory's .config is used instead.
    EXPECT_EQ(Settings::userIniPath(), QDir::homePath() + "/.config/veskaro/CheminBase.ini");
}

TEST(Settings, AWrittenConfigurationReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/CheminBase.ini");
    // Directories a and b do not exist yet, and writing is still expected to succeed.
    ASSERT_TRUE(Settings::writeIni(path, "/données/veskaro", "/données/modèles").ok());
    const Settings s = Settings::load(path);
    EXPECT_TRUE(s.iniFound);
    EXPECT_EQ(s.rep, QStringLiteral("/données/veskaro"));
    EXPECT_EQ(s.modelesExcel, QStringLiteral("/données/modèles"));
}
