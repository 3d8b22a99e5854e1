/*
 * Checks the change history and the filing history kept in the database. Row changes made through
 * a Dataset or by typed statements are read back with readHistory as one line per changed column,
 * with before and after values, user, workstation and time. BatchMark scopes replace per-row lines
 * with one summary from recordBatch, and the history tables refuse updates and deletes.
 * recordFiling stores sets of files with size and SHA-256, readFilings lists them, and
 * restoreFiling writes the bytes back or refuses damaged copies. CopiesAhead stores copies before
 * their set is recorded; they either join it or are removed.
 */
#include "dataset.h"
#include "filing_history.h"
#include "history.h"
#include "schema.h"
#include "test_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <tuple>

using namespace vk;
using history::HistoryLine;

namespace {

const QString kCompany = QStringLiteral("1234567AM000");
// A TIERS insert used to show that recording resumes once a BatchMark ends, and to leave an entry
// that later statements try to alter.
const QString kAddThirdParty =
    QStringLiteral("INSERT INTO TIERS (CODE, NOMBENEFICIAIRE) VALUES (77, 'SOTUMAG')");

// Reads the lines of one table, optionally of one key. A failed read is reported and yields an
// empty list, so the callers' size and pointer checks fail instead of the test stopping here.
std::vector<HistoryLine> linesOf(const db::Database& db, const QString& table,
                                 const QString& key = {})
{
    history::HistoryFilter filter;
    filter.table = table;
    filter.key = key;
    auto lines = history::readHistory(db, filter);
    EXPECT_TRUE(lines.ok()) << (lines ? "" : lines.error().message.toStdString());
    return lines ? *lines : std::vector<HistoryLine>{};
}

// Returns the first line with that operation and column, or nullptr; the pointer is valid only
// while lines lives.
const HistoryLine* columnLine(const std::vector<HistoryLine>& lines, const QString& operation,
                              const QString& column)
{
    for (const HistoryLine& l : lines)
        if (l.operation == operation && l.column == column)
            return &l;
    return nullptr;
}

// A row typed through a dataset (as every window saves), changed by a typed statement (the
// script box, veskaro-cli sql) and deleted: each leaves its entry, values before and after.
TEST(ChangeHistory, KeepsEveryRowChangeWithItsValues)
{
    test::TestDatabase t(true);
    data::Dataset ds(t.db(), QStringLiteral("TIERS"));
    ds.setSql(QStringLiteral("SELECT * FROM TIERS"));
    VK_ASSERT_OK(ds.open());
    VK_ASSERT_OK(ds.insert());
    VK_ASSERT_OK(ds.setValue(QStringLiteral("CODE"), 9001));
    // The name holds a quote and a semicolon, so the check below shows the value is recorded
    // exactly as typed.
    VK_ASSERT_OK(ds.setValue(QStringLiteral("NOMBENEFICIAIRE"), QStringLiteral("L'ATELIER; SARL")));
    VK_ASSERT_OK(ds.setValue(QStringLiteral("DATENAISSANCE"), QDate(1990, 3, 7)));
    VK_ASSERT_OK(ds.post());

    // Changes made by a typed statement must be recorded just like a dataset's post.
    auto typed = t.db().prepareTyped(QStringLiteral(
        "UPDATE ANNEXEI SET MONTANTNET = 1234.5, NOMPRENOM = 'BEN SALAH' "
        "WHERE CODESOCIETE = '1234567AM000' AND EXERCICE = '2025' AND NUMEROORDRE = 1"));
    VK_ASSERT_OK(typed);
    VK_ASSERT_OK(typed->execute());
    // A statement that changes nothing leaves nothing.
    VK_ASSERT_OK(t.db().execute(QStringLiteral(
        "UPDATE ANNEXEI SET MONTANTNET = MONTANTNET WHERE CODESOCIETE = '1234567AM000'")));
    VK_ASSERT_OK(t.db().execute(QStringLiteral("DELETE FROM TIERS WHERE CODE = 9001")));
    VK_ASSERT_OK(t.db().commitRetaining());

    // A TIERS row is keyed by its CODE as text.
    const auto tiers = linesOf(t.db(), QStringLiteral("TIERS"), QStringLiteral("9001"));
    const HistoryLine* name = columnLine(tiers, history::kAdded, QStringLiteral("NOMBENEFICIAIRE"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->before, QString());
    EXPECT_EQ(name->after, QStringLiteral("L'ATELIER; SARL"));
    const HistoryLine* born = columnLine(tiers, history::kDeleted, QStringLiteral("DATENAISSANCE"));
    ASSERT_TRUE(born);
    // Dates are written day/month/year, so 7 March 1990 reads 07/03/1990. A deleted row leaves its
    // values in before with after empty, and an added row the reverse.
    EXPECT_EQ(born->before, QStringLiteral("07/03/1990"));
    EXPECT_EQ(born->after, QString());
    EXPECT_FALSE(name->user.isEmpty());
    EXPECT_FALSE(name->workstation.isEmpty());
    EXPECT_TRUE(name->at.isValid());

    // An ANNEXEI row is keyed by company, exercise and NUMEROORDRE joined by slashes.
    const auto annex = linesOf(t.db(), QStringLiteral("ANNEXEI"), kCompany + "/2025/1");
    ASSERT_EQ(annex.size(), 2u) << "one line per changed column, nothing for the no-op update";
    const HistoryLine* net = columnLine(annex, history::kChanged, QStringLiteral("MONTANTNET"));
    ASSERT_TRUE(net);
    EXPECT_NE(net->before, net->after);
    // Amounts are written with three decimals, so 1234.5 becomes 1234.500.
    EXPECT_EQ(net->after, QStringLiteral("1234.500"));
    // The two column lines of the single UPDATE share one entry.
    EXPECT_EQ(annex.front().entry, annex.back().entry);

    // Filtered by company: the annex row is the company's, the third party shared.
    history::HistoryFilter other;
    // The kOther filter keeps the shared TIERS lines and drops the ANNEXEI rows, which belong to
    // kCompany, so the list is non-empty yet holds no ANNEXEI line.
    other.company = QStringLiteral("7654321BP000");
    auto lines = history::readHistory(t.db(), other);
    VK_ASSERT_OK(lines);
    ASSERT_FALSE(lines->empty());
    for (const HistoryLine& l : *lines)
        EXPECT_NE(l.table, QStringLiteral("ANNEXEI"));
}

TEST(ChangeHistory, BatchMarkLeavesOnlyTheSummary)
{
    test::TestDatabase t(true);
    {
        history::BatchMark mark(t.db());
        {
            // Marks nest: the inner one ending must leave the outer one in force.
            history::BatchMark inner(t.db());
        }
        // The inner mark ended: the outer one still holds.
        VK_ASSERT_OK(t.db().execute(QStringLiteral("UPDATE ANNEXEI SET MONTANTNET = 1")));
        // recordBatch writes the one summary line, and rowCount(3) gives "3 lignes".
        VK_ASSERT_OK(history::recordBatch(
            t.db(), {QStringLiteral("ANNEXEI"), kCompany, QStringLiteral("2025"),
                     QStringLiteral("Mise à un : %1").arg(history::rowCount(3))}));
    }
    // The outer mark has ended, so this insert is recorded again, which the TIERS check below
    // relies on.
    VK_ASSERT_OK(t.db().execute(kAddThirdParty));
    const auto annex = linesOf(t.db(), QStringLiteral("ANNEXEI"));
    ASSERT_EQ(annex.size(), 1u);
    EXPECT_EQ(annex[0].operation, history::kBatch);
    EXPECT_EQ(annex[0].after, QStringLiteral("Mise à un : 3 lignes"));
    EXPECT_FALSE(linesOf(t.db(), QStringLiteral("TIERS")).empty()) << "mark ended with its scope";
}

// Through the program the history is only ever added to.
TEST(ChangeHistory, RefusesChangesAndDeletions)
{
    test::TestDatabase t(true);
    VK_ASSERT_OK(t.db().execute(kAddThirdParty));
    VK_ASSERT_OK(t.db().commitRetaining());
    // Each statement targets the history tables directly and must fail. The rollback clears the
    // transaction before the next try, and the committed TIERS entry is still there at the end.
    for (const char* sql : {"DELETE FROM HISTORIQUE", "UPDATE HISTORIQUECOLONNE SET AVANT = 'x'",
                            "DELETE FROM HISTORIQUECOLONNE"}) {
        Status s = t.db().execute(QString::fromLatin1(sql));
        EXPECT_FALSE(s.ok()) << sql;
        (void)t.db().rollbackRetaining();
    }
    EXPECT_FALSE(linesOf(t.db(), QStringLiteral("TIERS")).empty());
}

// A database made before the history: the upgrade step adds its tables and triggers.
TEST(ChangeHistory, UpgradeAddsTheTablesToAnOlderDatabase)
{
    test::TestDatabase t(true, 1);
    db::Database& db = t.db();
    // Objects are dropped in this order: triggers by name first, then procedures, then each detail
    // table before its header. The exception and generators follow, and the stored version is
    // rewritten so that upgrade treats the database as older.
    auto triggers = db.query(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS "
                                            "WHERE RDB$TRIGGER_NAME STARTING WITH 'HIS'"));
    VK_ASSERT_OK(triggers);
    for (const auto& row : triggers->rows)
        VK_ASSERT_OK(db.executeRaw(QStringLiteral("DROP TRIGGER ") + row[0].toString()));
    for (const char* drop :
         {"DROP PROCEDURE HISTORIQUE_ENTREE", "DROP PROCEDURE HISTORIQUE_POSTE",
          "DROP TABLE HISTORIQUECOLONNE", "DROP TABLE HISTORIQUE", "DROP TABLE DEPOTFICHIER",
          "DROP TABLE DEPOT", "DROP EXCEPTION HISTORIQUE_INALTERABLE",
          "DROP GENERATOR GEN_HISTORIQUE", "DROP GENERATOR GEN_DEPOT",
          "UPDATE PARAMETRESBASE SET VALEUR = '8' WHERE CLE = 'VERSION'"})
        VK_ASSERT_OK(db.executeRaw(QString::fromLatin1(drop)));
    VK_ASSERT_OK(db.commit());

    // upgrade must recreate all that was dropped. The version then reaches currentVersion, a plain
    // UPDATE is recorded again, and recordFiling finds its tables.
    VK_ASSERT_OK(schema::upgrade(db));
    VK_ASSERT_OK(db.commit());
    EXPECT_EQ(schema::version(db).valueOr(0), schema::currentVersion());
    VK_ASSERT_OK(db.execute(QStringLiteral("UPDATE ANNEXEI SET DATEDEBUT = '2025-02-01' "
                                           "WHERE NUMEROORDRE = 1")));
    const auto lines = linesOf(db, QStringLiteral("ANNEXEI"));
    const HistoryLine* start = columnLine(lines, history::kChanged, QStringLiteral("DATEDEBUT"));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->after, QStringLiteral("01/02/2025"));
    history::FilingRecord record{kCompany, 2025, 0, history::kTejFiling, t.dir(),
                                 {{QStringLiteral("a.xml"), QByteArray("<a/>")}}};
    VK_EXPECT_OK(history::recordFiling(db, record));
}

// A filed set comes back byte for byte, whatever its contents; a damaged copy is refused.
TEST(FilingHistory, RestoresTheExactBytes)
{
    test::TestDatabase t;
    QByteArray text;
    // The set holds 2000 CRLF-ended lines, every byte value from 0 to 255, and an empty file; line
    // endings, non-text bytes and emptiness must all survive unchanged.
    for (int i = 0; i < 2000; ++i)
        text += "E00012345670000000000" + QByteArray::number(i) + "\r\n";
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    history::FilingRecord record{kCompany, 2025, 3, history::kDeclarationFiling,
                                 QStringLiteral("/tmp/depots"),
                                 {{QStringLiteral("DECEMP_1234567AM000_2025"), text},
                                  {QStringLiteral("ANXEMP_1_25_1"), binary},
                                  {QStringLiteral("vide"), QByteArray()}}};
    auto number = history::recordFiling(t.db(), record);
    VK_ASSERT_OK(number);

    // Files come back in name order, unlike the record: ANXEMP_1_25_1 at 0,
    // DECEMP_1234567AM000_2025 (the text) at 1, and vide (empty) at 2.
    auto sets = history::readFilings(t.db(), kCompany, 2025);
    VK_ASSERT_OK(sets);
    ASSERT_EQ(sets->size(), 1u);
    EXPECT_EQ(sets->front().month, 3);
    ASSERT_EQ(sets->front().files.size(), 3u);
    EXPECT_EQ(sets->front().files[1].size, text.size());
    // The fingerprints as any other SHA-256 gives them (the empty file's is well known).
    EXPECT_EQ(sets->front().files[1].sha256,
              QString::fromLatin1(
                  QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(sets->front().files[2].sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const QString out = t.dir() + QStringLiteral("/again");
    // Each file is written under out with its recorded name, and the loop compares it with the
    // bytes given to recordFiling.
    auto written = history::restoreFiling(t.db(), *number, out);
    VK_ASSERT_OK(written);
    for (const history::FiledFile& f : record.files) {
        QFile file(out + u'/' + f.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.name.toStdString();
        EXPECT_EQ(file.readAll(), f.bytes) << f.name.toStdString();
    }
    // No set has the next number, so restoring it fails.
    EXPECT_FALSE(history::restoreFiling(t.db(), *number + 1, out).ok());
}

// A set of another number holding the given copies (name, size, fingerprint, how it is
// stored, stored bytes), as an earlier version or a damaged disk left it.
void storeCopies(const db::Database& db, int number,
                 const std::vector<std::tuple<QString, QByteArray, QString, QByteArray>>& copies)
{
    // Inserts the set row directly under the given number, bypassing recordFiling.
    VK_ASSERT_OK(db.execute(
        QStringLiteral("INSERT INTO DEPOT (NUMERO, DATEHEURE, UTILISATEUR, POSTE, SOCIETE, "
                       "EXERCICE, TYPEDEPOT) VALUES (:n, CURRENT_TIMESTAMP, 'X', 'P', :c, 2025, "
                       "'DECLARATION')"),
        {{QStringLiteral("n"), number}, {QStringLiteral("c"), kCompany}}));
    // Size and fingerprint come from the original bytes while CONTENU takes the stored bytes as
    // given, so a copy can disagree with its own record.
    for (const auto& [name, bytes, how, stored] : copies)
        VK_ASSERT_OK(db.execute(
            QStringLiteral("INSERT INTO DEPOTFICHIER (NUMERO, NOMFICHIER, TAILLE, SHA256, "
                           "COMPRESSE, CONTENU) VALUES (:n, :name, :size, :sha, :how, :stored)"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("name"), name},
             {QStringLiteral("size"), qlonglong(bytes.size())},
             {QStringLiteral("sha"),
              QString::fromLatin1(
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
             {QStringLiteral("how"), how},
             {QStringLiteral("stored"), stored}}));
}

// Copies packed by an earlier version (zlib) still come back; a packed copy whose bytes are
// damaged, or whose frame announces another size than the one recorded, is refused and
// nothing of its set is written.
TEST(FilingHistory, ReadsEarlierCopiesAndRefusesDamagedOnes)
{
    test::TestDatabase t;
    QByteArray text;
    // The repeating lines pack well; CONTENU being under a quarter of the text shows recordFiling
    // stores it packed.
    for (int i = 0; i < 3000; ++i)
        text += "L10001234567AM000" + QByteArray::number(i * 7919) + "\r\n";
    history::FilingRecord record{kCompany, 2025, 0, history::kDeclarationFiling,
                                 QStringLiteral("/tmp/depots"),
                                 {{QStringLiteral("ANXEMP_1_25_1"), text}}};
    auto number = history::recordFiling(t.db(), record);
    VK_ASSERT_OK(number);
    auto stored = t.db().scalar(QStringLiteral("SELECT CONTENU FROM DEPOTFICHIER WHERE NUMERO "
                                               "= :n"),
                                {{QStringLiteral("n"), *number}});
    VK_ASSERT_OK(stored);
    const QByteArray packed = stored->toByteArray();
    ASSERT_LT(packed.size(), text.size() / 4);

    const QString name = QStringLiteral("ANXEMP_1_25_1");
    // Set 100 holds qCompress output marked "O" and must restore to the text. Set 101 holds the
    // current packed bytes marked "Z" with one middle byte XORed. Set 102 holds undamaged packed
    // bytes but records the size and fingerprint of the text plus one byte.
    storeCopies(t.db(), 100, {{name, text, QStringLiteral("O"), qCompress(text)}});
    QByteArray damaged = packed;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
    storeCopies(t.db(), 101, {{name, text, QStringLiteral("Z"), damaged}});
    storeCopies(t.db(), 102, {{name, text + "x", QStringLiteral("Z"), packed}});

    const QString out = t.dir() + QStringLiteral("/again");
    VK_ASSERT_OK(history::restoreFiling(t.db(), 100, out));
    QFile file(out + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);

    // Each bad set is restored into its own directory, so a file found there could only come from
    // that attempt.
    for (int bad : {101, 102}) {
        const QString elsewhere = t.dir() + QStringLiteral("/bad%1").arg(bad);
        auto refused = history::restoreFiling(t.db(), bad, elsewhere);
        ASSERT_FALSE(refused.ok()) << bad;
        EXPECT_TRUE(refused.error().message.contains(QStringLiteral("altéré"))) << bad;
        EXPECT_FALSE(QFile::exists(elsewhere + u'/' + name)) << bad;
    }
}

// Copies stored ahead join their set under the number reserved for it (one the set does not
// list goes, a file not given ahead is stored with the set); the copies of a set never
// recorded go with their store, and are never a set meanwhile.
TEST(FilingHistory, CopiesStoredAheadJoinTheirSetOrGoWithoutIt)
{
    test::TestDatabase t;
    db::Database& db = t.db();
    // Content is fixed by the seed, so copies stored ahead and files recorded later come from the
    // same call.
    auto bytesOf = [](int seed) {
        QByteArray bytes;
        for (int i = 0; i < 4000; ++i)
            bytes += "L1" + QByteArray::number(seed) + "0001234567AM000"
                     + QByteArray::number(i * 7919 % 104729) + "\r\n";
        return bytes;
    };
    // Counts copies with no DEPOT row; a failed query reads as -1, which no check accepts.
    auto copiesWithoutSet = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM DEPOTFICHIER F WHERE NOT EXISTS "
                                        "(SELECT 1 FROM DEPOT D WHERE D.NUMERO = F.NUMERO)"))
            .valueOr(-1)
            .toInt();
    };
    const QString a = QStringLiteral("ANXEMP_1_25_1"), b = QStringLiteral("ANXEMP_2_25_1");
    {
        // a and b are listed by the set and ANXEMP_3_25_1 is not; the set also lists DECEMP_25,
        // which is never stored ahead.
        history::CopiesAhead ahead(db);
        ahead.store(a, bytesOf(1));
        ahead.store(QStringLiteral("ANXEMP_3_25_1"), bytesOf(3));
        ahead.store(b, bytesOf(2));
        history::FilingRecord record{kCompany, 2025, 0, history::kDeclarationFiling, t.dir(),
                                     {{QStringLiteral("DECEMP_25"), QByteArray("E0001\r\n")},
                                      {a, bytesOf(1)},
                                      {b, bytesOf(2)}}};
        // The set takes a and b from ahead and stores DECEMP_25 itself, while ANXEMP_3_25_1 goes:
        // three files, and no copy left without a set.
        auto number = history::recordFiling(db, record, &ahead);
        VK_ASSERT_OK(number);
        auto sets = history::readFilings(db, kCompany, 2025);
        VK_ASSERT_OK(sets);
        ASSERT_EQ(sets->size(), 1u);
        ASSERT_EQ(sets->front().files.size(), 3u);
        const QString out = t.dir() + QStringLiteral("/again");
        VK_ASSERT_OK(history::restoreFiling(db, *number, out));
        for (const history::FiledFile& f : record.files) {
            QFile file(out + u'/' + f.name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.name.toStdString();
            EXPECT_EQ(file.readAll(), f.bytes) << f.name.toStdString();
        }
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/ANXEMP_3_25_1")));
        EXPECT_EQ(copiesWithoutSet(), 0);
        // Once recorded, its copies are as unalterable as any other.
        EXPECT_FALSE(db.execute(QStringLiteral("DELETE FROM DEPOTFICHIER WHERE NUMERO = :n"),
                                {{QStringLiteral("n"), *number}})
                         .ok());
        (void)db.rollbackRetaining();
    }
    int stored = 0;
    {
        history::CopiesAhead ahead(db);
        // This copy is never followed by recordFiling.
        ahead.store(a, bytesOf(4));
        // Stored: on the store's own attachment, committed, yet no set.
        for (int i = 0; i < 500 && copiesWithoutSet() == 0; ++i)
            QThread::msleep(10);
        stored = copiesWithoutSet();
        // The highest DEPOTFICHIER number is taken as the one reserved for this copy. With no
        // DEPOT row it cannot be restored, and kCompany still lists only the earlier set.
        auto number = db.scalar(QStringLiteral("SELECT MAX(NUMERO) FROM DEPOTFICHIER"));
        VK_ASSERT_OK(number);
        EXPECT_FALSE(history::restoreFiling(db, number->toInt(), t.dir() + QStringLiteral("/x"))
                         .ok());
        EXPECT_EQ(history::readFilings(db, kCompany).valueOr({}).size(), 1u);
    }
    // Exactly one lone copy existed while ahead lived, and none remains once it leaves scope.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(copiesWithoutSet(), 0);
}

} // namespace
