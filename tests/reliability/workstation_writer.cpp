// A workstation typing rows, for the tests that run several at once on one database:
//
//   vk_workstation_writer DATABASE COMPANY EXERCISE DECLARATION ROWS NAME
//
// adds ROWS times, each committed as the windows commit it: an Annex I row named NAME-i, a
// supplier-journal certificate with one line, and a certificate line with one operation in
// the monthly declaration DECLARATION. Prints "ok ROWS" and exits 0, or prints the French
// message on stderr and exits 1 at the first refusal.

#include "certificate_lines.h"
#include "database.h"
#include "dataset.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace vk;

namespace {

Status open(data::Dataset& ds, const QString& sql, const QVariantMap& params)
{
    ds.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        ds.setParam(it.key(), it.value());
    return ds.open();
}

class Workstation {
public:
    Workstation(db::Database db, const QString& company, const QString& exercise)
        : m_db(db), m_annex(db, "ANNEXEI"), m_certificates(db, "RTENUEALASOURCERECAP"),
          m_certificateLines(db, "RTENUEALASOURCE")
    {
        m_scope = {{"code", company}, {"exercice", exercise}};
    }

    Status openRegisters(int declaration)
    {
        auto lines = monthly::CertificateLineWriter::open(m_db, declaration);
        if (!lines)
            return lines.error();
        m_lines = std::move(*lines);
        VK_TRY(open(m_annex,
                    "SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
                    "ORDER BY NUMEROORDRE",
                    m_scope));
        VK_TRY(open(m_certificates,
                    "SELECT * FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = :code "
                    "AND EXERCICE = :exercice ORDER BY NUMERO",
                    m_scope));
        m_certificateLines.setMaster(&m_certificates);
        return {};
    }

    Status addAnnexRow(const QString& name)
    {
        VK_TRY(m_annex.insert());
        VK_TRY(m_annex.setValue("NOMPRENOM", name));
        VK_TRY(m_annex.setValue("REVENUIMPOSABLE", 1000.0));
        return m_annex.post();
    }

    Status addCertificate(const QString& name)
    {
        VK_TRY(m_certificates.insert());
        VK_TRY(m_certificates.setValue("NOMBENEFICIARE", name));
        VK_TRY(m_certificates.setValue("CODE", 1));
        VK_TRY(m_certificates.post());
        // The lines of the certificate just saved, as its window shows them.
        QVariantMap lineScope = m_scope;
        lineScope.insert("numero", m_certificates.value("NUMERO"));
        VK_TRY(open(m_certificateLines,
                    "SELECT * FROM RTENUEALASOURCE WHERE CODESOCIETE = :code "
                    "AND EXERCICE = :exercice AND NUMERO = :numero",
                    lineScope));
        VK_TRY(m_certificateLines.insert());
        VK_TRY(m_certificateLines.setValue("TYPERETENUE", 1));
        VK_TRY(m_certificateLines.setValue("MONTANTBRUT", 100.0));
        return m_certificateLines.post();
    }

    // A line and its operation, one unit as the journal import adds them.
    Status addDeclarationLine(const QString& name)
    {
        return m_db.runAtomically([&]() -> Status {
            auto line = m_lines->addLine({{"NOMRAISON", name}, {"TYPEIDBENEFICIAIRE", 1}});
            if (!line)
                return line.error();
            return m_lines->addOperation({{"ANNEEFACTURE", 2025}, {"MONTANTHT", 100.0}});
        });
    }

private:
    db::Database m_db;
    QVariantMap m_scope;
    data::Dataset m_annex;
    data::Dataset m_certificates;
    data::Dataset m_certificateLines;
    std::unique_ptr<monthly::CertificateLineWriter> m_lines;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        err << "Utilisation : vk_workstation_writer BASE SOCIETE EXERCICE DECLARATION LIGNES "
               "NOM\n";
        return 2;
    }
    const int declaration = args[4].toInt();
    const int rows = args[5].toInt();
    const QString name = args[6];

    auto db = db::Database::attach(args[1]);
    if (!db) {
        err << db.error().message << '\n';
        return 1;
    }
    Workstation w(*db, args[2], args[3]);
    Status s = w.openRegisters(declaration);
    for (int i = 1; s && i <= rows; ++i) {
        const QString rowName = QStringLiteral("%1-%2").arg(name).arg(i);
        s = w.addAnnexRow(rowName);
        if (s)
            s = w.addCertificate(rowName);
        if (s)
            s = w.addDeclarationLine(rowName);
    }
    if (!s) {
        err << s.error().message << '\n';
        return 1;
    }
    std::printf("ok %d\n", rows);
    return 0;
}
