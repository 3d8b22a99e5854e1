#pragma once

#include "database.h"
#include "result.h"
#include "settings.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace vk::cli {

// Exit statuses of veskaro-cli.
enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

// What every command gets: the settings from the INI, the database (attached on
// first use) and the two output streams.
class Context {
public:
    explicit Context(Settings settings);

    const Settings& settings() const { return m_settings; }
    // The main database; a failure is reported on stderr and returns nullptr.
    const db::Database* database();
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    int fail(const Error& e);
    int fail(const QString& message);

private:
    Settings m_settings;
    std::optional<db::Database> m_db;
    QTextStream m_out;
    QTextStream m_err;
};

// Reads "--name value" options and "--flag" switches; the rest is positional.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}
    bool flag(const QString& name);
    std::optional<QString> option(const QString& name);
    QStringList positional() const;
    // Text naming the first unknown "--option" left, or empty when all were used.
    QString unknownOption() const;
    bool missingValue() const { return m_missingValue; }
    // The command has said itself what is wrong with its options: nothing more is printed.
    void setExplained() { m_explained = true; }
    bool explained() const { return m_explained; }

private:
    QStringList m_args;
    bool m_missingValue = false;
    bool m_explained = false;
};

// Company and exercise as most commands take them (--company CODE12 [--exercise YYYY]).
struct CompanyChoice {
    QString code;
    QString exercise;
};
// Reads the options, checks that the company exists and defaults the exercise to the
// company's own. Reports errors itself and returns nothing on failure.
std::optional<CompanyChoice> chooseCompany(Context& ctx, Args& args);

using CommandFn = int (*)(Context&, Args&);
struct Command {
    const char* name;
    const char* usage;
    const char* summary;  // one French sentence for --help and the manual page
    CommandFn run;
};

} // namespace vk::cli
