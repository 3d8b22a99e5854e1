/*
 * Lists, for each catalogue table, the columns of other tables that hold its keys, and counts how
 * many rows still refer to a given key. usesOf gives the pairs of tables and columns, countUses
 * adds one COUNT per pair in a single query, and deleteQuestion turns that count into the
 * confirmation shown before a delete. The catalogue name is matched without regard to case.
 */
#include "key_uses.h"

#include "annex_catalogue.h"

#include <QStringList>

namespace vk::reference {

std::vector<KeyUse> usesOf(const QString& catalogue)
{
    // Upper-cased first, so "tiers" and "TIERS" give the same uses.
    const QString table = catalogue.toUpper();
    if (table == u"TIERS")
        return {{"RTENUEALASOURCERECAP", "CODE"}, {"RTENUEALASOURCE", "CODE"},
                {"RISTOURNE", "CODE"},            {"RETENUECLIENT", "CODE"},
                {"LIGNEDECLARATON", "CODETIERS"}, {"CERTIFICATEXCEL", "CODETIERS"}};
    if (table == u"PERSONNEL")
        return {{"RETENUEPERSONNEL", "MATRICULE"}};
    // Built at run time: only the annexes with a NUMEROTYPE column count, plus the TYPERETENUE
    // column of three journals.
    if (table == u"TYPERETENUE") {
        std::vector<KeyUse> uses;
        for (int n = 1; n <= domain::kAnnexCount; ++n)
            if (domain::annex(n)->column(QStringLiteral("NUMEROTYPE")))
                uses.push_back({domain::annexTable(n), QStringLiteral("NUMEROTYPE")});
        for (const char* journal : {"RTENUEALASOURCE", "RISTOURNE", "RETENUECLIENT"})
            uses.push_back({QString::fromLatin1(journal), QStringLiteral("TYPERETENUE")});
        return uses;
    }
    if (table == u"PAYS")
        return {{"TIERS", "CODEPAYS"}, {"RTENUEALASOURCERECAP", "CODEPAYS"},
                {"LIGNEDECLARATON", "CODEPAYS"}};
    if (table == u"DEVISE")
        return {{"TIERS", "DEVISE"},          {"RTENUEALASOURCERECAP", "DEVISE"},
                {"RTENUEALASOURCE", "CODEDEVISE"}, {"LIGNEDECLARATON", "DEVISE"},
                {"DETAILLIGNE", "CODEDEVISE"},  {"CERTIFICATEXCEL", "CODEDEVISE"}};
    if (table == u"TYPERETENUERS")
        return {{"RTENUEALASOURCE", "TYPERS"}, {"DETAILLIGNE", "TYPERS"},
                {"CERTIFICATEXCEL", "TYPERS"}};
    if (table == u"AUTRESTAXES")
        return {{"RTENUEALASOURCE", "CODETAXADD"}, {"DETAILLIGNE", "CODETAXEADD"},
                {"CERTIFICATEXCEL", "CODETAXEADD"}};
    return {};
}

Result<int> countUses(const db::Database& db, const QString& catalogue, const QVariant& key)
{
    const std::vector<KeyUse> uses = usesOf(catalogue);
    // An unknown catalogue or a null key gives 0 without touching the database.
    if (uses.empty() || key.isNull())
        return 0;
    QStringList counts;
    for (const KeyUse& u : uses)
        counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = :k)").arg(u.table, u.column);
    // Two uses give "SELECT (SELECT COUNT(*) FROM A WHERE X = :k) + (SELECT COUNT(*) FROM B WHERE
    // Y = :k) FROM RDB$DATABASE". The one-row table returns the sum as a single scalar, with :k
    // bound once.
    auto n = db.scalar(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(counts.join(" + ")),
                       {{"k", key}});
    if (!n)
        return n.error();
    return n->toInt();
}

QString deleteQuestion(int uses, bool line)
{
    const QString question = line ? QStringLiteral("Voulez-vous supprimer la ligne en cours ?")
                                  : QStringLiteral(
                                        "Voulez-vous supprimer l'enregistrement en cours ?");
    // Zero or negative counts give the plain question. One use takes the singular wording, and
    // more take the plural with the number.
    if (uses <= 0)
        return question;
    const QString count = uses == 1 ? QStringLiteral("1 ligne l'utilise encore")
                                    : QStringLiteral("%1 lignes l'utilisent encore").arg(uses);
    return QStringLiteral("Attention : %1 (retenues, annexes ou déclarations), qui garderont "
                          "ce code.\n%2")
        .arg(count, question);
}

} // namespace vk::reference
