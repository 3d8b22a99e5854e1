/*
 * Builds the beneficiary columns of a certificate line from a third-party row, and appends
 * certificate lines and their operations to one declaration through three chained datasets. open
 * loads the declaration row first. It then opens the line dataset under it and the operation
 * dataset under the line dataset, both filtered on NUMLIGNE < 0 so they start without rows. It
 * hooks keepLineTotals so each saved operation rewrites its line's totals. addLine must come
 * before addOperation, which works on whichever line is current. The destructor tears the datasets
 * down from operations back to the declaration.
 */
#include "certificate_lines.h"

#include "operation_rules.h"

namespace vk::monthly {

namespace {

// Sets each entry on the current row in key order and stops at the first failing setValue,
// returning its error; the callers then cancel the pending insert.
Status setValues(data::Dataset& ds, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        VK_TRY(ds.setValue(it.key(), it.value()));
    return {};
}

} // namespace

QVariantMap beneficiaryFromThirdParty(const QVariantMap& thirdParty)
{
    // A column the third-party map lacks reads as an invalid QVariant, so the matching line column
    // is left empty.
    auto t = [&](const char* c) { return thirdParty.value(QLatin1String(c)); };
    const QString kind = t("TYPEIDENTIFIANT").toString().trimmed();
    bool numeric = false;
    // The kind is trimmed and parsed as an integer: " 2 " stores 2, while text that does not parse
    // stores a null TYPEIDBENEFICIAIRE rather than 0.
    const int kindNumber = kind.toInt(&numeric);
    // A null country stays null; otherwise it is trimmed and cut to two characters, so " TNX"
    // becomes "TN".
    const QVariant country = t("CODEPAYS");
    // PHYSIQUEMORALE equal to "1" after trimming gives PP; any other value, a missing one
    // included, gives PM.
    return QVariantMap{
        {QStringLiteral("CODETIERS"), t("CODE")},
        {QStringLiteral("IDENTIFIANT"), t("IDENTIFIANT")},
        {QStringLiteral("TYPEIDBENEFICIAIRE"), numeric ? QVariant(kindNumber) : QVariant()},
        {QStringLiteral("CATEGORIE"), t("PHYSIQUEMORALE").toString().trimmed() == QLatin1String("1")
                                          ? QStringLiteral("PP")
                                          : QStringLiteral("PM")},
        {QStringLiteral("DATENAISSANCE"), t("DATENAISSANCE")},
        {QStringLiteral("CODEPAYS"),
         country.isNull() ? QVariant() : QVariant(country.toString().trimmed().left(2))},
        {QStringLiteral("RESIDENT"), t("RESIDENT")},
        {QStringLiteral("NOMRAISON"), t("NOMBENEFICIAIRE")},
        {QStringLiteral("ADRESSE"), t("ADRESSE")},
        {QStringLiteral("ACTIVITE"), t("ACTIVITE")},
        {QStringLiteral("EMAIL"), t("EMAIL")},
        {QStringLiteral("TELEPHONE"), t("TELEPHONE")},
        {QStringLiteral("DEVISE"), t("DEVISE")},
    };
}

CertificateLineWriter::CertificateLineWriter(const db::Database& db) : m_db(db) {}

CertificateLineWriter::~CertificateLineWriter()
{
    // Operations refer to the line dataset in their hooks: drop them first.
    m_operations.reset();
    m_lines.reset();
    m_declaration.reset();
}

Result<std::unique_ptr<CertificateLineWriter>> CertificateLineWriter::open(const db::Database& db,
                                                                           int declaration)
{
    // The constructor is private, so make_unique cannot reach it; the object is created with new
    // inside this member instead.
    std::unique_ptr<CertificateLineWriter> w(new CertificateLineWriter(db));
    w->m_declaration = std::make_unique<data::Dataset>(db, QStringLiteral("DECLARATIONMOIS"));
    w->m_declaration->setSql(QStringLiteral("SELECT * FROM DECLARATIONMOIS WHERE NUMERO = :num"));
    w->m_declaration->setParam(QStringLiteral("num"), declaration);
    VK_TRY(w->m_declaration->open());
    // No current row means the query found no declaration with that number, so no writer is
    // returned.
    if (w->m_declaration->current() < 0)
        return Error::of(
            QStringLiteral("La déclaration mensuelle n° %1 n'existe pas.").arg(declaration));

    // Opened without rows: only new lines and operations pass through them.
    w->m_lines = std::make_unique<data::Dataset>(db, QStringLiteral("LIGNEDECLARATON"));
    w->m_lines->setSql(QStringLiteral("SELECT * FROM LIGNEDECLARATON WHERE NUMERO = :num "
                                      "AND NUMLIGNE < 0"));
    w->m_lines->setParam(QStringLiteral("num"), declaration);
    // addOperation relies on the line dataset's current row, the one its master link points at, to
    // attach each operation.
    w->m_lines->setMaster(w->m_declaration.get());
    VK_TRY(w->m_lines->open());

    w->m_operations = std::make_unique<data::Dataset>(db, QStringLiteral("DETAILLIGNE"));
    w->m_operations->setSql(QStringLiteral("SELECT * FROM DETAILLIGNE WHERE NUMERO = :num "
                                           "AND NUMLIGNE < 0"));
    w->m_operations->setParam(QStringLiteral("num"), declaration);
    w->m_operations->setMaster(w->m_lines.get());
    VK_TRY(w->m_operations->open());
    // Installed once all three datasets are open, so every operation posted from here on rewrites
    // its line's totals. The hook keeps a reference to *m_lines, which is why the destructor
    // resets m_operations first.
    keepLineTotals(*w->m_operations, *w->m_lines);
    return w;
}

QVariant CertificateLineWriter::declarationValue(const QString& column) const
{
    return m_declaration->value(column);
}

Result<int> CertificateLineWriter::addLine(const QVariantMap& values)
{
    VK_TRY(m_lines->insert());
    Status s = setValues(*m_lines, values);
    if (s)
        s = m_lines->post();
    // On a failed setValue or post the insert is cancelled, so the dataset does not stay in insert
    // mode and the next addLine starts from a clean state.
    if (!s) {
        m_lines->cancel();
        return s.error();
    }
    // The number is read back from the posted row, so a NUMLIGNE set by the dataset's own
    // numbering is the one returned.
    return m_lines->value(QStringLiteral("NUMLIGNE")).toInt();
}

Status CertificateLineWriter::addOperation(const QVariantMap& values)
{
    // Before any addLine the line dataset has no row, so an operation would have no line to belong
    // to and is refused.
    if (m_lines->current() < 0)
        return Error::of(QStringLiteral("Aucune ligne de certificat pour cette opération."));
    VK_TRY(m_operations->insert());
    Status s = setValues(*m_operations, values);
    if (s)
        s = m_operations->post();
    // The pending insert is dropped on failure; the last line stays current, so a later
    // addOperation still attaches to it.
    if (!s)
        m_operations->cancel();
    return s;
}

} // namespace vk::monthly
