#pragma once

#include "report.h"

namespace vk::reports {

// One column of a tabular document. A two-line table gives some columns a second value
// printed under the first one, with its own heading under the first heading.
struct Column {
    QString header;      // heading; '\n' separates its lines
    double weight = 10;  // share of the page width
    TextFn value;
    QString header2;  // heading of the second line
    TextFn value2;
    bool number = false;  // right aligned, shrinks rather than wraps
    QString total;        // name of the sum printed under the column, first line
    QString total2;       // second line
    QString group;        // heading shared by neighbouring columns, above their own
};

struct TableOptions {
    double fontSize = 7;
    double headerFontSize = 6.5;
    double lineHeight = 4.2;  // millimetres per detail line
    double headerHeight = 9;  // millimetres per heading row
    bool condensed = true;    // narrow font, for wide landscape tables
    QString totalsLabel = QStringLiteral("Totaux");
};

// Adds the column headings (every page), one detail band per row and, when a column has a
// total, the totals line as the first summary band. The weights share the page width.
void addTable(Report& report, const std::vector<Column>& columns, const TableOptions& options = {});

// Number column helpers: an amount (sum name = column name) and a rate.
Column amountColumn(const QString& header, const QString& column, double weight = 10);
Column rateColumn(const QString& header, const QString& column, double weight = 6);
Column textColumn(const QString& header, const QString& column, double weight = 10);

} // namespace vk::reports
