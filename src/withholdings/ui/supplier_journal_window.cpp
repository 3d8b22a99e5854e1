/*
 * Builds the supplier withholding journal: a register of certificates whose rules add a side box
 * with every certificate line of the company and exercise, a hidden type-change panel, maintenance
 * commands, recap and detail imports, and the certificate header form as editor. install sets
 * m_window and m_lines, which the later commands, menus, panel buttons and reopenAll all use. Each
 * maintenance command refuses while a certificate form is open, runs a database routine, then
 * reopens both the register list and the lines box so they show the change. The code box is looked
 * up again only when its value differs from m_lookedUpCode.
 */
#include "supplier_journal_window.h"

#include "certificate_forms.h"
#include "detail_grid.h"
#include "dialogs.h"
#include "journal_commands.h"
#include "journal_descriptors.h"
#include "journal_maintenance.h"
#include "journal_printing.h"
#include "reference_pickers.h"
#include "row_copies.h"
#include "register_model.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vk::withholdings::ui {

using vk::ui::EditWindow;
using vk::ui::RegisterWindow;

void SupplierJournalRules::install(RegisterWindow& window)
{
    // Kept for the commands and slots, which run after install returns and report on this window.
    m_window = &window;
    const data::TableDescriptor byType = linesByTypeDescriptor();

    // "Anexe/Type Retenue": every line of the company and exercise.
    auto* box = new QGroupBox(QStringLiteral("Anexe/Type Retenue"));
    box->setObjectName(QStringLiteral("AnexeTypeRetenue"));
    auto* boxLayout = new QVBoxLayout(box);
    // The lines box is read-only, and its parameters take the company and exercise the register
    // has at install time.
    m_lines = std::make_unique<data::Dataset>(window.context().db(), byType.table);
    m_lines->setReadOnly(true);
    m_lines->setParam(QStringLiteral("code"), window.companyCode());
    m_lines->setParam(QStringLiteral("exercice"), window.exercise());
    // The query is the descriptor's select filtered by its scope and sorted by its default order;
    // clicking a header rebuilds it with another order.
    m_lines->setSql(QStringLiteral("%1 WHERE %2 ORDER BY %3")
                        .arg(byType.select, byType.scope, byType.defaultOrder));
    m_linesGrid = new vk::ui::DetailGrid(*m_lines, byType.columns, QString(), box);
    m_linesGrid->setObjectName(QStringLiteral("lignesParType"));
    m_linesGrid->setMinimumWidth(300);
    m_linesGrid->view()->horizontalHeader()->setSectionsClickable(true);
    m_linesGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_linesGrid->view(), &QWidget::customContextMenuRequested, box,
                     [this](QPoint pos) {
                         QMenu menu(m_linesGrid);
                         QObject::connect(menu.addAction(QStringLiteral("Changer Type")),
                                          &QAction::triggered, m_linesGrid,
                                          [this] { showTypeChange(); });
                         // The click position is relative to the viewport, so it is mapped to
                         // screen coordinates for the menu.
                         menu.exec(m_linesGrid->view()->viewport()->mapToGlobal(pos));
                     });
    QObject::connect(m_linesGrid->view()->horizontalHeader(), &QHeaderView::sectionClicked, box,
                     [this, byType](int section) {
                         const bool byTypeColumn = byType.columns[size_t(section)].column
                                                   == QLatin1String("TYPERETENUE");
                         m_lines->setSql(QStringLiteral("%1 WHERE %2 ORDER BY %3")
                                             .arg(byType.select, byType.scope,
                                                  byTypeColumn ? QStringLiteral("TYPERETENUE")
                                                               : QStringLiteral("NUMERO")));
                         m_linesGrid->model()->setSortedColumn(section);
                         // The clicked column's title appears in the register's search label
                         // before the lines are reopened.
                         m_window->searchLabel()->setText(byType.columns[size_t(section)].title);
                         if (Status s = m_lines->open(); !s)
                             vk::ui::showError(m_window, s.error());
                     });
    boxLayout->addWidget(m_linesGrid, 1);

    // The type change panel, hidden until asked for.
    m_typePanel = new QGroupBox(QStringLiteral("Changer Type"), box);
    m_typePanel->setObjectName(QStringLiteral("panneauChangerType"));
    auto* form = new QFormLayout(m_typePanel);
    m_oldType = new QLineEdit(m_typePanel);
    m_oldType->setObjectName(QStringLiteral("ancienType"));
    m_newType = new QLineEdit(m_typePanel);
    m_newType->setObjectName(QStringLiteral("nouveauType"));
    form->addRow(QStringLiteral("Ancien Type"), m_oldType);
    form->addRow(QStringLiteral("Nouveau Type"), m_newType);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), m_typePanel);
    ok->setObjectName(QStringLiteral("Ok"));
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), m_typePanel);
    cancel->setObjectName(QStringLiteral("AnnulerType"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // The two texts are read only when Ok is clicked, and changeType checks them.
    QObject::connect(ok, &QPushButton::clicked, box,
                     [this] { changeType(m_oldType->text(), m_newType->text()); });
    QObject::connect(cancel, &QPushButton::clicked, box, [this] { m_typePanel->hide(); });
    m_typePanel->hide();
    boxLayout->addWidget(m_typePanel);
    window.addSidePanel(box);
    // Without a connection the box stays empty until reopenAll or an import opens it.
    if (window.context().isConnected())
        if (Status s = m_lines->open(); !s)
            vk::ui::showError(&window, s.error());

    window.addCommand(QStringLiteral("Changer type de plusieurs saisies"),
                      [this] { showTypeChange(); }, QStringLiteral("Changer Type de +eurs Saisies"),
                      true);
    window.addCommand(QStringLiteral("Corriger Exercice"), [this] { correctExercise(); },
                      QStringLiteral("Corriger Exercice"), true);
    window.addCommand(QStringLiteral("Nettoyer la base"), [this] { purge(); },
                      QStringLiteral("Nettoyer la base"), true);
    addImportCommand(window, QStringLiteral("Import Récap"),
                     QStringLiteral("Importation du Fichier Récap à partir d'Excel et Autres"));
    addExportCommand(window);
    // Lines read from a file go under their certificate, which gives them its third party
    // and dates.
    vk::ui::RegisterImport lines;
    lines.table = QStringLiteral("RTENUEALASOURCE");
    lines.columns = certificateLineImportColumns();
    // On the import's own attachment (its worker thread), where the lines are written.
    lines.beforePost = [](data::Dataset& line) {
        return placeUnderCertificate(line.database(), line);
    };
    // The lines box shows every line: those just imported too.
    addImportCommand(window, QStringLiteral("Import Détail"),
                     QStringLiteral("Importation Fichier détail à partir d'Excel et Autres"),
                     lines, [this] {
                         // Reopened after the import so the newly written lines appear in the box.
                         if (Status s = m_lines->open(); !s)
                             vk::ui::showError(m_window, s.error());
                     });
}

std::function<void()> SupplierJournalRules::printAction(RegisterWindow& window)
{
    return printMenuAction(window, supplierPrintEntries());
}

Status SupplierJournalRules::prepareNewRow(RegisterWindow& window)
{
    return requireCompany(window);
}

vk::ui::EditWindow* SupplierJournalRules::createEditor(RegisterWindow& window)
{
    // The form gets this object as its rules, so editorReady, fieldLeft and pick below serve the
    // certificate header.
    return new CertificateForm(window.context(), window.dataset(), window.descriptor(), this);
}

void SupplierJournalRules::editorReady(EditWindow& editor)
{
    // The code at opening counts as already looked up, so leaving the box unchanged keeps the
    // beneficiary as stored.
    m_lookedUpCode = editor.value(QStringLiteral("CODE"));
    // A double click looks the code up again (the pick-list when it is unknown).
    editor.setDoubleClickAction(QStringLiteral("CODE"), [this, &editor] {
        lookUpThirdParty(editor, false);
        m_lookedUpCode = editor.value(QStringLiteral("CODE"));
    });
}

void SupplierJournalRules::fieldLeft(EditWindow& editor, const QString& column)
{
    if (column.compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
        return;
    // Passing through the box again does not overwrite a beneficiary corrected by hand.
    const QVariant code = editor.value(QStringLiteral("CODE"));
    // For example, with 12 remembered, leaving the box at 12 skips the lookup, while 15 or an
    // empty box runs it.
    if (!code.isNull() && code == m_lookedUpCode)
        return;
    lookUpThirdParty(editor, false);
    m_lookedUpCode = editor.value(QStringLiteral("CODE"));
}

void SupplierJournalRules::pick(EditWindow& editor, const QString& column)
{
    const QString c = column.toUpper();
    // The pick-lists only write while editing; a choice made outside edit would be lost.
    if (!editor.dataset().isEditing())
        return;
    if (c == QLatin1String("CODE")) {
        lookUpThirdParty(editor, true);
        m_lookedUpCode = editor.value(QStringLiteral("CODE"));
    } else if (c == QLatin1String("CODEPAYS")) {
        // Nothing chosen leaves the country as it was; a chosen row gives its CODE column.
        if (auto country = reference::pickCountry(editor.context(), &editor))
            (void)editor.setValue(c, country->value(QStringLiteral("CODE")));
    } else if (c == QLatin1String("DEVISE")) {
        if (auto currency = reference::pickCurrency(editor.context(), &editor))
            (void)editor.setValue(c, currency->value(QStringLiteral("DEVISE")));
    }
}

void SupplierJournalRules::showTypeChange()
{
    // Both boxes are cleared at each showing, so a former change is not offered again.
    m_oldType->clear();
    m_newType->clear();
    m_typePanel->show();
    m_oldType->setFocus();
}

void SupplierJournalRules::changeType(const QString& oldType, const QString& newType)
{
    // Refused while a certificate form is open, since the change rewrites lines it may be showing.
    if (!noCertificateOpen())
        return;
    bool okOld = false, okNew = false;
    // Both texts must be integers after trimming: " 3" and "7" give 3 and 7, while "3a" is
    // refused.
    const int from = oldType.trimmed().toInt(&okOld);
    const int to = newType.trimmed().toInt(&okNew);
    if (!okOld || !okNew) {
        vk::ui::warn(m_window, QStringLiteral("Tapez l'ancien et le nouveau type sous forme de "
                                              "numéros de type de retenue."));
        return;
    }
    auto changed = changeLinesType(m_window->context().db(), m_window->companyCode(),
                                   m_window->exercise(), from, to);
    // On failure the panel stays open with the typed types, so they can be corrected and tried
    // again.
    if (!changed) {
        vk::ui::showError(m_window, changed.error());
        return;
    }
    // Only after success are the lists reopened, the panel hidden and success reported.
    reopenAll();
    m_typePanel->hide();
    vk::ui::inform(m_window, QStringLiteral("Changement effectué avec succès"));
}

void SupplierJournalRules::correctExercise()
{
    if (!noCertificateOpen())
        return;
    // The result is the number of certificates moved, inserted into the message.
    auto moved = correctCertificateExercise(m_window->context().db(), m_window->companyCode(),
                                            m_window->exercise());
    if (!moved) {
        vk::ui::showError(m_window, moved.error());
        return;
    }
    reopenAll();
    vk::ui::inform(m_window,
                   QStringLiteral("%1 certificat(s) déplacé(s) vers l'exercice de leur date.")
                       .arg(*moved));
}

void SupplierJournalRules::purge()
{
    if (!noCertificateOpen())
        return;
    const QString question =
        QStringLiteral("Voulez-vous effacer les enregistrements des autres exercices ?");
    // Answering no leaves the database untouched.
    if (!vk::ui::ask(m_window, question))
        return;
    // Only the register's exercise is passed; the company plays no part in what is kept.
    auto removed = purgeOtherExercises(m_window->context().db(), m_window->exercise());
    if (!removed) {
        vk::ui::showError(m_window, removed.error());
        return;
    }
    reopenAll();
}

bool SupplierJournalRules::noCertificateOpen()
{
    // An existing editor means a certificate form is still open.
    if (!m_window->editor())
        return true;
    vk::ui::warn(m_window, QStringLiteral("Fermez d'abord la saisie du certificat en cours."));
    return false;
}

void SupplierJournalRules::reopenAll()
{
    // The two reopens are independent: a failure of the list is shown and the lines box is still
    // reopened.
    if (Status s = m_window->reopen(); !s)
        vk::ui::showError(m_window, s.error());
    if (Status s = m_lines->open(); !s)
        vk::ui::showError(m_window, s.error());
}

QWidget* createSupplierJournal(vk::ui::AppContext& context)
{
    // The register lists certificates and takes its behaviour from SupplierJournalRules.
    return new RegisterWindow(context, certificateListDescriptor(),
                              std::make_unique<SupplierJournalRules>());
}

} // namespace vk::withholdings::ui
