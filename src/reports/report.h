#pragma once

// A printed document described as data: its rows, its bands and the texts placed on them.
// The layout engine (report_layout.h) turns a description and its rows into pages; the
// renderer (report_render.h) paints those pages on a printer or into a PDF file.

#include "database.h"
#include "result.h"

#include <QHash>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vk::reports {

// One row of a report: column values by upper-case name, plus calculated fields.
class Record {
public:
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    // Text without the trailing spaces the edit forms add to fixed-width columns.
    QString text(const QString& name) const;
    double number(const QString& name) const;  // null counts as 0
    QDate date(const QString& name) const;     // DATE read as a date or a timestamp
    void set(const QString& name, const QVariant& value);

private:
    QHash<QString, QVariant> m_values;
};

// What a document prints: its rows and the values shared by the whole document
// (company identity, the options typed by the user, lookups).
struct Data {
    std::vector<Record> rows;
    QVariantMap params;
};

class LayoutState;

// What an expression sees while a band is laid out.
class Context {
public:
    Context(const LayoutState* state, const Record* row, int groupLevel)
        : m_state(state), m_row(row), m_level(groupLevel)
    {
    }
    // The current row; in footers and the summary the last row read, on a page footer the
    // last detail row printed on that page; an empty row when there is none.
    const Record& row() const;
    QVariant param(const QString& name) const;
    QString paramText(const QString& name) const;
    // Sum declared on the report: in a group footer the group's, elsewhere the running total.
    double sum(const QString& name) const;
    double total(const QString& name) const;  // running total over all rows read so far
    int count() const;        // rows counted in the same scope as sum()
    int groupNumber() const;  // 1 for the first group of the current level, 2 for the next...
    bool isLastRow() const;   // no row follows the current one

private:
    const LayoutState* m_state;
    const Record* m_row;
    int m_level;
};

using TextFn = std::function<QString(const Context&)>;
using ValueFn = std::function<double(const Record&)>;
using Condition = std::function<bool(const Context&)>;

struct Style {
    double size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool condensed = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // A long text wraps and its band grows; otherwise it shrinks until it fits.
    bool wrap = false;
    // Wrapped within its rectangle: the band keeps its height and the text gets smaller
    // only when its lines would not fit (a box of fixed lines, a page footer).
    bool wrapInPlace = false;
    bool frame = false;  // thin box around the text
    bool fill = false;   // light grey background (headings)

    Style& pt(double points) { size = points; return *this; }
    Style& b() { bold = true; return *this; }
    Style& i() { italic = true; return *this; }
    Style& narrow() { condensed = true; return *this; }
    Style& left() { align = Qt::AlignLeft | Qt::AlignVCenter; return *this; }
    Style& right() { align = Qt::AlignRight | Qt::AlignVCenter; return *this; }
    Style& center() { align = Qt::AlignHCenter | Qt::AlignVCenter; return *this; }
    Style& top() { align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop; return *this; }
    Style& wrapped() { wrap = true; return *this; }
    Style& wrappedInPlace() { wrap = wrapInPlace = true; return *this; }
    Style& framed() { frame = true; return *this; }
    Style& filled() { fill = true; return *this; }
};

struct Element {
    enum class Kind { Text, Line, Box, PageNumber };
    Kind kind = Kind::Text;
    QRectF rect;  // millimetres from the band's top-left corner (inside the page margins)
    TextFn text;  // Text; PageNumber takes a fixed format with %1 (page) and %2 (pages)
    Style style;
    bool stretch = false;  // height follows the band's final height (table cells)
    double pen = 0.2;      // line width in millimetres
};

struct Band {
    double height = 0;  // minimum height in millimetres; wrapped texts make it grow
    std::vector<Element> elements;
    Condition printIf;  // printed only when this holds
    bool newPageBefore = false;
    bool newPageAfter = false;

    Band() = default;
    explicit Band(double minHeight) : height(minHeight) {}
    Band& text(const QRectF& rect, const QString& fixed, const Style& style = {});
    Band& text(const QRectF& rect, TextFn fn, const Style& style = {});
    Band& cell(const QRectF& rect, TextFn fn, const Style& style = {});  // stretches, framed
    Band& line(double x1, double y1, double x2, double y2, double pen = 0.2);
    Band& box(const QRectF& rect, double pen = 0.2);
    Band& pageNumber(const QRectF& rect, const QString& format, const Style& style = {});
};

struct Group {
    std::function<QString(const Record&)> key;
    std::vector<Band> header;
    std::vector<Band> footer;
    bool newPage = false;  // each group starts on a page of its own
};

enum class Orientation { Portrait, Landscape };

// Loads the rows and shared values of a document from the database.
using Loader = std::function<Result<Data>(const db::Database&, const QVariantMap& params)>;

struct Report {
    QString name;  // caption of the preview and title of the PDF
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10};  // millimetres
    QString fontFamily = QStringLiteral("DejaVu Sans");

    std::vector<Band> pageHeader;    // top of every page
    std::vector<Band> title;         // first page, under the page header
    std::vector<Band> columnHeader;  // every page, above the rows
    std::vector<Group> groups;       // outermost first
    std::vector<Band> detail;        // once per row
    std::vector<Band> summary;       // once, after the last row
    std::vector<Band> pageFooter;    // bottom of every page (fixed heights)

    std::vector<std::pair<QString, ValueFn>> sums;
    Loader load;

    void addSum(const QString& name, ValueFn value) { sums.emplace_back(name, std::move(value)); }
    double pageWidth() const;  // millimetres, A4 in the report's orientation
    double pageHeight() const;
    double contentWidth() const { return pageWidth() - margins.left() - margins.right(); }
    double contentHeight() const { return pageHeight() - margins.top() - margins.bottom(); }
};

// A description with its rows, ready to be laid out.
struct Prepared {
    std::shared_ptr<const Report> report;
    Data data;
};
// Runs the report's loader with the parameters; they stay available to the expressions.
Result<Prepared> prepare(std::shared_ptr<const Report> report, const db::Database& db,
                         const QVariantMap& params);

// ---- Values as printed -------------------------------------------------------------------

// Dinars "# ##0.000", rounded to the millime half away from zero like the filing files.
QString money(double value);
QString rateText(double value);  // "##0.00"
QString dateText(const QDate& date);

// ---- Ready-made expressions -----------------------------------------------------------------

TextFn fixed(const QString& text);
TextFn field(const QString& column);
TextFn amount(const QString& column);  // empty when the column is null
TextFn amountOf(ValueFn value);
TextFn rate(const QString& column);
TextFn date(const QString& column);
TextFn sumOf(const QString& sumName);
TextFn param(const QString& name);

// ---- Loading helpers ---------------------------------------------------------------------

// Runs a select with bound parameters and turns its rows into records.
Result<std::vector<Record>> queryRecords(const db::Database& db, const QString& sql,
                                         const QVariantMap& params = {});

} // namespace vk::reports
