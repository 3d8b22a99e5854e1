// How single values are written into fixed-width fields, and what is refused.

#include "record_layout.h"
#include "test_database.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace vk::filing;

namespace {

// One field written alone. An empty refusal means the value must be accepted and written as
// expected.
struct FieldCase {
    const char* label;
    FieldKind kind;
    int width;
    QVariant value;
    const char* expected;  // written text, or empty when refused
    const char* refusal;   // part of the message when refused
};

// One record made of a single field.
vk::Result<QByteArray> writeOne(FieldKind kind, int width, const QVariant& value)
{
    RecordLayout layout;
    layout.add(QStringLiteral("COLONNE"), width, kind);
    RecordEncoder encoder;
    // The context string passed to build starts any refusal message, followed by the column name.
    return encoder.build(layout, FieldValues{value}, QStringLiteral("Annexe II, N° d'ordre 4"));
}

} // namespace

TEST(FilingFields, ValuesAreWrittenAtTheirWidthOrRefusedWithTheirColumn)
{
    // Amounts are dinars written as millimes: 1.0625 is 1062.5 and becomes 1063, 0.1 + 0.2 becomes
    // 300, and 1e12 needs 16 digits and is refused. -0.0004 rounds to zero and is written, not
    // refused. A rate of 15.0 becomes "01500".
    const FieldCase cases[] = {
        {"half millime away from zero", FieldKind::Amount, 15, 1.0625, "000000000001063", ""},
        {"binary noise rounds as typed", FieldKind::Amount, 15, 1.0005, "000000000001001", ""},
        {"sum noise", FieldKind::Amount, 15, 0.1 + 0.2, "000000000000300", ""},
        {"null amount", FieldKind::Amount, 15, QVariant(), "000000000000000", ""},
        {"largest amount", FieldKind::Amount, 15, 999999999999.999, "999999999999999", ""},
        {"amount above 15 digits", FieldKind::Amount, 15, 1e12, "", "montant trop grand"},
        {"negative amount", FieldKind::Amount, 15, -0.5, "", "montant négatif"},
        {"negative below half a millime", FieldKind::Amount, 15, -0.0004, "000000000000000", ""},
        {"rate", FieldKind::Rate, 5, 15.0, "01500", ""},
        {"rate with decimals", FieldKind::Rate, 5, 2.5, "00250", ""},
        {"rate too large", FieldKind::Rate, 5, 1000.0, "", "au plus 5 chiffres"},
        {"days rounded", FieldKind::Number, 3, 333.5, "334", ""},
        {"days too many", FieldKind::Number, 3, 1000, "", "au plus 3 chiffres"},
        {"digits stored as text", FieldKind::Number, 2, QString(" 2"), "02", ""},
        {"letters for a number", FieldKind::Number, 2, QString("AB"), "", "n'est pas un nombre"},
        {"date", FieldKind::Date, 8, QDate(2023, 2, 1), "01022023", ""},
        {"date of dialect 1", FieldKind::Date, 8, QDateTime(QDate(2023, 12, 31), QTime(0, 0)),
         "31122023", ""},
        {"missing date", FieldKind::Date, 8, QVariant(QMetaType(QMetaType::QDate)), "",
         "date manquante"},
        {"short text right-filled", FieldKind::Text, 6, QString("ABC"), "ABC   ", ""},
        {"leading spaces kept as stored", FieldKind::Text, 6, QString(" ABC"), " ABC  ", ""},
        {"trimmed text", FieldKind::TrimmedText, 6, QString("  ABC "), "ABC   ", ""},
        {"stored padding beyond the width", FieldKind::Text, 3, QString("ABC   "), "ABC", ""},
        {"text too long", FieldKind::Text, 3, QString("ABCD"), "", "dépasse 3 caractères"},
        {"character outside Windows-1252", FieldKind::Text, 6, QString::fromUtf8("Ĉ"), "",
         "Windows-1252"},
        {"line break inside a text", FieldKind::Text, 6, QString("A\nB"), "",
         "caractère de contrôle"},
        {"code of the wrong length", FieldKind::Code, 3, QString("10"), "",
         "exactement 3 caractères"},
        {"empty code", FieldKind::Code, 3, QString(), "", "valeur manquante"},
        {"stored recap digits", FieldKind::StoredDigits, 5, QString("00012"), "00012", ""},
        {"stored recap amount not digits", FieldKind::StoredDigits, 5, QString("     "), "",
         "n'est pas un montant"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto record = writeOne(c.kind, c.width, c.value);
        // Cases with an empty refusal must succeed, and every other case must fail.
        if (*c.refusal == '\0') {
            VK_ASSERT_OK(record);
            // Each record ends with a carriage return and a line feed after its fields.
            EXPECT_EQ(record->toStdString(), std::string(c.expected) + "\r\n");
        } else {
            ASSERT_FALSE(record.ok());
            const QString message = record.error().message;
            // A refusal message is the context, ", colonne ", the column name and " : ", followed
            // by the reason.
            EXPECT_TRUE(message.startsWith("Annexe II, N° d'ordre 4, colonne COLONNE : "))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.refusal))) << message.toStdString();
        }
    }
}

TEST(FilingFields, TextIsWrittenOneWindows1252BytePerCharacter)
{
    // "É", "€" and a decomposed "é" (e + combining accent) each take one byte.
    auto record = writeOne(FieldKind::Text, 6, QString::fromUtf8("ÉT€e\u0301"));
    VK_ASSERT_OK(record);
    // In Windows-1252, É is 0xC9, € is 0x80 and the composed é is 0xE9. The four characters fill
    // four positions, and two spaces complete the width of 6.
    EXPECT_EQ(*record, QByteArray("\xC9T\x80\xE9  \r\n"));
}

TEST(FilingFields, TotalsAddTheMillimesAsWritten)
{
    RecordLayout layout;
    layout.add(QStringLiteral("MONTANT"), 15, FieldKind::Amount);
    RecordEncoder encoder;
    // Passed to build, the totals collect the millimes written in each named column, line after
    // line.
    FieldTotals totals;
    for (int i = 0; i < 2; ++i)
        VK_ASSERT_OK(encoder.build(layout, FieldValues{0.0005}, QStringLiteral("L"), &totals));
    // Each line shows 1 millime: the total shows their sum, not the rounded 0.001 dinar.
    EXPECT_EQ(totals.value(QStringLiteral("MONTANT")), 2);
}
