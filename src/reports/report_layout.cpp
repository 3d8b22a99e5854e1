/*
 * Lays out a report's rows on pages in millimetres. Layouter walks the rows once and finds where
 * group keys change. It closes inner group footers before outer ones, opens headers, adds each row
 * to the sums in LayoutState and places the detail bands. It breaks the page when a band would run
 * into the space kept for the page footers. Bands are measured through Measurer with the same
 * fonts and draw flags the painter uses on the device given to layout(), so shrunk and wrapped
 * texts match when painted.
 */
#include "report_layout.h"

#include "money.h"
#include "report_render.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>

namespace vk::reports {

bool needsShaping(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || u >= 0xFE70)
            return true;  // Hebrew, Arabic and their presentation forms
    }
    return false;
}

// Measurer and PagePainter both build their fonts here with the same arguments, so a size chosen
// by fitText is painted at the width it was measured with.
QFont fontFor(const QString& family, const Style& style, double points, const QString& text)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    if (style.condensed)
        f.setStretch(QFont::Condensed);
    // Glyph widths must not depend on the device resolution: layout and painting agree.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No "fi" ligatures, so that the PDF text stays searchable; Arabic needs its shaping.
    if (!needsShaping(text))
        f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// ---- LayoutState ----------------------------------------------------------------------------

LayoutState::LayoutState(const Report& report, const Data& data) : m_data(&data)
{
    // Sums keep their declared order, so one index from sumIndex addresses m_totals and every
    // level of m_groupTotals alike.
    for (const auto& s : report.sums)
        m_sumNames << s.first;
    m_totals.assign(size_t(m_sumNames.size()), 0.0);
    m_groupTotals.assign(report.groups.size(), m_totals);
    m_groupCounts.assign(report.groups.size(), 0);
    m_groupNumbers.assign(report.groups.size(), 0);
}

int LayoutState::sumIndex(const QString& name) const
{
    return int(m_sumNames.indexOf(name));
}

// Layouter::run calls this for each level from the outermost changed one inwards. An inner level
// is zeroed here, then incremented by its own call: when outer group 2 starts, the inner number
// goes 0 then 1.
void LayoutState::startGroup(int level)
{
    std::fill(m_groupTotals[size_t(level)].begin(), m_groupTotals[size_t(level)].end(), 0.0);
    m_groupCounts[size_t(level)] = 0;
    ++m_groupNumbers[size_t(level)];
    // An inner level numbers its groups again inside each outer group.
    for (size_t inner = size_t(level) + 1; inner < m_groupNumbers.size(); ++inner)
        m_groupNumbers[inner] = 0;
}

void LayoutState::accumulate(const Report& report, const Record& row)
{
    for (size_t i = 0; i < report.sums.size(); ++i) {
        // Each row counts in whole millimes, as the filing files add it up: a total is the
        // sum of the amounts printed above it, not a rounding of a sum of stored doubles.
        double v = report.sums[i].second(row);
        // When millimesOf gives no value, the raw double is added unchanged.
        if (const auto millimes = domain::millimesOf(v))
            v = domain::dinarsOf(*millimes);
        m_totals[i] += v;
        for (auto& level : m_groupTotals)
            level[i] += v;
    }
    ++m_count;
    for (int& c : m_groupCounts)
        ++c;
}

namespace {

constexpr double kPadding = 0.7;    // millimetres between a frame and its text
constexpr double kMinPoints = 4.5;  // a text never shrinks below this size

class Measurer {
public:
    Measurer(QPaintDevice* device, QString family)
        : m_device(device), m_family(std::move(family)), m_pxPerMm(device->logicalDpiX() / 25.4)
    {
    }

    QSizeF size(const QString& text, const Style& style, double points, double widthMm) const
    {
        QFontMetricsF fm(fontFor(m_family, style, points, text), m_device);
        const QRectF r
            = fm.boundingRect(QRectF(0, 0, widthMm * m_pxPerMm, 1e7), drawFlags(style), text);
        return {r.width() / m_pxPerMm, r.height() / m_pxPerMm};
    }

    // Widest single word in millimetres; a wrapped text shrinks until no word is wider than its
    // line.
    double longestWord(const QString& text, const Style& style, double points) const
    {
        QFontMetricsF fm(fontFor(m_family, style, points, text), m_device);
        double w = 0;
        for (const QString& word :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            w = std::max(w, fm.horizontalAdvance(word));
        return w / m_pxPerMm;
    }

private:
    QPaintDevice* m_device;
    QString m_family;
    double m_pxPerMm;
};

// Items keep the index of their element in the band, which the stretch pass relies on; height is
// the band's final height.
struct MeasuredBand {
    double height = 0;
    std::vector<Placed> items;
};

class Layouter {
public:
    Layouter(const Report& report, const Data& data, QPaintDevice* device)
        : m_r(report), m_d(data), m_measure(device, report.fontFamily), m_state(report, data)
    {
        for (const Band& b : m_r.pageFooter)
            m_footerHeight += b.height;
        m_doc.name = report.name;
        m_doc.orientation = report.orientation;
        m_doc.fontFamily = report.fontFamily;
    }

    Document run()
    {
        startPage();
        const auto& rows = m_d.rows;
        const int levels = int(m_r.groups.size());
        std::vector<QString> keys(static_cast<size_t>(levels));
        for (size_t i = 0; i < rows.size(); ++i) {
            const Record& row = rows[i];
            // Lowest level whose key differs from the previous row; once a level has changed,
            // every inner level counts as changed too. Example: keys (A,X) then (A,Y) give 1, then
            // (B,Y) gives 0, so both groups restart; the first row always gives 0.
            int changed = levels;
            for (int g = 0; g < levels; ++g) {
                const QString k = m_r.groups[size_t(g)].key(row);
                if (i == 0 || changed < levels || k != keys[size_t(g)])
                    changed = std::min(changed, g);
                keys[size_t(g)] = k;
            }
            // Footers close with the previous row and before startGroup resets the totals, so they
            // print the finished group's sums.
            if (i > 0)
                closeGroups(changed, &rows[i - 1]);
            m_state.setRowIndex(int(i));
            m_current = &row;
            for (int g = changed; g < levels; ++g) {
                m_state.startGroup(g);
                // m_hasBody stops the first group from leaving a page that holds only headers.
                if (m_r.groups[size_t(g)].newPage && m_hasBody)
                    breakPage();
                for (const Band& b : m_r.groups[size_t(g)].header)
                    place(b, &row, g);
            }
            // Added after the group headers: headers see sums without this row, detail bands see
            // them with it.
            m_state.accumulate(m_r, row);
            for (const Band& b : m_r.detail)
                place(b, &row, -1);
        }
        const Record* last = rows.empty() ? nullptr : &rows.back();
        if (!rows.empty())
            closeGroups(0, last);
        for (const Band& b : m_r.summary)
            place(b, last, -1);
        finishPage();
        return std::move(m_doc);
    }

private:
    void closeGroups(int fromLevel, const Record* row)
    {
        for (int g = int(m_r.groups.size()) - 1; g >= fromLevel; --g)
            for (const Band& b : m_r.groups[size_t(g)].footer)
                place(b, row, g);
    }

    MeasuredBand measure(const Band& band, const Context& ctx) const
    {
        MeasuredBand out;
        out.height = band.height;
        for (const Element& e : band.elements) {
            Placed p;
            p.kind = e.kind;
            p.rect = e.rect;
            p.style = e.style;
            p.pen = e.pen;
            if (e.kind == Element::Kind::Text || e.kind == Element::Kind::PageNumber) {
                // For a PageNumber this yields the format; its %1 and %2 are filled only when
                // painting, once the page count is known.
                p.text = e.text ? e.text(ctx) : QString();
                if (e.kind == Element::Kind::Text)
                    fitText(p);
            }
            out.height = std::max(out.height, p.rect.bottom());
            out.items.push_back(std::move(p));
        }
        // Stretching waits for the final height, so every framed cell of a row ends as tall as its
        // tallest neighbour.
        for (size_t i = 0; i < band.elements.size(); ++i)
            if (band.elements[i].stretch)
                out.items[i].rect.setBottom(out.height);
        return out;
    }

    // Wrapped texts make their element taller; others shrink until they fit.
    void fitText(Placed& p) const
    {
        if (p.text.isEmpty())
            return;
        const double width = std::max(1.0, p.rect.width() - 2 * kPadding);
        double points = p.style.size;
        if (p.style.wrap) {
            // Steps of 0.25 pt: an 8 pt text reaches the 4.5 pt floor after 14 steps.
            while (points > kMinPoints && m_measure.longestWord(p.text, p.style, points) > width)
                points -= 0.25;
            if (p.style.wrapInPlace)
                while (points > kMinPoints
                       && m_measure.size(p.text, p.style, points, width).height()
                              > p.rect.height() + 0.2)
                    points -= 0.25;
            p.style.size = points;
            // The wrapped height plus 1 mm becomes the element's height when larger; an in-place
            // text keeps its rectangle even if it is still too tall at the floor size.
            const double h = m_measure.size(p.text, p.style, points, width).height() + 1.0;
            if (h > p.rect.height() && !p.style.wrapInPlace)
                p.rect.setHeight(h);
            return;
        }
        for (;;) {
            const QSizeF s = m_measure.size(p.text, p.style, points, width);
            // The 0.2 mm tolerance keeps a text exactly as tall as its rectangle from shrinking;
            // at the floor size the text is kept even when it overflows.
            if ((s.width() <= width && s.height() <= p.rect.height() + 0.2) || points <= kMinPoints)
                break;
            points -= 0.25;
        }
        p.style.size = points;
    }

    // Places a band of the body (rows, groups, summary), on a new page when it does not fit.
    void place(const Band& band, const Record* row, int level)
    {
        const Context ctx(&m_state, row, level);
        // Checked first, so a band that does not print neither breaks the page nor uses up a
        // pending break.
        if (band.printIf && !band.printIf(ctx))
            return;
        // A break asked for by the previous band's newPageAfter is taken only when another band
        // prints, so the last band leaves no empty page behind.
        if ((band.newPageBefore || m_breakPending) && m_hasBody)
            breakPage();
        m_breakPending = false;
        MeasuredBand m = measure(band, ctx);
        // Without m_hasBody, a band taller than an empty page would break forever; on an empty
        // page it is placed and overflows instead.
        if (m_y + m.height > m_bottom + 0.01 && m_hasBody) {
            breakPage();
            m = measure(band, ctx);  // page-dependent values (none today) stay right
        }
        put(m);
        m_hasBody = true;
        if (row)
            m_lastOnPage = row;
        if (band.newPageAfter)
            m_breakPending = true;
    }

    void put(const MeasuredBand& m)
    {
        for (Placed p : m.items) {
            p.rect.translate(m_r.margins.left(), m_y);
            m_page.items.push_back(std::move(p));
        }
        m_y += m.height;
    }

    void startPage()
    {
        m_page = Page{};
        m_y = m_r.margins.top();
        m_bottom = m_r.pageHeight() - m_r.margins.bottom() - m_footerHeight;
        m_hasBody = false;
        m_lastOnPage = nullptr;
        // Headers are not checked against m_bottom; they see the row being placed when the break
        // happened, or none on the first page.
        const Context ctx(&m_state, m_current, -1);
        for (const Band& b : m_r.pageHeader)
            putIf(b, ctx);
        // Title only while no page has been finished, so only on the first page; breakPage relies
        // on finishPage pushing the page before this runs.
        if (m_doc.pages.empty())
            for (const Band& b : m_r.title)
                putIf(b, ctx);
        for (const Band& b : m_r.columnHeader)
            putIf(b, ctx);
    }

    void putIf(const Band& band, const Context& ctx)
    {
        if (!band.printIf || band.printIf(ctx))
            put(measure(band, ctx));
    }

    void finishPage()
    {
        m_y = m_r.pageHeight() - m_r.margins.bottom() - m_footerHeight;
        const Context ctx(&m_state, m_lastOnPage ? m_lastOnPage : m_current, -1);
        for (const Band& b : m_r.pageFooter)
            putIf(b, ctx);
        m_doc.pages.push_back(std::move(m_page));
    }

    void breakPage()
    {
        finishPage();
        startPage();
    }

    const Report& m_r;
    const Data& m_d;
    Measurer m_measure;
    LayoutState m_state;
    Document m_doc;
    Page m_page;
    double m_y = 0;
    double m_bottom = 0;
    double m_footerHeight = 0;
    bool m_hasBody = false;
    bool m_breakPending = false;
    const Record* m_current = nullptr;
    const Record* m_lastOnPage = nullptr;
};

} // namespace

Document layout(const Report& report, const Data& data, QPaintDevice* device)
{
    return Layouter(report, data, device).run();
}

} // namespace vk::reports
