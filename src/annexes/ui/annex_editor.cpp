/*
 * Builds the edit window of an annex register and fills it from pickers. createAnnexEditor copies
 * the register's descriptor, loads annex VII's amount kinds from the database, then adds header
 * frames, field hints and the type button hint. The apply functions write a chosen withholding
 * type, third party or employee into the window's dataset through DatasetRow and the annex rules,
 * and afterwards right-fill the padded text columns. The remaining helpers answer lookups by
 * counting matching rows in PERSONNEL, TIERS or SOCIETE.
 */
#include "annex_editor.h"

#include "annex_descriptors.h"
#include "annex_rules.h"
#include "dialogs.h"
#include "edit_window.h"
#include "register_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk::annexes::ui {

namespace {

QString lines(QString text)
{
    // The text is taken by value, so the caller's string is unchanged; "a\r\nb" becomes "a\nb" for
    // the label.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QGroupBox* frame(const QString& title, const QString& text, QWidget* parent, bool red = false)
{
    // The box and its label are created with Qt parents, so they are deleted together with parent.
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(lines(text), box);
    label->setWordWrap(true);
    if (red)
        label->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(label);
    return box;
}

// Right-fills the annex's padded columns the way leaving their boxes would.
Status padTexts(vk::ui::EditWindow& editor, int annex)
{
    const AnnexRules& rules = *annexRules(annex);
    // Every padded column is processed even after a failure; only the first failing status is kept
    // and returned.
    Status first;
    for (const PaddedColumn& p : rules.paddedColumns()) {
        Status s = rules.onFieldLeft(editor.dataset(), p.column);
        if (!s && first)
            first = s;
    }
    return first;
}

} // namespace

vk::ui::EditWindow* createAnnexEditor(vk::ui::RegisterWindow& window, int annex,
                                      vk::ui::RegisterRules* rules)
{
    data::TableDescriptor d = window.descriptor();
    if (annex == 7) {
        // If loading fails, the error is shown and the editor still opens with TYPEMONTANT's
        // choices from the catalogue.
        auto kinds = annexVIIKindChoices(window.context().db());
        if (!kinds)
            vk::ui::showError(&window, kinds.error());
        else
            for (data::FormField& f : d.form)
                if (f.column == QLatin1String("TYPEMONTANT"))
                    f.choices = *kinds;
    }
    // The editor receives the modified copy, so the register's own descriptor is never changed.
    auto* editor = new vk::ui::EditWindow(window.context(), window.dataset(), d, rules);
    editor->setFirstFocus(QStringLiteral("NUMEROORDRE"));

    const AnnexEditTexts texts = annexEditTexts(annex);
    auto* top = new QHBoxLayout;
    // The annex frame and the reminder frame share the header row in a 3 to 1 stretch.
    top->addWidget(frame(texts.frameTitle, texts.frameText, editor), 3);
    if (texts.taxIdReminders)
        top->addWidget(frame(QStringLiteral("Dans le cas d'un Matricule Fiscal"),
                             QStringLiteral("* La Catégorie du conrtibuable doit être "
                                            "différente de E\n* Numéro de l'établissement "
                                            "secondaire du contribuable \r\ndoit "
                                            "obligatoirement être égal à 000"),
                             editor, true),
                       1);
    editor->headerArea()->addLayout(top);

    for (const auto& [column, hint] : texts.hints)
        if (QWidget* w = editor->field(column))
            w->setToolTip(lines(hint));
    const QString typeColumn = annex == 7 ? QStringLiteral("NUMERORECAP")
                                          : QStringLiteral("NUMEROTYPE");
    if (auto* button = editor->findChild<QToolButton*>(QStringLiteral("pick_") + typeColumn))
        button->setToolTip(typeButtonHint(annex));
    return editor;
}

Status applyWithholdingType(vk::ui::EditWindow& editor, int annex, const QVariantMap& type)
{
    const int number = type.value(QStringLiteral("NUMEROTYPE")).toInt();
    DatasetRow row(editor.dataset());
    annexRules(annex)->onTypeChosen(row, number, type.value(QStringLiteral("TAUX")).toDouble());
    if (annex == 1) {
        // With a value, RETENUES20 is editable only when the foreigners' box is, and the other two
        // boxes are editable only when it is not; with nullopt, all three boxes keep their current
        // state.
        if (std::optional<bool> foreigners = annexIForeignersBoxEditable(number)) {
            editor.setFieldReadOnly(QStringLiteral("RETENUES20"), !*foreigners);
            editor.setFieldReadOnly(QStringLiteral("RETENUECONJONCTURELLE"), *foreigners);
            editor.setFieldReadOnly(QStringLiteral("RETENUEOPERES"), *foreigners);
        }
    }
    return row.status();
}

Status applyThirdParty(vk::ui::EditWindow& editor, int annex, const QVariantMap& thirdParty)
{
    DatasetRow row(editor.dataset());
    annexThirdPartyChosen(row, thirdParty);
    // A failed write returns before padding, so the padded columns are not touched.
    VK_TRY(row.status());
    return padTexts(editor, annex);
}

Status applyEmployee(vk::ui::EditWindow& editor, const QVariantMap& person,
                     const QString& exercise)
{
    DatasetRow row(editor.dataset());
    VK_TRY(annexIPersonChosen(row, person, exercise));
    VK_TRY(row.status());
    // The family situation is applied even when padding fails, and the padding status is still
    // returned afterwards.
    Status padded = padTexts(editor, 1);
    applyFamilySituation(editor);
    return padded;
}

void applyFamilySituation(vk::ui::EditWindow& editor)
{
    const bool single =
        editor.value(QStringLiteral("ETATCIVIL")).toString().trimmed() == QLatin1String("1");
    editor.setFieldReadOnly(QStringLiteral("ENFANT"), single);
}

Result<bool> beneficiaryCodeKnown(const db::Database& db, int annex, const QString& typed)
{
    const QString sql =
        annex == 1 ? QStringLiteral("SELECT COUNT(*) FROM PERSONNEL "
                                    "WHERE MATRICULE = CAST(:typed AS VARCHAR(120))")
                   : QStringLiteral("SELECT COUNT(*) FROM TIERS WHERE CAST(CODE AS "
                                    "VARCHAR(20)) = CAST(:typed AS VARCHAR(120))");
    // The typed code is trimmed and cut to 120 characters, the width of the cast it is compared
    // with; annex 1 matches PERSONNEL.MATRICULE and the other annexes match TIERS.CODE.
    auto count = db.scalar(sql, {{QStringLiteral("typed"), typed.trimmed().left(120)}});
    if (!count)
        return count.error();
    return count->toInt() > 0;
}

Result<bool> companyExists(const db::Database& db, const QString& code)
{
    // A company's code is the concatenation of its four identifier columns, compared with the code
    // cut to 40 characters.
    auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SOCIETE WHERE IDENTIFIANT || CLE "
                                          "|| CATEGORIE || ETABSECONDAIRE = "
                                          "CAST(:code AS VARCHAR(40))"),
                           {{QStringLiteral("code"), code.left(40)}});
    if (!count)
        return count.error();
    return count->toInt() > 0;
}

Result<std::vector<data::Choice>> annexVIIKindChoices(const db::Database& db)
{
    auto rows = db.query(QStringLiteral("SELECT NUMEROTYPE, DESIGNATION FROM TYPERETENUEANNEXEVII "
                                        "ORDER BY NUMEROTYPE"));
    if (!rows)
        return rows.error();
    std::vector<data::Choice> choices;
    for (const db::Row& r : rows->rows) {
        const int number = r[0].toInt();
        auto code = annexVIIKindCode(number);
        auto item = annexVIIKindItem(number, r[1].toString().trimmed());
        // Rows whose number has no code or no item are skipped silently, and the rest keep the
        // NUMEROTYPE order.
        if (code && item)
            choices.push_back({*code, *item});
    }
    return choices;
}

} // namespace vk::annexes::ui
