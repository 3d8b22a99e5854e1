#include "database.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
