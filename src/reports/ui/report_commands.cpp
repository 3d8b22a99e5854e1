/*
 * Finds the named document kind, prepares it from the database and previews every prepared
 * document in turn; an unknown name does nothing, and a failed preparation shows a message box.
 */
#include "report_commands.h"

#include "report_preview.h"

#include <QMessageBox>

namespace vk::reports::ui {

void printDocument(const db::Database& db, const QString& kind, const PrintOptions& options,
                   QWidget* parent)
{
    const DocumentKind* document = findDocumentKind(kind);
    if (!document)
        return;
    auto prepared = document->prepare(db, options);
    if (!prepared) {
        QMessageBox::critical(parent, QStringLiteral("Erreur"), prepared.error().message);
        return;
    }
    previewInTurn(*prepared, parent);
}

} // namespace vk::reports::ui
