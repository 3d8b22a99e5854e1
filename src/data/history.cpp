/*
 * Generates one audit trigger per tracked table and reads back the entries those triggers write. A
 * fixed list gives each tracked table its key columns and the place its company and exercise come
 * from. installTriggers reads each table's stored columns from the system tables and builds a
 * CREATE OR ALTER TRIGGER text from them; the trigger body first exits when the transaction
 * carries the mark that BatchMark sets. recordBatch writes a single summary entry through the same
 * HISTORIQUE_ENTREE procedure the triggers call. readHistory joins entries with their column rows,
 * filters them, and re-shows float values as three-decimal amounts.
 */
#include "history.h"

#include "money.h"

#include <QHash>
#include <QSet>

namespace vk::history {

namespace {

// Where an entry's company and exercise come from.
struct TrackedTable {
    // Upper-case table name, matched case-insensitively by findTable and used as NOMTABLE and in
    // the trigger name HIS_<table>.
    const char* table;
    // Key columns in order: their values, joined, make the entry's CLE both in the trigger
    // (keyText) and in rowKey.
    QStringList key;
    const char* company = nullptr;   // column (or expression over %1) of the company's code
    const char* exercise = nullptr;  // column of the exercise
    // Lines and operations of a monthly declaration: company and exercise of DECLARATIONMOIS.
    bool ofDeclaration = false;
    QStringList computed = {};  // columns the program recomputes: not history
};

// Built once on first call. Its order is the order in which installTriggers creates triggers and
// trackedTables lists names. Tables with neither company nor declaration (TIERS, PERSONNEL, the
// type tables) leave S and E unset, so readHistory's "IS NULL" branches show their entries under
// any company or exercise filter.
const std::vector<TrackedTable>& tables()
{
    static const std::vector<TrackedTable> list = {
        {"SOCIETE", {"IDENTIFIANT", "CLE", "CATEGORIE", "ETABSECONDAIRE"},
         "%1.IDENTIFIANT || %1.CLE || %1.CATEGORIE || %1.ETABSECONDAIRE"},
        {"ANNEXEI", {"CODESOCIETE", "EXERCICE", "NUMEROORDRE"}, "CODESOCIETE", "EXERCICE"},
        {"ANNEXEII", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"ANNEXEIII", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"ANNEXEIV", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"ANNEXEV", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"ANNEXEVI", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"ANNEXEVII", {"IDENTIFIANT", "EXERCICE", "NUMEROORDRE"}, "IDENTIFIANT", "EXERCICE"},
        {"RTENUEALASOURCERECAP", {"CODESOCIETE", "EXERCICE", "NUMERO"}, "CODESOCIETE",
         "EXERCICE"},
        {"RTENUEALASOURCE", {"CODESOCIETE", "EXERCICE", "NUMERO", "TYPERETENUE"},
         "CODESOCIETE", "EXERCICE"},
        {"RETENUEPERSONNEL", {"CODESOCIETE", "EXERCICE", "MATRICULE", "MOIS"}, "CODESOCIETE",
         "EXERCICE"},
        {"RISTOURNE", {"NUMERO"}, "CODESOCIETE", "EXERCICE"},
        {"RETENUECLIENT", {"NUMERO"}, "CODESOCIETE", "EXERCICE"},
        {"DECLARATIONMOIS", {"NUMERO"}, "CODESOCIETE", "EXERCICE"},
        {"LIGNEDECLARATON", {"NUMERO", "NUMLIGNE"}, nullptr, nullptr, true},
        {"DETAILLIGNE", {"NUMERO", "NUMLIGNE", "LG"}, nullptr, nullptr, true},
        {"TIERS", {"CODE"}},
        {"PERSONNEL", {"MATRICULE"}},
        // The recap writes the types' totals at every computation.
        {"TYPERETENUE", {"NUMEROTYPE"}, nullptr, nullptr, false, {"TOTALBASE", "TOTALRETENUE"}},
        {"TYPERETENUEANNEXEVII", {"NUMEROTYPE"}},
        {"PIEDDECLARATION", {"NUMEROPAGE"}},
    };
    return list;
}

// Linear, case-insensitive search. It returns a pointer into the static list, valid for the
// program's lifetime, or nullptr for a table that is not tracked.
const TrackedTable* findTable(const QString& name)
{
    for (const TrackedTable& t : tables())
        if (name.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// One stored column with the type code RDB$FIELDS gives it, which picks its text conversion in
// valueText.
struct ColumnType {
    QString name;
    int type = 0;  // RDB$FIELD_TYPE
};

enum FieldType { kFloat = 10, kDate = 12, kTimestamp = 35, kDouble = 27, kBlob = 261 };

// A column's value as text, in either SQL dialect.
QString valueText(const QString& value, int type)
{
    // Each branch returns SQL text around the OLD.<col> or NEW.<col> expression passed in, not a
    // value.
    switch (type) {
    // Dates are built from EXTRACT parts rather than cast, so the text is DD/MM/YYYY whatever the
    // dialect's own date-to-string form; day 5 becomes '05' through LPAD.
    case kDate:
    case kTimestamp:
        return QStringLiteral("LPAD(EXTRACT(DAY FROM %1), 2, '0') || '/' || "
                              "LPAD(EXTRACT(MONTH FROM %1), 2, '0') || '/' || "
                              "EXTRACT(YEAR FROM %1)")
            .arg(value);
    // Blobs are cut to their first 1000 characters and cast, so that a blob column gives a VARCHAR
    // like the others.
    case kBlob:
        return QStringLiteral("CAST(SUBSTRING(%1 FROM 1 FOR 1000) AS VARCHAR(1000))").arg(value);
    case 14:
    case 37:
        return QStringLiteral("SUBSTRING(%1 FROM 1 FOR 1000)").arg(value);
    // Every other type, numbers included, goes through CAST AS VARCHAR(40); shownValue later
    // reformats the float ones.
    default:
        return QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(value);
    }
}

// For SOCIETE the company expression is used with %1 replaced by OLD or NEW, so the four columns
// are concatenated with no separator, as rowKey does. For any other table, each key column is cast
// and joined with '/': a RETENUEPERSONNEL row gives CODESOCIETE/EXERCICE/MATRICULE/MOIS.
QString keyText(const TrackedTable& t, const QString& row)
{
    if (QLatin1String(t.table) == QLatin1String("SOCIETE"))
        return QString::fromLatin1(t.company).arg(row);
    QStringList parts;
    for (const QString& c : t.key)
        parts << QStringLiteral("CAST(%1.%2 AS VARCHAR(100))").arg(row, c);
    return parts.join(QStringLiteral(" || '/' || "));
}

// Sets K (key), S (company) and E (exercise) from the NEW or OLD row.
QString rowVariables(const TrackedTable& t, const QString& row)
{
    // The key is cut to 250 characters to fit the K variable declared VARCHAR(250).
    QString sql = QStringLiteral("        K = SUBSTRING(%1 FROM 1 FOR 250);\n").arg(keyText(t, row));
    // Declaration lines and details have no company column: both values are looked up in the
    // parent DECLARATIONMOIS by the row's NUMERO.
    if (t.ofDeclaration) {
        sql += QStringLiteral("        SELECT CODESOCIETE, EXERCICE FROM DECLARATIONMOIS "
                              "WHERE NUMERO = %1.NUMERO INTO :S, :E;\n")
                   .arg(row);
    } else if (t.company) {
        const QString company = QString::fromLatin1(t.company);
        // A company entry holding %1 is an expression over the row (SOCIETE's concatenation);
        // otherwise it is a plain column, qualified here with OLD or NEW.
        sql += QStringLiteral("        S = %1;\n")
                   .arg(company.contains(u'%') ? company.arg(row) : row + u'.' + company);
        // SOCIETE has no exercise entry, so its E stays unset.
        if (t.exercise)
            sql += QStringLiteral("        E = %1.%2;\n").arg(row, QLatin1String(t.exercise));
    }
    return sql;
}

// kind is "update", "insert", or anything else for a delete. Each column gets one guarded INSERT
// against entry number N. An insert stores NULL as the before value, a delete stores NULL as the
// after value, and an update stores only columns whose value IS DISTINCT FROM the old one, which
// counts a change between NULL and a value.
QString columnInserts(const std::vector<ColumnType>& columns, const QString& kind)
{
    QString sql;
    for (const ColumnType& c : columns) {
        const QString oldValue = valueText(QStringLiteral("OLD.") + c.name, c.type);
        const QString newValue = valueText(QStringLiteral("NEW.") + c.name, c.type);
        // Only %1 is filled here; %2 and %3 stay in the text and each branch below fills them with
        // its own before and after expressions.
        const QString insert = QStringLiteral("INSERT INTO HISTORIQUECOLONNE (NUMERO, COLONNE, "
                                              "AVANT, APRES) VALUES (:N, '%1', %2, %3);\n")
                                   .arg(c.name);
        if (kind == QLatin1String("update"))
            sql += QStringLiteral("        IF (NEW.%1 IS DISTINCT FROM OLD.%1) THEN\n            ")
                       .arg(c.name)
                   + insert.arg(oldValue, newValue);
        else if (kind == QLatin1String("insert"))
            sql += QStringLiteral("        IF (NEW.%1 IS NOT NULL) THEN\n            ").arg(c.name)
                   + insert.arg(QStringLiteral("NULL"), newValue);
        else
            sql += QStringLiteral("        IF (OLD.%1 IS NOT NULL) THEN\n            ").arg(c.name)
                   + insert.arg(oldValue, QStringLiteral("NULL"));
    }
    return sql;
}

// The trigger fires after the row is written, at position 32000. Its steps are: exit on the batch
// mark, set K, S and E from OLD on delete or NEW otherwise, exit on an update that changed
// nothing, create the entry through HISTORIQUE_ENTREE (which returns N), then write the column
// rows for the operation.
QString triggerSql(const TrackedTable& t, const std::vector<ColumnType>& columns)
{
    // An update in which every listed column is unchanged writes no entry. Since the computed
    // columns are left out of this list, an update of TYPERETENUE that only rewrites TOTALBASE and
    // TOTALRETENUE leaves no trace.
    QStringList unchanged;
    for (const ColumnType& c : columns)
        unchanged << QStringLiteral("NEW.%1 IS NOT DISTINCT FROM OLD.%1").arg(c.name);
    const QString table = QString::fromLatin1(t.table);
    // The batch check comes first: in a batch it is all the trigger costs.
    return QStringLiteral("CREATE OR ALTER TRIGGER HIS_%1 FOR %1 ACTIVE "
                          "AFTER INSERT OR UPDATE OR DELETE POSITION 32000\nAS\n"
                          "DECLARE VARIABLE N INTEGER;\n"
                          "DECLARE VARIABLE K VARCHAR(250);\n"
                          "DECLARE VARIABLE S VARCHAR(12);\n"
                          "DECLARE VARIABLE E VARCHAR(10);\n"
                          "DECLARE VARIABLE O VARCHAR(12);\n"
                          "BEGIN\n"
                          "    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'VESKARO_LOT') IS NOT NULL)"
                          " THEN\n        EXIT;\n"
                          "    IF (DELETING) THEN\n    BEGIN\n        O = 'SUPPRESSION';\n")
               .arg(table)
           + rowVariables(t, QStringLiteral("OLD"))
           + QStringLiteral("    END\n    ELSE\n    BEGIN\n"
                            "        IF (UPDATING AND %1) THEN\n            EXIT;\n"
                            "        O = 'MODIFICATION';\n"
                            "        IF (INSERTING) THEN\n            O = 'AJOUT';\n")
                 .arg(unchanged.join(QStringLiteral("\n            AND ")))
           + rowVariables(t, QStringLiteral("NEW"))
           + QStringLiteral("    END\n"
                            "    EXECUTE PROCEDURE HISTORIQUE_ENTREE '%1', :K, :O, :S, :E, NULL\n"
                            "        RETURNING_VALUES :N;\n"
                            "    IF (INSERTING) THEN\n    BEGIN\n")
                 .arg(table)
           + columnInserts(columns, QStringLiteral("insert"))
           + QStringLiteral("    END\n    ELSE IF (UPDATING) THEN\n    BEGIN\n")
           + columnInserts(columns, QStringLiteral("update"))
           + QStringLiteral("    END\n    ELSE\n    BEGIN\n")
           + columnInserts(columns, QStringLiteral("delete")) + QStringLiteral("    END\nEND");
}

// Stored columns in field-position order. Computed-by columns are excluded by the query and the
// table's own computed list is removed afterwards. TRIM removes the blank padding of the system
// CHAR names. A table this database lacks gives an empty list rather than an error.
Result<std::vector<ColumnType>> columnsOf(const db::Database& db, const TrackedTable& t)
{
    auto rows = db.query(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE "
                                        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                        "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                        "WHERE RF.RDB$RELATION_NAME = :t "
                                        "AND F.RDB$COMPUTED_BLR IS NULL "
                                        "ORDER BY RF.RDB$FIELD_POSITION"),
                         {{QStringLiteral("t"), QString::fromLatin1(t.table)}});
    if (!rows)
        return rows.error();
    std::vector<ColumnType> columns;
    for (const auto& row : rows->rows) {
        ColumnType c{row[0].toString(), row[1].toInt()};
        // Names are compared exactly, so the computed list must hold the upper-case names the
        // system tables report.
        if (!t.computed.contains(c.name))
            columns.push_back(c);
    }
    return columns;
}

// Float columns of the tracked tables, "TABLE.COLUMN": their values show with three decimals.
Result<QSet<QString>> floatColumns(const db::Database& db)
{
    // Covers every float and double column of every table, not only the tracked ones. The codes 10
    // and 27 are kFloat and kDouble. Names are qualified "TABLE.COLUMN" so readHistory can match
    // them against an entry's table and column.
    auto rows = db.query(QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || "
                                        "TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                                        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                        "RF.RDB$FIELD_SOURCE WHERE F.RDB$FIELD_TYPE IN (10, 27)"));
    if (!rows)
        return rows.error();
    QSet<QString> set;
    for (const auto& row : rows->rows)
        set.insert(row[0].toString());
    return set;
}

// Only float columns are reformatted. Empty text, text that does not parse as a double, or a value
// millimesOf refuses is returned as stored.
QString shownValue(const QVariant& stored, bool isFloat)
{
    const QString text = stored.toString();
    if (!isFloat || text.isEmpty())
        return text;
    bool ok = false;
    const double v = text.toDouble(&ok);
    const auto millimes = ok ? domain::millimesOf(v) : std::nullopt;
    return millimes ? domain::decimalText(*millimes, domain::kAmountDecimals, true) : text;
}

} // namespace

// Names in the order of the static list.
QStringList trackedTables()
{
    QStringList names;
    for (const TrackedTable& t : tables())
        names << QString::fromLatin1(t.table);
    return names;
}

QStringList keyColumns(const QString& table)
{
    const TrackedTable* t = findTable(table);
    return t ? t->key : QStringList{};
}

// Rebuilds the trigger's CLE on the client from key values, so a caller can filter one row's
// history with it. A key missing from keyValues gives an empty part; an untracked table gives an
// empty string. For LIGNEDECLARATON, {NUMERO: 7, NUMLIGNE: 2} gives "7/2".
QString rowKey(const QString& table, const QVariantMap& keyValues)
{
    const TrackedTable* t = findTable(table);
    if (!t)
        return {};
    QStringList parts;
    for (const QString& c : t->key)
        parts << keyValues.value(c).toString();
    const bool company = QLatin1String(t->table) == QLatin1String("SOCIETE");
    // SOCIETE's parts are joined with no separator, matching the plain concatenation in its
    // company expression.
    return parts.join(company ? QString() : QStringLiteral("/"));
}

// Stops at the first failure and returns it with the table's name as context; triggers already
// created for earlier tables are kept.
Status installTriggers(const db::Database& db)
{
    for (const TrackedTable& t : tables()) {
        auto columns = columnsOf(db, t);
        if (!columns)
            return columns.error();
        if (columns->empty())
            continue;  // a table this database does not have
        // CREATE OR ALTER replaces an existing trigger, so running this again picks up columns
        // added since.
        Status s = db.executeRaw(triggerSql(t, *columns));
        if (!s)
            return s.error().withContext(QStringLiteral("Historique de %1").arg(t.table));
    }
    return {};
}

// The mark is a USER_TRANSACTION context variable, so it lives until the transaction ends.
BatchMark::BatchMark(const db::Database& db) : m_db(db)
{
    // Sets the mark only when there is none, and says so by returning a row.
    auto set = m_db.scalar(
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'VESKARO_LOT', '1') "
                       "FROM RDB$DATABASE "
                       "WHERE RDB$GET_CONTEXT('USER_TRANSACTION', 'VESKARO_LOT') IS NULL"));
    // An inner mark finds the variable already set, gets no row, and so m_outermost stays false;
    // only the outermost mark clears it.
    m_outermost = set && !set->isNull();
}

// Only the mark that set the variable clears it. A failure is ignored, since a destructor has
// nowhere to report it.
BatchMark::~BatchMark()
{
    if (m_outermost)
        (void)m_db.scalar(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', "
                                         "'VESKARO_LOT', NULL) FROM RDB$DATABASE"));
}

QString rowCount(qint64 rows)
{
    // Only exactly 1 takes the singular; 0 gives "0 lignes".
    return rows == 1 ? QStringLiteral("1 ligne") : QStringLiteral("%1 lignes").arg(rows);
}

// The table name is cut to 31 characters and the text to 500. Empty company or exercise is sent as
// NULL, which readHistory's IS NULL branches show under any filter. The key is NULL and the
// operation is 'LOT'.
Status recordBatch(const db::Database& db, const BatchEntry& entry)
{
    return db.execute(QStringLiteral("EXECUTE PROCEDURE HISTORIQUE_ENTREE :t, NULL, 'LOT', "
                                     ":company, :exercise, :text"),
                      {{QStringLiteral("t"), entry.table.left(31)},
                       {QStringLiteral("company"),
                        entry.company.isEmpty() ? QVariant() : QVariant(entry.company)},
                       {QStringLiteral("exercise"),
                        entry.exercise.isEmpty() ? QVariant() : QVariant(entry.exercise)},
                       {QStringLiteral("text"), entry.text.left(500)}});
}

Result<std::vector<HistoryLine>> readHistory(const db::Database& db, const HistoryFilter& filter)
{
    // WHERE 1 = 1 lets every optional filter below be appended with AND.
    QString sql = QStringLiteral(
        "SELECT H.NUMERO, H.DATEHEURE, H.UTILISATEUR, H.POSTE, H.NOMTABLE, H.CLE, H.OPERATION, "
        "H.TEXTE, C.COLONNE, C.AVANT, C.APRES FROM HISTORIQUE H "
        "LEFT JOIN HISTORIQUECOLONNE C ON C.NUMERO = H.NUMERO WHERE 1 = 1");
    QVariantMap params;
    if (!filter.company.isEmpty()) {
        // Entries with no company (shared tables, or batches of every company) stay visible under
        // a company filter.
        sql += QStringLiteral(" AND (H.SOCIETE = :company OR H.SOCIETE IS NULL)");
        params.insert(QStringLiteral("company"), filter.company);
    }
    if (!filter.exercise.isEmpty()) {
        sql += QStringLiteral(" AND (H.EXERCICE = :exercise OR H.EXERCICE IS NULL)");
        params.insert(QStringLiteral("exercise"), filter.exercise);
    }
    if (!filter.table.isEmpty()) {
        sql += QStringLiteral(" AND H.NOMTABLE = :tablename");
        // Upper-cased because the triggers store the table name in upper case.
        params.insert(QStringLiteral("tablename"), filter.table.toUpper());
    }
    if (!filter.key.isEmpty()) {
        sql += QStringLiteral(" AND H.CLE = :rowkey");
        params.insert(QStringLiteral("rowkey"), filter.key);
    }
    if (!filter.user.isEmpty()) {
        sql += QStringLiteral(" AND H.UTILISATEUR = :username");
        params.insert(QStringLiteral("username"), filter.user);
    }
    if (filter.since.isValid()) {
        sql += QStringLiteral(" AND H.DATEHEURE >= :since");
        // since starts at midnight of that day and is inclusive.
        params.insert(QStringLiteral("since"), QDateTime(filter.since, QTime(0, 0)));
    }
    if (filter.until.isValid()) {
        sql += QStringLiteral(" AND H.DATEHEURE < :until");
        // until is made inclusive by comparing with midnight of the next day: for a given day,
        // entries up to 23:59:59 of that day pass.
        params.insert(QStringLiteral("until"), QDateTime(filter.until.addDays(1), QTime(0, 0)));
    }
    // Entries come in NUMERO order, and each entry's column rows come in column-name order.
    sql += QStringLiteral(" ORDER BY H.NUMERO, C.COLONNE");
    auto rows = db.query(sql, params);
    if (!rows)
        return rows.error();
    // The float column set is read on every call, after the main query.
    auto floats = floatColumns(db);
    if (!floats)
        return floats.error();
    std::vector<HistoryLine> lines;
    lines.reserve(rows->rows.size());
    // Each result row is one column of one entry; an entry with no column rows gives one row whose
    // column fields are NULL.
    for (const auto& row : rows->rows) {
        HistoryLine line;
        line.entry = row[0].toLongLong();
        line.at = row[1].toDateTime();
        // User, table, operation and column are trimmed of blank padding; workstation and key are
        // kept as stored.
        line.user = row[2].toString().trimmed();
        line.workstation = row[3].toString();
        line.table = row[4].toString().trimmed();
        line.key = row[5].toString();
        line.operation = row[6].toString().trimmed();
        line.column = row[8].toString().trimmed();
        // A column-less entry has an empty column, so "TABLE." never matches and its values are
        // left as they are.
        const bool isFloat = floats->contains(line.table + u'.' + line.column);
        line.before = shownValue(row[9], isFloat);
        // For a batch, the after value is the entry's TEXTE rather than a column value; its before
        // value comes from a NULL and is empty.
        line.after = line.operation == QLatin1String(kBatch) ? row[7].toString()
                                                             : shownValue(row[10], isFloat);
        lines.push_back(std::move(line));
    }
    return lines;
}

Result<QStringList> historyUsers(const db::Database& db)
{
    // Distinct non-null users from the database, each trimmed after the DISTINCT.
    auto rows = db.query(QStringLiteral("SELECT DISTINCT UTILISATEUR FROM HISTORIQUE "
                                        "WHERE UTILISATEUR IS NOT NULL ORDER BY 1"));
    if (!rows)
        return rows.error();
    QStringList users;
    for (const auto& row : rows->rows)
        users << row[0].toString().trimmed();
    return users;
}

} // namespace vk::history
