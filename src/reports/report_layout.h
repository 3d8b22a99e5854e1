#pragma once

#include "report.h"

#include <QFont>
#include <QPaintDevice>

namespace vk::reports {

// One thing drawn on a page, at its final place (millimetres from the page's corner).
struct Placed {
    Element::Kind kind = Element::Kind::Text;
    QRectF rect;
    QString text;  // Text: the text; PageNumber: the format
    Style style;   // the size may be smaller than described when the text had to shrink
    double pen = 0.2;
};

struct Page {
    std::vector<Placed> items;
};

// A laid-out document: its pages, ready to be painted.
struct Document {
    QString name;
    Orientation orientation = Orientation::Portrait;
    QString fontFamily;
    std::vector<Page> pages;
};

// Lays out the rows on pages. Text is measured on the device the pages will be painted on.
Document layout(const Report& report, const Data& data, QPaintDevice* device);

// The font of a style in a family for a text (shared by layout and painting).
QFont fontFor(const QString& family, const Style& style, double points, const QString& text);

// Sums, counts and group numbers while a report is laid out; expressions read them
// through Context.
class LayoutState {
public:
    LayoutState(const Report& report, const Data& data);

    const Data& data() const { return *m_data; }
    int sumIndex(const QString& name) const;
    double total(int sum) const { return m_totals[sum]; }
    double groupTotal(int level, int sum) const { return m_groupTotals[level][sum]; }
    int totalCount() const { return m_count; }
    int groupCount(int level) const { return m_groupCounts[level]; }
    int groupNumber(int level) const { return level >= 0 ? m_groupNumbers[level] : 0; }
    int rowIndex() const { return m_rowIndex; }

    void startGroup(int level);
    void accumulate(const Report& report, const Record& row);
    void setRowIndex(int index) { m_rowIndex = index; }

private:
    const Data* m_data;
    QStringList m_sumNames;
    std::vector<double> m_totals;
    std::vector<std::vector<double>> m_groupTotals;
    int m_count = 0;
    std::vector<int> m_groupCounts;
    std::vector<int> m_groupNumbers;
    int m_rowIndex = -1;
};

} // namespace vk::reports
