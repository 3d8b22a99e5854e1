/*
 * Gives a test its own copy of the template database inside the directory named in
 * VESKARO_TEST_SERVER, attached through the server. create() splits the variable, copies the
 * template into a new directory, opens the copy so the folders and the file are readable and
 * writable for every user, and checks the server answers. path(), attach() and writeIni() all
 * build on m_rep. The destructor removes the directory.
 */
#include "server_database.h"

#include "test_database.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace vk::test {

std::optional<ServerDatabase> ServerDatabase::create(bool withDemo, QString* why)
{
    const QString server = qEnvironmentVariable("VESKARO_TEST_SERVER");
    const qsizetype colon = server.indexOf(u':');
    if (server.isEmpty() || colon < 0) {
        *why = QStringLiteral("Serveur Firebird de test absent : VESKARO_TEST_SERVER n'est pas "
                              "défini (scripts/test le démarre ; à la main : "
                              "scripts/test-server start DIR)");
        return std::nullopt;
    }
    ServerDatabase sdb;
    // A fresh UUID gives each test a directory of its own, so tests running at the same time never
    // share a database.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sdb.m_localDir = QDir(server.mid(colon + 1)).filePath(name);
    sdb.m_rep = server.left(colon + 1) + sdb.m_localDir;
    const QString file = QDir(sdb.m_localDir).filePath(QStringLiteral("VESKARO.gdb"));
    // The server runs under its own user: the copy must be open to it.
    if (!QDir().mkpath(sdb.m_localDir)
        || !QFile::setPermissions(sdb.m_localDir, QFile::Permissions(0x7777))
        || !QFile::copy(templateDatabase(withDemo), file)
        || !QFile::setPermissions(file, QFile::Permissions(0x6666))) {
        *why = QStringLiteral("Répertoire du serveur de test inutilisable : ") + sdb.m_localDir;
        QDir(sdb.m_localDir).removeRecursively();
        return std::nullopt;
    }
    auto probe = sdb.attach();
    if (!probe) {
        *why = QStringLiteral("Serveur Firebird de test injoignable : ") + probe.error().message;
        return std::nullopt;  // the destructor removes the copy
    }
    (void)probe->close();
    return sdb;
}

ServerDatabase::~ServerDatabase()
{
    // A moved-from object holds an empty directory, so only the owning object removes the files.
    if (!m_localDir.isEmpty())
        QDir(m_localDir).removeRecursively();
}

QString ServerDatabase::path() const { return m_rep + QStringLiteral("/VESKARO.gdb"); }

Result<db::Database> ServerDatabase::attach(const db::AttachOptions& options) const
{
    return db::Database::attach(path(), options);
}

// Modelessexcel is set to the same directory the ini file goes into.
QString ServerDatabase::writeIni(const QString& dir) const
{
    const QString ini = QDir(dir).filePath(QStringLiteral("CheminBase.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[CheminBase]\nRep=%1\nModelessexcel=%2\n").arg(m_rep, dir).toUtf8());
    return ini;
}

} // namespace vk::test
