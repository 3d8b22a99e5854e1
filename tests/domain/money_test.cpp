/*
 * Checks the conversions between text, stored doubles and Millimes, integer thousandths of the
 * amount: 1234.5 becomes 1234500. parseAmount reads the usual writings of an amount, allowing a
 * minus sign only on request, and names the refused text in its error. parseNumber is the same
 * with a chosen decimal limit. millimesOf rounds a stored double once, half away from zero. The
 * format functions group digits with spaces and always write a dot before the decimals.
 */
#include "money.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vk::domain;

TEST(Money, ReadsEveryUsualWritingOfAnAmount)
{
    struct Case {
        const char* text;
        Millimes millimes;
    } cases[] = {
        {"1234.5", 1234500},       {"1234,5", 1234500},         {"1 234,567", 1234567},
        {"1 234.567", 1234567},    {"1.234,5", 1234500},        {"1,234.5", 1234500},
        {"1.234.567", 1234567000}, {"1,234,567", 1234567000},   {"1 234 567", 1234567000},
        {"1.234.567,89", 1234567890}, {" 12 ", 12000},          {"0,0005000", -1},
        {"1\u00a0234,5", 1234500}, {"1\u202f234,5", 1234500},   {"1234.5000", 1234500},
        {",5", 500},               {"007", 7000},               {"1,234", 1234},
        {"999999999999.999", 999999999999999},
    };
    for (const Case& c : cases) {
        auto r = parseAmount(QString::fromUtf8(c.text));
        if (c.millimes < 0) {
            EXPECT_FALSE(r.ok()) << c.text;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.text << " " << r.error().toStdString();
        EXPECT_EQ(r.value(), c.millimes) << c.text;
    }
}

TEST(Money, RefusesWhatIsNotAnAmountNamingTheValue)
{
    const char* refused[] = {"",         "abc",       "12a",    "1.2.3,4,5", "1,23.456",
                             "1.23.456", "1 23",      "12345 678", "1.5.",   "5,",
                             "1e3",      "+5",        "1.2345",  "0,0005",  "--5",
                             "1 234,5 6", "١٢٣",     "inf",     "1.234,5.6"};
    for (const char* text : refused) {
        auto r = parseAmount(QString::fromUtf8(text));
        EXPECT_FALSE(r.ok()) << text;
        // The empty text is skipped, since any message contains it.
        if (!r.ok() && *text) {
            EXPECT_TRUE(r.error().contains(QString::fromUtf8(text).trimmed())) << text;
        }
    }
    // The refusal of four decimals names the reason as well as the text.
    EXPECT_TRUE(parseAmount(QStringLiteral("1.2345")).error().contains(u"décimales"));
}

TEST(Money, MinusOnlyWhereTheColumnAllowsIt)
{
    EXPECT_FALSE(parseAmount(QStringLiteral("-1.234,5")).ok());
    EXPECT_TRUE(parseAmount(QStringLiteral("-1.234,5")).error().contains(u"moins"));
    auto r = parseAmount(QStringLiteral("-1.234,5"), Sign::NegativeAllowed);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), -1234500);
    EXPECT_FALSE(parseAmount(QStringLiteral("5-"), Sign::NegativeAllowed).ok());
    // The minus must come directly before the digits; a trailing minus or one followed by a space
    // is refused.
    EXPECT_FALSE(parseAmount(QStringLiteral("- 5"), Sign::NegativeAllowed).ok());
}

TEST(Money, NumbersKeepTheirOwnDecimalLimit)
{
    EXPECT_DOUBLE_EQ(parseNumber(QStringLiteral("3,1234567891"), 10, Sign::PositiveOnly).value(),
                     3.1234567891);
    EXPECT_DOUBLE_EQ(parseNumber(QStringLiteral("1.234,25"), 2, Sign::PositiveOnly).value(),
                     1234.25);
    // With a limit of two decimals, three are refused even though the text is otherwise a valid
    // number.
    EXPECT_FALSE(parseNumber(QStringLiteral("1,255"), 2, Sign::PositiveOnly).ok());
    EXPECT_FALSE(parseNumber(QStringLiteral("-1"), 2, Sign::PositiveOnly).ok());
}

TEST(Money, OneRoundingHalvesAwayFromZeroWithoutFloatNoise)
{
    struct Case {
        double stored;
        // nullopt marks values with no valid millimes result: NaN, infinity and 1e16, which has
        // more than 15 digits.
        std::optional<qint64> millimes;
    } cases[] = {
        {16777.1985, 16777199},
        {2.0005, 2001},
        {0.0005, 1},
        {-0.0005, -1},
        {0.0004999, 0},
        {1.0045, 1005},
        {123456789012.3455, 123456789012346},
        {999999999999.999, 999999999999999},
        {0.1 + 0.2, 300},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e16, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(millimesOf(c.stored), c.millimes) << c.stored;
    // 12.345 rounded to two decimals is 1235 hundredths.
    EXPECT_EQ(roundToUnits(12.345, 2), 1235);
    EXPECT_EQ(roundToUnits(2.5, 0), 3);
    EXPECT_EQ(roundToUnits(-2.5, 0), -3);
}

TEST(Money, ShownGroupedAndWrittenAsFilesWantIt)
{
    EXPECT_EQ(formatMillimes(1234567890), QStringLiteral("1 234 567.890"));
    EXPECT_EQ(formatMillimes(-1), QStringLiteral("-0.001"));
    EXPECT_EQ(formatMillimes(0), QStringLiteral("0.000"));
    EXPECT_EQ(formatMillimes(999999999999999), QStringLiteral("999 999 999 999.999"));
    EXPECT_EQ(formatStored(16777.1985), QStringLiteral("16 777.199"));
    // A negative value that rounds to zero is shown without a minus sign.
    EXPECT_EQ(formatStored(-0.0004), QStringLiteral("0.000"));
    EXPECT_EQ(formatStored(1234.5, 0), QStringLiteral("1 235"));
    EXPECT_EQ(formatStored(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(formatUnits(1250, 2), QStringLiteral("12.50"));
    // decimalText drops trailing zeros, down to no decimal point, unless its third argument keeps
    // them.
    EXPECT_EQ(decimalText(1250, 2), QStringLiteral("12.5"));
    EXPECT_EQ(decimalText(-1200, 2), QStringLiteral("-12"));
    EXPECT_EQ(decimalText(1200, 3, true), QStringLiteral("1.200"));
    // The digits are left-padded with zeros to the given width.
    EXPECT_EQ(fixedDigits(16777199, 15), QStringLiteral("000000016777199"));
    // Every amount of up to 15 digits goes to the database and back unchanged.
    for (Millimes m : {Millimes(1), Millimes(16777199), Millimes(999999999999999)})
        EXPECT_EQ(millimesOf(dinarsOf(m)), m);
}
