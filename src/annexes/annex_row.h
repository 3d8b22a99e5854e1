#pragma once

#include "name_memo.h"
#include "result.h"
#include "statement.h"

#include <QAnyStringView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVarLengthArray>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vk::data {
class Dataset;
}

namespace vk::annexes {

// One annex row as the rules see it: values by upper-case column name. An absent
// column reads as null and ignores writes, so the same rules run over an edit
// window's row, a map in a test or a row read by the verification. Names are views: the
// rules' literals reach a fetched row's columns without building a string per access.
class RowAccess {
public:
    virtual ~RowAccess() = default;
    virtual QVariant value(QAnyStringView column) const = 0;
    virtual void setValue(QAnyStringView column, const QVariant& value) = 0;

    // An amount as the windows read it: null (or not a number) counts as 0.
    double amount(QAnyStringView column) const;
    QString text(QAnyStringView column) const { return value(column).toString(); }
    bool isNull(QAnyStringView column) const;
    void setAmount(QAnyStringView column, double v) { setValue(column, v); }
};

// A row held in a QVariantMap (tests, windows that keep their own copy).
class MapRow : public RowAccess {
public:
    MapRow() = default;
    explicit MapRow(QVariantMap values);
    QVariant value(QAnyStringView column) const override;
    void setValue(QAnyStringView column, const QVariant& value) override;
    const QVariantMap& values() const { return m_values; }

private:
    QVariantMap m_values;
};

// The row a dataset is inserting or editing (an edit window's row): writes go through
// the dataset, which tells the window; the first refused write is kept in status().
class DatasetRow : public RowAccess {
public:
    explicit DatasetRow(data::Dataset& dataset) : m_dataset(dataset) {}
    QVariant value(QAnyStringView column) const override;
    void setValue(QAnyStringView column, const QVariant& value) override;
    const Status& status() const { return m_status; }

private:
    data::Dataset& m_dataset;
    Status m_status;
};

// Column positions of a result set, shared by every row read from it. Names compare
// without regard to case. The verification looks a name up for each value a rule reads,
// hundreds of times per row: a small open-addressed table with a cheap hash, and before it
// a memo of the names last asked, found by where their text lies (the rules' names are
// literals) and checked byte for byte. For one thread at a time.
class ColumnIndex {
public:
    explicit ColumnIndex(const std::vector<db::ColumnInfo>& columns);
    int indexOf(QAnyStringView column) const;
    int size() const { return m_size; }

private:
    struct Slot {
        std::u16string name;  // upper case
        int index = -1;
    };
    int lookUp(QAnyStringView column) const;

    std::vector<Slot> m_slots;  // a power of two, at most half full
    int m_size = 0;
    data::NameMemo m_memo;
};

// A row fetched from the database, edited in place (the verification's batch). It keeps
// the value each place had before its first write: whether the rules changed the row is
// read from the few places they wrote, not from a copy of every column they might change.
class BufferRow : public RowAccess {
public:
    BufferRow(const ColumnIndex& index, db::Row& row) : m_index(index), m_row(row) {}
    QVariant value(QAnyStringView column) const override;
    void setValue(QAnyStringView column, const QVariant& value) override;
    // A place written holds another value than it was read with (written over and back
    // again is no change).
    bool changed() const;

private:
    const ColumnIndex& m_index;
    db::Row& m_row;
    QVarLengthArray<std::pair<int, QVariant>, 16> m_originals;
};

// Counts characters as the database does (a surrogate pair is one character).
int characterCount(const QString& text);

// Fills a text with blanks on the right to exactly `width` characters. A value stored
// with leading blanks is filled the same way and never passes the width; a null value
// becomes `width` blanks. A text already longer than the width is an error, never cut.
Result<QString> fillToWidth(const QVariant& value, int width);

// A date as the data layer gives it (QDate, or QDateTime in dialect 1), or a text
// typed "DD/MM/YYYY"; an invalid QDate when there is none.
QDate dateOf(const QVariant& value);

// Two stored values that mean the same (text, numbers of any width, dates, nulls).
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace vk::annexes
