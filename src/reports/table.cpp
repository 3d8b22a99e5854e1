/*
 * Builds a table into a Report from a list of Column descriptions: one heading band appended to
 * the column headers, one detail band, and, when any column names a total, a totals band put at
 * the front of the summary. Each column's width is its weight times the content width divided by
 * the sum of all weights, and one left-to-right pass accumulates x for every band at once. A
 * second value in any column doubles the detail and totals bands and the heading rows, and a group
 * in any column adds a heading row on top. Every sum named by a total is declared on the report
 * unless one of that name already exists.
 */
#include "table.h"

#include <algorithm>
#include <numeric>

namespace vk::reports {

void addTable(Report& report, const std::vector<Column>& columns, const TableOptions& o)
{
    const bool twoLines = std::any_of(columns.begin(), columns.end(),
                                      [](const Column& c) { return bool(c.value2); });
    const double weights = std::accumulate(columns.begin(), columns.end(), 0.0,
                                           [](double s, const Column& c) { return s + c.weight; });
    // Turns weights into widths: with a content width of 277 and weights 10, 10 and 20, scale is
    // 6.925 and the columns get 69.25, 69.25 and 138.5.
    const double scale = report.contentWidth() / weights;

    Style heading;
    heading.size = o.headerFontSize;
    heading.bold = true;
    heading.condensed = o.condensed;
    heading.fill = true;
    heading.center();
    Style text;
    text.size = o.fontSize;
    text.condensed = o.condensed;

    const double hh = o.headerHeight;
    const double lh = o.lineHeight;
    const bool grouped = std::any_of(columns.begin(), columns.end(),
                                     [](const Column& c) { return !c.group.isEmpty(); });
    const double top = grouped ? hh : 0;  // row of the shared headings
    // One heading row, or two in a two-line table, plus the group row: with hh 9, two lines and
    // groups, the band is 27 high.
    Band header((twoLines ? 2 * hh : hh) + top);
    Band detail(twoLines ? 2 * lh : lh);
    Band totals(twoLines ? 2 * lh : lh);

    // The first column carrying any total ends the label span; the columns before it share the
    // totals label instead of sums.
    const auto firstTotal = std::find_if(columns.begin(), columns.end(), [](const Column& c) {
        return !c.total.isEmpty() || !c.total2.isEmpty();
    });
    const bool hasTotals = firstTotal != columns.end();
    // Equals columns.size() when no column has a total, but hasTotals then keeps every totals step
    // from running.
    const size_t labelSpan = size_t(firstTotal - columns.begin());

    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const double w = c.weight * scale;
        Style cellStyle = text;
        // Number columns are right aligned and never wrap; text columns are left aligned and wrap.
        cellStyle.align = (c.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        cellStyle.wrap = !c.number;

        // An ungrouped column's heading starts at the top and so covers the group row too; a
        // grouped one starts under that row.
        const double y0 = c.group.isEmpty() ? 0 : top;
        // A group heading is drawn once, at the first column of each run of equal group names,
        // across the summed widths of that run; the same name found again after another group
        // starts a new heading.
        if (!c.group.isEmpty() && (i == 0 || columns[i - 1].group != c.group)) {
            double span = 0;
            for (size_t j = i; j < columns.size() && columns[j].group == c.group; ++j)
                span += columns[j].weight * scale;
            header.text(QRectF(x, 0, span, hh), c.group, Style(heading).framed());
        }
        // With a second heading, the first ends at hh + top and the second takes the row below;
        // without one, the heading fills down to the band's bottom, covering both rows of a
        // two-line table.
        if (!c.header2.isEmpty()) {
            header.text(QRectF(x, y0, w, hh + top - y0), c.header, Style(heading).framed());
            header.text(QRectF(x, hh + top, w, hh), c.header2, Style(heading).framed());
        } else {
            header.text(QRectF(x, y0, w, header.height - y0), c.header, Style(heading).framed());
        }
        // Each value gets its own unwrapped line and one frame surrounds both; elements.back() is
        // that frame, the last element added.
        if (c.value2) {
            Style line = cellStyle;
            line.wrap = false;
            detail.text(QRectF(x, 0, w, lh), c.value, line);
            detail.text(QRectF(x, lh, w, lh), c.value2, line);
            detail.box(QRectF(x, 0, w, 2 * lh));
            detail.elements.back().stretch = true;
        } else {
            // A single value fills the band's whole height, so in a two-line table it spans both
            // lines.
            detail.cell(QRectF(x, 0, w, detail.height), c.value, cellStyle);
        }

        // Every column from the first one with a total onward gets a totals cell; an empty sum
        // name prints fixed(QString()) in place of a sum.
        if (hasTotals && i >= labelSpan) {
            Style t = text;
            t.bold = true;
            t.right();
            auto sumText = [](const QString& name) {
                return name.isEmpty() ? fixed(QString()) : sumOf(name);
            };
            if (twoLines) {
                totals.text(QRectF(x, 0, w, lh), sumText(c.total), t);
                totals.text(QRectF(x, lh, w, lh), sumText(c.total2), t);
                totals.box(QRectF(x, 0, w, 2 * lh));
            } else {
                totals.text(QRectF(x, 0, w, lh), sumText(c.total), Style(t).framed());
            }
        }
        x += w;
    }
    // The label spans the columns left of the first total; when the first column itself has a
    // total, labelWidth is 0 and no label is drawn.
    if (hasTotals) {
        const double labelWidth
            = std::accumulate(columns.begin(), firstTotal, 0.0,
                              [scale](double s, const Column& c) { return s + c.weight * scale; });
        Style label = text;
        label.bold = true;
        label.right();
        // On the first line of the totals, where a reader (or a text search) looks for it.
        if (labelWidth > 0) {
            totals.text(QRectF(0, 0, labelWidth, lh), o.totalsLabel, Style(label).top());
            totals.box(QRectF(0, 0, labelWidth, totals.height));
        }
        // Put at the front, so the totals come before every summary band already on the report.
        report.summary.insert(report.summary.begin(), std::move(totals));
    }
    // A total named after a column sums that column unless the report declares it.
    for (const Column& c : columns)
        for (const QString& name : {c.total, c.total2})
            if (!name.isEmpty()
                && std::none_of(report.sums.begin(), report.sums.end(),
                                [&](const auto& s) { return s.first == name; }))
                report.addSum(name, [name](const Record& r) { return r.number(name); });
    report.columnHeader.push_back(std::move(header));
    report.detail.push_back(std::move(detail));
}

// Right-aligned amount whose total is named after the source column, so addTable declares a sum of
// that column unless the report already has one.
Column amountColumn(const QString& header, const QString& column, double weight)
{
    Column c;
    c.header = header;
    c.weight = weight;
    c.value = amount(column);
    c.number = true;
    c.total = column;
    return c;
}

// Right-aligned rate with no total, so it gets an empty cell on the totals line.
Column rateColumn(const QString& header, const QString& column, double weight)
{
    Column c;
    c.header = header;
    c.weight = weight;
    c.value = rate(column);
    c.number = true;
    return c;
}

// Left-aligned, wrapping column with no total.
Column textColumn(const QString& header, const QString& column, double weight)
{
    Column c;
    c.header = header;
    c.weight = weight;
    c.value = field(column);
    return c;
}

} // namespace vk::reports
