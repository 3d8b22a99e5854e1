/*
 * Builds annex rows from the withholding journal of one company and exercise over a period.
 * createAnnexesFromJournal reads the journal lines joined to their third parties, sorted so that
 * each (third party, type) group is contiguous. It sums each group and passes it through
 * annexDestination to an AnnexWriter. The writer keeps one open dataset per annex and inserts,
 * fills and posts one row per group. Everything runs inside db.runAtomically and ends by recording
 * a history batch, so an error or cancel from any step fails the whole run, and the summary is
 * returned only on success.
 */
#include "annexes_from_journal.h"

#include "money.h"

#include "annex_mapping.h"
#include "dataset.h"
#include "formats.h"
#include "history.h"

#include <QStringList>

#include <cmath>
#include <map>
#include <memory>

namespace vk::withholdings {

namespace {

// One (third party, withholding type) group of journal lines; identity, rate and kind of
// amount are those of its last line.
struct Group {
    // Identity columns are copied from each line in turn, so the last line's values remain; CODE
    // is also the group key.
    QVariantMap thirdParty;
    int type = 0;
    // Sums of MONTANTBRUT and MONTANTRETENUE over the group's lines.
    double gross = 0;
    double withheld = 0;
    // Rate and kind are taken from the group's last line only.
    double rate = 0;
    QVariant kind;
};

// The inner join leaves out lines without a matching third party. Ordering by third party, then
// type, makes each group a run of consecutive rows, which the grouping loop needs. :apres is the
// day after the period's end, so the strict < still takes every line dated on that last day.
const char* const kSourceSql =
    "SELECT T.CODE, T.IDENTIFIANT, T.ACTIVITE, T.ADRESSE, T.NOMBENEFICIAIRE, "
    "T.PHYSIQUEMORALE, T.TYPEIDENTIFIANT, L.MONTANTBRUT, L.MONTANTRETENUE, L.TAUX, "
    "L.TYPEMONTANTS, L.TYPERETENUE "
    "FROM RTENUEALASOURCE L JOIN TIERS T ON T.CODE = L.CODE "
    "WHERE L.CODESOCIETE = :code AND L.EXERCICE = :exercice "
    "AND L.DATERETENUE >= :du AND L.DATERETENUE < :apres "
    "ORDER BY T.CODE, L.TYPERETENUE, L.DATERETENUE, L.NUMERO";

// Datasets are opened on first use of an annex and reused for every later group of the same annex
// during one run.
class AnnexWriter {
public:
    AnnexWriter(const db::Database& db, QString code, QString exercise)
        : m_db(db), m_code(std::move(code)), m_exercise(std::move(exercise))
    {
    }

    Status add(const Group& g, const AnnexDestination& d)
    {
        auto ds = dataset(d.annex);
        if (!ds)
            return ds.error();
        data::Dataset& row = **ds;
        // A failed insert returns at once, while a failure in fill or post cancels the pending row
        // before the error goes back.
        VK_TRY(row.insert());
        Status s = fill(row, g, d);
        if (s)
            s = row.post();
        if (!s) {
            row.cancel();
            return s;
        }
        return {};
    }

private:
    Result<data::Dataset*> dataset(int annex)
    {
        // Each dataset lives in a unique_ptr, so the pointer returned stays valid as the map
        // grows.
        auto it = m_datasets.find(annex);
        if (it != m_datasets.end())
            return it->second.get();
        const QString table = annexTable(annex);
        auto ds = std::make_unique<data::Dataset>(m_db, table);
        // Each dataset selects the annex table's rows for this company and exercise; fill later
        // reads the same code and exercice params back.
        ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = :code AND EXERCICE = :exercice")
                       .arg(table, annexCompanyColumn(annex)));
        ds->setParam(QStringLiteral("code"), m_code);
        ds->setParam(QStringLiteral("exercice"), m_exercise);
        ds->setBatchNumbering(true);  // one max() per annex, not one per row
        VK_TRY(ds->open());
        return m_datasets.emplace(annex, std::move(ds)).first->second.get();
    }

    static Status fill(data::Dataset& row, const Group& g, const AnnexDestination& d)
    {
        const QVariantMap& t = g.thirdParty;
        // Company and exercise come from the params set in dataset(), not from the group.
        VK_TRY(row.setValue(annexCompanyColumn(d.annex), row.param(QStringLiteral("code"))));
        VK_TRY(row.setValue("EXERCICE", row.param(QStringLiteral("exercice"))));
        VK_TRY(row.setValue("TYPEIDENTIFIANT",
                            annexIdentifierKind(t.value("TYPEIDENTIFIANT").toString())));
        VK_TRY(row.setValue("IDENTIFIANTBENEFICIAIRE", t.value("IDENTIFIANT")));
        VK_TRY(row.setValue("ADRESSE", t.value("ADRESSE")));
        // Annex 1 rows name a person and their job, while the other annexes take a business name,
        // an activity and a person kind.
        if (d.annex == 1) {
            VK_TRY(row.setValue("NOMPRENOM", t.value("NOMBENEFICIAIRE")));
            VK_TRY(row.setValue("EMPLOIOCCUPE", t.value("ACTIVITE")));
        } else {
            VK_TRY(row.setValue("RAISONSOCIALE", t.value("NOMBENEFICIAIRE")));
            VK_TRY(row.setValue("ACTIVITE", t.value("ACTIVITE")));
            VK_TRY(row.setValue("PHYSIQUEMORALE", t.value("PHYSIQUEMORALE")));
        }
        // Zeroes are written first, so if a column also received an amount, the later write would
        // win.
        for (const QString& c : d.zero)
            VK_TRY(row.setValue(c, 0.0));
        for (const QString& c : d.gross)
            VK_TRY(row.setValue(c, g.gross));
        for (const QString& c : d.withheld)
            VK_TRY(row.setValue(c, g.withheld));
        // N = G - W, e.g. a gross of 1000 and a withheld amount of 150 give 850.
        for (const QString& c : d.net)
            VK_TRY(row.setValue(c, g.gross - g.withheld));
        if (d.kindToTypeMontant) {
            // A kind that is blank after trimming is written as "6".
            const QString kind = g.kind.toString().trimmed();
            VK_TRY(row.setValue("TYPEMONTANTSERVIS", kind.isEmpty() ? QStringLiteral("6") : kind));
        }
        if (d.rateToTauxMontant)
            VK_TRY(row.setValue("TAUXMONTANT",
                                domain::roundToUnits(g.rate, 2).value_or(0) / 100.0));
        // Fixed values come after the kind, so a fixed TYPEMONTANTSERVIS replaces it.
        for (const AnnexDestination::Fixed& f : d.fixed)
            VK_TRY(row.setValue(f.column, f.value));
        // The status of this last write becomes the status of fill.
        return row.setValue("NUMEROTYPE", g.type);
    }

    const db::Database& m_db;
    QString m_code;
    QString m_exercise;
    std::map<int, std::unique_ptr<data::Dataset>> m_datasets;
};

// Names a group in the stop message by third-party code, trimmed name and withholding type.
QString groupName(const Group& g)
{
    return QStringLiteral("tiers %1 « %2 », type de retenue %3")
        .arg(g.thirdParty.value("CODE").toString(),
             g.thirdParty.value("NOMBENEFICIAIRE").toString().trimmed())
        .arg(g.type);
}

} // namespace

int AnnexCreationSummary::added() const
{
    int n = 0;
    // Sums every slot; only the annex numbers the mapping returns, 1 to 6, are ever incremented.
    for (int r : rows)
        n += r;
    return n;
}

QString AnnexCreationSummary::describe() const
{
    QStringList parts;
    // Starts at 1 and lists only annexes that have rows. For example, 2 rows in II and 1 in V give
    // "3 ligne(s) ajoutée(s) (annexe II : 2, annexe V : 1)", and no rows at all give just "0
    // ligne(s) ajoutée(s)".
    for (int annex = 1; annex < int(rows.size()); ++annex)
        if (rows[size_t(annex)] > 0)
            parts << QStringLiteral("annexe %1 : %2")
                         .arg(annexName(annex))
                         .arg(rows[size_t(annex)]);
    QString text = QStringLiteral("%1 ligne(s) ajoutée(s)").arg(added());
    if (!parts.isEmpty())
        text += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
    return text;
}

QString annexIdentifierKind(const QString& thirdPartyKind)
{
    // The input is trimmed; 1, 2 and any other value pass through unchanged, e.g. " 2 " gives "2".
    const QString k = thirdPartyKind.trimmed();
    if (k == QLatin1String("4"))
        return QStringLiteral("3");  // residence permit
    if (k == QLatin1String("3") || k == QLatin1String("5"))
        return QStringLiteral("4");  // passport or non-domiciled: no Tunisian identifier
    return k;
}

Result<AnnexCreationSummary> createAnnexesFromJournal(const db::Database& db,
                                                      const QString& code,
                                                      const QString& exercise,
                                                      const Period& period,
                                                      const TaskControl* control)
{
    // Checked before any database work, so nothing is read or written without a company and
    // exercise.
    if (code.isEmpty() || exercise.isEmpty())
        return Error::of(QStringLiteral("Choisissez d'abord une société."));
    AnnexCreationSummary summary;
    history::BatchMark batch(db);
    // Every write, including the history record, happens inside this call. Any error returned from
    // the lambda fails the whole run, and summary is returned only when s succeeds.
    Status s = db.runAtomically([&]() -> Status {
        auto source = db.query(QLatin1String(kSourceSql),
                               {{QStringLiteral("code"), code},
                                {QStringLiteral("exercice"), exercise},
                                {QStringLiteral("du"), period.from},
                                {QStringLiteral("apres"), period.to.addDays(1)}});
        if (!source)
            return source.error();
        const db::RowSet& rs = *source;
        AnnexWriter writer(db, code, exercise);

        // Writes a group once its journal lines up to `upTo` are read.
        auto flush = [&](const Group& g, size_t upTo) -> Status {
            // Cancel is checked and progress reported once per group, with upTo lines read out of
            // the total.
            if (control) {
                VK_TRY(control->checkCancelled());
                control->report(int(upTo), int(rs.rows.size()), QString());
            }
            ++summary.groups;
            std::optional<AnnexDestination> d = annexDestination(g.type);
            // A type that no annex takes counts as a skipped group, and skippedTypes keeps each
            // such type only once.
            if (!d) {
                ++summary.skippedGroups;
                if (!summary.skippedTypes.contains(g.type))
                    summary.skippedTypes << g.type;
                return {};
            }
            // A writer error stops the run. The message names the group and the annex and keeps
            // the original error's gdsCode.
            if (Status added = writer.add(g, *d); !added)
                return Error{QStringLiteral("Création des annexes arrêtée au %1 (annexe %2) : "
                                            "%3\nAucune ligne n'a été ajoutée aux annexes.")
                                 .arg(groupName(g), annexName(d->annex), added.error().message),
                             added.error().gdsCode};
            ++summary.rows[size_t(d->annex)];
            return {};
        };

        std::optional<Group> current;
        for (size_t i = 0; i < rs.rows.size(); ++i) {
            const QVariant thirdParty = rs.value(i, "CODE");
            const int type = rs.value(i, "TYPERETENUE").toInt();
            // A line joins the current group while the third-party code and type stay the same;
            // because the rows are sorted, a change in either closes the group for good.
            const bool sameGroup = current && current->thirdParty.value("CODE") == thirdParty
                                   && current->type == type;
            if (current && !sameGroup) {
                // Example: lines (T1, 4), (T1, 4), (T1, 26), (T2, 4) form three groups, flushed at
                // i = 2, at i = 3 and after the loop.
                VK_TRY(flush(*current, i));
                current.reset();
            }
            if (!current) {
                current.emplace();
                current->type = type;
            }
            for (const char* c : {"CODE", "IDENTIFIANT", "ACTIVITE", "ADRESSE", "NOMBENEFICIAIRE",
                                  "PHYSIQUEMORALE", "TYPEIDENTIFIANT"})
                current->thirdParty.insert(QLatin1String(c), rs.value(i, QLatin1String(c)));
            current->gross += rs.value(i, "MONTANTBRUT").toDouble();
            current->withheld += rs.value(i, "MONTANTRETENUE").toDouble();
            current->rate = rs.value(i, "TAUX").toDouble();
            current->kind = rs.value(i, "TYPEMONTANTS");
        }
        // The last group has no following line to close it, so it is flushed here; an empty result
        // flushes nothing.
        if (current)
            VK_TRY(flush(*current, rs.rows.size()));
        // A cancel arriving between the last flush and the history record still fails the run.
        if (control)
            VK_TRY(control->checkCancelled());
        // The history record is the lambda's final status, so a failure to record it also fails
        // the run.
        return history::recordBatch(db, {QStringLiteral("ANNEXES"), code, exercise,
                                         QStringLiteral("Création des annexes du %1 au %2 : %3")
                                             .arg(formatDate(period.from), formatDate(period.to),
                                                  summary.describe())});
    });
    if (!s)
        return s.error();
    return summary;
}

} // namespace vk::withholdings
