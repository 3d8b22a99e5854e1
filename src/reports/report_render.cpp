/*
 * Paints laid-out documents on a paged device. paint opens one QPainter for all documents, sets an
 * A4 page layout for each page and hands each Page to a PagePainter. PagePainter turns millimetres
 * into device pixels and draws the lines, boxes and texts. render first lays out on that same
 * device so measured and painted texts agree. writePdf drives render into an in-memory PDF before
 * saving it.
 */
#include "report_render.h"

#include "saved_file.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

namespace vk::reports {

int drawFlags(const Style& style)
{
    // Shared with the layout's Measurer: the same alignment and wrapping decide both the measured
    // and the painted text.
    return int(style.align) | (style.wrap ? int(Qt::TextWordWrap) : 0);
}

namespace {

constexpr double kPadding = 0.7;  // as in the layout: millimetres between frame and text

QPageLayout a4(Orientation o)
{
    // No device margins, so Placed coordinates, measured from the page corner, map straight to
    // pixels.
    return QPageLayout(QPageSize(QPageSize::A4),
                       o == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0));
}

class PagePainter {
public:
    PagePainter(QPainter& painter, QPaintDevice& device, QString family)
        : m_p(painter), m_mm(device.logicalDpiX() / 25.4), m_family(std::move(family))
    {
    }

    void paint(const Page& page, int number, int count)
    {
        for (const Placed& item : page.items) {
            switch (item.kind) {
            case Element::Kind::Line:
                m_p.setPen(pen(item.pen));
                m_p.drawLine(px(item.rect.topLeft()), px(item.rect.bottomRight()));
                break;
            case Element::Kind::Box:
                m_p.setPen(pen(item.pen));
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(px(item.rect));
                break;
            case Element::Kind::Text: text(item, item.text); break;
            case Element::Kind::PageNumber:
                // The format receives the 1-based page number for %1 and the document's page count
                // for %2.
                text(item, QString(item.text).arg(number).arg(count));
                break;
            }
        }
    }

private:
    void text(const Placed& item, const QString& text)
    {
        const QRectF r = px(item.rect);
        // Fill first, then frame, then text, so the grey never covers the frame or the letters.
        if (item.style.fill)
            m_p.fillRect(r, QColor(225, 225, 225));
        if (item.style.frame) {
            m_p.setPen(pen(item.pen));
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
        }
        if (text.isEmpty())
            return;
        m_p.setPen(QPen(Qt::black));
        m_p.setFont(fontFor(m_family, item.style, item.style.size, text));
        // The same 0.7 mm side padding fitText measured with, plus a 0.5 mm inset at the top.
        const QRectF inner = r.adjusted(kPadding * m_mm, 0.5 * m_mm, -kPadding * m_mm, 0);
        m_p.drawText(inner, drawFlags(item.style), text);
    }

    QPen pen(double widthMm) const
    {
        QPen p(Qt::black);
        p.setWidthF(widthMm * m_mm);
        return p;
    }
    QPointF px(const QPointF& mm) const { return mm * m_mm; }
    QRectF px(const QRectF& mm) const
    {
        return QRectF(mm.left() * m_mm, mm.top() * m_mm, mm.width() * m_mm, mm.height() * m_mm);
    }

    QPainter& m_p;
    double m_mm;
    QString m_family;
};

} // namespace

Status paint(const std::vector<Document>& documents, QPagedPaintDevice& device)
{
    if (documents.empty())
        return Error::of(QStringLiteral("Aucun document à imprimer."));
    // Set before begin(), which starts the first page with the device's current layout; later
    // pages set theirs before newPage().
    device.setPageLayout(a4(documents.front().orientation));
    QPainter painter;
    if (!painter.begin(&device))
        return Error::of(QStringLiteral("Impossible de commencer l'impression."));
    bool first = true;
    for (const Document& doc : documents) {
        PagePainter pages(painter, device, doc.fontFamily);
        // Numbering and the page count restart for each document; first spans all documents, so
        // only the very first page skips newPage().
        const int count = int(doc.pages.size());
        for (int i = 0; i < count; ++i) {
            if (!first) {
                device.setPageLayout(a4(doc.orientation));
                if (!device.newPage()) {
                    painter.end();
                    return Error::of(QStringLiteral("Impossible d'ajouter une page."));
                }
            }
            first = false;
            pages.paint(doc.pages[size_t(i)], i + 1, count);
        }
    }
    if (!painter.end())
        return Error::of(QStringLiteral("L'impression n'a pas pu être terminée."));
    return {};
}

Status render(const std::vector<Prepared>& documents, QPagedPaintDevice& device)
{
    std::vector<Document> laidOut;
    laidOut.reserve(documents.size());
    for (const Prepared& p : documents)
        laidOut.push_back(layout(*p.report, p.data, &device));
    return paint(laidOut, device);
}

Status writePdf(const std::vector<Prepared>& documents, const QString& path)
{
    // Rendered in memory, then saved in one piece: a full disk is seen, the older file kept.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before rendering: the layout measures at this resolution, 600 pixels per inch.
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Veskaro"));
        if (!documents.empty())
            writer.setTitle(documents.front().report->name);
        VK_TRY(render(documents, writer));
    }
    return saveFile(path, pdf);
}

} // namespace vk::reports
