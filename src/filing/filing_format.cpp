/*
 * Builds, once, the table of filing formats and picks the one that applies to an exercise. Each
 * FilingFormat holds the recap rules and the fixed-width record layouts of the declaration and
 * annex files. format2023 assembles the rules, the header, recap and annex-header layouts, and one
 * L and one T layout per annex from the catalogue's filed columns. format2025 starts from a copy
 * of it. formats() keeps both in a function-local static, so the references that filingFormatFor
 * hands out stay valid for the rest of the program.
 */
#include "filing_format.h"

namespace vk::filing {

namespace {

using K = FieldKind;

// Recap rules of the 2023 format (48 types). Positivity tests are "> 0" (a null
// amount is not positive); text inequalities treat a null as an empty text.
std::vector<RecapRule> recapRules2023()
{
    // Each entry is recap row, annex, SQL condition, base column and withheld column. Rows 3 and
    // 39 use "1 = 1", so every row of their annex counts. Row 3 has no base column, which is why
    // format2023 lists it in blankBaseRows.
    return {
        {1, 1, "RETENUEOPERES > 0 OR COALESCE(RETENUES20, 0) = 0", "TOTALREVENU",
         "RETENUEOPERES"},
        {2, 1, "RETENUES20 > 0", "TOTALREVENU", "RETENUES20"},
        {3, 1, "1 = 1", nullptr, "RETENUECONJONCTURELLE"},
        {4, 2, "MONTANTBRUT > 0 AND RETENUESOPERES > 0 AND COALESCE(TYPEMONTANTSERVIS, '') <> '6' "
               "AND COALESCE(OPERATEURTELEPHONIQUE, '') <> 'O' AND PHYSIQUEMORALE = '1'",
         "MONTANTBRUT", "RETENUESOPERES"},
        {5, 2, "MONTANTBRUT > 0 AND RETENUESOPERES > 0 AND COALESCE(TYPEMONTANTSERVIS, '') <> '6' "
               "AND COALESCE(OPERATEURTELEPHONIQUE, '') <> 'O' AND PHYSIQUEMORALE = '2'",
         "MONTANTBRUT", "RETENUESOPERES"},
        {6, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS IN ('0', '1', '2', '3', '4', '5') "
               "AND PHYSIQUEMORALE = '1'", "MONTANTBRUTS", "RETENUS"},
        {7, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS IN ('0', '1', '2', '3', '4', '5') "
               "AND PHYSIQUEMORALE = '2'", "MONTANTBRUTS", "RETENUS"},
        {8, 2, "HONORAIRESERVIS > 0 AND NONSOUMISEREGIMEREEL = 'O'", "HONORAIRESERVIS",
         "RETENUESOPERES"},
        {9, 2, "HONORAIRESERVIS > 0 AND COALESCE(NONSOUMISEREGIMEREEL, '') <> 'O'",
         "HONORAIRESERVIS", "RETENUESOPERES"},
        {10, 2, "REMUNERATIONARTISTES > 0", "REMUNERATIONARTISTES", "RETENUESOPERES"},
        {11, 2, "LOYERSHOTELS > 0", "LOYERSHOTELS", "RETENUESOPERES"},
        {12, 2, "MONTANTBRUT > 0 AND TYPEMONTANTSERVIS = '6' "
                "AND COALESCE(OPERATEURTELEPHONIQUE, '') <> 'O'", "MONTANTBRUT",
         "RETENUESOPERES"},
        {13, 3, "INTERETDESCOMPTES > 0", "INTERETDESCOMPTES", "MONTANTRETENUES"},
        {14, 3, "INTERETCAPITAUX > 0 AND PHYSIQUEMORALE = '1'", "INTERETCAPITAUX",
         "MONTANTRETENUES"},
        {15, 3, "INTERETCAPITAUX > 0 AND PHYSIQUEMORALE = '2'", "INTERETCAPITAUX",
         "MONTANTRETENUES"},
        {16, 3, "INTERETCAPITAUX > 0 AND TYPEIDENTIFIANT = '4' AND PHYSIQUEMORALE = '1'",
         "INTERETCAPITAUX", "MONTANTRETENUES"},
        {17, 3, "INTERETCAPITAUX > 0 AND TYPEIDENTIFIANT = '4' AND PHYSIQUEMORALE = '2'",
         "INTERETCAPITAUX", "MONTANTRETENUES"},
        {18, 2, "MONTANTPRIMESCONSEIL > 0 AND ACTIONJETON = 'O' AND PHYSIQUEMORALE = '1'",
         "MONTANTPRIMESCONSEIL", "RETENUESOPERES"},
        {19, 4, "REVENUSVELEURMOBILIER > 0 AND ACTIONPART = 'O'", "REVENUSVELEURMOBILIER",
         "RETENUS"},
        {20, 2, "MONTANTPRIMESCONSEIL > 0 AND COALESCE(ACTIONJETON, '') <> 'O' "
                "AND PHYSIQUEMORALE = '1'", "MONTANTPRIMESCONSEIL", "RETENUESOPERES"},
        {21, 2, "MONTANTPRIMESCONSEIL > 0 AND COALESCE(ACTIONJETON, '') <> 'O' "
                "AND PHYSIQUEMORALE = '2'", "MONTANTPRIMESCONSEIL", "RETENUESOPERES"},
        {22, 4, "REVENUSVELEURMOBILIER > 0 AND COALESCE(ACTIONPART, '') <> 'O' "
                "AND PHYSIQUEMORALE = '1'", "REVENUSVELEURMOBILIER", "RETENUS"},
        {23, 4, "REVENUSVELEURMOBILIER > 0 AND COALESCE(ACTIONPART, '') <> 'O' "
                "AND PHYSIQUEMORALE = '2'", "REVENUSVELEURMOBILIER", "RETENUS"},
        {24, 2, "REMUNIRATIONS > 0", "REMUNIRATIONS", "RETENUESOPERES"},
        {25, 3, "INTERETPRETS > 0", "INTERETPRETS", "MONTANTRETENUES"},
        {26, 2, "PLUSVALUE > 0", "PLUSVALUE", "RETENUESOPERES"},
        {27, 4, "PLUSVALUE > 0 AND PHYSIQUEMORALE = '1'", "PLUSVALUE", "RETENUS"},
        {28, 4, "PLUSVALUE > 0 AND PHYSIQUEMORALE = '2'", "PLUSVALUE", "RETENUS"},
        {29, 5, "MONTANT15 > 0", "MONTANT15", "RETENUESMARCHES"},
        {30, 5, "EXPORT10 > 0", "EXPORT10", "RETENUESMARCHES"},
        {31, 5, "MONTANT2_3_10 > 0", "MONTANT2_3_10", "RETENUESMARCHES"},
        {32, 5, "MARCHES > 0 AND COALESCE(ENTREPRISEPUBLIQUE, '') <> 'O'", "MARCHES",
         "RETENUESMARCHES"},
        // Every VAT withholding of Annex II is filed in row 33, whatever its rate: the recap
        // shown on screen follows the same rule as the file.
        {33, 2, "BASERETENUETVA > 0", "BASERETENUETVA", "RETENUESURTVA"},
        {34, 4, "RETENUESURTVA > 0", "MONTANTBRUTS", "RETENUESURTVA"},
        {35, 4, "REMUNIRATIONS > 0", "REMUNIRATIONS", "RETENUS"},
        {36, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS = '7'", "MONTANTBRUTS", "RETENUS"},
        {37, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS = '8'", "MONTANTBRUTS", "RETENUS"},
        {38, 6, "MONTANTPPFORFAITAIRE > 0", "MONTANTPPFORFAITAIRE", "AVANCEPPFORFAITAIRE"},
        {39, 6, "1 = 1", "VENTESVIN", "RETENUESVIN"},
        {40, 4, "MONTANTPLUSVALUE > 0 AND PHYSIQUEMORALE = '1' "
                "AND COALESCE(JETONPRESENCE, '') <> 'O'", "MONTANTPLUSVALUE", "RETENUS"},
        {41, 4, "MONTANTPLUSVALUE > 0 AND PHYSIQUEMORALE = '2'", "MONTANTPLUSVALUE", "RETENUS"},
        {42, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS = '6' AND PHYSIQUEMORALE = '1'",
         "MONTANTBRUTS", "RETENUS"},
        {43, 4, "MONTANTBRUTS > 0 AND TYPEMONTANTSERVIS = '6' AND PHYSIQUEMORALE = '2'",
         "MONTANTBRUTS", "RETENUS"},
        {44, 4, "MONTANPARADIS > 0", "MONTANPARADIS", "RETENUS"},
        {45, 2, "MONTANTBRUT > 0 AND COALESCE(TYPEMONTANTSERVIS, '') <> '6' "
                "AND OPERATEURTELEPHONIQUE = 'O' AND PHYSIQUEMORALE = '1'", "MONTANTBRUT",
         "RETENUESOPERES"},
        {46, 2, "MONTANTBRUT > 0 AND COALESCE(TYPEMONTANTSERVIS, '') <> '6' "
                "AND OPERATEURTELEPHONIQUE = 'O' AND PHYSIQUEMORALE = '2'", "MONTANTBRUT",
         "RETENUESOPERES"},
        {47, 6, "MONTANTJEUX > 0", "MONTANTJEUX", "RETENUEJEUX"},
        {48, 6, "MONTANTINF20000 > 0", "MONTANTINF20000", "RETENUEINF20000"},
    };
}

// The declaration file's first record: "000" (3), company (12), exercise (4), then one presence
// flag per annex (7), which is 26 characters before 12 of filler, 38 in all.
RecordLayout headerLayout()
{
    RecordLayout r;
    r.add(QStringLiteral("000"), 3, K::Fixed)
        .add(value::kCompany, 12, K::Code)
        .add(value::kExercise, 4, K::Code);
    for (int annex = 1; annex <= 7; ++annex)
        r.add(value::presence(annex), 1, K::Code);
    return r.fill(12);
}

RecordLayout recapLayout()
{
    RecordLayout r;
    // Widths 3 + 15 + 5 + 15 give a 38-character recap record, the same width as the header
    // record.
    return r.add(QStringLiteral("ZONE1"), 3, K::Code)
        .add(QStringLiteral("ZONE2"), 15, K::StoredDigits, true)
        .add(QStringLiteral("ZONE3"), 5, K::Text)
        .add(QStringLiteral("ZONE4"), 15, K::StoredDigits);
}

RecordLayout annexHeaderLayout()
{
    RecordLayout r;
    // Widths 2+12+4+3+1+6+40+40+40+72+4+4 sum to 228, and the 171 of filler brings the E record to
    // 399, the same width as every L record.
    return r.add(value::kRecordCode, 2, K::Code)
        .add(value::kCompany, 12, K::Code)
        .add(value::kExercise, 4, K::Code)
        .add(value::kAnnexCode, 3, K::Code)
        .add(value::kDeclarationType, 1, K::Code)
        .add(value::kLineCount, 6, K::Number)
        .add(QStringLiteral("RAISON_SOCIALE"), 40, K::Text)
        .add(QStringLiteral("ACTIVITE"), 40, K::Text)
        .add(QStringLiteral("VILLE"), 40, K::Text)
        .add(QStringLiteral("RUE"), 72, K::Text)
        .add(QStringLiteral("NUMERO"), 4, K::Text)
        .add(QStringLiteral("CODEPOSTAL"), 4, K::Text)
        .fill(171);
}

// Width of every L record.
constexpr int kLineWidth = 399;

// Any file kind not listed here, None included, becomes Filler, so such a column is written as
// spaces over its width.
FieldKind fieldKind(domain::FileKind kind)
{
    switch (kind) {
    case domain::FileKind::Text: return K::Text;
    case domain::FileKind::TrimmedText: return K::TrimmedText;
    case domain::FileKind::Amount: return K::Amount;
    case domain::FileKind::Rate: return K::Rate;
    case domain::FileKind::Number: return K::Number;
    case domain::FileKind::Date: return K::Date;
    case domain::FileKind::None: break;
    }
    return K::Filler;
}

// The record code, company and exercise, then the annex's filed columns of the format in
// their order, then spaces up to the record's width.
RecordLayout lineLayout(int annex, int version)
{
    RecordLayout r;
    r.add(value::kRecordCode, 2, K::Code)
        .add(value::kCompany, 12, K::Code)
        .add(value::kExercise, 4, K::Code);
    // Columns follow the catalogue's order for this format version, after the 18-character prefix
    // of record code, company and exercise.
    for (const domain::AnnexColumn* c : domain::annex(annex)->filedColumns(version))
        r.add(c->name, c->file.width, fieldKind(c->file.kind));
    // Padding is added only when the record is narrower than 399. For example, columns totalling
    // 300 give 318, so 81 spaces follow; a record already 399 or wider gets no filler and keeps
    // its own width.
    if (r.width < kLineWidth)
        r.fill(kLineWidth - r.width);
    return r;
}

std::vector<AnnexFileLayout> annexLayouts(int version)
{
    std::vector<AnnexFileLayout> layouts;
    // annex(n) reads index n - 1, so the vector must hold annex 1 first and follow in order with
    // no gaps.
    for (int annex = 1; annex <= domain::kAnnexCount; ++annex) {
        AnnexFileLayout a;
        a.annex = annex;
        a.line = lineLayout(annex, version);
        // The T layout is derived after the L layout's padding, so its width and amount positions
        // match the finished L record.
        a.total = totalLayoutFor(a.line);
        layouts.push_back(std::move(a));
    }
    return layouts;
}

FilingFormat format2023()
{
    FilingFormat f;
    f.version = 2023;
    f.firstExercise = 0;
    f.recapTypeCount = 48;
    // Matches rule 3, whose base column is nullptr.
    f.blankBaseRows = {3};
    f.recapRules = recapRules2023();
    f.header = headerLayout();
    f.recap = recapLayout();
    f.annexHeader = annexHeaderLayout();
    f.annexes = annexLayouts(f.version);
    return f;
}

// The 2025 format: recap type 49 (code 600, delivery services, whose withholding is
// that of Annex V and whose base is written as zeros) and the Annex V line of 2025 (the
// delivery services withholding before the other withholding).
FilingFormat format2025()
{
    // The 2025 format shares the 2023 header, recap and annex-header layouts. The rule pushed
    // below lands after the 48 inherited ones as row 49, and the annex layouts are rebuilt because
    // lineLayout reads the catalogue's columns for the version.
    FilingFormat f = format2023();
    f.version = 2025;
    f.firstExercise = 2025;
    f.recapTypeCount = 49;
    f.recapRules.push_back({49, 5, "1 = 1", nullptr, "RETENUELIVRAISON"});
    f.annexes = annexLayouts(f.version);
    return f;
}

// Formats in the order of their first exercise.
const std::vector<FilingFormat>& formats()
{
    // Built on the first call only, with initialization that is thread-safe in C++.
    // filingFormatFor depends on the entries being ordered by firstExercise.
    static const std::vector<FilingFormat> all = {format2023(), format2025()};
    return all;
}

} // namespace

// The T record's prefix is added here, and the L record's own prefix fields are skipped in the
// loop below. Every other L field adds its full width to T, so T is as wide as L and each amount
// keeps its position.
RecordLayout totalLayoutFor(const RecordLayout& line)
{
    RecordLayout t;
    t.add(value::kRecordCode, 2, K::Code)
        .add(value::kCompany, 12, K::Code)
        .add(value::kExercise, 4, K::Code);
    for (const LayoutField& f : line.fields) {
        if (f.position < 19)
            continue;
        // Amounts keep their name and width, rates become a fixed run of '0' characters, and
        // anything else becomes spaces. Consecutive non-amount, non-rate fields merge into one
        // filler. For example, text 40, date 8, then amount 15 in L give filler 48 then the amount
        // in T.
        if (f.kind == K::Amount)
            t.add(f.name, f.width, K::Amount);
        else if (f.kind == K::Rate)
            t.add(QString(f.width, u'0'), f.width, K::Fixed);
        else if (!t.fields.empty() && t.fields.back().kind == K::Filler)
            t.fields.back().width += f.width, t.width += f.width;
        else
            t.fill(f.width);
    }
    return t;
}

// Keeps the last format whose firstExercise is at most the exercise. Exercise 2024 gets the 2023
// format, and 2026 gets the 2025 one. Since the 2023 format starts at 0, any non-negative exercise
// matches at least the first entry; a negative one falls back to it as the initial choice.
const FilingFormat& filingFormatFor(int exercise)
{
    const FilingFormat* chosen = &formats().front();
    for (const FilingFormat& f : formats())
        if (exercise >= f.firstExercise)
            chosen = &f;
    return *chosen;
}

QString formatLabel(int version)
{
    // Version 2025 gives "Format 2025".
    return QStringLiteral("Format %1").arg(version);
}

} // namespace vk::filing
