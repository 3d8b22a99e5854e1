/*
 * Gathers requested documents from the report catalogue and shows them one after another.
 * printInTurn looks up each kind and prepares it; one request may yield several documents. Only
 * after every request has been prepared is the list handed to the print preview, or to the hook
 * installed by setPreviewHook.
 */
#include "filing_printing.h"

#include "dialogs.h"
#include "report_preview.h"

namespace vk::filing::ui {

namespace {

PreviewHook& previewHook()
{
    // A function-local static, empty until setPreviewHook assigns it, and kept for the rest of the
    // program.
    static PreviewHook hook;
    return hook;
}

} // namespace

void setPreviewHook(PreviewHook hook)
{
    previewHook() = std::move(hook);
}

int printInTurn(const db::Database& db, const std::vector<DocumentRequest>& requests,
                QWidget* parent)
{
    std::vector<reports::Prepared> documents;
    for (const DocumentRequest& r : requests) {
        const reports::DocumentKind* kind = reports::findDocumentKind(r.kind);
        if (!kind) {
            vk::ui::showError(parent, Error::of(QStringLiteral("Document inconnu : %1")
                                                    .arg(r.kind)));
            // The first unknown kind or failed preparation ends the call: documents prepared
            // before it are dropped unseen and 0 is returned.
            return 0;
        }
        auto prepared = kind->prepare(db, r.options);
        if (!prepared) {
            vk::ui::showError(parent, prepared.error());
            return 0;
        }
        for (reports::Prepared& p : *prepared)
            documents.push_back(std::move(p));
    }
    if (documents.empty())
        return 0;
    if (previewHook())
        previewHook()(documents);
    else
        reports::ui::previewInTurn(documents, parent);
    return int(documents.size());
}

} // namespace vk::filing::ui
