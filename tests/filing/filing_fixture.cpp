/*
 * Helpers for the filing tests: they insert rows into the test database, build the company and
 * annex rows around kCompany, and read written files back. annexRow layers fixed defaults, then
 * the annex's own columns, then the caller's overrides, so a test sets only the columns it checks.
 * addCompany and addAnnexRow hand their rows to insertRow, which commits each one. fileLines
 * checks the CR LF ending of every record and returns the records without it.
 */
#include "filing_fixture.h"

#include "filing_format.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace vk::test {

void insertRow(const db::Database& db, const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList params;
    QVariantMap bound;
    int i = 0;
    // Columns and placeholders are built in the same pass, so the nth column always pairs with
    // :pn. Values are bound, and only the table and column names go into the SQL text.
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        columns << it.key();
        params << QStringLiteral(":p%1").arg(i);
        bound.insert(QStringLiteral("p%1").arg(i), it.value());
    }
    Status s = db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(u','), params.join(u',')),
                          bound);
    // A failing ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(s.ok()) << s.error().message.toStdString();
    ASSERT_TRUE(db.commitRetaining().ok());
}

void addCompany(const db::Database& db, int exercise, const QString& name)
{
    // The 12-character code is split into its parts: 1234567AM000 gives 1234567, A, M and 000.
    insertRow(db, QStringLiteral("SOCIETE"),
              {{"IDENTIFIANT", kCompany.left(7)}, {"CLE", kCompany.mid(7, 1)},
               {"CATEGORIE", kCompany.mid(8, 1)}, {"ETABSECONDAIRE", kCompany.mid(9, 3)},
               {"RAISON_SOCIALE", name}, {"ACTIVITE", "COMMERCE"}, {"VILLE", "TUNIS"},
               {"RUE", "RUE X"}, {"NUMERO", "12"}, {"CODEPOSTAL", "1000"},
               {"EXERCICE", exercise}});
}

QVariantMap annexRow(int annex, int order, const QVariantMap& overrides, const QString& exercise)
{
    QVariantMap row{{filing::annexCompanyColumn(annex), kCompany},
                    {"EXERCICE", exercise},
                    {"NUMEROORDRE", order},
                    {"TYPEIDENTIFIANT", "1"},
                    {"IDENTIFIANTBENEFICIAIRE", "0654321B"},
                    {"ADRESSE", "RUE DE ROME"}};
    if (annex == 1) {
        row.insert(QVariantMap{{"TYPEIDENTIFIANT", "2"}, {"NOMPRENOM", "BEN SALAH"},
                    {"EMPLOIOCCUPE", "COMPTABLE"}, {"ETATCIVIL", "1"}, {"ENFANT", 0},
                    {"DATEDEBUT", QDate(2023, 1, 1)}, {"DATEFIN", QDate(2023, 12, 31)},
                    {"NBJOURS", 360}});
    } else {
        row.insert(QVariantMap{{"RAISONSOCIALE", "CABINET"}, {"ACTIVITE", "CONSEIL"},
                    {"PHYSIQUEMORALE", "2"}});
    }
    if (annex == 4)
        row.insert("TYPEMONTANTSERVIS", "1");
    // Overrides go last, so they replace any default with the same key, and a null value replaces
    // it with NULL.
    row.insert(overrides);
    return row;
}

void addAnnexRow(const db::Database& db, int annex, int order, const QVariantMap& overrides,
                 const QString& exercise)
{
    insertRow(db, filing::annexTable(annex), annexRow(annex, order, overrides, exercise));
}

QByteArrayList fileLines(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray all = f.readAll();
    // Every record, the last one included, must end with CR LF.
    EXPECT_TRUE(all.endsWith("\r\n")) << "last line without CR LF: " << path.toStdString();
    QByteArrayList lines = all.split('\n');
    // Splitting on LF leaves an empty element after the final LF, and removing it keeps one entry
    // per record. Without a final LF it would drop the real last record, which the check above
    // reports.
    lines.removeLast();  // after the final LF
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << path.toStdString();
        line.chop(1);
    }
    return lines;
}

QStringList dirEntries(const QString& path)
{
    // Hidden files and folders are listed too, sorted by name, so any leftover shows in
    // comparisons.
    return QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDir::Name);
}

} // namespace vk::test
