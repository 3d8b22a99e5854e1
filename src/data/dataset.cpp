/*
 * Keeps the rows of one select over a table, read lazily through a cursor, with a current row and
 * an edit buffer that is saved back to the table. open() prepares and binds the select and reads
 * the first rows. insert() or edit() fills m_buffer, setValue changes it, and post() applies the
 * table rules and hooks, writes with INSERT or UPDATE, commits retaining and then updates m_rows.
 * Before an UPDATE or DELETE the stored row is read back and compared, and a difference leaves it
 * in m_stored for storedRow, acceptStoredRow or reloadCurrent. Editing calls need an open dataset;
 * setValue needs insert() or edit() first.
 */
#include "dataset.h"

#include <QDate>

#include <cmath>

namespace vk::data {

namespace {

// Shared by every Dataset: each nextNumber call overwrites it, and lastAllocatedNumber() returns
// it.
int g_lastAllocatedNumber = 0;
// Each attempt means another workstation has just saved the number tried (the wait for it is
// bounded by the lock timeout); several typing into the same register at once can need a
// dozen attempts, so give up only well beyond that.
constexpr int kRenumberAttempts = 100;

// Used when a post fails for a reason other than a row conflict or a taken number; a lock conflict
// gets its own retry message.
Error refused(const Error& e)
{
    if (e.isLockConflict())
        return e.withContext(QStringLiteral("Enregistrement refusé : la ligne est en cours de "
                                            "modification sur un autre poste, réessayez"));
    return e.withContext(QStringLiteral("Enregistrement refusé par la base de données"));
}

// Returned once the renumbering loop in post() has used up kRenumberAttempts.
Error numbersTakenElsewhere(const Error& e, const QString& table)
{
    return e.withContext(QStringLiteral("Enregistrement refusé : d'autres postes prennent en ce "
                                        "moment les numéros suivants de %1, réessayez")
                             .arg(table));
}

// Only these three types count as numbers; any other type goes on to the date or text comparison
// in sameValue.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Only trailing spaces are removed, which is the padding a CHAR column adds; leading spaces still
// count.
QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// A value as read against the same value stored: what a save sent (a date, an amount not
// yet rounded to the column's scale, an unpadded CHAR) and what the engine then keeps are
// the same row.
bool sameValue(const QVariant& a, const QVariant& b, const db::ColumnInfo& column)
{
    // A null equals only another null, so an empty string against a null is a change.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a == b)
        return true;
    if (isNumber(a) && isNumber(b)) {
        // Fixed-point columns compare within half a unit of their scale. For a scale of -2 the
        // unit is 0.01, so 12.345 against 12.35 differs by 0.005, which is below 0.005 + 1e-9 and
        // counts as equal.
        const double unit = column.isFloating() ? 1e-9 : std::pow(10.0, column.scale);
        return std::abs(a.toDouble() - b.toDouble()) < unit / 2 + 1e-9;
    }
    const auto isDate = [](const QVariant& v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    // Dates compare by day only, so the time part of a QDateTime is ignored.
    if (isDate(a) || isDate(b))
        return a.toDate() == b.toDate();
    // Any other values compare as text, so "AB" against "AB   " counts as equal.
    return withoutTrailingBlanks(a.toString()) == withoutTrailingBlanks(b.toString());
}

// Formats a stored value for the conflict message: "(vide)" for null, dd/MM/yyyy for dates, and
// the trimmed text in quotes otherwise.
QString shownValue(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("(vide)");
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral("« %1 »").arg(v.toString().trimmed());
}

} // namespace

// m_table keeps the upper-cased name, while the rules are looked up with the name as given;
// table() prefers the rules' own table name when they have one.
Dataset::Dataset(db::Database db, const QString& table, QObject* parent)
    : QObject(parent), m_db(std::move(db)), m_table(table.toUpper()), m_rules(rulesFor(table))
{
}

Dataset::~Dataset() = default;

int Dataset::lastAllocatedNumber() { return g_lastAllocatedNumber; }

// Names are lower-cased, so setParam("ID") and param("id") use the same entry, and bindAll later
// receives the lower-cased names.
void Dataset::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.toLower(), value);
}

QVariant Dataset::param(const QString& name) const { return m_params.value(name.toLower()); }

// Signals only a real change, so setting the same state twice emits nothing.
void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

int Dataset::columnIndex(const QString& column) const
{
    // findColumn is the lookup handed to the memo for resolving a name.
    return m_askedNames.indexOf(column.constData(), column.size() * qsizetype(sizeof(QChar)),
                                2, [&] { return findColumn(column); });
}

int Dataset::findColumn(const QString& column) const
{
    // Names as the engine reports them first: every value and setValue looks one up.
    if (auto it = m_columnByName.constFind(column); it != m_columnByName.cend())
        return *it;
    // Another spelling, or a column the table does not have: found once by comparing every
    // name, then remembered (a rule asks for it again on every row of an import).
    if (auto it = m_columnBySpelling.constFind(column); it != m_columnBySpelling.cend())
        return *it;
    // A miss is cached too, so asking for an absent column costs one full scan only once per
    // open().
    const int found = db::columnIndex(m_columns, column);
    m_columnBySpelling.insert(column, found);
    return found;
}

// Joins the key values as text, each followed by a separator, so keys ("ab","c") and ("a","bc")
// differ; a missing key column adds only the separator.
QString Dataset::keyOf(const db::Row& row) const
{
    QString key;
    for (const QString& k : m_rules.key) {
        int i = columnIndex(k);
        if (i >= 0)
            key += row[size_t(i)].toString();
        key += QChar(0x1f);
    }
    return key;
}

// Reuses the prepared select while the SQL text is unchanged. The column maps and the
// writable-column cache are rebuilt each time, because the new select may order its columns
// differently.
Status Dataset::open()
{
    close();
    if (!m_select || m_select->sql() != m_sql) {
        m_select.reset();
        auto st = m_db.prepare(m_sql);
        if (!st)
            return st.error();
        m_select.emplace(std::move(st.value()));
    }
    // Clearing first keeps a parameter removed since the last open from staying bound.
    m_select->clearBindings();
    m_select->bindAll(m_params);
    auto cursor = m_select->open();
    if (!cursor)
        return cursor.error();
    m_columns = m_select->columns();
    m_columnByName.clear();
    m_columnBySpelling.clear();
    m_askedNames.clear();
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!m_columnByName.contains(m_columns[i].name))  // the first of a name wins
            m_columnByName.insert(m_columns[i].name, int(i));
    m_cursor.emplace(std::move(cursor.value()));
    m_writable.reset();
    m_insertColumns.clear();  // the buffer's places may have moved
    setState(State::Browse);
    // The state is already Browse and the signals fire even when this first fetch fails; its
    // status is what open() returns.
    Status s = fetchMore(64);
    m_current = m_rows.empty() ? -1 : 0;
    emit reopened();
    emit currentChanged(m_current);
    return s;
}

// Leaves the prepared select and the cached update and delete statements in place for the next
// open().
void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    m_cursor.reset();
    m_rows.clear();
    m_keys.clear();
    m_buffer.clear();
    m_nextNumbers.clear();
    m_current = -1;
    setState(State::Inactive);
}

// With key rules, a row whose key is already buffered is dropped. This covers a row added by
// post() that the lazy cursor reaches later.
void Dataset::admitRow(db::Row row)
{
    if (!m_rules.key.isEmpty()) {
        QString key = keyOf(row);
        if (m_keys.contains(key))
            return;
        m_keys.insert(key);
    }
    m_rows.push_back(std::move(row));
}

// rowsAppended covers only rows actually admitted. A fetch error returns at once, without
// signalling the rows this call had already added.
Status Dataset::fetchMore(int count)
{
    if (!m_cursor)
        return {};
    const int first = rowCount();
    for (int n = 0; n < count; ++n) {
        auto row = m_cursor->fetch();
        if (!row)
            return row.error();
        // An empty optional marks the end of the result.
        if (!row->has_value()) {
            m_cursor.reset();  // frees the engine's cursor at once
            break;
        }
        admitRow(std::move(**row));
    }
    if (rowCount() > first)
        emit rowsAppended(first, rowCount() - 1);
    return {};
}

// Reads in steps of 4096 until the cursor is gone; the first error stops it.
Status Dataset::fetchAll()
{
    while (canFetchMore())
        VK_TRY(fetchMore(4096));
    return {};
}

// Returns a null QVariant for an unknown column or a row out of range.
QVariant Dataset::valueAt(int row, const QString& column) const
{
    int i = columnIndex(column);
    if (i < 0 || row < 0 || row >= rowCount())
        return {};
    return m_rows[size_t(row)][size_t(i)];
}

// Ignored while editing, so the buffer stays tied to the row it came from; -1 means no current
// row.
void Dataset::setCurrent(int row)
{
    if (isEditing() || row == m_current || row < -1 || row >= rowCount())
        return;
    m_current = row;
    emit currentChanged(row);
}

// Searches the buffered rows, fetching 1024 more whenever it passes the end. A failed fetch
// returns false. While editing, setCurrent ignores the move, yet the search still returns true.
bool Dataset::locate(const QString& column, const QVariant& value)
{
    int col = columnIndex(column);
    if (col < 0)
        return false;
    for (int r = 0;; ++r) {
        if (r >= rowCount()) {
            if (!canFetchMore() || !fetchMore(1024))
                return false;
            if (r >= rowCount())
                return false;
        }
        if (m_rows[size_t(r)][size_t(col)] == value) {
            setCurrent(r);
            return true;
        }
    }
}

QVariant Dataset::value(const QString& column) const
{
    int i = columnIndex(column);
    if (i < 0)
        return {};
    // While inserting or editing, values come from the buffer, not from the stored row.
    if (isEditing())
        return m_buffer[size_t(i)];
    if (m_current < 0 || m_current >= rowCount())
        return {};
    return m_rows[size_t(m_current)][size_t(i)];
}

Status Dataset::setValue(const QString& column, const QVariant& value)
{
    const int i = columnIndex(column);
    // An unknown column is named in the error only while editing; otherwise setValueAt reports
    // that no edit is in progress.
    if (i < 0 && isEditing())
        return Error::of(QStringLiteral("Colonne inconnue : %1").arg(column));
    return setValueAt(i, value);
}

Status Dataset::setValueAt(int i, const QVariant& value)
{
    if (!isEditing())
        return Error::of(QStringLiteral("L'enregistrement n'est pas en modification."));
    if (i < 0 || size_t(i) >= m_buffer.size())
        return Error::of(QStringLiteral("Colonne inconnue : n° %1").arg(i + 1));
    // Equality alone would treat some null and non-null pairs as the same value, so nullness must
    // match too before the change is skipped.
    if (m_buffer[size_t(i)] == value && m_buffer[size_t(i)].isNull() == value.isNull())
        return {};
    m_buffer[size_t(i)] = value;
    emit valueChanged(m_columns[size_t(i)].name);
    return {};
}

// The group is the text of the scope columns as value() sees them, which is the buffer during an
// insert. Outside a batch, or with fresh set, it asks the table. Example: MAX gives 41, so the row
// gets 42 and a batch caches 43 for its next row of the same group.
Result<QVariant> Dataset::nextNumber(bool fresh)
{
    QString group;
    for (const QString& col : m_rules.numberScope)
        group += value(col).toString() + QChar(0x1f);
    // A batch (an import) asks the table once per group, then counts on by itself.
    auto cached = m_nextNumbers.find(group);
    if (m_batchNumbering && !fresh && cached != m_nextNumbers.end()) {
        const int next = cached->second++;
        g_lastAllocatedNumber = next;
        return QVariant(next);
    }
    // The SQL is built from the rule's column and table names; only the scope values are bound as
    // parameters.
    QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(m_rules.numberColumn, table());
    QVariantMap params;
    QStringList conditions;
    for (int i = 0; i < m_rules.numberScope.size(); ++i) {
        const QString& col = m_rules.numberScope[i];
        conditions << QStringLiteral("%1 = :s%2").arg(col).arg(i);
        params.insert(QStringLiteral("s%1").arg(i), value(col));
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    auto max = m_db.scalar(sql, params);
    if (!max)
        return max.error();
    // An empty group (MAX is null) starts at 1.
    int next = max->isNull() ? 1 : max->toInt() + 1;
    if (m_batchNumbering)
        m_nextNumbers[group] = next + 1;
    g_lastAllocatedNumber = next;
    return QVariant(next);
}

// Later steps overwrite earlier ones. The number is drawn after the parameter and master values
// are in place, because the scope columns that choose its group may come from them.
Status Dataset::applyInsertRules()
{
    auto setIfPresent = [&](const QString& column, const QVariant& v) {
        int i = columnIndex(column);
        if (i >= 0)
            m_buffer[size_t(i)] = v;
    };
    for (const ColumnSource& s : m_rules.fromParamsOnInsert)
        if (m_params.contains(s.source))
            setIfPresent(s.column, m_params.value(s.source));
    if (m_master)
        for (const ColumnSource& s : m_rules.fromMasterOnInsert)
            setIfPresent(s.column, m_master->value(s.source));
    for (const QString& c : m_rules.todayOnInsert)
        setIfPresent(c, QDate::currentDate());
    if (m_rules.isNumbered() && columnIndex(m_rules.numberColumn) >= 0) {
        auto n = nextNumber();
        if (!n)
            return n.error();
        m_autoNumber = *n;
        setIfPresent(m_rules.numberColumn, *n);
    }
    for (const ColumnValue& cv : m_rules.insertAlways)
        setIfPresent(cv.column, cv.value);
    // Sees values set by the steps above, so a default applies only where none of them filled the
    // column.
    for (const ColumnValue& cv : m_rules.insertIfNull)
        if (value(cv.column).isNull())
            setIfPresent(cv.column, cv.value);
    return {};
}

// A pending edit is posted first, and a failure there stops the insert. Any failure of the rules
// or hooks cancels the new row; m_current stays where it was.
Status Dataset::insert()
{
    if (isReadOnly())
        return Error::of(QStringLiteral("Ces données ne peuvent pas être modifiées ici."));
    if (!isOpen())
        return Error::of(QStringLiteral("La liste n'est pas ouverte."));
    if (isEditing())
        VK_TRY(post());
    m_buffer.assign(m_columns.size(), QVariant());
    m_original.clear();
    m_autoNumber = QVariant();
    setState(State::Insert);
    Status s = applyInsertRules();
    for (auto& hook : m_afterInsert)
        if (s)
            s = hook(*this);
    if (!s) {
        cancel();
        return s;
    }
    return {};
}

// m_original keeps the values as read, which post() uses for the old key and for the unchanged-row
// check.
Status Dataset::edit()
{
    if (isReadOnly())
        return Error::of(QStringLiteral("Ces données ne peuvent pas être modifiées ici."));
    if (isEditing())
        return {};
    if (m_current < 0)
        return Error::of(QStringLiteral("Aucun enregistrement à modifier."));
    m_buffer = m_rows[size_t(m_current)];
    m_original = m_buffer;
    setState(State::Edit);
    return {};
}

// currentChanged makes views show the stored row again instead of the discarded buffer.
void Dataset::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_original.clear();
    setState(State::Browse);
    emit currentChanged(m_current);
}

// Master values overwrite what was typed. postIfNull defaults run before the required check, so a
// defaulted column passes it, and checkBeforePost reads the buffer through value().
Status Dataset::applyPostRules()
{
    if (m_master)
        for (const ColumnSource& s : m_rules.fromMasterBeforePost)
            if (columnIndex(s.column) >= 0)
                m_buffer[size_t(columnIndex(s.column))] = m_master->value(s.source);
    for (const ColumnValue& cv : m_rules.postIfNull) {
        int i = columnIndex(cv.column);
        if (i >= 0 && isBlank(m_buffer[size_t(i)]))
            m_buffer[size_t(i)] = cv.value;
    }
    for (const QString& c : m_rules.requiredBeforePost) {
        int i = columnIndex(c);
        if (i >= 0 && isBlank(m_buffer[size_t(i)]))
            return Error::of(QStringLiteral("La valeur de %1 est obligatoire.").arg(c));
    }
    if (m_rules.checkBeforePost)
        return m_rules.checkBeforePost([this](const QString& column) { return value(column); });
    return {};
}

// Only columns read straight from this table under their own field name can be written, so aliased
// and joined columns are left out. The list is cached until the next open().
Result<QStringList> Dataset::writableColumns()
{
    if (!m_writable) {
        QStringList cols;
        for (const db::ColumnInfo& c : m_columns)
            if (c.relation.compare(table(), Qt::CaseInsensitive) == 0
                && c.field.compare(c.name, Qt::CaseInsensitive) == 0)
                cols << c.name;
        m_writable = cols;
    }
    return *m_writable;
}

// An insert binds the buffer by position. An update first checks that the row is unchanged, then
// matches the old key values from m_original, so a key edited in the buffer still finds its row;
// IS NOT DISTINCT FROM also matches null keys.
Status Dataset::writeRow()
{
    auto cols = writableColumns();
    if (!cols)
        return cols.error();
    QVariantMap params;
    QString sql;
    if (m_state == State::Insert) {
        // One statement for every insert, values bound by position from the buffer's places
        // found once: batches post many rows.
        if (!m_insert || m_insertColumns != *cols) {
            QStringList markers;
            for (int i = 0; i < cols->size(); ++i)
                markers << QStringLiteral(":v%1").arg(i);
            auto st = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table(), cols->join(u','), markers.join(u',')));
            if (!st)
                return st.error();
            m_insert.emplace(std::move(st.value()));
            m_insertColumns = *cols;
            m_insertPlaces.clear();
            for (const QString& c : *cols)
                m_insertPlaces.push_back(size_t(columnIndex(c)));
        }
        // Every parameter is bound again below: nothing of the previous row is left.
        for (size_t i = 0; i < m_insertPlaces.size(); ++i)
            m_insert->bindAt(int(i), m_buffer[m_insertPlaces[i]]);
        auto r = m_insert->execute();
        return r ? Status() : Status(r.error());
    } else {
        // A conflict returns here and nothing is written.
        VK_TRY(checkUnchanged(m_original));
        QStringList sets, where;
        for (int i = 0; i < cols->size(); ++i) {
            sets << QStringLiteral("%1 = :v%2").arg(cols->at(i)).arg(i);
            params.insert(QStringLiteral("v%1").arg(i), value(cols->at(i)));
        }
        for (int i = 0; i < m_rules.key.size(); ++i) {
            where << QStringLiteral("%1 IS NOT DISTINCT FROM :k%2").arg(m_rules.key[i]).arg(i);
            params.insert(QStringLiteral("k%1").arg(i),
                          m_original[size_t(columnIndex(m_rules.key[i]))]);
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table(), sets.join(QStringLiteral(", ")),
                       where.join(QStringLiteral(" AND ")));
    }
    return run(sql, params);
}

// Prepared statements are cached by their SQL text, so each UPDATE or DELETE shape is prepared
// once per dataset.
Status Dataset::run(const QString& sql, const QVariantMap& params)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto st = m_db.prepare(sql);
        if (!st)
            return st.error();
        it = m_statements.emplace(sql, std::move(st.value())).first;
    }
    it->second.clearBindings();
    it->second.bindAll(params);
    auto r = it->second.execute();
    return r ? Status() : Status(r.error());
}

// Key columns must be in the select, since the update and the duplicate check rely on them. Table
// rules run before the window hooks, and any failure there leaves the edit open.
Status Dataset::post()
{
    if (!isEditing())
        return {};
    for (const QString& k : m_rules.key)
        if (columnIndex(k) < 0)
            return Error::of(QStringLiteral("La colonne clé %1 manque à la liste.").arg(k));
    VK_TRY(applyPostRules());
    for (auto& hook : m_beforePost)
        VK_TRY(hook(*this));

    for (int attempt = 0;; ++attempt) {
        Status s = writeRow();
        if (s)
            break;
        // Row conflicts come back unwrapped, so the caller can still read rowConflict.
        if (s.error().isRowConflict())
            return s.error();
        // Another workstation took the number given on insert: take the next free one.
        const bool numberTaken = m_state == State::Insert && m_autoNumber.isValid()
                                 && value(m_rules.numberColumn) == m_autoNumber
                                 && s.error().isUniqueViolation();
        if (!numberTaken)
            return refused(s.error());
        // attempt counts from 0, so up to 101 writes are tried, with 100 renumberings between
        // them.
        if (attempt >= kRenumberAttempts)
            return numbersTakenElsewhere(s.error(), table());
        auto n = nextNumber(true);
        if (!n)
            return refused(n.error());
        m_autoNumber = *n;
        m_buffer[size_t(columnIndex(m_rules.numberColumn))] = *n;
        emit valueChanged(m_rules.numberColumn);
    }

    // The local rows are updated even when the commit fails; its error is returned after them, and
    // the after-post hooks then do not run.
    Status committed = m_db.commitRetaining();
    m_stored.reset();
    db::Row row = std::move(m_buffer);
    m_buffer.clear();
    // The batch keeps only the row just posted, and the key set is emptied with the others.
    if (m_state == State::Insert && m_lastPostedOnly) {
        m_rows.resize(1);
        m_rows.front() = std::move(row);  // assign(1, row) would copy it
        m_keys.clear();
        m_current = 0;
        setState(State::Browse);
    } else if (m_state == State::Insert) {
        // A new row goes just after the current one, or first when there is none.
        int at = m_current < 0 ? 0 : m_current + 1;
        if (!m_rules.key.isEmpty())
            m_keys.insert(keyOf(row));
        m_rows.insert(m_rows.begin() + at, std::move(row));
        m_current = at;
        setState(State::Browse);
        emit rowInserted(at);
    } else {
        // The old key leaves the set before the new one enters, in case the edit changed the key.
        m_keys.remove(keyOf(m_original));
        m_keys.insert(keyOf(row));
        m_rows[size_t(m_current)] = std::move(row);
        setState(State::Browse);
        emit rowChanged(m_current);
    }
    m_original.clear();
    emit currentChanged(m_current);
    if (!committed)
        return committed;
    for (auto& hook : m_afterPost)
        VK_TRY(hook(*this));
    return {};
}

// During an insert, remove() only drops the unsaved row. An edit in progress is cancelled, and
// then the row as read is deleted.
Status Dataset::remove()
{
    if (isReadOnly())
        return Error::of(QStringLiteral("Ces données ne peuvent pas être modifiées ici."));
    if (m_state == State::Insert) {
        cancel();
        return {};
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        return Error::of(QStringLiteral("Aucun enregistrement à supprimer."));
    const db::Row& row = m_rows[size_t(m_current)];
    for (const QString& k : m_rules.key)
        if (columnIndex(k) < 0)
            return Error::of(QStringLiteral("La colonne clé %1 manque à la liste.").arg(k));
    // The row must still match what was read, otherwise nothing is deleted and m_stored shows what
    // changed.
    if (Status unchanged = checkUnchanged(row); !unchanged)
        return unchanged.error();
    QStringList where;
    const QVariantMap params = keyParams(row, &where);
    Status s = run(QStringLiteral("DELETE FROM %1 WHERE %2")
                                .arg(table(), where.join(QStringLiteral(" AND "))),
                            params);
    if (!s)
        return s.error().withContext(QStringLiteral("Suppression refusée par la base de données"));
    m_keys.remove(keyOf(row));
    const int removed = m_current;
    m_rows.erase(m_rows.begin() + removed);
    // After deleting the last row, the current row moves to the new last one, or to -1 when none
    // is left.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    emit rowRemoved(removed);
    emit currentChanged(m_current);
    m_stored.reset();
    // Without commitAfterDelete the deletion stays pending in the shared transaction.
    if (m_rules.commitAfterDelete)
        return m_db.commitRetaining();
    return {};
}

// Appends one IS NOT DISTINCT FROM condition per key column, with parameters k0, k1 and so on.
// post() and remove() check beforehand that every key column is present.
QVariantMap Dataset::keyParams(const db::Row& row, QStringList* where) const
{
    QVariantMap params;
    for (int i = 0; i < m_rules.key.size(); ++i) {
        *where << QStringLiteral("%1 IS NOT DISTINCT FROM :k%2").arg(m_rules.key[i]).arg(i);
        params.insert(QStringLiteral("k%1").arg(i),
                      row[size_t(columnIndex(m_rules.key[i]))]);
    }
    return params;
}

// Only the writable columns are read back. They are placed into a copy of the row as read, so
// other columns keep their read values; a missing row gives an empty optional.
Result<std::optional<db::Row>> Dataset::readStored(const db::Row& read, bool lock)
{
    auto cols = writableColumns();
    if (!cols)
        return cols.error();
    QStringList where;
    const QVariantMap params = keyParams(read, &where);
    // Locked until the transaction ends, so that nobody changes it between check and write.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                            .arg(cols->join(u','), table(), where.join(QStringLiteral(" AND ")),
                                 lock ? QStringLiteral(" WITH LOCK") : QString());
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto st = m_db.prepare(sql);
        if (!st)
            return st.error();
        it = m_statements.emplace(sql, std::move(st.value())).first;
    }
    it->second.clearBindings();
    it->second.bindAll(params);
    auto rows = it->second.fetchAll();
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return std::optional<db::Row>();
    db::Row stored = read;
    for (int i = 0; i < cols->size(); ++i)
        stored[size_t(columnIndex(cols->at(i)))] = rows->rows.front()[size_t(i)];
    return std::optional<db::Row>(std::move(stored));
}

Status Dataset::checkUnchanged(const db::Row& read)
{
    // Read first without a lock: a refusal then leaves the row free for the workstation that
    // changed it (a lock taken stays until this transaction ends, savepoint or not). Only a
    // row found unchanged is locked and checked again, so that nobody changes it before the
    // write.
    VK_TRY(compareWithStored(read, false));
    return compareWithStored(read, true);
}

// A call made while not editing comes from remove(), so it is worded as a refused deletion. A
// conflict leaves m_stored set for storedRow() and acceptStoredRow(); an unchanged row clears it.
Status Dataset::compareWithStored(const db::Row& read, bool lock)
{
    auto stored = readStored(read, lock);
    if (!stored)
        return stored.error();
    const bool deleting = !isEditing();
    const QString refusal = deleting ? QStringLiteral("Suppression refusée")
                                     : QStringLiteral("Enregistrement refusé");
    m_stored = std::move(*stored);
    if (!m_stored) {
        Error e = Error::of(QStringLiteral("%1 : la ligne a été supprimée sur un autre poste "
                                           "depuis son affichage. Rien n'a été enregistré.")
                                .arg(refusal));
        e.rowConflict = Error::RowConflict::Vanished;
        return e;
    }
    const QStringList changed = columnsChangedElsewhere();
    if (changed.isEmpty()) {
        m_stored.reset();
        return {};
    }
    QStringList values;
    for (const QString& c : changed)
        values << QStringLiteral("%1 : %2")
                      .arg(c, shownValue((*m_stored)[size_t(columnIndex(c))]));
    Error e = Error::of(QStringLiteral("%1 : la ligne a été modifiée sur un autre poste depuis "
                                       "son affichage (%2). Rien n'a été enregistré : "
                                       "rechargez-la, ou remplacez ses valeurs par les vôtres.")
                            .arg(refusal, values.join(QStringLiteral(" ; "))));
    e.rowConflict = Error::RowConflict::Changed;
    return e;
}

// Compares m_original during an edit, or the current row otherwise, against m_stored, column by
// column over the writable columns. A size mismatch reports nothing.
QStringList Dataset::columnsChangedElsewhere() const
{
    QStringList changed;
    if (!m_stored || m_current < 0)
        return changed;
    const db::Row& read = m_state == State::Edit ? m_original : m_rows[size_t(m_current)];
    if (read.size() != m_stored->size())
        return changed;
    for (const QString& c : m_writable.value_or(QStringList())) {
        const size_t i = size_t(columnIndex(c));
        if (!sameValue(read[i], (*m_stored)[i], m_columns[i]))
            changed << c;
    }
    return changed;
}

// After this, m_original equals the stored row, so the next post's unchanged check compares
// against what the other workstation saved. After a refused delete only the row in m_rows is
// replaced.
void Dataset::acceptStoredRow()
{
    if (!m_stored || m_current < 0)
        return;
    if (m_state == State::Edit) {
        // What the user typed stays; the rest shows what the other workstation saved.
        for (const QString& c : m_writable.value_or(QStringList())) {
            const size_t i = size_t(columnIndex(c));
            // A column counts as left alone when the buffer still equals the original; only such
            // columns take the stored value.
            if (sameValue(m_buffer[i], m_original[i], m_columns[i])
                && !sameValue(m_buffer[i], (*m_stored)[i], m_columns[i])) {
                m_buffer[i] = (*m_stored)[i];
                emit valueChanged(m_columns[i].name);
            }
        }
        m_original = *m_stored;
    }
    m_rows[size_t(m_current)] = *m_stored;
    m_stored.reset();
}

// Reads without a lock, so nothing is held after a reload. A row gone from the table is dropped
// just as remove() drops one, and the current row moves back when it was the last.
Status Dataset::reloadCurrent()
{
    if (m_state == State::Insert || m_current < 0)
        return {};
    cancel();
    m_stored.reset();
    auto stored = readStored(m_rows[size_t(m_current)], false);
    if (!stored)
        return stored.error();
    if (!*stored) {
        m_keys.remove(keyOf(m_rows[size_t(m_current)]));
        const int removed = m_current;
        m_rows.erase(m_rows.begin() + removed);
        if (m_current >= rowCount())
            m_current = rowCount() - 1;
        emit rowRemoved(removed);
    } else {
        m_rows[size_t(m_current)] = std::move(**stored);
        emit rowChanged(m_current);
    }
    emit currentChanged(m_current);
    return {};
}

} // namespace vk::data
