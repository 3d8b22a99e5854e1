/*
 * Creates the schema of a new database and brings older ones up to the current version. install
 * runs each script of kScripts in order, committing each, loads the version-1 catalogues, marks
 * version 1 and commits, then calls upgrade as an older database would. upgrade reads the stored
 * version and applies each later step of upgradeSteps together with its version number, so a step
 * may assume all earlier ones have run. Catalogues are ';'-separated CSV resources parsed by
 * splitCsvLine. createDatabase drops the database when install fails.
 */
#include "schema.h"

#include "history.h"
#include "sql_params.h"

#include <QFile>

#include <functional>
#include <vector>

namespace vk::schema {

namespace {

// Run in this order by install; 06 and 07 are also run by steps 7 and 9 on databases that lack
// their tables.
const QStringList kScripts = {
    QStringLiteral(":/sql/01_company.sql"),
    QStringLiteral(":/sql/02_annexes.sql"),
    QStringLiteral(":/sql/03_journals.sql"),
    QStringLiteral(":/sql/04_monthly.sql"),
    QStringLiteral(":/sql/05_procedures.sql"),
    QStringLiteral(":/sql/06_imports.sql"),
    QStringLiteral(":/sql/07_history.sql"),
};

struct Catalogue {
    const char* table;
    const char* resource;
    // Version-1 catalogues are loaded by install, and version-4 ones by step 4 through
    // fillEmptyCatalogues.
    int version = 1;  // later ones are loaded by the upgrade step of that version
};

// Catalogues delivered filled in every new database.
const Catalogue kCatalogues[] = {
    {"TYPERETENUE", ":/catalogues/typeretenue.csv"},
    {"TYPERETENUEANNEXEVII", ":/catalogues/typeretenueannexevii.csv"},
    // Code lists of the monthly TEJ declaration, as the platform's schemas enumerate them.
    {"TYPERETENUERS", ":/catalogues/typeretenuers.csv", 4},
    {"PAYS", ":/catalogues/pays.csv", 4},
    {"DEVISE", ":/catalogues/devise.csv", 4},
};

Status loadCatalogueResource(const db::Database& db, const Catalogue& c)
{
    const QString text = resourceText(QString::fromLatin1(c.resource));
    // A missing resource and an empty one both read as empty text and are refused alike.
    if (text.isEmpty())
        return Error::of(QStringLiteral("Catalogue introuvable : %1").arg(c.resource));
    return loadCatalogue(db, QString::fromLatin1(c.table), text);
}

// Fills the catalogues of a version whose table is still empty; rows a user typed stay.
Status fillEmptyCatalogues(const db::Database& db, int version)
{
    for (const Catalogue& c : kCatalogues) {
        if (c.version != version)
            continue;
        auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table));
        if (!rows)
            return rows.error();
        // A table with any row, even one typed by a user, is skipped whole rather than merged.
        if (rows->toInt() == 0)
            VK_TRY(loadCatalogueResource(db, c));
    }
    return {};
}

struct UpgradeStep {
    int version;
    std::function<Status(const db::Database&)> apply;
};

// Adds a column unless the table has it already (new databases get it from the scripts).
Status addColumnIfMissing(const db::Database& db, const QString& table, const QString& column,
                          const QString& type)
{
    auto found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                          "WHERE RDB$RELATION_NAME = :t AND RDB$FIELD_NAME = :c"),
                           {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}});
    if (!found)
        return found.error();
    // The column exists, so nothing is done; this keeps the step harmless on databases whose
    // scripts already had it.
    if (found->toInt() > 0)
        return {};
    // Names go in as text because a DDL statement takes no parameters for names; callers pass
    // constants.
    return db.executeRaw(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type));
}
Status fillDeclarationPages(const db::Database& db);
Status fillTypePages(const db::Database& db);

// Adds a catalogue row unless one of its NUMEROTYPE exists (a user's own row stays).
Status insertIfMissing(const db::Database& db, const QString& table, const QVariantMap& values)
{
    // The NUMEROTYPE in values both decides whether the row exists and is inserted with the other
    // columns.
    auto found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMEROTYPE = :n")
                               .arg(table),
                           {{QStringLiteral("n"), values.value(QStringLiteral("NUMEROTYPE"))}});
    if (!found)
        return found.error();
    if (found->toInt() > 0)
        return {};
    // The key list and the markers both walk the QVariantMap in its sorted key order, so column i
    // matches marker i.
    QStringList markers;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        markers << u':' + it.key();
    return db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, values.keys().join(u','), markers.join(u',')),
                      values);
}

// Creates a table from its script unless the database has it already (new databases get
// it from the scripts).
Status runScriptIfTableMissing(const db::Database& db, const QString& table,
                               const QString& script)
{
    auto found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                          "WHERE RDB$RELATION_NAME = :t"),
                           {{QStringLiteral("t"), table}});
    if (!found)
        return found.error();
    if (found->toInt() > 0)
        return {};
    // Nothing is committed here; upgrade runs the step inside db.runAtomically.
    for (const QString& statement : db::splitScript(resourceText(script)))
        VK_TRY(db.executeRaw(statement));
    return {};
}

// Each step brings a database of version - 1 to version.
const std::vector<UpgradeStep>& upgradeSteps()
{
    // Built once. upgrade walks the steps in vector order and currentVersion takes the last one's
    // version, so steps are kept in ascending order of version, one per version.
    static const std::vector<UpgradeStep> steps = {
        // Annex I keeps the other withholdings its verification deducted.
        {2,
         [](const db::Database& db) {
             return addColumnIfMissing(db, QStringLiteral("ANNEXEI"),
                                       QStringLiteral("AUTRESRETENUESDEDUITES"),
                                       QStringLiteral("DOUBLE PRECISION"));
         }},
        // The schemas' labels of operation codes and currencies are longer than the
        // original columns.
        {3,
         [](const db::Database& db) -> Status {
             VK_TRY(db.executeRaw(
                 QStringLiteral("ALTER TABLE TYPERETENUERS ALTER LIBELLE TYPE VARCHAR(500)")));
             return db.executeRaw(
                 QStringLiteral("ALTER TABLE DEVISE ALTER LIBELLE TYPE VARCHAR(500)"));
         }},
        {4, [](const db::Database& db) { return fillEmptyCatalogues(db, 4); }},
        // Page, order and labels of the declaration header pages, and their footers.
        {5, fillDeclarationPages},
        // Declarations of exercise 2025 on: the withholding on delivery services (recap type
        // 49, Annex VII kind 29) and its column in Annex V.
        {6,
         [](const db::Database& db) -> Status {
             VK_TRY(addColumnIfMissing(db, QStringLiteral("ANNEXEV"),
                                       QStringLiteral("RETENUELIVRAISON"),
                                       QStringLiteral("DOUBLE PRECISION")));
             const QString delivery = QStringLiteral("Prestataires de services de livraison");
             // A row already numbered 49 keeps whatever it holds; nothing is inserted or changed.
             VK_TRY(insertIfMissing(db, QStringLiteral("TYPERETENUE"),
                                    {{QStringLiteral("NUMEROTYPE"), 49},
                                     {QStringLiteral("CODEFISCAL"), QStringLiteral("600")},
                                     {QStringLiteral("ZONERESERVEE"), QStringLiteral("00300")},
                                     {QStringLiteral("ZONERESERVEESPACE"), QStringLiteral("N")},
                                     {QStringLiteral("TOTALBASEESPECE"), QStringLiteral("N")},
                                     {QStringLiteral("ANNEXE"), 5},
                                     {QStringLiteral("TAUX"), 3.0},
                                     {QStringLiteral("TOTALBASE"), 0.0},
                                     {QStringLiteral("TOTALRETENUE"), 0.0},
                                     {QStringLiteral("DESIGNATION"), delivery}}));
             return insertIfMissing(db, QStringLiteral("TYPERETENUEANNEXEVII"),
                                    {{QStringLiteral("NUMEROTYPE"), 29},
                                     {QStringLiteral("DESIGNATION"), delivery}});
         }},
        // Import templates, shared by the workstations.
        {7,
         [](const db::Database& db) {
             return runScriptIfTableMissing(db, QStringLiteral("MODELEIMPORT"),
                                            QStringLiteral(":/sql/06_imports.sql"));
         }},
        // Types added after step 5 (49, delivery services) get their place on the header pages.
        {8, fillTypePages},
        // Change history (triggers on the tables users enter) and filing history.
        {9,
         [](const db::Database& db) -> Status {
             VK_TRY(runScriptIfTableMissing(db, QStringLiteral("HISTORIQUE"),
                                            QStringLiteral(":/sql/07_history.sql")));
             return history::installTriggers(db);
         }},
        // A filing's copies may be stored ahead of their set, and deleted while it is not
        // recorded.
        {10,
         [](const db::Database& db) {
             // CREATE OR ALTER makes a rerun replace the trigger. Any update raises
             // HISTORIQUE_INALTERABLE; a delete raises it only once DEPOT has a row with the same
             // NUMERO.
             return db.executeRaw(QStringLiteral(
                 "CREATE OR ALTER TRIGGER DEPOTFICHIER_FIGE FOR DEPOTFICHIER ACTIVE BEFORE "
                 "UPDATE OR DELETE POSITION 0 AS BEGIN IF (UPDATING OR EXISTS (SELECT 1 FROM "
                 "DEPOT WHERE NUMERO = OLD.NUMERO)) THEN EXCEPTION HISTORIQUE_INALTERABLE; END"));
         }},
    };
    return steps;
}

Status runScript(const db::Database& db, const QString& script)
{
    for (const QString& statement : db::splitScript(script)) {
        Status s = db.executeRaw(statement);
        // The first failing statement stops the script, and the message names its first 60
        // characters. db.commit() runs only when every statement succeeded.
        if (!s)
            return s.error().withContext(QStringLiteral("Création du schéma (%1)")
                                             .arg(statement.left(60).simplified()));
    }
    return db.commit();
}

// Splits on ';' outside double quotes; a doubled quote inside quotes is one quote. For example,
// a;"b;""c""" gives a and b;"c".
QStringList splitCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so "a;" gives two fields and an empty line gives one empty
    // field.
    fields << field;
    return fields;
}

// Rows of a delivered ';'-separated catalogue, by column name.
std::vector<QVariantMap> catalogueRows(const QString& resource)
{
    QStringList lines = resourceText(resource).split(u'\n');
    std::vector<QVariantMap> rows;
    if (lines.isEmpty())
        return rows;
    // Only the header is trimmed; data lines lose just a trailing \r, so values keep their spaces.
    const QStringList columns = splitCsvLine(lines.takeFirst().trimmed());
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList values = splitCsvLine(line);
        QVariantMap row;
        // Names are lowered to match the :numeropage-style markers of the statements fed these
        // rows. A row shorter than the header lacks the missing keys, and extra values are
        // dropped.
        for (int i = 0; i < columns.size() && i < values.size(); ++i)
            row.insert(columns[i].toLower(), values[i]);
        rows.push_back(row);
    }
    return rows;
}

// Where the printed declaration header lists each withholding type (page, order, labels).
// Fills only what the user has not filled himself.
Status fillTypePages(const db::Database& db)
{
    const QString pages = QStringLiteral(":/catalogues/typeretenuepages.csv");
    for (const QVariantMap& row : catalogueRows(pages)) {
        // Three separate updates, so each part is filled on its own: a type whose page a user set
        // still gets its empty labels. Page and order are filled only when both are null.
        VK_TRY(db.execute(QStringLiteral("UPDATE TYPERETENUE SET NUMEROPAGE = :numeropage, "
                                         "NUMEROORDRE = :numeroordre WHERE NUMEROTYPE = "
                                         ":numerotype AND NUMEROPAGE IS NULL AND NUMEROORDRE "
                                         "IS NULL"),
                          row));
        VK_TRY(db.execute(QStringLiteral("UPDATE TYPERETENUE SET LIBELLERETENUE = "
                                         ":libelleretenue WHERE NUMEROTYPE = :numerotype AND "
                                         "LIBELLERETENUE IS NULL"),
                          row));
        VK_TRY(db.execute(QStringLiteral("UPDATE TYPERETENUE SET LIBELLEPROPORTION = "
                                         ":libelleproportion WHERE NUMEROTYPE = :numerotype AND "
                                         "LIBELLEPROPORTION IS NULL"),
                          row));
    }
    return {};
}

// The types' places on the header pages and the footer text of each page.
Status fillDeclarationPages(const db::Database& db)
{
    // Step 5 runs this, and step 8 runs fillTypePages again for types added since; the IS NULL
    // tests leave rows already filled as they are.
    VK_TRY(fillTypePages(db));
    const QString feet = QStringLiteral(":/catalogues/pieddeclaration.csv");
    for (const QVariantMap& row : catalogueRows(feet)) {
        auto exists = db.scalar(QStringLiteral("SELECT COUNT(*) FROM PIEDDECLARATION WHERE "
                                               "NUMEROPAGE = :numeropage"),
                                row);
        if (!exists)
            return exists.error();
        // A page that already has a footer row keeps it.
        if (exists->toInt() == 0)
            VK_TRY(db.execute(QStringLiteral("INSERT INTO PIEDDECLARATION (NUMEROPAGE, TEXTE, "
                                             "NBRLIGNE) VALUES (:numeropage, :texte, :nbrligne)"),
                              row));
    }
    return {};
}

Status setVersion(const db::Database& db, int v)
{
    // MATCHING (CLE) keeps a single VERSION row, updating it after the first time. The number is
    // stored as text and read back by version() with toInt.
    return db.execute(QStringLiteral("UPDATE OR INSERT INTO PARAMETRESBASE (CLE, VALEUR) "
                                     "VALUES ('VERSION', :v) MATCHING (CLE)"),
                      {{QStringLiteral("v"), QString::number(v)}});
}

} // namespace

int currentVersion()
{
    // With the steps as listed this is 10; it is 1 only when there is no step at all.
    return upgradeSteps().empty() ? 1 : upgradeSteps().back().version;
}

QString resourceText(const QString& path)
{
    QFile f(path);
    // Unreadable and empty resources both give empty text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

Status loadCatalogue(const db::Database& db, const QString& table, const QString& csvText)
{
    QStringList lines = csvText.split(u'\n');
    // Trailing blank lines are dropped so that a final newline does not count as a row; text made
    // only of blank lines loads nothing.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    const QStringList columns = splitCsvLine(lines.first().trimmed());
    QStringList markers;
    // Markers are :p0, :p1 and so on, numbered by column, so header names need not be valid
    // parameter names.
    for (int i = 0; i < columns.size(); ++i)
        markers << QStringLiteral(":p%1").arg(i);
    // Prepared once for all rows; each row only rebinds and executes.
    auto st = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, columns.join(u','), markers.join(u',')));
    if (!st)
        return st.error();
    for (int n = 1; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList values = splitCsvLine(line);
        // Bindings are cleared per row and empty fields left unbound, so an empty field does not
        // take the previous row's value.
        st->clearBindings();
        for (int i = 0; i < columns.size() && i < values.size(); ++i)
            if (!values[i].isEmpty())
                st->bind(QStringLiteral("p%1").arg(i), values[i]);
        auto r = st->execute();
        if (!r)
            return r.error().withContext(
                QStringLiteral("Catalogue %1, ligne %2").arg(table).arg(n + 1));
    }
    return {};
}

Status install(const db::Database& db)
{
    for (const QString& script : kScripts) {
        QString text = resourceText(script);
        // The scripts run before this one stay committed.
        if (text.isEmpty())
            return Error::of(QStringLiteral("Script introuvable : %1").arg(script));
        VK_TRY(runScript(db, text));
    }
    for (const Catalogue& c : kCatalogues)
        if (c.version == 1)
            VK_TRY(loadCatalogueResource(db, c));
    // Runs after the catalogues load, so totals carried by any catalogue row start at zero.
    VK_TRY(db.execute(QStringLiteral("UPDATE TYPERETENUE SET TOTALBASE = 0, TOTALRETENUE = 0")));
    VK_TRY(setVersion(db, 1));
    // Version 1 is committed before upgrade reads it back and runs steps 2 onwards.
    VK_TRY(db.commit());
    // A new database gets the later catalogue entries through the same steps.
    return upgrade(db);
}

Status addDemoData(const db::Database& db)
{
    history::BatchMark batch(db);
    // The demo statements and their history record run in one db.runAtomically call, with the
    // BatchMark alive around all of it.
    return db.runAtomically([&]() -> Status {
        for (const QString& statement : db::splitScript(resourceText(":/sql/demo.sql"))) {
            Status s = db.executeRaw(statement);
            if (!s)
                return s.error().withContext(QStringLiteral("Données de démonstration"));
        }
        return history::recordBatch(db, {QStringLiteral("DEMONSTRATION"), {}, {},
                                         QStringLiteral("Données de démonstration")});
    });
}

Result<int> version(const db::Database& db)
{
    auto v = db.scalar(QStringLiteral("SELECT VALEUR FROM PARAMETRESBASE WHERE CLE = 'VERSION'"));
    if (!v)
        return v.error();
    // A null VALEUR counts as version 1.
    return v->isNull() ? 1 : v->toInt();
}

Status upgrade(const db::Database& db)
{
    auto current = version(db);
    if (!current)
        return current.error();
    for (const UpgradeStep& step : upgradeSteps()) {
        // Steps at or below the stored version are skipped: a stored 7 runs steps 8, 9 and 10.
        if (step.version <= *current)
            continue;
        Status s = db.runAtomically([&]() -> Status {
            VK_TRY(step.apply(db));
            // setVersion is not reached when apply fails, so the stored version stays at the last
            // step that succeeded and the next upgrade starts from there.
            return setVersion(db, step.version);
        });
        if (!s)
            return s.error().withContext(
                QStringLiteral("Mise à jour de la base (version %1)").arg(step.version));
    }
    return {};
}

Result<db::Database> createDatabase(const QString& path, int dialect)
{
    auto db = db::Database::create(path, dialect);
    if (!db)
        return db.error();
    Status s = install(*db);
    // The drop's own result is ignored; install's error is what the caller sees.
    if (!s) {
        (void)db->drop();  // leave nothing half-created behind
        return s.error();
    }
    return db;
}

} // namespace vk::schema
