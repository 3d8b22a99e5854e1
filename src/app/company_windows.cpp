/*
 * Builds the company windows: the SOCIETE list, the edit form of one company, the pick list that
 * returns a company code, and the password prompt that guards deletion. In the list, activating a
 * row makes it the active company and closes the list, and closing the list also adopts the
 * current row. Both choose and pickCompany build the company code by joining IDENTIFIANT, CLE,
 * CATEGORIE and ETABSECONDAIRE. askPassword uses the hook set with setPasswordHook when there is
 * one, and otherwise a modal dialog.
 */
#include "company_windows.h"

#include "dialogs.h"
#include "edit_window.h"
#include "pickers.h"
#include "commands.h"
#include "register_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vk::app {

using data::FieldKind;

namespace {

// Function-local static, empty until setPasswordHook is called; askPassword tests it on every
// call.
PasswordHook& passwordHook()
{
    static PasswordHook hook;
    return hook;
}

// Splits on single spaces, and each letter is both the stored value and the label; "M C" gives
// {M,M} and {C,C}. Two spaces in a row would add an empty choice.
std::vector<data::Choice> letters(const QString& list)
{
    std::vector<data::Choice> out;
    for (const QString& l : list.split(u' '))
        out.push_back({l, l});
    return out;
}

// Takes the list descriptor by value and replaces its edit window name, caption and form. The four
// fields that carry `address` are grouped under "Adresse".
data::TableDescriptor companyEditForm(data::TableDescriptor d)
{
    d.editObjectName = QStringLiteral("Tfrmparamsociete");
    d.editCaption = QStringLiteral("Paramètre de la société");
    const QString address = QStringLiteral("Adresse");
    d.form = {
        {"IDENTIFIANT", "Matricule Fiscal"},
        {"CLE", "Clé", FieldKind::Choice, letters("A B C D E F G H J K L M N P Q R S T V W X Y Z")},
        {"CATEGORIE", "Catégorie", FieldKind::Choice, letters("M C P N")},
        {"ETABSECONDAIRE", "N°Etabli. Secondaire"},
        {"TVA", "C.TVA", FieldKind::Choice, letters("A B P D N")},
        {"RAISON_SOCIALE", "Raison Sociale :", FieldKind::Text, {}, false, 40},
        {"ACTIVITE", "Activité :", FieldKind::Text, {}, false, 40},
        {"VILLE", "Ville:", FieldKind::Text, {}, false, 40, {}, address},
        {"RUE", "Rue:", FieldKind::Text, {}, false, 72, {}, address},
        {"NUMERO", "Numero:", FieldKind::Text, {}, false, 4, {}, address},
        {"CODEPOSTAL", "Code Postal:", FieldKind::Text, {}, false, 4, {}, address},
        {"LIENPAIE", "Lien avec la Paie du Personnel:", FieldKind::Text, {}, false, 0,
         "fichier-paie"},
        {"EXERCICE", "Exercice Par Défaut:", FieldKind::Integer},
        {"ACTIVEON", "Active O/N", FieldKind::Flag},
        {"AJOUTERANNEXEVII", "Ajouter Annexe 7 au récap O/N", FieldKind::Flag},
    };
    return d;
}

class CompanyListRules : public ui::RegisterRules {
public:
    void install(ui::RegisterWindow& window) override
    {
        QPushButton* import = window.addCommand(
            QStringLiteral("Importation"),
            [&window] {
                ui::CommandHandlers::instance().run(QStringLiteral("ImportationSocietes"),
                                                    window.context(), &window);
            },
            QStringLiteral("Importation des Données à partir d'Excel et Autres"));
        import->setEnabled(
            ui::CommandHandlers::instance().isAvailable(QStringLiteral("ImportationSocietes")));
    }
    void activated(ui::RegisterWindow& window) override
    {
        // The list closes only if a row was actually chosen.
        if (choose(window))
            ui::closeWindow(&window);
    }
    bool closing(ui::RegisterWindow& window) override
    {
        // Closing always goes ahead, and the current row, if any and not being edited, becomes the
        // active company.
        choose(window);
        return true;
    }
    void remove(ui::RegisterWindow& window) override
    {
        if (window.dataset().current() < 0)
            return;
        std::optional<QString> typed = askPassword(&window);
        // A cancelled prompt (nullopt) or a mismatch after trimming leaves the row in place.
        if (!typed || typed->trimmed() != QLatin1String(kAdminPassword))
            return;  // a wrong password does nothing, silently
        if (Status s = window.dataset().remove(); !s)
            ui::showError(&window, s.error());
    }
    ui::EditWindow* createEditor(ui::RegisterWindow& window) override
    {
        auto* editor = new ui::EditWindow(window.context(), window.dataset(),
                                          companyEditForm(window.descriptor()), this);
        // F10 closes the form, and editorMaximized opens it maximized.
        editor->setCloseOnF10(true);
        return editor;
    }
    bool editorMaximized() const override { return true; }

private:
    static bool choose(ui::RegisterWindow& window)
    {
        data::Dataset& ds = window.dataset();
        // No choice is made without a current row or while that row is being edited; in that case
        // the list stays open.
        if (ds.current() < 0 || ds.isEditing())
            return false;
        window.setBodyVisible(false);
        auto text = [&](const char* column) { return ds.value(column).toString(); };
        ui::ActiveCompany c;
        c.identifiant = text("IDENTIFIANT");
        c.cle = text("CLE");
        c.tva = text("TVA");
        c.categorie = text("CATEGORIE");
        c.etabSecondaire = text("ETABSECONDAIRE");
        // Example: IDENTIFIANT "1234567", CLE "A", CATEGORIE "M" and ETABSECONDAIRE "000" give
        // "1234567AM000", the 12-character form that companyExists looks up.
        c.code = c.identifiant + c.cle + c.categorie + c.etabSecondaire;
        const QVariant exercise = ds.value("EXERCICE");
        // A null EXERCICE becomes "0"; otherwise the stored integer is written as decimal text.
        c.exercise = exercise.isNull() ? QStringLiteral("0") : QString::number(exercise.toInt());
        c.rue = text("RUE");
        c.activite = text("ACTIVITE");
        c.raisonSociale = text("RAISON_SOCIALE");
        c.ville = text("VILLE");
        c.codePostal = text("CODEPOSTAL");
        c.numero = text("NUMERO");
        c.ajouterAnnexeVII = text("AJOUTERANNEXEVII");
        window.context().setActiveCompany(c);
        return true;
    }
};

} // namespace

data::TableDescriptor companyListDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("Tfrmsocietes");
    d.table = QStringLiteral("SOCIETE");
    d.caption = QStringLiteral("Liste des Sociétés");
    d.banner = QStringLiteral("<<<  Liste des Sociétés >>>");
    d.select = QStringLiteral("SELECT * FROM SOCIETE");
    d.columns = {
        {"IDENTIFIANT", "Code"},
        {"EXERCICE", "Exercice", FieldKind::Integer},
        {"RAISON_SOCIALE", "Raison Sociale", FieldKind::Text, {}, false, 40, false, true},
        {"RUE", "Rue", FieldKind::Text, {}, false, 40},
        {"NUMERO", "Numéro"},
        {"VILLE", "Ville", FieldKind::Text, {}, false, 20},
        {"CODEPOSTAL", "Code Postal"},
        {"ACTIVEON", "Active O/N", FieldKind::Flag, {}, false, 0, true},
    };
    // The search always looks at the company name, whatever column was sorted last.
    d.searchColumn = QStringLiteral("RAISON_SOCIALE");
    d.searchFollowsSort = false;
    return d;
}

data::TableDescriptor companyPickDescriptor()
{
    data::TableDescriptor d;
    d.objectName = QStringLiteral("TFrmsocieteselect");
    d.table = QStringLiteral("SOCIETE");
    d.caption = QStringLiteral("Selection Société");
    d.banner = QStringLiteral("<<<  Liste des Sociétés >>>");
    d.select = QStringLiteral("SELECT * FROM SOCIETE");
    // The pick list is ordered by IDENTIFIANT and shows only the identifier and the name.
    d.defaultOrder = QStringLiteral("IDENTIFIANT");
    d.columns = {
        {"IDENTIFIANT", "Matricule", FieldKind::Text, {}, false, 0, false, true},
        {"RAISON_SOCIALE", "Nom Prénom", FieldKind::Text, {}, false, 40, false, true},
    };
    return d;
}

QWidget* createCompanyList(ui::AppContext& context)
{
    ui::RegisterWindow::Options options;
    // The company list has no print command.
    options.printCommand = false;
    return new ui::RegisterWindow(context, companyListDescriptor(),
                                  std::make_unique<CompanyListRules>(), options);
}

std::optional<QString> pickCompany(ui::AppContext& context, QWidget* parent)
{
    // A cancelled choice returns nullopt and leaves societeChoisie as it was. A chosen row stores
    // its joined code in the context, which is then returned.
    std::optional<QVariantMap> row = ui::chooseRow(context, companyPickDescriptor(), {}, parent);
    if (!row)
        return std::nullopt;
    context.societeChoisie = row->value("IDENTIFIANT").toString() + row->value("CLE").toString()
                             + row->value("CATEGORIE").toString()
                             + row->value("ETABSECONDAIRE").toString();
    return context.societeChoisie;
}

void setPasswordHook(PasswordHook hook) { passwordHook() = std::move(hook); }

std::optional<QString> askPassword(QWidget* parent)
{
    // When a hook is set, it replaces the dialog entirely, and its result is returned as is.
    if (passwordHook())
        return passwordHook()();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TFrmMotPasse"));
    dialog.setWindowTitle(QStringLiteral("Mot de Passe"));
    auto* form = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Mot de Passe"), edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Annuler or closing the dialog gives nullopt; OK returns the text untrimmed, and the caller
    // does the trimming.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace vk::app
