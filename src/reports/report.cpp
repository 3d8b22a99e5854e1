/*
 * Holds the row, context, band and value model that every report description is built from. Record
 * stores a row's values under upper-cased column names, and its accessors turn missing or NULL
 * values into an empty text, 0 or an invalid date. The value helpers (field, amount, date, sumOf,
 * param, ...) return TextFn closures that read a Context at print time. Context gives them the
 * current row, the prepared parameters and the running sums held by the layout state. prepare()
 * runs a report's load and then adds the caller's parameters, without overwriting keys that load
 * already set. queryRecords turns a database result into Records.
 */
#include "report.h"

#include "formats.h"
#include "report_layout.h"

#include <QDateTime>

#include <cmath>

namespace vk::reports {

// ---- Record ---------------------------------------------------------------------------------

QVariant Record::value(const QString& name) const
{
    // Lookups ignore case because set() and value() both upper-case the name. A name that was
    // never set yields an invalid QVariant.
    return m_values.value(name.toUpper());
}

bool Record::isNull(const QString& name) const
{
    const QVariant v = value(name);
    // A missing column and an SQL NULL both count as null.
    return !v.isValid() || v.isNull();
}

QString Record::text(const QString& name) const
{
    const QVariant v = value(name);
    if (!v.isValid() || v.isNull())
        return {};
    // Dates and date-times are formatted through dateText, not QVariant::toString.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return dateText(date(name));
    QString t = v.toString();
    // Only trailing blanks are removed, so padded character values compare and print without them.
    // For example, "ABC   " becomes "ABC". Leading blanks are kept.
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

double Record::number(const QString& name) const
{
    const QVariant v = value(name);
    if (!v.isValid() || v.isNull())
        return 0.0;
    // Numbers stored as text go through parseDecimal. Text that does not parse counts as 0.
    if (v.typeId() == QMetaType::QString)
        return vk::parseDecimal(v.toString()).value_or(0.0);
    return v.toDouble();
}

QDate Record::date(const QString& name) const
{
    const QVariant v = value(name);
    // A date-time keeps only its date. A NULL or missing value gives an invalid QDate.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

void Record::set(const QString& name, const QVariant& value)
{
    m_values.insert(name.toUpper(), value);
}

// ---- Context --------------------------------------------------------------------------------

const Record& Context::row() const
{
    // A static empty record lets row() be called outside a detail row, for example in a title
    // band. Every field there reads as empty or 0.
    static const Record empty;
    return m_row ? *m_row : empty;
}

QVariant Context::param(const QString& name) const
{
    // These are the prepared data's params: the values set by load plus the caller's parameters
    // that prepare() added.
    return m_state->data().params.value(name);
}

QString Context::paramText(const QString& name) const
{
    QString t = param(name).toString();
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

double Context::sum(const QString& name) const
{
    // An unknown name gives 0. With m_level >= 0 the context is inside a group, so the group
    // subtotal is returned; otherwise the grand total is.
    const int i = m_state->sumIndex(name);
    if (i < 0)
        return 0.0;
    return m_level >= 0 ? m_state->groupTotal(m_level, i) : m_state->total(i);
}

// Unlike sum(), this always returns the grand total, even inside a group.
double Context::total(const QString& name) const
{
    const int i = m_state->sumIndex(name);
    return i < 0 ? 0.0 : m_state->total(i);
}

int Context::count() const
{
    return m_level >= 0 ? m_state->groupCount(m_level) : m_state->totalCount();
}

int Context::groupNumber() const
{
    return m_state->groupNumber(m_level);
}

bool Context::isLastRow() const
{
    return m_state->rowIndex() + 1 >= int(m_state->data().rows.size());
}

// ---- Band -----------------------------------------------------------------------------------

Band& Band::text(const QRectF& rect, const QString& fixedText, const Style& style)
{
    return text(rect, fixed(fixedText), style);
}

Band& Band::text(const QRectF& rect, TextFn fn, const Style& style)
{
    Element e;
    e.rect = rect;
    e.text = std::move(fn);
    e.style = style;
    elements.push_back(std::move(e));
    return *this;
}

Band& Band::cell(const QRectF& rect, TextFn fn, const Style& style)
{
    Element e;
    e.rect = rect;
    e.text = std::move(fn);
    e.style = style;
    // A cell is framed and stretchable, while text() elements keep their rectangle as given.
    e.style.frame = true;
    e.stretch = true;
    elements.push_back(std::move(e));
    return *this;
}

Band& Band::line(double x1, double y1, double x2, double y2, double pen)
{
    Element e;
    e.kind = Element::Kind::Line;
    // A line is stored as the rectangle spanned by its two end points, with the pen width kept in
    // pen.
    e.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    e.pen = pen;
    elements.push_back(std::move(e));
    return *this;
}

Band& Band::box(const QRectF& rect, double pen)
{
    Element e;
    e.kind = Element::Kind::Box;
    e.rect = rect;
    e.pen = pen;
    elements.push_back(std::move(e));
    return *this;
}

Band& Band::pageNumber(const QRectF& rect, const QString& format, const Style& style)
{
    Element e;
    e.kind = Element::Kind::PageNumber;
    e.rect = rect;
    e.text = fixed(format);
    e.style = style;
    elements.push_back(std::move(e));
    return *this;
}

// ---- Report ---------------------------------------------------------------------------------

double Report::pageWidth() const
{
    // A4 size in millimetres. Orientation swaps width and height.
    return orientation == Orientation::Portrait ? 210.0 : 297.0;
}

double Report::pageHeight() const
{
    return orientation == Orientation::Portrait ? 297.0 : 210.0;
}

Result<Prepared> prepare(std::shared_ptr<const Report> report, const db::Database& db,
                         const QVariantMap& params)
{
    Prepared p;
    // A report without load still gets an empty Data that carries the caller's parameters.
    if (report->load) {
        auto data = report->load(db, params);
        if (!data)
            return data.error();
        p.data = std::move(data.value());
    }
    // Only keys that load did not set are copied, so values that load computes win over caller
    // parameters with the same name.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!p.data.params.contains(it.key()))
            p.data.params.insert(it.key(), it.value());
    p.report = std::move(report);
    return p;
}

// ---- Values ---------------------------------------------------------------------------------

QString money(double value)
{
    // The rounding of the filing files, so a printed total and the filed figure never differ
    // by a millime.
    return domain::formatStored(value, domain::kAmountDecimals);
}

QString rateText(double value)
{
    return domain::formatStored(value, 2);
}

QString dateText(const QDate& date)
{
    return vk::formatDate(date);
}

TextFn fixed(const QString& text)
{
    return [text](const Context&) { return text; };
}

TextFn field(const QString& column)
{
    return [column](const Context& c) { return c.row().text(column); };
}

TextFn amount(const QString& column)
{
    return [column](const Context& c) {
        // A NULL amount prints an empty cell, not 0. amountOf always prints, because
        // Record::number turns NULL into 0.
        return c.row().isNull(column) ? QString() : money(c.row().number(column));
    };
}

TextFn amountOf(ValueFn value)
{
    return [value = std::move(value)](const Context& c) { return money(value(c.row())); };
}

TextFn rate(const QString& column)
{
    return [column](const Context& c) {
        return c.row().isNull(column) ? QString() : rateText(c.row().number(column));
    };
}

TextFn date(const QString& column)
{
    return [column](const Context& c) { return dateText(c.row().date(column)); };
}

TextFn sumOf(const QString& sumName)
{
    // Goes through Context::sum, so inside a group this prints the group subtotal and elsewhere
    // the grand total.
    return [sumName](const Context& c) { return money(c.sum(sumName)); };
}

TextFn param(const QString& name)
{
    return [name](const Context& c) { return c.paramText(name); };
}

Result<std::vector<Record>> queryRecords(const db::Database& db, const QString& sql,
                                         const QVariantMap& params)
{
    auto rows = db.query(sql, params);
    if (!rows)
        return rows.error();
    // Column names are upper-cased once here, and Record::set does the same.
    QStringList names;
    for (const auto& c : rows->columns)
        names << c.name.toUpper();
    std::vector<Record> out;
    out.reserve(rows->rows.size());
    for (const auto& row : rows->rows) {
        Record r;
        // Stops at the shorter of the row and the column list, so a row with extra or missing
        // values never indexes past either.
        for (size_t i = 0; i < row.size() && i < size_t(names.size()); ++i)
            r.set(names[qsizetype(i)], row[i]);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace vk::reports
