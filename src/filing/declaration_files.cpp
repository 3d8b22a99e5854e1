/*
 * Builds the two kinds of filed files of a declaration: the DECEMP_ file from the company and its
 * recap lines, and one ANXEMP_ file per annex from that annex's table rows. readDeclaringCompany
 * supplies the identity that both headers draw on. AnnexFileBuilder takes rows one by one. start
 * maps each L field to a table column or to a value the builder supplies itself. add encodes each
 * row behind a blank space kept for the E record and accumulates field sums. finish writes the E
 * record over that space and appends the T record. buildAnnexFile drives the builder from its own
 * query.
 */
#include "declaration_files.h"

#include <QStringList>

namespace vk::filing {

namespace {

// Fields the annex builder fills itself rather than from a table column: the record code, the
// company code and the exercise.
bool isSuppliedValue(const QString& name)
{
    return name == value::kRecordCode || name == value::kCompany || name == value::kExercise;
}

} // namespace

Result<DeclaringCompany> readDeclaringCompany(const db::Database& db, const QString& code,
                                              const QString& exercise)
{
    // The 12 characters split into SOCIETE's key columns: the first 7 for IDENTIFIANT, then 1 for
    // CLE, 1 for CATEGORIE and 3 for ETABSECONDAIRE.
    if (code.size() != 12)
        return Error::of(QStringLiteral("Le code société « %1 » doit compter 12 caractères "
                                        "(matricule, clé, catégorie, établissement).")
                             .arg(code));
    auto rows = db.query(QStringLiteral("SELECT RAISON_SOCIALE, ACTIVITE, VILLE, RUE, NUMERO, "
                                        "CODEPOSTAL FROM SOCIETE WHERE IDENTIFIANT = :i AND "
                                        "CLE = :c AND CATEGORIE = :k AND ETABSECONDAIRE = :e"),
                         {{QStringLiteral("i"), code.left(7)},
                          {QStringLiteral("c"), code.mid(7, 1)},
                          {QStringLiteral("k"), code.mid(8, 1)},
                          {QStringLiteral("e"), code.mid(9, 3)}});
    if (!rows)
        return rows.error();
    if (rows->rows.empty())
        return Error::of(QStringLiteral("Société inconnue : %1").arg(code));
    // Only the first matching row is kept, its values keyed by the column names the query returns.
    DeclaringCompany company{code, exercise, {}};
    for (size_t i = 0; i < rows->columns.size(); ++i)
        company.identity.insert(rows->columns[i].name, rows->rows[0][i]);
    return company;
}

QString declarationFileName(const QString& exercise)
{
    // Characters 2 and 3 of the exercise, whatever its length; an exercise of fewer than three
    // characters leaves the suffix empty.
    return QStringLiteral("DECEMP_") + exercise.mid(2, 2);
}

QString annexFileName(int annex, const QString& exercise)
{
    return QStringLiteral("ANXEMP_%1_%2_1").arg(annex).arg(exercise.mid(2, 2));
}

Result<OutputFile> buildDeclarationFile(const FilingFormat& format,
                                        const DeclaringCompany& company,
                                        const AnnexPresence& present,
                                        const std::vector<RecapLine>& lines)
{
    OutputFile file{declarationFileName(company.exercise), {}};
    // The recap must hold exactly totalRow() lines, the type rows followed by the total row,
    // before any record is written; otherwise the message asks for it to be recomputed.
    if (lines.size() != size_t(format.totalRow()))
        return Error::of(QStringLiteral("Le tableau récapitulatif compte %1 lignes au lieu de "
                                        "%2 : recalculez-le.")
                             .arg(lines.size()).arg(format.totalRow()));
    RecordEncoder encoder;
    // The header takes the company and exercise, plus one presence field per annex 1 to 7, written
    // "0" for an annex marked present and "1" otherwise.
    QVariantHash header{{value::kCompany, company.code}, {value::kExercise, company.exercise}};
    for (int annex = 1; annex <= 7; ++annex)
        header.insert(value::presence(annex),
                      present[size_t(annex - 1)] ? QStringLiteral("0") : QStringLiteral("1"));
    auto record = encoder.build(format.header, header,
                                QStringLiteral("Fichier %1, en-tête").arg(file.name));
    if (!record)
        return record.error();
    file.content += *record;

    // Each line becomes one record built from its four zones, in the order given; the first
    // encoding error stops the file and names the line by its ordre.
    for (const RecapLine& line : lines) {
        const QString where = QStringLiteral("Tableau récapitulatif, ligne %1").arg(line.ordre);
        // A type row coded 999 comes from a catalogue shorter than the format's recap: the
        // file would carry two totals.
        const bool typeRow = &line != &lines.back();
        // An empty ZONE1 (after trimming) is refused on every line, "999" only on the type rows;
        // the total row is recognised by position as the last element of lines.
        if (line.zone1.trimmed().isEmpty() || (typeRow && line.zone1 == QLatin1String("999")))
            return Error::of(QStringLiteral("%1, colonne ZONE1 : code fiscal %2. Le catalogue "
                                            "des types de retenue doit compter %3 types, chacun "
                                            "avec son code fiscal.")
                                 .arg(where,
                                      line.zone1.trimmed().isEmpty()
                                          ? QStringLiteral("vide")
                                          : QStringLiteral("« 999 » (réservé à la ligne total)"))
                                 .arg(format.recapTypeCount));
        const QVariantHash values{{QStringLiteral("ZONE1"), line.zone1},
                                  {QStringLiteral("ZONE2"), line.zone2},
                                  {QStringLiteral("ZONE3"), line.zone3},
                                  {QStringLiteral("ZONE4"), line.zone4}};
        auto recap = encoder.build(format.recap, values, where);
        if (!recap)
            return recap.error();
        file.content += *recap;
    }
    return file;
}

AnnexFileBuilder::AnnexFileBuilder(const FilingFormat& format, int annex,
                                   const DeclaringCompany& company, int declarationType)
    : m_format(format), m_layout(format.annex(annex)), m_annex(annex), m_company(company),
      m_declarationType(declarationType)
{
}

// Only the first call maps the columns; later calls, including the one made by each add(), are
// ignored even with other columns. A mapping error stays in m_failure and stops every later add()
// and finish().
void AnnexFileBuilder::start(const std::vector<db::ColumnInfo>& columns)
{
    if (m_started)
        return;
    m_started = true;
    m_failure = mapColumns(columns);
}

Status AnnexFileBuilder::mapColumns(const std::vector<db::ColumnInfo>& columns)
{
    auto indexOf = [&](const QString& name) { return db::columnIndex(columns, name); };
    // Where each field of the L record takes its value: -1 supplied, else a column.
    const QVariantHash supplied{
        {value::kRecordCode, QStringLiteral("L%1").arg(m_annex)},
        {value::kCompany, m_company.code},
        {value::kExercise, m_company.exercise}};
    // Fixed and filler fields take no value, and supplied fields take theirs from `supplied`;
    // every other field needs a column of the same name, and the first one missing fails the whole
    // mapping.
    for (const LayoutField& f : m_layout.line.fields) {
        int index = -1;
        if (f.kind != FieldKind::Fixed && f.kind != FieldKind::Filler
            && !isSuppliedValue(f.name)) {
            index = indexOf(f.name);
            if (index < 0)
                return Error::of(QStringLiteral("%1 : la colonne %2 manque à la table %3.")
                                     .arg(annexName(m_annex), f.name, annexTable(m_annex)));
        }
        // m_columnOf and m_supplied grow in step with the layout's fields, so index i of each
        // refers to field i.
        m_columnOf.push_back(index);
        m_supplied.push_back(index < 0 ? supplied.value(f.name) : QVariant());
    }
    // Used only to name a faulty row; -1 when the table has no NUMEROORDRE, and the message then
    // shows "?".
    m_orderColumn = indexOf(QStringLiteral("NUMEROORDRE"));
    // m_values is sized once here and refilled for every row, so no value list is allocated per
    // row.
    m_values.resize(m_layout.line.fields.size());
    return {};
}

void AnnexFileBuilder::add(const std::vector<db::ColumnInfo>& columns, const db::Row& row)
{
    start(columns);
    if (!m_failure)
        return;
    // Each field takes the row's column value or its supplied value; fixed and filler fields get
    // an empty QVariant.
    for (size_t i = 0; i < m_columnOf.size(); ++i)
        m_values[i] = m_columnOf[i] >= 0 ? row[size_t(m_columnOf[i])] : m_supplied[i];
    if (m_lines.isEmpty()) {
        // Room for the header, written in place once the count is known: the file is
        // never copied whole.
        m_lines.reserve(qsizetype(m_layout.line.width + 2) * 1024);
        // The first reservation holds 1024 L records of the line width plus two bytes each. fill
        // then sets the buffer to headerSize() spaces, the E record's width plus its line end,
        // which finish() overwrites.
        m_lines.fill(' ', headerSize());
    }
    // append encodes the row onto m_lines and adds its amounts to m_sums; it is given no place
    // text, so nothing is formatted for rows that encode.
    if (!m_encoder.append(m_lines, m_layout.line, m_values, QString(), &m_sums)) {
        // The place is named only for the row at fault.
        const QString where = QStringLiteral("%1, N° d'ordre %2")
                                  .arg(annexName(m_annex),
                                       m_orderColumn < 0 ? QStringLiteral("?")
                                                         : row[size_t(m_orderColumn)].toString());
        // The same values are encoded again with build, whose error carries the place; m_failure
        // then stops every later row, and this row is not counted.
        m_failure = m_encoder.build(m_layout.line, m_values, where).error();
        return;
    }
    // Only encoded L records are counted; finish() writes the count into the E record as its line
    // count.
    ++m_count;
}

qsizetype AnnexFileBuilder::headerSize() const { return m_format.annexHeader.width + 2; }

Result<OutputFile> AnnexFileBuilder::finish()
{
    // A mapping or row error kept earlier is returned here, and no file is made.
    if (!m_failure)
        return m_failure.error();
    const QString name = annexName(m_annex);
    RecordEncoder encoder;
    // The E record starts from the stored identity columns, then the builder's own values replace
    // any of the same name.
    QVariantHash head = m_company.identity;
    head.insert(value::kRecordCode, QStringLiteral("E%1").arg(m_annex));
    head.insert(value::kCompany, m_company.code);
    head.insert(value::kExercise, m_company.exercise);
    head.insert(value::kAnnexCode, QStringLiteral("An%1").arg(m_annex));
    head.insert(value::kDeclarationType, QString::number(m_declarationType));
    head.insert(value::kLineCount, m_count);
    auto first = encoder.build(m_format.annexHeader, head,
                               QStringLiteral("%1, enregistrement E (société)").arg(name));
    if (!first)
        return first.error();

    QVariantHash tail{{value::kRecordCode, QStringLiteral("T%1").arg(m_annex)},
                      {value::kCompany, m_company.code},
                      {value::kExercise, m_company.exercise}};
    // Each summed total is divided by 1000 before encoding, so a sum of 1234567 goes to the T
    // record as 1234.567.
    const FieldTotals totals = m_sums.totals(m_layout.line);
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        tail.insert(it.key(), double(it.value()) / 1000.0);
    auto last = encoder.build(m_layout.total, tail,
                              QStringLiteral("%1, enregistrement T (totaux)").arg(name));
    if (!last)
        return last.error();
    // With no row, m_lines never got its header space, and the E record alone starts the file;
    // otherwise the E record replaces the leading blank space in place.
    QByteArray content = std::move(m_lines);
    if (content.isEmpty())
        content = *first;
    else
        content.replace(0, headerSize(), *first);
    content += *last;
    return OutputFile{annexFileName(m_annex, m_company.exercise), std::move(content)};
}

Result<OutputFile> buildAnnexFile(const db::Database& db, const FilingFormat& format, int annex,
                                  const DeclaringCompany& company, int declarationType)
{
    auto select = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :c AND EXERCICE = :e "
                                            "ORDER BY NUMEROORDRE")
                                 .arg(annexTable(annex), annexCompanyColumn(annex)));
    if (!select)
        return select.error();
    select->bind(QStringLiteral("c"), company.code).bind(QStringLiteral("e"), company.exercise);
    auto cursor = select->open();
    if (!cursor)
        return cursor.error();
    AnnexFileBuilder builder(format, annex, company, declarationType);
    // Called before any row so the column mapping is checked even when the annex has no rows; a
    // missing column then fails finish().
    builder.start(cursor->columns());
    // A fetch error ends the build here, before finish() is reached.
    VK_TRY(db::forEachRow(*cursor, [&](db::Row& row) { builder.add(cursor->columns(), row); }));
    return builder.finish();
}

} // namespace vk::filing
