#pragma once

#include "database.h"
#include "name_memo.h"
#include "result.h"
#include "statement.h"
#include "table_rules.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vk::data {

// A statement over one table with a current row, edited in place and saved back:
// open with parameters, fetch lazily, insert/edit/post/cancel/delete. The table's
// rules (numbering, defaults, pre-save checks, commit after post) apply to every row
// that passes through it; windows add their own hooks on top.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Hook = std::function<Status(Dataset&)>;

    Dataset(db::Database db, const QString& table, QObject* parent = nullptr);
    ~Dataset() override;

    const db::Database& database() const { return m_db; }
    const QString& table() const { return m_rules.table.isEmpty() ? m_table : m_rules.table; }
    const TableRules& rules() const { return m_rules; }

    // Statement and parameters; changing them takes effect at the next open().
    void setSql(const QString& sql) { m_sql = sql; }
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const QVariantMap& params() const { return m_params; }
    void setMaster(const Dataset* master) { m_master = master; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Batches number their new rows from one max() per group, counted on from there,
    // instead of one max() per row; a number taken meanwhile is still taken again.
    void setBatchNumbering(bool batch) { m_batchNumbering = batch; m_nextNumbers.clear(); }
    // A batch that posts many rows nobody is shown (an import, opened on no row): each row
    // inserted replaces the one posted before instead of joining the rows kept.
    void setKeepsLastPostedOnly(bool only) { m_lastPostedOnly = only; }
    bool isReadOnly() const { return m_readOnly || m_rules.key.isEmpty(); }

    Status open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    // Rows read so far; more come on demand.
    const std::vector<db::ColumnInfo>& columns() const { return m_columns; }
    int columnIndex(const QString& column) const;
    int rowCount() const { return int(m_rows.size()); }
    bool canFetchMore() const { return m_cursor.has_value() && !m_cursor->atEnd(); }
    Status fetchMore(int count = 256);
    Status fetchAll();
    const db::Row& rowAt(int row) const { return m_rows[size_t(row)]; }
    QVariant valueAt(int row, const QString& column) const;

    // Current row: the one windows show and edit.
    int current() const { return m_current; }
    void setCurrent(int row);
    bool isEmpty() const { return m_rows.empty() && !canFetchMore(); }
    // Moves to the first row whose column equals the value, fetching as needed.
    bool locate(const QString& column, const QVariant& value);

    QVariant value(const QString& column) const;
    Status setValue(const QString& column, const QVariant& value);
    // The same by the column's place in columns() (an import sets thousands of rows).
    Status setValueAt(int column, const QVariant& value);
    // Number given to the last row numbered, in any dataset.
    static int lastAllocatedNumber();

    // A post outside an atomic unit is committed (retaining); inside one the unit commits.
    // Saving or deleting an existing row succeeds only if the row is still as it was read:
    // otherwise the error's rowConflict says how, nothing is written and the edit goes on.
    Status insert();
    Status edit();
    Status post();
    void cancel();
    Status remove();

    // After a refused save or delete: the row as it is stored now (empty when deleted) and
    // the columns changed there.
    const std::optional<db::Row>& storedRow() const { return m_stored; }
    QStringList columnsChangedElsewhere() const;
    // Takes the stored row as the one read: the next post or remove overwrites it knowingly.
    // The values being typed are kept; the columns left alone take the stored values.
    void acceptStoredRow();
    // Leaves any edit and shows the current row as stored now (dropped when deleted).
    Status reloadCurrent();

    // Hooks run after the table rules.
    void addAfterInsert(Hook hook) { m_afterInsert.push_back(std::move(hook)); }
    void addBeforePost(Hook hook) { m_beforePost.push_back(std::move(hook)); }
    void addAfterPost(Hook hook) { m_afterPost.push_back(std::move(hook)); }

signals:
    void reopened();
    void rowsAppended(int first, int last);
    void rowInserted(int row);
    void rowChanged(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged(vk::data::Dataset::State state);
    void valueChanged(const QString& column);

private:
    Status applyInsertRules();
    Status applyPostRules();
    Result<QVariant> nextNumber(bool fresh = false);
    Status writeRow();
    Status checkUnchanged(const db::Row& read);
    Status compareWithStored(const db::Row& read, bool lock);
    Result<std::optional<db::Row>> readStored(const db::Row& read, bool lock);
    QVariantMap keyParams(const db::Row& row, QStringList* where) const;
    QString keyOf(const db::Row& row) const;
    void setState(State s);
    Result<QStringList> writableColumns();
    void admitRow(db::Row row);
    Status run(const QString& sql, const QVariantMap& params);
    int findColumn(const QString& column) const;

    db::Database m_db;
    QString m_table;
    const TableRules& m_rules;
    QString m_sql;
    QVariantMap m_params;
    const Dataset* m_master = nullptr;
    bool m_readOnly = false;
    bool m_batchNumbering = false;
    bool m_lastPostedOnly = false;
    std::map<QString, int> m_nextNumbers;  // batch numbering: next number of each group

    State m_state = State::Inactive;
    std::vector<db::ColumnInfo> m_columns;
    QHash<QString, int> m_columnByName;
    mutable QHash<QString, int> m_columnBySpelling;  // other spellings met, -1 when absent
    // The names last asked (hashing them again cost a quarter of an import).
    NameMemo m_askedNames;
    std::vector<db::Row> m_rows;
    QSet<QString> m_keys;  // keys of the buffered rows: a lazy cursor may meet them again
    std::optional<db::Cursor> m_cursor;
    std::optional<db::Statement> m_select;
    int m_current = -1;

    db::Row m_buffer;        // the row being inserted or edited
    db::Row m_original;      // its values before the edit (old key values)
    std::optional<db::Row> m_stored;  // the row as stored, when a save found it changed
    QVariant m_autoNumber;   // number given on insert, renumbered if taken at post
    std::optional<QStringList> m_writable;
    std::map<QString, db::Statement> m_statements;  // update/delete, prepared once
    std::optional<db::Statement> m_insert;
    QStringList m_insertColumns;
    std::vector<size_t> m_insertPlaces;  // of m_insertColumns in the buffer

    std::vector<Hook> m_afterInsert;
    std::vector<Hook> m_beforePost;
    std::vector<Hook> m_afterPost;
};

} // namespace vk::data
