#pragma once

#include "database.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vk::test {

// A throwaway embedded database with the full schema and catalogues, copied from a
// template built once per test process. Removed with its directory.
class TestDatabase {
public:
    // dialect 1 builds (and caches) a separate template of the same schema.
    explicit TestDatabase(bool withDemo = false, int dialect = 3);
    ~TestDatabase();

    const QString& path() const { return m_path; }
    QString dir() const { return m_dir->path(); }
    db::Database& db() { return m_db; }
    // A second, independent attachment to the same file (another "workstation").
    db::Database attachAgain() const;
    // Writes a CheminBase.ini pointing at this database; returns its path.
    QString writeIni(const QString& excelDir = QString()) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    db::Database m_db;
};

// The template database the test databases are copied from (built once per process).
QString templateDatabase(bool withDemo = false, int dialect = 3);

// The TEJ platform's schemas, as the repository ships them with the program's data.
QString tejSchemaDir();

} // namespace vk::test

// Assertions on Result/Status values that print the French message on failure.
#define VK_ASSERT_OK(expr)                                                                \
    do {                                                                                  \
        auto&& vk_r_ = (expr);                                                            \
        ASSERT_TRUE(vk_r_.ok()) << vk_r_.error().message.toStdString();                   \
    } while (0)
#define VK_EXPECT_OK(expr)                                                                \
    do {                                                                                  \
        auto&& vk_r_ = (expr);                                                            \
        EXPECT_TRUE(vk_r_.ok()) << vk_r_.error().message.toStdString();                   \
    } while (0)
