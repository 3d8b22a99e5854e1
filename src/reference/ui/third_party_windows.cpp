// The third-party register: the third parties, their edit window, and the loads from a
// spreadsheet and from the staging table.

#include "reference_windows.h"

#include "dialogs.h"
#include "edit_window.h"
#include "formats.h"
#include "reference_descriptors.h"
#include "reference_rules.h"
#include "register_model.h"
#include "register_window.h"
#include "third_party_load.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vk::reference {

namespace {

// The box "Fichier Temporaire": the staged third parties and the commands that load them.
class StagingPanel : public QGroupBox {
public:
    // Shows the staging table TIERSCOPI through a read-only dataset and a grid that cannot be
    // edited. The panel has buttons to empty the table, fill it from a spreadsheet, load it into
    // the third parties and close the box. The dataset is not opened here; showStaged opens it.
    explicit StagingPanel(ui::RegisterWindow& window)
        : QGroupBox(QStringLiteral("Fichier Temporaire")), m_window(window),
          m_staged(window.context().db(), QStringLiteral("TIERSCOPI"))
    {
        setObjectName(QStringLiteral("fichierTemporaire"));
        m_staged.setSql(QStringLiteral("SELECT * FROM TIERSCOPI ORDER BY CODE"));
        m_staged.setReadOnly(true);
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("gridTemporaire"));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->setVisible(false);
        // The grid uses the staging column set, not the register's own columns.
        grid->setModel(new ui::RegisterModel(m_staged, thirdPartyStagingColumns().columns, this));
        layout->addWidget(grid, 1);

        auto* buttons = new QHBoxLayout;
        // Creates a button, names it and adds it to the row; the panel is the connection's
        // context, so the action ends with the panel.
        auto button = [&](const QString& caption, const QString& name, auto action) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(name);
            connect(b, &QPushButton::clicked, this, action);
            buttons->addWidget(b);
            return b;
        };
        button(QStringLiteral("Vider Le Fichier Temporaire"), QStringLiteral("ViderTemporaire"),
               [this] { empty(); });
        button(QStringLiteral("Importer Excel"), QStringLiteral("ImporterExcel"),
               [this] { importExcel(); });
        button(QStringLiteral("Mise à Jour Tiers"), QStringLiteral("MiseAJourTiers"),
               [this] { load(); });
        buttons->addStretch(1);
        // Closing only hides the box; the staged rows stay in the table.
        button(QStringLiteral("Fermer"), QStringLiteral("FermerTemporaire"), [this] { hide(); });
        layout->addLayout(buttons);
    }

    // Reopens the dataset before showing it, so the grid includes rows staged since it was last
    // shown.
    void showStaged()
    {
        reopenStaged();
        show();
    }

    data::Dataset& staged() { return m_staged; }

private:
    void reopenStaged()
    {
        if (Status s = m_staged.open(); !s)
            ui::showError(this, s.error());
    }

    void reopenThirdParties()
    {
        if (Status s = m_window.reopen(); !s)
            ui::showError(&m_window, s.error());
    }

    // The staged grid is reopened even when emptying failed, so it shows whatever rows remain.
    void empty()
    {
        if (Status s = emptyThirdPartyStaging(m_window.context().db()); !s)
            ui::showError(&m_window, s.error());
        reopenStaged();
    }

    void importExcel()
    {
        // While a third-party row is being edited, the import is refused without a message; load,
        // below, warns instead.
        if (m_window.dataset().isEditing())
            return;
        const QString path = QFileDialog::getOpenFileName(
            &m_window, QStringLiteral("Importation des Tiers"), m_window.context().modelesExcel(),
            QStringLiteral("Classeurs (*.xlsx *.xls *.csv);;Tous les fichiers (*)"));
        if (path.isEmpty())
            return;
        // The result holds either the count of imported third parties or an error. On success the
        // third-party register is reloaded, not the staged grid.
        auto rows = importThirdPartiesFromSpreadsheet(m_window.context().db(), path);
        if (!rows) {
            ui::showError(&m_window, rows.error());
            return;
        }
        reopenThirdParties();
        ui::inform(&m_window, QStringLiteral("%1 tiers importé(s).").arg(*rows));
    }

    void load()
    {
        // An open edit window and a row being typed in the grid both block the load, so it never
        // runs while a third party is being changed.
        if (m_window.editor() || m_window.dataset().isEditing()) {
            ui::warn(&m_window,
                     QStringLiteral("Terminez d'abord la mise à jour du tiers en cours."));
            return;
        }
        // Only success or failure is used here; the counts are not shown.
        auto counts = loadThirdPartiesFromStaging(m_window.context().db());
        if (!counts) {
            ui::showError(&m_window, counts.error());
            return;
        }
        reopenThirdParties();
        ui::inform(&m_window, QStringLiteral("Mise à jour terminée avec succés"));
    }

    ui::RegisterWindow& m_window;
    data::Dataset m_staged;
};

class ThirdPartyRules : public CatalogueRules {
public:
    // Third parties keep the row wording for the delete question and use edit windows 720 wide.
    ThirdPartyRules() : CatalogueRules(false, 720) {}
    void install(ui::RegisterWindow& window) override
    {
        CatalogueRules::install(window);
        // The panel starts hidden and is shown only through the importer command, which reopens
        // the staged rows first.
        auto* panel = new StagingPanel(window);
        window.addPanel(panel);
        panel->hide();
        window.addCommand(QStringLiteral("importer"), [panel] { panel->showStaged(); },
                          QStringLiteral("Importation des Données à partir d'Excel et Autres"));
    }

    void fieldLeft(ui::EditWindow& editor, const QString& column) override
    {
        // On leaving CODEPAYS, NOMPAYS is filled from the PAYS table; an empty code sets a null
        // name, which clears the box.
        if (column == u"CODEPAYS") {
            // The country's name beside its code.
            QVariant name;
            const QString code = editor.value(column).toString().trimmed();
            if (!code.isEmpty()) {
                auto found = editor.context().db().scalar(
                    QStringLiteral("SELECT PAYS FROM PAYS WHERE CODE = :code"), {{"code", code}});
                if (!found) {
                    // A failed lookup is reported and NOMPAYS is left as it was.
                    ui::showError(&editor, found.error());
                    return;
                }
                name = *found;
            }
            (void)editor.setValue(QStringLiteral("NOMPAYS"), name);
        } else if (column == u"TELEPHONE" || column == u"EMAIL") {
            // Leaving these boxes fills the address as leaving the address box does.
            const QVariant address = editor.value(QStringLiteral("ADRESSE"));
            // A null address is left untouched; otherwise its text goes through rightFill with
            // 250.
            if (!address.isNull())
                (void)editor.setValue(QStringLiteral("ADRESSE"),
                                      rightFill(address.toString(), 250));
        }
    }
};

} // namespace

// Same options as the catalogue windows: no print command.
ui::RegisterWindow* createThirdPartiesWindow(ui::AppContext& context)
{
    ui::RegisterWindow::Options options;
    options.printCommand = false;
    return new ui::RegisterWindow(context, thirdPartiesRegister(),
                                  std::make_unique<ThirdPartyRules>(), options);
}

} // namespace vk::reference
