// Salary withholdings, commercial rebates and withholdings suffered from clients.

#include "dialogs.h"
#include "edit_window.h"
#include "journal_commands.h"
#include "journal_descriptors.h"
#include "journal_printing.h"
#include "register_window.h"
#include "supplier_journal_window.h"
#include "withholding_windows.h"

#include <QHash>

namespace vk::withholdings::ui {

using vk::ui::EditWindow;
using vk::ui::RegisterWindow;

namespace {

// A code box looked up when left: passing through it again without changing the code
// does not overwrite what was corrected by hand after the lookup.
class LookedUpCodes {
public:
    // Records the values of the given columns when the editor opens. For example, CODE recorded as
    // 12: leaving the box still at 12 runs no lookup, while typing 15 runs one.
    void reset(EditWindow& editor, const QStringList& columns)
    {
        m_values.clear();
        for (const QString& c : columns)
            m_values.insert(c, editor.value(c));
    }
    bool changed(EditWindow& editor, const QString& column) const
    {
        const QVariant v = editor.value(column);
        // A null value counts as changed every time, so leaving an empty box always looks it up,
        // which opens the pick-list.
        return v.isNull() || v != m_values.value(column);
    }
    void remember(EditWindow& editor, const QString& column)
    {
        // Stores the value after the lookup, so a code replaced from the pick-list is what the
        // next exit compares against.
        m_values.insert(column, editor.value(column));
    }

private:
    QHash<QString, QVariant> m_values;
};

class SalaryRules : public vk::ui::RegisterRules {
public:
    void install(RegisterWindow& window) override
    {
        addImportCommand(window, QStringLiteral("Importation"),
                         QStringLiteral("Importation des Données à partir d'Excel et Autres"));
        addExportCommand(window);
    }
    // New rows are refused until a company and exercise are chosen.
    Status prepareNewRow(RegisterWindow& window) override { return requireCompany(window); }
    void editorReady(EditWindow& editor) override
    {
        editor.setFirstFocus(QStringLiteral("MOIS"));
        m_codes.reset(editor, {QStringLiteral("MATRICULE")});
        // A double click looks up the typed code first, opening the pick-list only when it is
        // empty or unknown.
        editor.setDoubleClickAction(QStringLiteral("MATRICULE"), [this, &editor] {
            lookUpEmployee(editor, false);
            m_codes.remember(editor, QStringLiteral("MATRICULE"));
        });
        // The net is computed when the editor opens, but only while its dataset is editing.
        computeNet(editor);
    }
    void fieldLeft(EditWindow& editor, const QString& column) override
    {
        const QString c = column.toUpper();
        if (c == QLatin1String("MATRICULE")) {
            if (m_codes.changed(editor, c)) {
                lookUpEmployee(editor, false);
                m_codes.remember(editor, c);
            }
            return;
        }
        // Leaving any field other than the code recomputes the net, not only the amount fields.
        computeNet(editor);
    }
    void pick(EditWindow& editor, const QString& column) override
    {
        if (column.compare(QLatin1String("MATRICULE"), Qt::CaseInsensitive) == 0) {
            lookUpEmployee(editor, true);
            m_codes.remember(editor, QStringLiteral("MATRICULE"));
        }
    }

private:
    // Net of the month: taxable income + benefits - withholdings - contribution.
    static void computeNet(EditWindow& editor)
    {
        // Outside edit nothing is written, so browsing a row never changes it.
        if (!editor.dataset().isEditing())
            return;
        auto v = [&](const char* c) { return editor.value(QLatin1String(c)).toDouble(); };
        (void)editor.setValue(QStringLiteral("NETSERVIS"),
                              v("REVENUIMPOSABLE") + v("AVANTAGENATURE") - v("RETENUE")
                                  - v("CONTRIBUTIONSOCIALE") - v("RETENUE20"));
    }
    LookedUpCodes m_codes;
};

// Rebates and client withholdings: the beneficiary filled from the third parties.
class ThirdPartyRules : public vk::ui::RegisterRules {
public:
    ThirdPartyRules(std::vector<PrintEntry> printEntries, QString firstField)
        : m_printEntries(std::move(printEntries)), m_firstField(std::move(firstField))
    {
    }
    Status prepareNewRow(RegisterWindow& window) override { return requireCompany(window); }
    std::function<void()> printAction(RegisterWindow& window) override
    {
        // Each call builds a new menu action from a copy of the entries.
        return printMenuAction(window, m_printEntries);
    }
    void editorReady(EditWindow& editor) override
    {
        editor.setFirstFocus(m_firstField);
        m_codes.reset(editor, lookedUpColumns());
        for (const QString& c : lookedUpColumns())
            editor.setDoubleClickAction(c, [this, &editor, c] {
                lookUp(editor, c, false);
                m_codes.remember(editor, c);
            });
    }
    void fieldLeft(EditWindow& editor, const QString& column) override
    {
        const QString c = column.toUpper();
        // The column is upper-cased before the check, so lookedUpColumns must list upper-case
        // names.
        if (!lookedUpColumns().contains(c) || !m_codes.changed(editor, c))
            return;
        lookUp(editor, c, false);
        m_codes.remember(editor, c);
    }
    void pick(EditWindow& editor, const QString& column) override
    {
        const QString c = column.toUpper();
        if (!lookedUpColumns().contains(c))
            return;
        lookUp(editor, c, true);
        m_codes.remember(editor, c);
    }

protected:
    virtual QStringList lookedUpColumns() const { return {QStringLiteral("CODE")}; }
    // The base rules look up only CODE, so the column is ignored and the third party is always
    // looked up.
    virtual void lookUp(EditWindow& editor, const QString&, bool pick)
    {
        lookUpThirdParty(editor, pick);
    }
    LookedUpCodes m_codes;

private:
    std::vector<PrintEntry> m_printEntries;
    QString m_firstField;
};

class ClientRules : public ThirdPartyRules {
public:
    // Adds the withholding type lookup and computes the withholding from the gross amount, with
    // DATERETENUE as first field.
    ClientRules() : ThirdPartyRules(clientPrintEntries(), QStringLiteral("DATERETENUE")) {}
    void fieldLeft(EditWindow& editor, const QString& column) override
    {
        if (column.compare(QLatin1String("MONTANTBRUT"), Qt::CaseInsensitive) == 0
            && editor.dataset().isEditing()) {
            // Only leaving the gross amount computes the withholding; a rate changed
            // afterwards leaves it as it is, and it can be typed.
            const double gross = editor.value(QStringLiteral("MONTANTBRUT")).toDouble();
            const double rate = editor.value(QStringLiteral("TAUX")).toDouble();
            (void)editor.setValue(QStringLiteral("MONTANTRETENUE"), rate * gross / 100);
            return;
        }
        // When not editing, a gross amount falls through to the base, which ignores it since it is
        // not looked up.
        ThirdPartyRules::fieldLeft(editor, column);
    }

protected:
    QStringList lookedUpColumns() const override
    {
        return {QStringLiteral("CODE"), QStringLiteral("TYPERETENUE")};
    }
    void lookUp(EditWindow& editor, const QString& column, bool pick) override
    {
        // The column arrives upper-cased from the base, so a plain comparison is enough.
        if (column == QLatin1String("TYPERETENUE"))
            lookUpClientWithholdingType(editor, pick);
        else
            lookUpThirdParty(editor, pick);
    }
};

QWidget* createRegister(vk::ui::AppContext& context, data::TableDescriptor descriptor,
                        std::unique_ptr<vk::ui::RegisterRules> rules, bool print = true)
{
    RegisterWindow::Options options;
    // The print flag only controls the register's print command; the salary register passes false.
    options.printCommand = print;
    return new RegisterWindow(context, std::move(descriptor), std::move(rules), options);
}

} // namespace

QWidget* createSalaryWithholdings(vk::ui::AppContext& context)
{
    // Salary withholdings get no print command, and SalaryRules supplies no print action.
    return createRegister(context, salaryWithholdingDescriptor(), std::make_unique<SalaryRules>(),
                          false);
}

QWidget* createRebates(vk::ui::AppContext& context)
{
    return createRegister(context, rebateDescriptor(),
                          std::make_unique<ThirdPartyRules>(rebatePrintEntries(),
                                                            QStringLiteral("DATERISTOURNE")));
}

QWidget* createClientWithholdings(vk::ui::AppContext& context)
{
    return createRegister(context, clientWithholdingDescriptor(), std::make_unique<ClientRules>());
}

} // namespace vk::withholdings::ui
