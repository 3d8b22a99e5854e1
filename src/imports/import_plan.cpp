/*
 * Reads and writes import plans: converts a plan to and from JSON, keeps plans as named templates
 * in MODELEIMPORT keyed by upper-cased target table and trimmed name, and loads a source into a
 * Sheet, either a spreadsheet sheet or a table of another Firebird database. planByHeaders builds
 * a plan by matching header titles to target columns. runPlan resolves each mapping against the
 * table's importable columns into a TableImport job and hands it to importSheet.
 */
#include "import_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vk::imports {

namespace {

// Limit on a trimmed template name: saving refuses longer names, while loading and deleting treat
// them as absent without querying.
constexpr int kTemplateNameLength = 60;

// For messages only: the path with the platform's separators.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Returns the trimmed name, so "  Paie  " is saved as "Paie"; a blank name or one of 61 characters
// or more is refused.
Result<QString> checkedTemplateName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Error::of(QStringLiteral("Donnez un nom au modèle d'importation."));
    if (n.size() > kTemplateNameLength)
        return Error::of(QStringLiteral("Le nom du modèle ne peut dépasser %1 caractères.")
                             .arg(kTemplateNameLength));
    return n;
}

// Text columns of fixed width come back padded with blanks that carry nothing.
QVariant sourceCell(const QVariant& v)
{
    // Only trailing spaces are removed: "AB  " becomes "AB", " AB" keeps its leading space, and
    // values that are not text pass through unchanged.
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString();
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    }
    return v;
}

} // namespace

// Looks up the table column case-insensitively and returns the first match, or null when the
// column is not mapped; the pointer is into columns, so a later push_back can leave it dangling.
const ColumnMapping* ImportPlan::mapping(const QString& column) const
{
    for (const ColumnMapping& m : columns)
        if (m.column.compare(column, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// An empty letter, header or fixed value is left out of the JSON, and planFromJson reads a missing
// key back as an empty string, so a round trip keeps the plan.
QByteArray planToJson(const ImportPlan& plan)
{
    QJsonArray columns;
    for (const ColumnMapping& m : plan.columns) {
        QJsonObject c{{"column", m.column}};
        if (!m.letter.isEmpty())
            c["letter"] = m.letter;
        if (!m.header.isEmpty())
            c["header"] = m.header;
        if (!m.fixedValue.isEmpty())
            c["fixed"] = m.fixedValue;
        columns.append(c);
    }
    QJsonObject o{{"table", plan.table},
                  {"sheet", plan.sheet},
                  {"sourceTable", plan.sourceTable},
                  {"headerRow", plan.headerRow},
                  {"firstRow", plan.firstRow},
                  {"nullText", plan.options.nullText},
                  {"booleanText", plan.options.booleanText},
                  {"columns", columns}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

Result<ImportPlan> planFromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Anything other than a JSON object is refused, with the parser's message.
    if (!doc.isObject())
        return Error::of(QStringLiteral("Modèle d'importation illisible : %1.")
                             .arg(parseError.errorString()));
    const QJsonObject o = doc.object();
    ImportPlan plan;
    plan.table = o.value("table").toString();
    plan.sheet = o.value("sheet").toString();
    plan.sourceTable = o.value("sourceTable").toString();
    // Missing keys fall back to header row 1, first row 2 and both text options on.
    plan.headerRow = o.value("headerRow").toInt(1);
    plan.firstRow = o.value("firstRow").toInt(2);
    plan.options.nullText = o.value("nullText").toBool(true);
    plan.options.booleanText = o.value("booleanText").toBool(true);
    for (const QJsonValue& v : o.value("columns").toArray()) {
        const QJsonObject c = v.toObject();
        plan.columns.push_back({c.value("column").toString(), c.value("letter").toString(),
                                c.value("header").toString(), c.value("fixed").toString()});
    }
    return plan;
}

Result<QStringList> templateNames(const db::Database& db, const QString& table)
{
    // TABLECIBLE is stored upper-cased by saveTemplate, so the table is upper-cased here too;
    // names come back sorted.
    auto rows = db.query(QStringLiteral("SELECT NOM FROM MODELEIMPORT WHERE TABLECIBLE = :t "
                                        "ORDER BY NOM"),
                         {{QStringLiteral("t"), table.toUpper()}});
    if (!rows)
        return rows.error().withContext(QStringLiteral("Modèles d'importation"));
    QStringList names;
    for (const db::Row& r : rows->rows)
        names << r[0].toString();
    return names;
}

Result<ImportPlan> loadTemplate(const db::Database& db, const QString& table,
                                const QString& name)
{
    // A name longer than the column cannot be a saved one (and would not fit the parameter).
    const bool mayExist = name.trimmed().size() <= kTemplateNameLength;
    // An over-long name skips the query and continues as a null result, so it gets the same
    // "n'existe pas" message as an unknown name.
    auto json = !mayExist ? Result<QVariant>(QVariant())
                          : db.scalar(QStringLiteral("SELECT DEFINITION FROM MODELEIMPORT "
                                                     "WHERE TABLECIBLE = :t AND NOM = :n"),
                                      {{QStringLiteral("t"), table.toUpper()},
                                       {QStringLiteral("n"), name.trimmed()}});
    if (!json)
        return json.error().withContext(QStringLiteral("Modèle d'importation « %1 »").arg(name));
    if (json->isNull())
        return Error::of(QStringLiteral("Le modèle d'importation « %1 » n'existe pas pour la "
                                        "table %2.")
                             .arg(name.trimmed(), table.toUpper()));
    // The plan's table is set from the requested table, not from the stored JSON, so it always
    // matches the row's key.
    auto plan = planFromJson(json->toString().toUtf8());
    if (plan)
        plan->table = table.toUpper();
    return plan;
}

// The key is the plan's own table upper-cased plus the checked name; UPDATE OR INSERT … MATCHING
// overwrites the definition of an existing template with that key instead of failing.
Status saveTemplate(const db::Database& db, const QString& name, const ImportPlan& plan)
{
    auto checked = checkedTemplateName(name);
    if (!checked)
        return checked.error();
    return db.runAtomically([&]() -> Status {
        return db.execute(QStringLiteral("UPDATE OR INSERT INTO MODELEIMPORT (TABLECIBLE, NOM, "
                                         "DEFINITION) VALUES (:t, :n, :d) "
                                         "MATCHING (TABLECIBLE, NOM)"),
                          {{QStringLiteral("t"), plan.table.toUpper()},
                           {QStringLiteral("n"), *checked},
                           {QStringLiteral("d"), QString::fromUtf8(planToJson(plan))}});
    });
}

Status deleteTemplate(const db::Database& db, const QString& table, const QString& name)
{
    // Such a name cannot be stored, so nothing is deleted and success is returned; otherwise names
    // are compared trimmed, as they were saved.
    if (name.trimmed().size() > kTemplateNameLength)
        return {};  // no saved template has such a name
    return db.runAtomically([&]() -> Status {
        return db.execute(QStringLiteral("DELETE FROM MODELEIMPORT WHERE TABLECIBLE = :t "
                                         "AND NOM = :n"),
                          {{QStringLiteral("t"), table.toUpper()},
                           {QStringLiteral("n"), name.trimmed()}});
    });
}

bool isDatabaseSource(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    // The extension is compared in lower case, so "PAIE.FDB" is a database; remote paths count
    // whatever their suffix, and every other path is read as a spreadsheet.
    return ext == u"gdb" || ext == u"fdb" || db::isRemotePath(path);
}

namespace {

Result<db::Database> attachSource(const QString& databasePath)
{
    // The path is trimmed before attaching; the error message shows the path as given.
    auto source = db::Database::attach(databasePath.trimmed());
    if (!source)
        return source.error().withContext(
            QStringLiteral("Base de données « %1 »").arg(shown(databasePath)));
    return source;
}

Result<QStringList> userTables(const db::Database& source)
{
    // Excludes system tables and views; TRIM removes the padding of the CHAR name column, so the
    // names can be compared with a trimmed, upper-cased request.
    auto rows = source.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                            "AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    if (!rows)
        return rows.error();
    QStringList names;
    for (const db::Row& r : rows->rows)
        names << r[0].toString();
    return names;
}

// Appends the column names as the first row and then each fetched row, stopping when fetch returns
// no row; on a failure the rows read so far stay in the sheet, which readSourceTable discards.
Status readTable(const db::Database& source, const QString& name, Sheet& sheet)
{
    auto st = source.prepare(QStringLiteral("SELECT * FROM %1").arg(name));
    if (!st)
        return st.error();
    auto cursor = st->open();
    if (!cursor)
        return cursor.error();
    std::vector<QVariant> titles;
    for (const db::ColumnInfo& c : cursor->columns())
        titles.emplace_back(c.name);
    sheet.rows.push_back(std::move(titles));
    for (;;) {
        auto row = cursor->fetch();
        if (!row)
            return row.error();
        if (!row->has_value())
            return {};
        std::vector<QVariant> cells;
        cells.reserve((*row)->size());
        for (const QVariant& v : **row)
            cells.push_back(sourceCell(v));
        sheet.rows.push_back(std::move(cells));
    }
}

} // namespace

Result<QStringList> sourceTables(const QString& databasePath)
{
    auto source = attachSource(databasePath);
    if (!source)
        return source.error();
    // The database is closed whether listing succeeded or not; the close status is ignored and the
    // listing's result is returned.
    auto names = userTables(*source);
    (void)source->close();
    return names;
}

Result<Sheet> readSourceTable(const QString& databasePath, const QString& table)
{
    auto source = attachSource(databasePath);
    if (!source)
        return source.error();
    Sheet sheet;
    // Upper-cased so that "paie " matches the listed name "PAIE"; the sheet is named after the
    // table.
    sheet.name = table.trimmed().toUpper();
    // Run as a lambda so that the source is closed on every path before the outcome is checked.
    Status read = [&]() -> Status {
        auto tables = userTables(*source);
        if (!tables)
            return tables.error();
        // A listed name containing a space or another character outside the pattern is refused
        // with the same not-found message as an unlisted one.
        static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        // The name goes into the statement: only a plain name the database itself lists.
        if (!tables->contains(sheet.name) || !plainName.match(sheet.name).hasMatch())
            return Error::of(QStringLiteral("La table « %1 » est introuvable dans la base "
                                            "« %2 ».")
                                 .arg(table, shown(databasePath)));
        return readTable(*source, sheet.name, sheet);
    }();
    (void)source->close();
    if (!read)
        return read.error();
    return sheet;
}

Result<Sheet> readSource(const QString& path, const ImportPlan& plan)
{
    if (isDatabaseSource(path)) {
        // A database source has no sheets: without a table to read there is nothing to load.
        if (plan.sourceTable.isEmpty())
            return Error::of(QStringLiteral("Indiquez la table à lire dans la base « %1 ».")
                                 .arg(shown(path)));
        return readSourceTable(path, plan.sourceTable);
    }
    auto book = readSpreadsheet(path);
    if (!book)
        return book.error();
    // An empty sheet name takes the workbook's first sheet, moved out of the book, which is
    // discarded afterwards.
    if (plan.sheet.isEmpty())
        return std::move(book->sheets.front());
    const Sheet* sheet = book->sheet(plan.sheet);
    if (!sheet)
        return sheetNotFound(plan.sheet, path);
    return *sheet;
}

ImportPlan planByHeaders(const Sheet& sheet, const ImportTarget& target,
                         const std::vector<TargetColumn>& columns, int headerRow,
                         QStringList* unmatched)
{
    ImportPlan plan;
    plan.table = target.table;
    plan.headerRow = headerRow;
    plan.firstRow = headerRow + 1;
    // Header rows are 1-based, so 0 (no header) or a row past the end gives a plan without
    // columns.
    if (headerRow < 1 || headerRow > sheet.rowCount())
        return plan;
    const auto& titles = sheet.rows[size_t(headerRow - 1)];
    for (const auto& cell : titles) {
        // Titles are trimmed with inner runs of spaces collapsed, and the mapping keeps this form:
        // "Date  naiss" is stored as "Date naiss".
        const QString title = cellText(cell).simplified();
        if (title.isEmpty())
            continue;
        bool matched = false;
        for (const TargetColumn& c : columns)
            if (c.name.compare(title, Qt::CaseInsensitive) == 0) {
                matched = true;
                // When several titles match the same column, only the first one is mapped; the
                // later ones still count as matched, so they are not listed as unmatched.
                if (!plan.mapping(c.name))
                    plan.columns.push_back({c.name, QString(), title, QString()});
            }
        if (!matched && unmatched)
            *unmatched << title;
    }
    return plan;
}

bool rowHasText(const RowValues& values, const QString& text)
{
    // Only text values are compared, after trimming: the number 12 never matches "12".
    for (const auto& [column, value] : values)
        if (value.typeId() == QMetaType::QString
            && value.toString().trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Result<int> runPlan(const db::Database& db, const Sheet& sheet, const QString& sourceName,
                    const ImportPlan& plan, const PlanRun& run)
{
    const ImportTarget* target = findImportTarget(plan.table);
    if (!target)
        return Error::of(QStringLiteral("La table « %1 » ne peut pas être importée.")
                             .arg(plan.table));
    auto columns = targetColumns(db, *target);
    if (!columns)
        return columns.error();

    TableImport job;
    job.table = target->table;
    job.firstRow = plan.firstRow;
    job.headerRow = plan.headerRow;
    job.options = plan.options;
    job.progress = run.progress;
    job.errorLogPath = run.errorLogPath;
    job.skipRow = run.skipRow;
    job.preview = run.preview;
    for (const ColumnMapping& m : plan.columns) {
        const TargetColumn* column = nullptr;
        // No break, so if names differ only by case the last matching column wins.
        for (const TargetColumn& c : *columns)
            if (c.name.compare(m.column, Qt::CaseInsensitive) == 0)
                column = &c;
        if (!column)
            return Error::of(QStringLiteral("La colonne %1 n'est pas proposée à l'importation "
                                            "dans la table %2.")
                                 .arg(m.column, target->table));
        // A letter takes precedence over a header, and a header over a fixed value; a mapping with
        // all three empty is skipped.
        if (!m.letter.isEmpty())
            job.columns.push_back(ImportColumn::at(m.letter, column->name, column->kind));
        else if (!m.header.isEmpty())
            job.columns.push_back(ImportColumn::titled(m.header, column->name, column->kind));
        else if (!m.fixedValue.isEmpty()) {
            // A fixed value is converted once, with the target column's kind and the plan's
            // options, and applied to every row.
            auto value = convertCell(m.fixedValue, column->kind, plan.options);
            if (!value)
                return Error::of(QStringLiteral("Valeur fixe « %1 » de la colonne %2 : %3.")
                                     .arg(m.fixedValue, column->name, value.error().message));
            job.fixedValues.insert(column->name, *value);
        }
    }
    // Fixed values alone are refused: at least one column must be read from the source.
    if (job.columns.empty())
        return Error::of(QStringLiteral("Aucune colonne de la source n'est associée à une "
                                        "colonne de la table %1.")
                             .arg(target->table));
    return importSheet(db, sheet, job, sourceName);
}

} // namespace vk::imports
