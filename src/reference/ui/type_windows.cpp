// The withholding types register: the types, the footers of the declaration pages on a
// second tab, and the import of the types of another database.

#include "reference_windows.h"

#include "dialogs.h"
#include "edit_window.h"
#include "reference_descriptors.h"
#include "reference_rules.h"
#include "register_model.h"
#include "register_window.h"
#include "type_import.h"
#include "value_text.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::reference {

namespace {

using data::Dataset;
using data::FieldKind;

// Footers of the declaration pages: a list and the fields of its current footer. A footer
// being typed is saved when another one is chosen, when the page is left and when the
// window closes.
class FooterPage : public QWidget {
public:
    // Builds the list on the left, at most 260 pixels wide, and on the right the page, line-count
    // and text fields with their three buttons. The dataset is opened only when the context has a
    // connection; without one, showCurrent is never called and the fields stay empty.
    FooterPage(ui::AppContext& context, QWidget* parent)
        : QWidget(parent), m_footers(context.db(), QStringLiteral("PIEDDECLARATION"))
    {
        setObjectName(QStringLiteral("piedsDePage"));
        m_footers.setSql(QStringLiteral("SELECT * FROM PIEDDECLARATION ORDER BY NUMEROPAGE"));
        auto* layout = new QHBoxLayout(this);
        m_grid = new QTableView(this);
        m_grid->setObjectName(QStringLiteral("gridPieds"));
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->verticalHeader()->setVisible(false);
        // The list shows only the page number and line count; the text is edited in the box on the
        // right.
        m_model = new ui::RegisterModel(
            m_footers, {{"NUMEROPAGE", "N°Page", FieldKind::Integer},
                        {"NBRLIGNE", "Nbr Ligne", FieldKind::Integer}},
            this);
        m_model->setInlineEditing(true);  // a new footer shows in the list at once
        m_grid->setModel(m_model);
        m_grid->setMaximumWidth(260);
        layout->addWidget(m_grid);

        auto* right = new QVBoxLayout;
        auto* form = new QFormLayout;
        m_page = new QLineEdit(this);
        m_page->setObjectName(QStringLiteral("NUMEROPAGE"));
        m_lines = new QLineEdit(this);
        m_lines->setObjectName(QStringLiteral("NBRLIGNE"));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("TEXTE"));
        form->addRow(QStringLiteral("N°Page"), m_page);
        form->addRow(QStringLiteral("Nbr Ligne"), m_lines);
        right->addLayout(form);
        right->addWidget(m_text, 1);
        auto* buttons = new QHBoxLayout;
        // Each caption names its button and, with Pied appended, its object name, for example
        // ModifierPied.
        const std::pair<const char*, void (FooterPage::*)()> commands[] = {
            {"Ajouter", &FooterPage::add},
            {"Modifier", &FooterPage::modify},
            {"Supprimer", &FooterPage::remove},
        };
        for (const auto& [caption, action] : commands) {
            auto* b = new QPushButton(QString::fromUtf8(caption), this);
            b->setObjectName(QStringLiteral("%1Pied").arg(caption));
            connect(b, &QPushButton::clicked, this, action);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        right->addLayout(buttons);
        layout->addLayout(right, 1);

        // Choosing a row in the list goes through rowChosen, which saves a footer being typed
        // before moving.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { rowChosen(current.row()); });
        // Any move or change of state in the dataset refreshes the fields and their read-only
        // flags.
        connect(&m_footers, &Dataset::currentChanged, this, [this] { showCurrent(); });
        connect(&m_footers, &Dataset::stateChanged, this, [this] { showCurrent(); });
        if (!context.isConnected())
            return;  // the register reports the missing connection
        // An open failure is shown, and showCurrent still runs, filling the fields from whatever
        // the dataset holds.
        if (Status s = m_footers.open(); !s)
            ui::showError(this, s.error());
        showCurrent();
    }

    Dataset& dataset() { return m_footers; }

    // Writes the fields into the footer being typed and saves it.
    bool save()
    {
        // Outside insert or edit there is nothing to write, so choosing rows and hiding the page
        // do nothing then.
        if (!m_footers.isEditing())
            return true;
        // Both numbers are parsed before any value is written. The warning quotes the first bad
        // text, so page 12 with lines x quotes x, and page x quotes x whatever the lines hold.
        const auto page = ui::parseTyped(m_page->text(), FieldKind::Integer);
        const auto lines = ui::parseTyped(m_lines->text(), FieldKind::Integer);
        if (!page || !lines) {
            ui::warn(this, QStringLiteral("« %1 » n'est pas un nombre valide.")
                               .arg(page ? m_lines->text() : m_page->text()));
            return false;
        }
        // The three values are written in order; the first failure skips the rest, is shown, and
        // the row is not saved.
        Status s = m_footers.setValue(QStringLiteral("NUMEROPAGE"), *page);
        if (s)
            s = m_footers.setValue(QStringLiteral("NBRLIGNE"), *lines);
        if (s)
            s = m_footers.setValue(QStringLiteral("TEXTE"), m_text->toPlainText());
        if (!s) {
            ui::showError(this, s.error());
            return false;
        }
        // A reload after a change made elsewhere shows the stored footer (showCurrent).
        return ui::saveRow(this, m_footers);
    }

protected:
    // Leaving the tab or closing the window hides the page, so the footer being typed is saved
    // then. A failed save has already warned, and the hide goes on.
    void hideEvent(QHideEvent* event) override
    {
        save();
        QWidget::hideEvent(event);
    }

private:
    void add()
    {
        // A footer being typed must be saved first; if it cannot be, no new one is started.
        if (!save())
            return;
        if (Status s = m_footers.insert(); !s) {
            ui::showError(this, s.error());
            return;
        }
        showCurrent();  // with the number the insertion gave
        m_text->setFocus();
    }

    void modify()
    {
        // Without a current footer there is nothing to edit.
        if (m_footers.current() < 0)
            return;
        // An edit failure is shown, yet focus still moves to the text box.
        if (Status s = m_footers.edit(); !s)
            ui::showError(this, s.error());
        m_text->setFocus();
    }

    void remove()
    {
        // A footer not yet stored is dropped without asking; a stored one needs the delete
        // confirmation.
        if (m_footers.state() == Dataset::State::Insert) {
            m_footers.cancel();
            return;
        }
        if (m_footers.current() < 0 || !ui::confirmDelete(this))
            return;
        if (Status s = m_footers.remove(); !s)
            ui::showError(this, s.error());
    }

    void rowChosen(int row)
    {
        // Row -1 and the row being typed are ignored. The second case also ends the loop when
        // syncGrid moves the selection back onto that row.
        if (row < 0 || row == m_model->editingRow())
            return;
        // When the typed footer cannot be saved, the selection returns to it and the dataset does
        // not move.
        if (m_footers.isEditing() && !save()) {
            syncGrid();
            return;
        }
        // Grid rows and dataset rows are translated through the model rather than used as the same
        // number.
        m_footers.setCurrent(m_model->toDatasetRow(row));
    }

    void syncGrid()
    {
        // The row being typed comes before the dataset's current row. setCurrentIndex is called
        // only when the grid is on another row, so no currentRowChanged is raised without need.
        int row = m_model->editingRow();
        if (row < 0)
            row = m_model->toModelRow(m_footers.current());
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_model->index(row, 0));
    }

    void showCurrent()
    {
        // The fields are editable only while a footer is being inserted or edited; otherwise they
        // just show the current one.
        const bool editing = m_footers.isEditing();
        m_page->setText(ui::displayText(m_footers.value("NUMEROPAGE"), FieldKind::Integer));
        m_lines->setText(ui::displayText(m_footers.value("NBRLIGNE"), FieldKind::Integer));
        m_text->setPlainText(m_footers.value("TEXTE").toString());
        for (QLineEdit* edit : {m_page, m_lines})
            edit->setReadOnly(!editing);
        m_text->setReadOnly(!editing);
        syncGrid();
    }

    // Dataset over PIEDDECLARATION; the model and widgets below are children of the page.
    Dataset m_footers;
    ui::RegisterModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_page = nullptr;
    QLineEdit* m_lines = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

// Builds the box that imports withholding types from another database file, chosen by browsing or
// typed in. Valider runs the import and Fermer hides the box.
QGroupBox* importBox(ui::RegisterWindow& window)
{
    auto* box = new QGroupBox(QStringLiteral("Importation Types et mise à jour  retenues"));
    box->setObjectName(QStringLiteral("importationTypes"));
    auto* layout = new QHBoxLayout(box);
    auto* file = new QLineEdit(box);
    file->setObjectName(QStringLiteral("baseOrigine"));
    file->setPlaceholderText(QStringLiteral("Base d'Origine de la mise a jour"));
    auto* browse = new QToolButton(box);
    browse->setText(QStringLiteral("..."));
    auto* run = new QPushButton(QStringLiteral("Valider"), box);
    run->setObjectName(QStringLiteral("ValiderImportation"));
    auto* hide = new QPushButton(QStringLiteral("Fermer"), box);
    hide->setObjectName(QStringLiteral("FermerImportation"));
    layout->addWidget(file, 1);
    layout->addWidget(browse);
    layout->addWidget(run);
    layout->addWidget(hide);
    // The file dialog starts from the path already typed, and a cancelled dialog leaves the box
    // unchanged.
    QObject::connect(browse, &QToolButton::clicked, box, [box, file] {
        const QString path = QFileDialog::getOpenFileName(
            box, QStringLiteral("Base d'Origine de la mise a jour"), file->text(),
            QStringLiteral("Bases de données (*.gdb *.fdb);;Tous les fichiers (*)"));
        if (!path.isEmpty())
            file->setText(path);
    });
    QObject::connect(hide, &QPushButton::clicked, box, &QWidget::hide);
    // Refused while a type is open in an edit window or being typed in the grid. On success the
    // register is reloaded, the box is hidden and the counts of added and updated types are
    // reported; on failure the box stays open with its path.
    QObject::connect(run, &QPushButton::clicked, box, [&window, box, file] {
        if (window.editor() || window.dataset().isEditing()) {
            ui::warn(&window, QStringLiteral("Terminez d'abord la mise à jour du type en cours."));
            return;
        }
        // The typed path goes to the import as it stands; this code does not check for an empty
        // path.
        auto counts = importWithholdingTypes(window.context().db(), file->text());
        if (!counts) {
            ui::showError(&window, counts.error());
            return;
        }
        if (Status s = window.reopen(); !s)
            ui::showError(&window, s.error());
        box->hide();
        ui::inform(&window, QStringLiteral("Importation terminée : %1 type(s) ajouté(s), "
                                           "%2 type(s) mis à jour.")
                                .arg(counts->added)
                                .arg(counts->updated));
    });
    return box;
}

class WithholdingTypeRules : public CatalogueRules {
public:
    // The withholding types keep the row wording for the delete question and use edit windows 720
    // wide.
    WithholdingTypeRules() : CatalogueRules(false, 720) {}
    void install(ui::RegisterWindow& window) override
    {
        CatalogueRules::install(window);
        // The register's grid goes on a tab titled Type Retenues, and the footer page becomes a
        // second tab beside it.
        QTabWidget* tabs = window.tabs(QStringLiteral("Type Retenues"));
        tabs->addTab(new FooterPage(window.context(), tabs),
                     QStringLiteral("Pied des Pages de la déclaration"));
        // The import box stays hidden until the Importer command shows it.
        QGroupBox* box = importBox(window);
        window.addPanel(box);
        box->hide();
        window.addCommand(QStringLiteral("Importer"), [box] { box->show(); });
    }
};

} // namespace

// No print command, as for the other reference windows.
ui::RegisterWindow* createWithholdingTypesWindow(ui::AppContext& context)
{
    ui::RegisterWindow::Options options;
    options.printCommand = false;
    return new ui::RegisterWindow(context, withholdingTypesRegister(),
                                  std::make_unique<WithholdingTypeRules>(), options);
}

} // namespace vk::reference
