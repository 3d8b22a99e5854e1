#include "database.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vk::Error;
using vk::Settings;

namespace {

// Runs with the current directory set to dir/run, so "../CheminBase.ini" is dir's.
struct InDirectory {
    explicit InDirectory(const QString& dir) : m_old(QDir::currentPath())
    {
        QDir(dir).mkpath(QStringLiteral("run"));
        QDir::setCurrent(dir + QStringLiteral("/run"));
    }
    ~InDirectory() { QDir::setCurrent(m_old); }
    QString m_old;
};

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
    Settings s = Settings::load();
    EXPECT_FALSE(s.iniFound);
    EXPECT_EQ(s.rep, QStringLiteral("Vérifier le chemin de la base!"));
    EXPECT_EQ(s.modelesExcel, QStringLiteral("Répertoire excel non défini!"));
    EXPECT_EQ(s.databasePath(), QStringLiteral("Vérifier le chemin de la base!/VESKARO.gdb"));

    auto db = vk::db::Database::attach(s.databasePath());
    ASSERT_FALSE(db.ok());
    EXPECT_TRUE(db.error().message.contains(
        QStringLiteral("« Vérifier le chemin de la base!/VESKARO.gdb »")));
    // The message also names the INI file looked for, so that the user knows where to put it.
    const QString shown = s.connectionFailure(db.error()).message;
    EXPECT_TRUE(shown.contains("Vérifier le chemin de la base!/VESKARO.gdb"));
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
        const QString ini = dir.filePath("CheminBase.ini");
        write(ini, c.text);
        const QString shown = Settings::load(ini).connectionFailure(engine).message;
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
    write(dir.filePath(QStringLiteral("other.ini")), "[CheminBase]\nRep=/srv/donn\xe9\x65s\n");
    Settings s = Settings::load(dir.filePath(QStringLiteral("other.ini")));
    EXPECT_EQ(s.rep, QStringLiteral("/srv/données"));
    EXPECT_EQ(s.modelesExcel, Settings::kMissingExcelDir);
}

TEST(Settings, RemotePathsAreRecognised)
{
    EXPECT_TRUE(vk::db::isRemotePath(QStringLiteral("serveur:/data/VESKARO.gdb")));
    EXPECT_TRUE(vk::db::isRemotePath(QStringLiteral("127.0.0.1/3051:/data/VESKARO.gdb")));
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("/data/VESKARO.gdb")));
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("/data/a:b/VESKARO.gdb")));
    EXPECT_FALSE(vk::db::isRemotePath(QStringLiteral("C:\\data\\VESKARO.gdb")));
}
