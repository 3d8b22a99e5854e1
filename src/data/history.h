#pragma once

#include "database.h"
#include "result.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace vk::history {

// The change history: the trigger HIS_<table> of each table users enter writes one entry per
// row added, changed or deleted (HISTORIQUE) and its columns before and after
// (HISTORIQUECOLONNE), whichever program or workstation made the change. Batch work marks its
// transaction with BatchMark, which the triggers read first, and writes one summary entry.

// The tables whose rows users enter.
QStringList trackedTables();

// (Re)creates the triggers from the tables' columns as they are now: run it again in any
// upgrade step that adds a column to a tracked table.
Status installTriggers(const db::Database& db);

// Marks the attachment's transaction as batch work while it lives: the triggers then write
// no entry per row. A mark inside another leaves the outer one in place.
class BatchMark {
public:
    explicit BatchMark(const db::Database& db);
    ~BatchMark();
    BatchMark(const BatchMark&) = delete;
    BatchMark& operator=(const BatchMark&) = delete;

private:
    db::Database m_db;
    bool m_outermost = false;
};

// The summary of one batch: what it did and to how many rows.
struct BatchEntry {
    QString table;     // the table it wrote ("ANNEXEI"), or a word for several
    QString company;   // CODE12; empty when the batch concerns every company
    QString exercise;  // empty when it concerns every exercise
    QString text;      // "Vérification de l'Annexe I : 120 lignes"
};
// Writes the entry in the shared transaction: call it inside the batch's unit of work.
Status recordBatch(const db::Database& db, const BatchEntry& entry);
// "12 lignes", "1 ligne".
QString rowCount(qint64 rows);

// Operations as stored and printed.
inline constexpr const char* kAdded = "AJOUT";
inline constexpr const char* kChanged = "MODIFICATION";
inline constexpr const char* kDeleted = "SUPPRESSION";
inline constexpr const char* kBatch = "LOT";

struct HistoryFilter {
    QString company;   // empty: every company; shared tables (third parties...) always shown
    QString exercise;  // empty: every exercise; entries of no exercise always shown
    QString table;
    QString key;       // one row of the table (CLE as stored: key columns joined by '/')
    QString user;
    QDate since;
    QDate until;
};

// One printed line: an entry and one of its columns (an entry without columns, a batch,
// gives one line with an empty column; a batch's text is in `after`).
struct HistoryLine {
    qint64 entry = 0;
    QDateTime at;
    QString user;
    QString workstation;
    QString table;
    QString key;
    QString operation;
    QString column;
    QString before;
    QString after;
};

// Oldest first. Amounts show with three decimals, dates as DD/MM/YYYY.
Result<std::vector<HistoryLine>> readHistory(const db::Database& db, const HistoryFilter& filter);
// The users that appear in the history (for the filters of the history window).
Result<QStringList> historyUsers(const db::Database& db);

// The CLE of a row as the triggers write it (key columns joined by '/'; a company's code).
QString rowKey(const QString& table, const QVariantMap& keyValues);
// Key columns of a tracked table, in order.
QStringList keyColumns(const QString& table);

} // namespace vk::history
