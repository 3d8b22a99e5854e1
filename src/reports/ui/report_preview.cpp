/*
 * Shows prepared documents in a maximised modal Qt print preview on A4 paper with no margins,
 * oriented as the report asks, plus an extra toolbar action that saves the shown document as a PDF
 * file. Each paint request renders the document onto the printer the dialog supplies; failures
 * from rendering or saving show warning boxes. previewInTurn runs one modal preview per document,
 * so each opens only once the previous one is closed.
 */
#include "report_preview.h"

#include "report_render.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace vk::reports::ui {

namespace {

void savePdf(const Prepared& document, QWidget* parent)
{
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Enregistrer en PDF"),
                                                document.report->name + QStringLiteral(".pdf"),
                                                QStringLiteral("Documents PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The extension is added only when missing, in any letter case, so "Report.PDF" keeps its
    // name.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (Status s = writePdf({document}, path); !s)
        QMessageBox::warning(parent, QStringLiteral("Enregistrer en PDF"), s.error().message);
}

} // namespace

void preview(const Prepared& document, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);  // the documents place everything from the paper's corner
    printer.setDocName(document.report->name);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      document.report->orientation == Orientation::Landscape
                                          ? QPageLayout::Landscape
                                          : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(document.report->name);
    // Fires whenever the preview needs its pages again, so render may run several times; the
    // captured references stay valid because exec() blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
        if (Status s = render({document}, *p); !s)
            QMessageBox::warning(&dialog, document.report->name, s.error().message);
    });
    if (QToolBar* bar = dialog.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("PDF"));
        pdf->setToolTip(QStringLiteral("Enregistrer en PDF"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] { savePdf(document, &dialog); });
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

void previewInTurn(const std::vector<Prepared>& documents, QWidget* parent)
{
    for (const Prepared& d : documents)
        preview(d, parent);
}

} // namespace vk::reports::ui
