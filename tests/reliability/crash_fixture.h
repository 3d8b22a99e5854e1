#pragma once

#include "database.h"
#include "test_database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <csignal>

#include <functional>
#include <map>
#include <string>

namespace vk::test {

inline const QString kDemoCompany = QStringLiteral("1234567AM000");

// Adds `count` copies of the first demo row of an annex table under new order numbers, with
// the amount `emptyAmount` left empty as typed (the verification writes 0 into it).
Status cloneDemoRows(const db::Database& db, const QString& table, int count,
                     const QString& emptyAmount);

// Copies the rows of `table` matching `where` (its parameters in `params`), each column named
// in `changes` taking that value instead.
Status copyRows(const db::Database& db, const QString& table, const QString& where,
                const QVariantMap& params, const QVariantMap& changes);

// A command of veskaro-cli killed at random points. "@OUT" in its arguments is the output
// directory, "@DIR" the directory of the database (where `inputs` put the files it reads).
struct KillCase {
    QStringList units;  // tables each written as one unit: whole or not at all
    bool oneBatch = false;  // the units are written together: all of them or none
    std::function<void(const db::Database&)> prepare;  // on the database every run starts from
    std::function<void(const QString& dir)> inputs;    // files the command reads
    QStringList earlier;  // a command whose files are in the output directory beforehand
    QStringList run;      // the command killed
    // SIGKILL, or SIGTERM/SIGINT, which the program answers by undoing the work under way.
    int signal = SIGKILL;
};

struct KillReport {
    int runs = 0;
    int killedWhileRunning = 0;
    int finishedFirst = 0;
    int unitsDoneSome = 0;      // killed with some units of work saved
    int newFiles = 0;           // killed with the new files in place
    int interruptedWrites = 0;  // files being renamed when killed, completed afterwards
    int pageLeftovers = 0;      // orphan pages left by the kill (reported by gfix)
    int undoneOnSignal = 0;     // ended by SIGTERM/SIGINT with status 128 + signal
    std::string summary(const char* what) const;
};

// Runs the command once to the end (the new state and its duration), then `kills` times from
// the same start, killed after a delay drawn from [0, duration) with the seed; after each
// kill checks the database with gfix, every unit and the output directory. Failures are
// reported through gtest.
KillReport killRepeatedly(const KillCase& c, int kills, unsigned seed);

// gfix -v -full's summary of a database file no program has open (empty: clean).
QString validationErrors(const QString& path);
// True when the summary lists only what the engine leaves when killed between two page
// writes (orphan pages, a data page its pointer page does not list yet, back versions of the
// unfinished transaction): no data lost, space given back by a backup and restore.
bool onlyInterruptedWriteLeftovers(const QString& summary);
// True when the summary holds warnings only (an empty one included).
bool onlyWarnings(const QString& summary);

// Files of a directory, by name (hidden temporaries left out).
std::map<QString, QByteArray> visibleFiles(const QString& dir);

} // namespace vk::test
