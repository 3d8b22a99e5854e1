/*
 * Writes a small supplier withholding journal straight into a database it borrows by reference.
 * Building it inserts the company 1234567/A/M/000, which kCompany spells as one code. thirdParty()
 * fills TIERS, and certificate() adds a header with zero amounts. line() copies its certificate's
 * third party and date onto a journal line, so each certificate must be written before its lines.
 * exec() stops the calling helper on failure, while scalar() and count() record a non-fatal
 * failure and go on.
 */
#pragma once

#include "database.h"
#include "test_database.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace vk::test {

// A small supplier journal written straight into a throwaway database.
class JournalFixture {
public:
    static constexpr const char* kCompany = "1234567AM000";
    static constexpr const char* kExercise = "2025";

    // Holds only a reference, so the database must outlive the fixture.
    explicit JournalFixture(db::Database& db) : m_db(db)
    {
        exec("INSERT INTO SOCIETE (IDENTIFIANT, CLE, CATEGORIE, ETABSECONDAIRE, RAISON_SOCIALE, "
             "EXERCICE) VALUES ('1234567', 'A', 'M', '000', 'STE TEST', 2025)");
    }

    // ASSERT_TRUE returns only from exec itself; the test that called it keeps running.
    void exec(const QString& sql, const QVariantMap& params = {})
    {
        Status s = m_db.execute(sql, params);
        ASSERT_TRUE(s.ok()) << s.error().message.toStdString();
    }
    // Returns a null QVariant when the query fails.
    QVariant scalar(const QString& sql, const QVariantMap& params = {})
    {
        auto v = m_db.scalar(sql, params);
        EXPECT_TRUE(v.ok()) << v.error().message.toStdString();
        return v.ok() ? *v : QVariant();
    }

    void thirdParty(int code, const QString& name, const QString& kind = "1",
                    const QString& person = "2")
    {
        // The identifier is "ID" followed by the code, for example 7 gives "ID7".
        exec("INSERT INTO TIERS (CODE, TYPEIDENTIFIANT, PHYSIQUEMORALE, IDENTIFIANT, "
             "NOMBENEFICIAIRE, ACTIVITE, ADRESSE) VALUES (:c, :k, :p, :i, :n, 'ACTIVITE', "
             "'ADRESSE')",
             {{"c", code}, {"k", kind}, {"p", person}, {"i", QStringLiteral("ID%1").arg(code)},
              {"n", name}});
    }

    void certificate(int numero, int thirdParty, const QDate& date,
                     const QString& company = kCompany, const QString& exercise = kExercise)
    {
        exec("INSERT INTO RTENUEALASOURCERECAP (CODESOCIETE, EXERCICE, NUMERO, CODE, "
             "DATERETENUE, MONTANTBRUT, MONTANTRETENUE) VALUES (:s, :e, :n, :c, :d, 0, 0)",
             {{"s", company}, {"e", exercise}, {"n", numero}, {"c", thirdParty}, {"d", date}});
    }

    // A line carrying its certificate's third party and date.
    void line(int numero, int type, double gross, double withheld, double rate = 10,
              const QVariant& kind = QVariant(), const QString& company = kCompany,
              const QString& exercise = kExercise)
    {
        auto header = m_db.query("SELECT CODE, DATERETENUE FROM RTENUEALASOURCERECAP "
                                 "WHERE CODESOCIETE = :s AND EXERCICE = :e AND NUMERO = :n",
                                 {{"s", company}, {"e", exercise}, {"n", numero}});
        // A line whose certificate does not exist stops here.
        ASSERT_TRUE(header.ok() && !header->rows.empty());
        exec("INSERT INTO RTENUEALASOURCE (CODESOCIETE, EXERCICE, NUMERO, TYPERETENUE, "
             "MONTANTBRUT, MONTANTRETENUE, TAUX, TYPEMONTANTS, CODE, DATERETENUE, "
             "LIBELLERETENUE) VALUES (:s, :e, :n, :t, :g, :w, :r, :k, :c, :d, 'LIGNE')",
             {{"t", type}, {"g", gross}, {"w", withheld}, {"r", rate}, {"k", kind},
              {"s", company}, {"e", exercise}, {"n", numero},
              {"c", header->rows.front()[0]}, {"d", header->rows.front()[1]}});
    }

    int count(const QString& table, const QString& where = QString())
    {
        // Table and condition are spliced into the text: count("ANNEXEII") runs SELECT COUNT(*)
        // FROM ANNEXEII, and a failed query counts as 0.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                          .arg(table, where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }

private:
    db::Database& m_db;
};

} // namespace vk::test
