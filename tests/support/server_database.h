#pragma once

#include "database.h"

#include <QString>

#include <memory>
#include <optional>

namespace vk::test {

// A database on the test Firebird server that scripts/test starts on 127.0.0.1 and names in
// VESKARO_TEST_SERVER ("127.0.0.1/PORT:/directory"): a copy of the test template placed in
// that directory, attached through the server as every workstation would. Removed at the end.
class ServerDatabase {
public:
    // Nothing, with the reason in *why, when no server is named or it does not answer.
    static std::optional<ServerDatabase> create(bool withDemo, QString* why);

    ServerDatabase(ServerDatabase&&) = default;
    ServerDatabase& operator=(ServerDatabase&&) = default;
    ~ServerDatabase();

    // "127.0.0.1/PORT:/directory/NAME/VESKARO.gdb": what the program attaches.
    QString path() const;
    // The Rep of a CheminBase.ini pointing at it.
    const QString& rep() const { return m_rep; }
    Result<db::Database> attach(const db::AttachOptions& options = {}) const;
    // Writes a CheminBase.ini pointing at it into dir; returns its path.
    QString writeIni(const QString& dir) const;

private:
    ServerDatabase() = default;
    QString m_rep;
    QString m_localDir;  // the same directory seen from this machine, to clean up
};

} // namespace vk::test

// Skips the test with a clear message when the test server is not there (a test binary run
// by hand); otherwise declares `var`, the server database.
#define VK_SERVER_DATABASE_OR_SKIP(var, withDemo)                                           \
    QString var##_why;                                                                      \
    auto var##_opt = vk::test::ServerDatabase::create(withDemo, &var##_why);                \
    if (!var##_opt)                                                                         \
        GTEST_SKIP() << var##_why.toStdString();                                           \
    vk::test::ServerDatabase& var = *var##_opt
