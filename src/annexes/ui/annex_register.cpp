#include "annex_register.h"

#include "annex_descriptors.h"
#include "annex_editor.h"
#include "annex_maintenance.h"
#include "annex_printing.h"
#include "annex_rules.h"
#include "annex_verification.h"
#include "commands.h"
#include "dialogs.h"
#include "edit_window.h"
#include "pickers.h"
#include "reference_pickers.h"
#include "register_transfer.h"
#include "register_window.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vk::annexes::ui {

using vk::ui::EditWindow;
using vk::ui::RegisterWindow;

namespace {

class AnnexRegisterRules : public vk::ui::RegisterRules {
public:
    // m_rules binds to the object that annexRules(annex) points to, so that object must outlive
    // these rules; m_annex drives the per-annex branches below.
    explicit AnnexRegisterRules(int annex) : m_annex(annex), m_rules(*annexRules(annex)) {}

    void install(RegisterWindow& window) override;
    void remove(RegisterWindow& window) override;
    // Passing `this` makes these rules the RegisterRules of the new edit window, so that window's
    // field exits and pick requests come back to fieldLeft and pick.
    EditWindow* createEditor(RegisterWindow& window) override
    {
        return createAnnexEditor(window, m_annex, this);
    }
    void fieldLeft(EditWindow& editor, const QString& column) override;
    void pick(EditWindow& editor, const QString& column) override;
    void editorReady(EditWindow& editor) override
    {
        if (m_annex == 1)
            applyFamilySituation(editor);
    }
    std::function<void()> printAction(RegisterWindow& window) override;

private:
    // The commands that rewrite rows behind the grid wait for the edit window to close.
    bool editorOpen(const QString& action);
    void reload();
    void verify();
    void copyPrevious();
    void import();
    void exportRows();
    void clear();
    void checkCompany(EditWindow& editor);
    void pickType(EditWindow& editor);
    void pickBeneficiary(EditWindow& editor);
    void buildCertificatePanel();

    int m_annex;
    const AnnexRules& m_rules;
    // Set by install; every command and the certificate panel go through it, so install must run
    // before any of them.
    RegisterWindow* m_window = nullptr;
    // Built only for Annex I; the Certificats command shows it, and its own Fermer and Valider
    // buttons hide it.
    QGroupBox* m_certificates = nullptr;
};

void AnnexRegisterRules::install(RegisterWindow& window)
{
    m_window = &window;
    // Opening the register turns the end-of-verification message on; verify shows that message
    // only while this flag is 1.
    window.context().showVerificationMessage = 1;
    const std::pair<const char*, const char*> hints[] = {
        {"Ajouter", "Ajouter"},
        {"Modifier", "Modifier"},
        {"Supprimer", "Supprimer"},
        {"Imprimer", "Imprimer etat Global des Retenues"},
    };
    // Only buttons the window actually has get a hint; commandButton returns null for a missing
    // caption, and that caption is skipped.
    for (const auto& [caption, hint] : hints)
        if (QPushButton* b = window.commandButton(QString::fromUtf8(caption)))
            b->setToolTip(QString::fromUtf8(hint));

    window.addCommand(QStringLiteral("Vérifier"), [this] { verify(); },
                      QStringLiteral("Vérifier"));
    window.addMenuItem(QStringLiteral("Vérification"), [this] { verify(); });
    // The Certificats button's lambda dereferences m_certificates, which buildCertificatePanel
    // sets on the next lines, before any click can happen.
    if (m_annex == 1) {
        QPushButton* certificates = window.addCommand(
            QStringLiteral("Certificats"), [this] { m_certificates->show(); },
            QStringLiteral("Imprimer Certificat de Retenue à la source"));
        // The certificates are printed by the report library once it is plugged in.
        certificates->setEnabled(bool(annexICertificatePrinter()));
        buildCertificatePanel();
    }
    window.addCommand(QStringLiteral("Année N-1"), [this] { copyPrevious(); },
                      QStringLiteral("Importation des Données de l'année N-1"));
    window.addCommand(QStringLiteral("Importer"), [this] { import(); },
                      QStringLiteral("Importation des Données à partir d'Excel et Autres"));
    window.addCommand(QStringLiteral("Export Excel"), [this] { exportRows(); },
                      QStringLiteral("Export Excel"));
    window.addCommand(QStringLiteral("Effacer"), [this] { clear(); },
                      QStringLiteral("Effacer Toutes  les données de l'annexe"));
    window.addMenuItem(QStringLiteral("Fermer"), [&window] { vk::ui::closeWindow(&window); });
}

std::function<void()> AnnexRegisterRules::printAction(RegisterWindow& window)
{
    // With no statement printer plugged in, an empty function is returned, which the register
    // shows as a disabled print command.
    if (!annexStatementPrinter())
        return {};
    // The annex is captured by value and the window by reference; the printer is fetched again
    // when the action runs, so the current hook is always the one called.
    return [&window, annex = m_annex] {
        annexStatementPrinter()(window.context(), annex, window.companyCode(), window.exercise(),
                                &window);
    };
}

void AnnexRegisterRules::buildCertificatePanel()
{
    m_certificates = new QGroupBox(QStringLiteral("Impression Certificats"), m_window);
    m_certificates->setObjectName(QStringLiteral("certificats"));
    auto* row = new QHBoxLayout(m_certificates);
    auto* form = new QFormLayout;
    auto* from = new QLineEdit(m_certificates);
    auto* to = new QLineEdit(m_certificates);
    from->setObjectName(QStringLiteral("du"));
    to->setObjectName(QStringLiteral("au"));
    form->addRow(QStringLiteral("Du N°:"), from);
    form->addRow(QStringLiteral("Au N°:"), to);
    row->addLayout(form);
    auto* validate = new QPushButton(QStringLiteral("Valider"), m_certificates);
    auto* close = new QPushButton(QStringLiteral("Fermer"), m_certificates);
    validate->setObjectName(validate->text());
    close->setObjectName(QStringLiteral("FermerCertificats"));
    row->addWidget(validate);
    row->addWidget(close);
    row->addStretch(1);
    // Fermer only hides the panel; the two fields keep their text for the next opening.
    QObject::connect(close, &QPushButton::clicked, m_certificates, &QWidget::hide);
    QObject::connect(validate, &QPushButton::clicked, m_certificates, [this, from, to] {
        bool okFrom = false;
        bool okTo = false;
        const int first = from->text().trimmed().toInt(&okFrom);
        const int last = to->text().trimmed().toInt(&okTo);
        if (!okFrom || !okTo) {
            vk::ui::warn(m_window, QStringLiteral("Indiquez les numéros d'ordre du premier et "
                                                  "du dernier certificat (nombres entiers)."));
            return;
        }
        // The printer is checked again here because the panel can be validated even when no
        // printer is set; in that case the panel simply closes.
        if (annexICertificatePrinter())
            annexICertificatePrinter()(m_window->context(), m_window->companyCode(),
                                       m_window->exercise(), first, last, m_window);
        m_certificates->hide();
    });
    m_certificates->hide();
    m_window->layout()->addWidget(m_certificates);
}

// Returns true after warning that the edit window must be closed first, with the action named in
// the message; callers stop at once when it returns true.
bool AnnexRegisterRules::editorOpen(const QString& action)
{
    if (!m_window->editor())
        return false;
    vk::ui::warn(m_window,
                 QStringLiteral("Fermez la fenêtre de mise à jour avant %1.").arg(action));
    return true;
}

// Reopens the register's dataset so that rows rewritten directly in the database appear; a failure
// is shown, but callers carry on.
void AnnexRegisterRules::reload()
{
    if (Status s = m_window->reopen(); !s)
        vk::ui::showError(m_window, s.error());
}

void AnnexRegisterRules::remove(RegisterWindow& window)
{
    data::Dataset& ds = window.dataset();
    // Nothing happens when no row is current, when an edit window is open, or when the user
    // declines the confirmation.
    if (ds.current() < 0 || window.editor() || !vk::ui::confirmDelete(&window))
        return;
    Status s = ds.remove();
    // A confirmed deletion is kept at once (and frees the row for other workstations).
    if (s)
        s = window.context().db().commitRetaining();
    if (!s)
        vk::ui::showError(&window, s.error());
}

// Verification runs first, then the register reloads even when the verification failed, and only
// after that is the outcome reported. The success message appears only while
// showVerificationMessage is 1.
void AnnexRegisterRules::verify()
{
    if (editorOpen(QStringLiteral("de vérifier l'annexe")))
        return;
    vk::ui::AppContext& context = m_window->context();
    // Every row of the company and exercise, whatever the register shows.
    auto done = runVerification(context.db(), m_annex, m_window->companyCode(),
                                m_window->exercise());
    reload();
    if (!done)
        vk::ui::showError(m_window, done.error());
    else if (context.showVerificationMessage == 1)
        vk::ui::inform(m_window, verificationFinishedMessage());
}

void AnnexRegisterRules::copyPrevious()
{
    if (editorOpen(QStringLiteral("d'importer l'année précédente")))
        return;
    auto copied = copyPreviousExercise(m_window->context().db(), m_annex,
                                       m_window->companyCode(), m_window->exercise());
    reload();
    if (!copied)
        vk::ui::showError(m_window, copied.error());
    else if (m_annex == 1)
        vk::ui::inform(m_window, QStringLiteral("Importation Terminée"));
}

void AnnexRegisterRules::import()
{
    vk::ui::RegisterImport import;
    // Rows land in the register's company and exercise; the file's columns A and B may
    // repeat them or stay empty.
    import.fixedValues = {{m_rules.companyColumn(), m_window->companyCode()},
                          {QStringLiteral("EXERCICE"), m_window->exercise()}};
    // For Annex VII, a numeric TYPEMONTANT is turned into its stored code before the row is
    // posted, so "3" and " 3" both go through annexVIIKindCode(3). Text that is not a number is
    // left as typed (the empty Status means success), while an error from annexVIIKindCode stops
    // that row.
    if (m_annex == 7)
        import.beforePost = [](data::Dataset& row) -> Status {
            // The kind of amount is stored right-aligned on two characters (" 1").
            const QString kind = row.value(QStringLiteral("TYPEMONTANT")).toString().trimmed();
            bool isNumber = false;
            const int number = kind.toInt(&isNumber);
            if (!isNumber)
                return {};
            auto code = annexVIIKindCode(number);
            if (!code)
                return code.error();
            return row.setValue(QStringLiteral("TYPEMONTANT"), *code);
        };
    vk::ui::runImportCommand(*m_window, import);
}

void AnnexRegisterRules::exportRows()
{
    // The export file is named after the annex rules, as <name>.xlsx, in the Excel templates
    // folder, or in the home folder when no templates folder is set.
    const QString dir = m_window->context().modelesExcel();
    const QDir folder(dir.isEmpty() ? QDir::homePath() : dir);
    vk::ui::runExportCommand(*m_window, folder.filePath(m_rules.name() + QStringLiteral(".xlsx")));
}

void AnnexRegisterRules::clear()
{
    if (editorOpen(QStringLiteral("d'effacer l'annexe")))
        return;
    if (!vk::ui::ask(m_window, QStringLiteral("Voulez-vous la suppression de toutes les données "
                                              "de l'annexe ?")))
        return;
    // Only the rows shown: a search in force limits the clearing to its result.
    std::optional<RegisterSearch> search;
    // The prefix of the search in force is read from the parameters of the rows currently shown;
    // when it is empty there is no filter, and every row of the company and exercise is cleared.
    const QString prefix =
        m_window->shownRowsParams().value(QStringLiteral("vk_search")).toString();
    if (!prefix.isEmpty())
        search = RegisterSearch{m_window->searchColumn(), prefix};
    auto deleted = clearAnnex(m_window->context().db(), m_annex, m_window->companyCode(),
                              m_window->exercise(), search);
    reload();
    if (!deleted)
        vk::ui::showError(m_window, deleted.error());
}

void AnnexRegisterRules::fieldLeft(EditWindow& editor, const QString& column)
{
    // The company column is matched without regard to case and is handled only by checkCompany;
    // the annex rules' onFieldLeft never sees it.
    if (column.compare(m_rules.companyColumn(), Qt::CaseInsensitive) == 0) {
        checkCompany(editor);
        return;
    }
    if (Status s = m_rules.onFieldLeft(editor.dataset(), column); !s)
        vk::ui::showError(&editor, s.error());
    // The family situation is applied even when onFieldLeft has just reported an error.
    if (m_annex == 1 && column == QLatin1String("ETATCIVIL"))
        applyFamilySituation(editor);
}

// A trimmed code that names a SOCIETE row is kept. Otherwise the company picker is offered, and if
// it leaves the typed code in place the register's company is written back. For example, an
// unknown "XYZ" whose picker is cancelled becomes the register's company code.
void AnnexRegisterRules::checkCompany(EditWindow& editor)
{
    vk::ui::AppContext& context = editor.context();
    const QString code = editor.value(m_rules.companyColumn()).toString().trimmed();
    auto exists = companyExists(context.db(), code);
    if (!exists) {
        vk::ui::showError(&editor, exists.error());
        return;
    }
    if (*exists)
        return;
    // An unknown company: choose it in the list (the shell's "societe" picker writes the
    // chosen code); without a choice the row stays in the register's company.
    const QString column = m_rules.companyColumn();
    const bool offered = vk::ui::runPicker(QStringLiteral("societe"), editor, column);
    // The picker's choice stands only when runPicker returns true and the column no longer holds
    // the code that was typed.
    if (offered && editor.value(column).toString().trimmed() != code)
        return;
    if (Status s = editor.setValue(column, m_window->companyCode()); !s)
        vk::ui::showError(&editor, s.error());
}

void AnnexRegisterRules::pick(EditWindow& editor, const QString& column)
{
    // Both type columns open the same chooser; any column not listed here does nothing.
    if (column == QLatin1String("NUMEROTYPE") || column == QLatin1String("NUMERORECAP"))
        pickType(editor);
    else if (column == QLatin1String("IDENTIFIANTBENEFICIAIRE"))
        pickBeneficiary(editor);
}

void AnnexRegisterRules::pickType(EditWindow& editor)
{
    vk::ui::AppContext& context = editor.context();
    // Annex VII carries its amounts to the recap under any type.
    std::optional<QVariantMap> type =
        reference::pickWithholdingType(context, &editor, m_annex == 7 ? 0 : m_annex);
    if (!type)
        return;
    // The marker is reset whether or not applying the type succeeded, and before any error is
    // shown.
    Status s = applyWithholdingType(editor, m_annex, *type);
    context.selection().second = 5;  // the type chooser's marker, back to rest
    if (!s)
        vk::ui::showError(&editor, s.error());
}

void AnnexRegisterRules::pickBeneficiary(EditWindow& editor)
{
    vk::ui::AppContext& context = editor.context();
    const QString typed = editor.value(QStringLiteral("IDENTIFIANTBENEFICIAIRE")).toString();
    // A typed identifier that is already known keeps the list closed; an empty or unknown
    // identifier opens it.
    if (!typed.trimmed().isEmpty()) {
        auto known = beneficiaryCodeKnown(context.db(), m_annex, typed);
        if (!known) {
            vk::ui::showError(&editor, known.error());
            return;
        }
        if (*known)
            return;
    }
    // Left at its default when a list is cancelled, so a cancelled choice shows no error.
    Status s;
    if (m_annex == 1) {
        if (auto person = reference::pickEmployee(context, &editor))
            s = applyEmployee(editor, *person, m_window->exercise());
    } else if (auto thirdParty = reference::pickThirdParty(context, &editor)) {
        s = applyThirdParty(editor, m_annex, *thirdParty);
    }
    if (!s)
        vk::ui::showError(&editor, s.error());
}

} // namespace

RegisterWindow* createAnnexRegister(vk::ui::AppContext& context, int annex)
{
    // The window takes ownership of the rules through the unique_ptr.
    return new RegisterWindow(context, annexDescriptor(annex),
                              std::make_unique<AnnexRegisterRules>(annex));
}

// Each lambda captures its own annex by value, so each registered window name opens its own
// annex's register.
void registerAnnexWindows()
{
    for (int annex = 1; annex <= 7; ++annex)
        vk::ui::CommandHandlers::instance().registerWindow(
            annexDescriptor(annex).objectName,
            [annex](vk::ui::AppContext& context) -> QWidget* {
                return createAnnexRegister(context, annex);
            });
}

} // namespace vk::annexes::ui
