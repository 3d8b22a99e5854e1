/*
 * Builds one template database for each pair of demo flag and dialect, the first time it is asked
 * for, and keeps it for the rest of the process. Each TestDatabase copies the matching template
 * into its own temporary directory and attaches to the copy. Failures are thrown as
 * std::runtime_error, since constructors cannot return a status.
 */
#include "test_database.h"

#include "schema.h"

#include <QDir>
#include <QFile>

#include <map>
#include <mutex>
#include <stdexcept>

namespace vk::test {

namespace {

QString templatePath(bool demo, int dialect)
{
    // Kept for the whole process. The mutex lets tests on several threads ask for a template at
    // once, with only the first building it.
    static std::map<std::pair<bool, int>, std::unique_ptr<QTemporaryDir>> dirs;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& dir = dirs[{demo, dialect}];
    const QString name = QStringLiteral("template.gdb");
    // Later calls skip building and return the existing path.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->filePath(name);
        auto db = schema::createDatabase(path, dialect);
        if (!db)
            throw std::runtime_error(db.error().message.toStdString());
        if (demo) {
            Status s = schema::addDemoData(*db);
            if (!s)
                throw std::runtime_error(s.error().message.toStdString());
        }
        (void)db->close();
    }
    return dir->filePath(name);
}

} // namespace

QString templateDatabase(bool withDemo, int dialect) { return templatePath(withDemo, dialect); }

TestDatabase::TestDatabase(bool withDemo, int dialect)
    : m_dir(std::make_unique<QTemporaryDir>())
{
    m_path = m_dir->filePath(QStringLiteral("VESKARO.gdb"));
    if (!QFile::copy(templatePath(withDemo, dialect), m_path))
        throw std::runtime_error("cannot copy the template database");
    // Owner read and write, so the test can change its own copy.
    QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto db = db::Database::attach(m_path);
    if (!db)
        throw std::runtime_error(db.error().message.toStdString());
    m_db = std::move(db.value());
}

TestDatabase::~TestDatabase() { (void)m_db.close(); }

// Opens a second, separate connection to the same database file.
db::Database TestDatabase::attachAgain() const
{
    auto db = db::Database::attach(m_path);
    if (!db)
        throw std::runtime_error(db.error().message.toStdString());
    return std::move(db.value());
}

QString TestDatabase::writeIni(const QString& excelDir) const
{
    const QString ini = m_dir->filePath(QStringLiteral("CheminBase.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[CheminBase]\nRep=%1\nModelessexcel=%2\n")
                .arg(m_dir->path(), excelDir.isEmpty() ? m_dir->path() : excelDir)
                .toUtf8());
    return ini;
}

QString tejSchemaDir()
{
    return QStringLiteral(VK_DATA_DIR "/tej");
}

} // namespace vk::test
