/*
 * Builds rows for the monthly declaration tables in a test database and checks a generated file
 * against the declaration schema. insertRow turns a column map into one parameterised INSERT.
 * merged lets each builder keep a full set of default columns while a test replaces only the ones
 * it names. addDeclaration, addLine and addOperation fill a declaration, its certificate lines and
 * their operations, linked by NUMERO, NUMLIGNE and LG. schemaErrors runs xmllint with the schema
 * found under tejSchemaDir.
 */
#pragma once

// Small builders for monthly declarations in a test database, and the schema check of a file.

#include "database.h"
#include "test_database.h"

#include <QDate>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace vk::test {

// Values are bound as named parameters :p0, :p1 and so on, in the map's key order, so only table
// and column names enter the SQL text. For example {"NUMERO", 7}, {"MOIS", 3} gives columns
// MOIS,NUMERO with markers :p0,:p1. A refused insert fails the test, but the fatal assertion
// returns only from this function, so the calling test keeps running.
inline void insertRow(const db::Database& db, const QString& table, const QVariantMap& values)
{
    QStringList columns, markers;
    QVariantMap params;
    int i = 0;
    for (auto it = values.begin(); it != values.end(); ++it, ++i) {
        columns << it.key();
        markers << QStringLiteral(":p%1").arg(i);
        params.insert(QStringLiteral("p%1").arg(i), it.value());
    }
    Status s = db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(u','), markers.join(u',')),
                          params);
    ASSERT_TRUE(s.ok()) << s.error().message.toStdString();
}

// An override replaces the base value for a key both maps hold, and a key only in the overrides is
// added. Base is taken by value, so the defaults the caller passes are never touched.
inline QVariantMap merged(QVariantMap base, const QVariantMap& overrides)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// The default company code is the one Session makes active, so these rows show up in that
// company's windows unless another code is given.
inline void addDeclaration(const db::Database& db, int number, int exercise, int month, int act,
                           const QString& company = QStringLiteral("1234567AM000"))
{
    insertRow(db, "DECLARATIONMOIS",
              {{"NUMERO", number}, {"CODESOCIETE", company}, {"EXERCICE", exercise},
               {"MOIS", month}, {"CODEACTE", act}});
}

// A certificate the platform accepts: a company identified by its tax number.
inline void addLine(const db::Database& db, int declaration, int line,
                    const QVariantMap& overrides = {})
{
    insertRow(db, "LIGNEDECLARATON",
              merged({{"NUMERO", declaration}, {"NUMLIGNE", line}, {"TYPEDECLARATION", 1},
                      {"TYPEIDBENEFICIAIRE", 1}, {"IDENTIFIANT", "0654321B"},
                      {"CATEGORIE", "PM"}, {"RESIDENT", 1}, {"NOMRAISON", "CABINET HAMDI"},
                      {"ADRESSE", "10 RUE DE PALESTINE TUNIS"}, {"ACTIVITE", "CONSEIL"},
                      {"EMAIL", "contact@hamdi.tn"}, {"TELEPHONE", "71 123 456"},
                      {"DATEPAYEMENT", QDate(2024, 3, 10)},
                      {"REFERENCECERTIFICAT", QStringLiteral("C-%1").arg(line)},
                      {"TOTALMONTANTHT", 0}, {"TOTALLMONTANTTVA", 0}, {"TOTALMONTANTTTC", 0},
                      {"TOTALMONTANTRS", 0}, {"TOTALTAXES", 0}, {"TOTALNETSERVI", 0},
                      {"TOTALDEVISE", 0}},
                     overrides));
}

// 1000 before VAT at 19 %, withheld at 1.5 %, paid in dinars, no additional tax.
inline void addOperation(const db::Database& db, int declaration, int line, int lg,
                         const QVariantMap& overrides = {})
{
    // The default amounts agree with one another. 1000 at 19 % gives VAT 190 and TTC 1190. The
    // withholding is taken on TTC: 1190 × 1.5 % = 17.85, which leaves 1172.15 net.
    insertRow(db, "DETAILLIGNE",
              merged({{"NUMERO", declaration}, {"NUMLIGNE", line}, {"LG", lg},
                      {"ANNEEFACTURE", 2024}, {"TYPECNCP", 0}, {"PRISENECHARGE", 0},
                      {"MONTANTHT", 1000.0}, {"TAUXRS", 1.5}, {"TAUXTVA", 19.0},
                      {"MONTANTTVA", 190.0}, {"MONTANTTTC", 1190.0}, {"MONTANTRS", 17.85},
                      {"MONTANTNETSERVI", 1172.15}, {"TAUXTAXEADD", 0}, {"TAUXDECHANGE", 0},
                      {"MONTANTRSDEVISE", 0}, {"MONTANTTTCDEVISE", 0}, {"MONTANTNETDEVISE", 0},
                      {"MONTANTTAXE", 0}, {"TYPERS", "RS7_000001"}},
                     overrides));
}

inline QString tejSchemaPath()
{
    return tejSchemaDir() + QStringLiteral("/TEJDeclarationRS_v1.0.xsd");
}

// xmllint's complaints about the file, or an empty text when the schema accepts it.
inline QString schemaErrors(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--schema"), tejSchemaPath(), file});
    // A run that cannot start or lasts past 60 s returns a non-empty text, so a test expecting no
    // errors fails instead of passing.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not run: ") + p.errorString();
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    // Only the exit code decides. Whatever stderr holds after a successful run is dropped, so an
    // accepted file always yields an empty string.
    return p.exitCode() == 0 ? QString() : errors;
}

} // namespace vk::test
