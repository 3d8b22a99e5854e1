#pragma once

#include "result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QVariant>

#include <optional>
#include <vector>

namespace vk::filing {

// How a value is written into its fixed-width field.
enum class FieldKind {
    Fixed,         // the layout's own constant text ("000", "00000")
    Code,          // text that must fill the field exactly (company code, exercise, fiscal code)
    Text,          // left-aligned, right-filled with spaces; leading spaces kept as stored
    TrimmedText,   // trimmed of leading and trailing spaces, then as Text
    Amount,        // dinars written in millimes with leading zeros
    Rate,          // percentage × 100 with leading zeros (15 % is 01500)
    Number,        // integer (rounded) with leading zeros; digits stored as text are accepted
    Date,          // ddmmyyyy; a date is required
    StoredDigits,  // digits already formatted by the recap (copied after checking)
    Filler,        // spaces
};

struct LayoutField {
    QString name;   // the column read (or the value's name); fixed text for Fixed fields
    int position;   // 1-based
    int width;
    FieldKind kind;
    bool blankAllowed = false;  // StoredDigits: a field of spaces is accepted too
};

struct RecordLayout {
    int width = 0;
    std::vector<LayoutField> fields;

    // Appends a field right after the previous one (positions stay contiguous).
    RecordLayout& add(const QString& name, int width, FieldKind kind, bool blankAllowed = false);
    RecordLayout& fill(int width) { return add(QString(), width, FieldKind::Filler); }
};

// Largest amount a 15-digit field holds, in millimes.
constexpr qint64 kMaxFieldMillimes = 999'999'999'999'999LL;

// 15 digits with leading zeros (the pattern "000000000000000"); no sign.
QString millimesText(qint64 millimes, int width = 15);

// Column values of one record, aligned with the layout's fields.
using FieldValues = std::vector<QVariant>;

// Sums, per amount field name, of the millimes written into the records.
using FieldTotals = QHash<QString, qint64>;
// The same per field of one layout, by the field's place: what a file's rows add to without
// looking a name up (FieldSums::totals gives them by name).
struct FieldSums {
    std::vector<qint64> byField;
    FieldTotals totals(const RecordLayout& layout) const;
};

// Builds records in the filing files' character set (Windows-1252), checking every value:
// a value that does not fit its field, a character the code page lacks, a control character,
// a negative amount or a missing date is refused with a French message naming `where`
// and the column. No record is ever shorter or longer than its layout.
class RecordEncoder {
public:
    RecordEncoder();

    // Values aligned with layout.fields (Fixed and Filler entries are ignored).
    Result<QByteArray> build(const RecordLayout& layout, const FieldValues& values,
                             const QString& where, FieldTotals* totals = nullptr);
    // Values looked up by field name.
    Result<QByteArray> build(const RecordLayout& layout, const QVariantHash& values,
                             const QString& where, FieldTotals* totals = nullptr);
    // The record of `values` appended to `out` (a file being built grows by it without a
    // copy), its amounts added to `sums`; on a refusal `out` and `sums` are left as they were.
    Status append(QByteArray& out, const RecordLayout& layout, const FieldValues& values,
                  const QString& where, FieldSums* sums = nullptr);

private:
    Status appendField(QByteArray& out, const LayoutField& field, const QVariant& value,
                       qint64* millimes);
    Status appendText(QByteArray& out, QStringView text);
    // n in decimal with leading zeros up to the width; returns its own digit count.
    static qsizetype appendDigits(QByteArray& out, qint64 n, int width);

    QStringEncoder m_encoder;
};

} // namespace vk::filing
