#pragma once

#include "app_context.h"
#include "dataset.h"
#include "register_window.h"

#include <QVariant>

#include <memory>

class QGroupBox;
class QLineEdit;

namespace vk::ui {
class DetailGrid;
}

namespace vk::withholdings::ui {

// The supplier journal "Retenues Quotidiènnes": the certificates of the company and exercise,
// the box of all their lines by annex and type, and the batches on them (type change, year
// correction, clean-up), imports and export.
class SupplierJournalRules : public vk::ui::RegisterRules {
public:
    void install(vk::ui::RegisterWindow& window) override;
    Status prepareNewRow(vk::ui::RegisterWindow& window) override;
    vk::ui::EditWindow* createEditor(vk::ui::RegisterWindow& window) override;
    void fieldLeft(vk::ui::EditWindow& editor, const QString& column) override;
    void pick(vk::ui::EditWindow& editor, const QString& column) override;
    void editorReady(vk::ui::EditWindow& editor) override;
    std::function<void()> printAction(vk::ui::RegisterWindow& window) override;

    // "Changer Type de +eurs Saisies": the panel, then its "Ok" with the two types typed.
    void showTypeChange();
    void changeType(const QString& oldType, const QString& newType);
    // "Corriger Exercice" and "Nettoyer la base".
    void correctExercise();
    void purge();
    void reopenAll();

    vk::ui::DetailGrid* linesByType() const { return m_linesGrid; }
    QGroupBox* typeChangePanel() const { return m_typePanel; }
    QLineEdit* oldTypeEdit() const { return m_oldType; }
    QLineEdit* newTypeEdit() const { return m_newType; }

private:
    bool noCertificateOpen();  // the batches wait for the certificate being edited

    vk::ui::RegisterWindow* m_window = nullptr;
    std::unique_ptr<data::Dataset> m_lines;  // every line of the company and exercise
    vk::ui::DetailGrid* m_linesGrid = nullptr;
    QGroupBox* m_typePanel = nullptr;
    QLineEdit* m_oldType = nullptr;
    QLineEdit* m_newType = nullptr;
    QVariant m_lookedUpCode;  // third party code last copied into the header
};

QWidget* createSupplierJournal(vk::ui::AppContext& context);

} // namespace vk::withholdings::ui
