// Names that reach the file system: company keys and the names of the files written.

#include "company_key.h"
#include "saved_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vk;

TEST(FileNames, OnlyAPlainNameStaysInsideTheChosenDirectory)
{
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).absolutePath();
    // Plain names, including one with two dots inside, resolve to the absolute temporary directory
    // joined with the name.
    for (const char* plain : {"DECEMP_25", "ANXEMP_1_25_1", "1234567-2025-03-0.xml", "a..b"}) {
        auto path = fileInside(dir.path(), plain);
        ASSERT_TRUE(path.ok()) << plain;
        EXPECT_EQ(*path, base + '/' + plain);
    }
    // Refused names are the empty name, dot entries, either kind of separator, a drive-style
    // prefix and a control character. Each is refused with a message starting "Nom de fichier
    // refusé".
    for (const char* hostile : {"", ".", "..", "../x", "/tmp/x", "a/b", "a\\b", "C:x", "a\nb",
                                "..\\..\\x"}) {
        auto path = fileInside(dir.path(), hostile);
        EXPECT_FALSE(path.ok()) << hostile;
        if (!path.ok()) {
            EXPECT_TRUE(path.error().message.startsWith("Nom de fichier refusé")) << hostile;
        }
    }
}

TEST(FileNames, CompanyKeysAreSevenDigitsALetterACategoryAndThreeDigits)
{
    EXPECT_TRUE(data::checkCompanyCode("1234567AM000").ok());
    EXPECT_TRUE(data::checkCompanyCode("0000001ZN999").ok());
    // Each refused code is paired with the start of the message naming the part found wrong: total
    // length, the seven-digit number, the key letter (I, O, lowercase and symbols refused), the
    // category, then the last three digits.
    const struct {
        const char* code;
        const char* part;
    } refused[] = {
        {"", "Code de société"},           {"1234567AM0000", "Code de société"},
        {"../../xAM000", "Matricule"},     {"123456 AM000", "Matricule"},
        {"1234567IM000", "Clé"},           {"1234567OM000", "Clé"},
        {"1234567aM000", "Clé"},           {"1234567/M000", "Clé"},
        {"1234567AX000", "Catégorie"},     {"1234567AM/..", "N° d'établissement"},
        {"1234567AM12 ", "N° d'établissement"},
    };
    for (const auto& r : refused) {
        Status s = data::checkCompanyCode(r.code);
        ASSERT_FALSE(s.ok()) << r.code;
        EXPECT_TRUE(s.error().message.startsWith(r.part)) << s.error().message.toStdString();
    }
}
