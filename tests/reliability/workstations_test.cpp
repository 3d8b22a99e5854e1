// Several workstations on one database: rows typed at once on a server, rows held by another
// workstation, and a second program on an embedded file.

#include "cli_runner.h"
#include "dataset.h"
#include "history.h"
#include "server_database.h"
#include "test_database.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace vk;

namespace {

// Company every test writes to and reads; kDeclaration is the monthly declaration number the first
// test creates and hands to the writers.
const QString kCompany = QStringLiteral("1234567AM000");
constexpr int kDeclaration = 900;

// Collects the first column of each row as an int; a failed query records a test failure and
// yields an empty vector.
std::vector<int> integers(const db::Database& db, const QString& sql, const QVariantMap& params)
{
    std::vector<int> out;
    auto rows = db.query(sql, params);
    EXPECT_TRUE(rows.ok()) << rows.error().message.toStdString();
    if (rows)
        for (const db::Row& r : rows->rows)
            out.push_back(r[0].toInt());
    return out;
}

// The highest number bound to kCompany through :c, or -1 when the query fails; a MAX over no rows
// yields a null value, which toInt turns into 0.
int highest(const db::Database& db, const QString& sql)
{
    auto v = db.scalar(sql, {{"c", kCompany}});
    EXPECT_TRUE(v.ok());
    return v.ok() ? v->toInt() : -1;
}

// from+1, from+2, ... from+count.
std::vector<int> following(int from, int count)
{
    std::vector<int> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(from + i);
    return out;
}

} // namespace

TEST(Workstations, RowsTypedAtOnceOnAServerAreAllKeptUnderNumbersOfTheirOwn)
{
    VK_SERVER_DATABASE_OR_SKIP(server, true);
    auto db = server.attach();
    ASSERT_TRUE(db.ok()) << db.error().message.toStdString();
    // Declaration 900 for March 2025 is created and committed first, so every writer process finds
    // it when opening its declaration lines.
    VK_ASSERT_OK(db->execute("INSERT INTO DECLARATIONMOIS (NUMERO, CODESOCIETE, EXERCICE, MOIS, "
                             "CODEACTE) VALUES (:n, :c, 2025, 3, 0)",
                             {{"n", kDeclaration}, {"c", kCompany}}));
    VK_ASSERT_OK(db->commitRetaining());
    // Highest annex and journal numbers before the writers run; their rows must follow straight
    // after these.
    const int annexBefore = highest(*db, "SELECT MAX(NUMEROORDRE) FROM ANNEXEI "
                                         "WHERE CODESOCIETE = :c AND EXERCICE = '2025'");
    const int journalBefore = highest(*db, "SELECT MAX(NUMERO) FROM RTENUEALASOURCERECAP "
                                           "WHERE CODESOCIETE = :c AND EXERCICE = '2025'");

    // Four writers of 40 rows each make 160 rows in each table.
    constexpr int kWorkstations = 4;
    constexpr int kRows = 40;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int w = 1; w <= kWorkstations; ++w) {
        auto p = std::make_unique<QProcess>();
        // Arguments follow the writer's order DATABASE COMPANY EXERCISE DECLARATION ROWS NAME;
        // names POSTE1 to POSTE4 make rows such as POSTE3-17.
        p->start(QStringLiteral(VK_WORKSTATION_WRITER),
                 {server.path(), kCompany, "2025", QString::number(kDeclaration),
                  QString::number(kRows), QStringLiteral("POSTE%1").arg(w)});
        // All four are started before any is waited on, so they write at the same time.
        stations.push_back(std::move(p));
    }
    for (auto& p : stations) {
        // Each writer gets up to 300000 ms, five minutes, to finish.
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(p->readAllStandardError().toStdString(), "");
        // A writer that added all its rows prints "ok 40" and a newline and nothing on stderr.
        EXPECT_EQ(p->readAllStandardOutput().toStdString(), "ok " + std::to_string(kRows) + "\n");
    }

    // Every row is there once, numbered right after the rows that were there before, with no
    // number taken twice and none skipped.
    const int total = kWorkstations * kRows;
    const QVariantMap scope{{"c", kCompany}, {"n", kDeclaration}};
    // STARTING WITH 'POSTE' keeps only the writers' rows; with annexBefore 3 they must be numbered
    // 4 to 163, with no gap or duplicate.
    EXPECT_EQ(integers(*db,
                       "SELECT NUMEROORDRE FROM ANNEXEI WHERE CODESOCIETE = :c AND EXERCICE = "
                       "'2025' AND NOMPRENOM STARTING WITH 'POSTE' ORDER BY 1",
                       scope),
              following(annexBefore, total));
    EXPECT_EQ(integers(*db,
                       "SELECT NUMERO FROM RTENUEALASOURCERECAP WHERE CODESOCIETE = :c AND "
                       "EXERCICE = '2025' AND NOMBENEFICIARE STARTING WITH 'POSTE' ORDER BY 1",
                       scope),
              following(journalBefore, total));
    // Declaration 900 was created empty by this test, so its lines must be numbered 1 to 160.
    EXPECT_EQ(integers(*db, "SELECT NUMLIGNE FROM LIGNEDECLARATON WHERE NUMERO = :n ORDER BY 1",
                       scope),
              following(0, total));

    // Each name once in each table, each certificate with its line, each declaration line
    // with its operation and totals that agree with it.
    auto names = db->query(
        "SELECT (SELECT COUNT(DISTINCT NOMPRENOM) FROM ANNEXEI WHERE CODESOCIETE = :c "
        "   AND NOMPRENOM STARTING WITH 'POSTE'), "
        " (SELECT COUNT(DISTINCT NOMBENEFICIARE) FROM RTENUEALASOURCERECAP r JOIN "
        "   RTENUEALASOURCE l ON l.CODESOCIETE = r.CODESOCIETE AND l.EXERCICE = r.EXERCICE "
        "   AND l.NUMERO = r.NUMERO WHERE r.CODESOCIETE = :c "
        "   AND r.NOMBENEFICIARE STARTING WITH 'POSTE' AND l.MONTANTBRUT = 100), "
        " (SELECT COUNT(DISTINCT NOMRAISON) FROM LIGNEDECLARATON d JOIN DETAILLIGNE o "
        "   ON o.NUMERO = d.NUMERO AND o.NUMLIGNE = d.NUMLIGNE WHERE d.NUMERO = :n "
        "   AND o.LG = 1 AND d.TOTALMONTANTHT = 100), "
        " (SELECT COUNT(*) FROM DETAILLIGNE WHERE NUMERO = :n) FROM RDB$DATABASE",
        scope);
    ASSERT_TRUE(names.ok()) << names.error().message.toStdString();
    // Each of the four counts (distinct annex names, distinct certificate names with a 100 line,
    // distinct declaration names with operation 1 and total 100, operations of declaration 900)
    // must equal 160.
    for (const QVariant& count : names->rows.at(0))
        EXPECT_EQ(count.toInt(), total);
}

// Each workstation's changes carry its own workstation (address and port, program, process).
TEST(Workstations, EachOnesChangesCarryItsOwnWorkstationInTheHistory)
{
    VK_SERVER_DATABASE_OR_SKIP(server, true);
    // Two connections to one server act as two workstations.
    auto first = server.attach();
    auto second = server.attach();
    ASSERT_TRUE(first.ok() && second.ok());
    const QString update = QStringLiteral("UPDATE ANNEXEI SET NOMPRENOM = :name WHERE "
                                          "CODESOCIETE = :c AND EXERCICE = '2025' "
                                          "AND NUMEROORDRE = :n");
    // Each connection updates a different annex row, 1 and 2, and commits its own change.
    VK_ASSERT_OK(first->execute(update, {{"name", "POSTE UN"}, {"c", kCompany}, {"n", 1}}));
    VK_ASSERT_OK(second->execute(update, {{"name", "POSTE DEUX"}, {"c", kCompany}, {"n", 2}}));
    VK_ASSERT_OK(first->commitRetaining());
    VK_ASSERT_OK(second->commitRetaining());

    std::set<QString> workstations;
    // Each connection is paired with the row it changed.
    for (auto [db, row] : {std::pair{&*first, 1}, std::pair{&*second, 2}}) {
        // Read on each connection, HISTORIQUE_POSTE gives the workstation string of that
        // connection.
        auto own = db->scalar(QStringLiteral("SELECT POSTE FROM HISTORIQUE_POSTE"));
        VK_ASSERT_OK(own);
        history::HistoryFilter filter;
        filter.table = QStringLiteral("ANNEXEI");
        // History keys are company/exercise/row, for example 1234567AM000/2025/2.
        filter.key = kCompany + QStringLiteral("/2025/") + QString::number(row);
        // Both rows' history is read through the first connection, so the second workstation's
        // line must be visible from another one.
        auto lines = history::readHistory(*first, filter);
        VK_ASSERT_OK(lines);
        ASSERT_EQ(lines->size(), 1u);
        EXPECT_EQ(lines->front().workstation, own->toString());
        // Both connections reach the server over the loopback address.
        EXPECT_TRUE(own->toString().startsWith(QStringLiteral("127.0.0.1")))
            << own->toString().toStdString();
        workstations.insert(own->toString());
    }
    // Two distinct strings: each connection carries its own workstation.
    EXPECT_EQ(workstations.size(), 2u);
}


// A row saved but not yet committed on one workstation (a batch in progress) holds it: a
// second workstation saving the same row waits a bounded time, then is refused in French,
// keeps its edit and writes nothing; once the first commits, saving again goes through.
class HeldRow : public ::testing::TestWithParam<bool> {};

TEST_P(HeldRow, WaitsABoundedTimeThenIsRefusedInFrenchWithNothingWritten)
{
    std::unique_ptr<test::TestDatabase> local;
    std::optional<test::ServerDatabase> remote;
    QString path;
    // true runs against a server, false against an embedded file; a server that cannot be created
    // skips the test with its reason.
    if (GetParam()) {
        QString why;
        remote = test::ServerDatabase::create(true, &why);
        if (!remote)
            GTEST_SKIP() << why.toStdString();
        path = remote->path();
    } else {
        local = std::make_unique<test::TestDatabase>(true);
        path = local->path();
    }
    db::AttachOptions quick;
    // Only the second connection waits one second on a lock, so its refusal comes quickly.
    quick.lockTimeoutSeconds = 1;
    auto first = db::Database::attach(path);
    auto second = db::Database::attach(path, quick);
    ASSERT_TRUE(first.ok() && second.ok());

    const QString sql = "SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = "
                        ":exercice ORDER BY NUMEROORDRE";
    // Both datasets open the same annex rows, each on its own connection, and edit the row they
    // open on, row 1.
    auto openOn = [&](const db::Database& db) {
        auto ds = std::make_unique<data::Dataset>(db, "ANNEXEI");
        ds->setSql(sql);
        ds->setParam("code", kCompany);
        ds->setParam("exercice", "2025");
        EXPECT_TRUE(ds->open().ok());
        return ds;
    };
    auto batch = openOn(*first);
    auto typed = openOn(*second);
    // The batch's change stays uncommitted until this block returns, so the second connection
    // meets a held row.
    VK_ASSERT_OK(first->runAtomically([&]() -> Status {
        VK_TRY(batch->edit());
        VK_TRY(batch->setValue("EMPLOIOCCUPE", "PAR LE LOT"));
        VK_TRY(batch->post());

        VK_TRY(typed->edit());
        VK_TRY(typed->setValue("NOMPRENOM", "SAISI AILLEURS"));
        Status refused = typed->post();
        EXPECT_FALSE(refused.ok());
        if (!refused.ok()) {
            EXPECT_TRUE(refused.error().isLockConflict()) << refused.error().message.toStdString();
            EXPECT_TRUE(refused.error().message.startsWith(
                "Enregistrement refusé : la ligne est en cours de modification sur un autre "
                "poste"))
                << refused.error().message.toStdString();
        }
        // The refused save leaves the second dataset editing with its typed name.
        EXPECT_EQ(typed->state(), data::Dataset::State::Edit);
        EXPECT_EQ(typed->value("NOMPRENOM").toString(), "SAISI AILLEURS");
        return {};
    }));
    // After the batch commits, the second connection sees the batch's change and the original
    // name: its own save wrote nothing.
    auto seen = second->scalar("SELECT NOMPRENOM || '/' || EMPLOIOCCUPE FROM ANNEXEI WHERE "
                               "CODESOCIETE = :c AND NUMEROORDRE = 1",
                               {{"c", kCompany}});
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen->toString(), "BEN SALAH MOHAMED/PAR LE LOT");

    // The batch changed the row meanwhile: saving over it takes the user's say-so.
    Status changed = typed->post();
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().rowConflict, Error::RowConflict::Changed);
    typed->acceptStoredRow();
    VK_ASSERT_OK(typed->post());
    auto after = first->scalar("SELECT NOMPRENOM || '/' || EMPLOIOCCUPE FROM ANNEXEI WHERE "
                               "CODESOCIETE = :c AND NUMEROORDRE = 1",
                               {{"c", kCompany}});
    ASSERT_TRUE(after.ok());
    // The typed name and the batch's value now sit together in row 1.
    EXPECT_EQ(after->toString(), "SAISI AILLEURS/PAR LE LOT");
}

// Runs once on an embedded file and once on a server, with the suffix naming which.
INSTANTIATE_TEST_SUITE_P(Engines, HeldRow, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Server" : "Embedded");
                         });

// A row saved or deleted on one workstation after another one (or `veskaro-cli sql`) changed
// or deleted it is refused: nothing is written, the edit and its typing go on, the stored
// values are shown, and reloading or overwriting is the user's choice.
class ChangedRow : public ::testing::TestWithParam<bool> {};

TEST_P(ChangedRow, SavingOrDeletingARowChangedElsewhereIsRefusedWithNothingWritten)
{
    std::unique_ptr<test::TestDatabase> local;
    std::optional<test::ServerDatabase> remote;
    QString path;
    if (GetParam()) {
        QString why;
        remote = test::ServerDatabase::create(true, &why);
        if (!remote)
            GTEST_SKIP() << why.toStdString();
        path = remote->path();
    } else {
        local = std::make_unique<test::TestDatabase>(true);
        path = local->path();
    }
    auto mineDb = db::Database::attach(path);
    auto otherDb = db::Database::attach(path);
    ASSERT_TRUE(mineDb.ok() && otherDb.ok());
    // Writes on the other connection and commits, so the change is visible to mine's next save.
    auto changeElsewhere = [&](const QString& sql, int number) {
        VK_ASSERT_OK(otherDb->execute(sql, {{"c", kCompany}, {"n", number}}));
        VK_ASSERT_OK(otherDb->commitRetaining());
    };
    // Name/post of an annex row read on the other connection; on failure the error message is
    // returned instead.
    auto stored = [&](int number) {
        auto v = otherDb->scalar("SELECT NOMPRENOM || '/' || EMPLOIOCCUPE FROM ANNEXEI WHERE "
                                 "CODESOCIETE = :c AND EXERCICE = '2025' AND NUMEROORDRE = :n",
                                 {{"c", kCompany}, {"n", number}});
        return v.ok() ? v->toString() : v.error().message;
    };
    data::Dataset mine(*mineDb, "ANNEXEI");
    mine.setSql("SELECT * FROM ANNEXEI WHERE CODESOCIETE = :code AND EXERCICE = :exercice "
                "ORDER BY NUMEROORDRE");
    mine.setParam("code", kCompany);
    mine.setParam("exercice", "2025");
    VK_ASSERT_OK(mine.open());
    // Row 1 as stored before anything changes; its name part is compared later.
    const QString before = stored(1);

    // Edit: refused, typing kept, the other values shown; reloading drops the typing.
    VK_ASSERT_OK(mine.edit());
    VK_ASSERT_OK(mine.setValue("NOMPRENOM", "TAPE ICI"));
    // Another column than the typed one is changed, so the refusal must name EMPLOIOCCUPE with its
    // new value.
    changeElsewhere("UPDATE ANNEXEI SET EMPLOIOCCUPE = 'CHANGE AILLEURS' WHERE CODESOCIETE = :c "
                    "AND EXERCICE = '2025' AND NUMEROORDRE = :n",
                    1);
    Status refused = mine.post();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rowConflict, Error::RowConflict::Changed);
    EXPECT_TRUE(refused.error().message.contains("modifiée sur un autre poste"));
    EXPECT_TRUE(refused.error().message.contains("EMPLOIOCCUPE : « CHANGE AILLEURS »"))
        << refused.error().message.toStdString();
    EXPECT_EQ(mine.state(), data::Dataset::State::Edit);
    EXPECT_EQ(mine.value("NOMPRENOM").toString(), "TAPE ICI");
    EXPECT_EQ(mine.columnsChangedElsewhere(), QStringList{"EMPLOIOCCUPE"});
    // The name part before "/" of the stored value.
    const QString name = before.section('/', 0, 0);
    EXPECT_EQ(stored(1), name + "/CHANGE AILLEURS");
    // Reloading drops the typing and returns to browsing with the stored values.
    VK_ASSERT_OK(mine.reloadCurrent());
    EXPECT_EQ(mine.state(), data::Dataset::State::Browse);
    EXPECT_EQ(mine.value("NOMPRENOM").toString(), name);
    EXPECT_EQ(mine.value("EMPLOIOCCUPE").toString(), "CHANGE AILLEURS");

    // Delete of a row changed meanwhile: refused until the user confirms on the new values.
    changeElsewhere("UPDATE ANNEXEI SET EMPLOIOCCUPE = 'ENCORE' WHERE CODESOCIETE = :c "
                    "AND EXERCICE = '2025' AND NUMEROORDRE = :n",
                    1);
    // Row count before the deletes; row 1 is removed here and row 2 elsewhere later, so rows - 2
    // remain.
    const int rows = mine.rowCount();
    // The row changed again after the reload, so the delete is refused and no row leaves the
    // dataset.
    refused = mine.remove();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rowConflict, Error::RowConflict::Changed);
    EXPECT_TRUE(refused.error().message.startsWith("Suppression refusée"));
    EXPECT_EQ(mine.rowCount(), rows);
    EXPECT_EQ(stored(1), name + "/ENCORE");
    // After acceptStoredRow the same delete goes through.
    mine.acceptStoredRow();
    VK_ASSERT_OK(mine.remove());
    VK_ASSERT_OK(mineDb->commitRetaining());  // annex deletes wait for the window's commit
    EXPECT_EQ(stored(1), QString());  // no row: the scalar is null

    // Edit of a row deleted meanwhile: refused, nothing saved again behind the user's back.
    ASSERT_EQ(mine.value("NUMEROORDRE").toInt(), 2);
    VK_ASSERT_OK(mine.edit());
    VK_ASSERT_OK(mine.setValue("NOMPRENOM", "TAPE ICI"));
    // Row 2 is deleted elsewhere while mine is editing it.
    changeElsewhere("DELETE FROM ANNEXEI WHERE CODESOCIETE = :c AND EXERCICE = '2025' "
                    "AND NUMEROORDRE = :n",
                    2);
    refused = mine.post();
    ASSERT_FALSE(refused.ok());
    // A row gone from the database is reported as Vanished, not Changed.
    EXPECT_EQ(refused.error().rowConflict, Error::RowConflict::Vanished);
    EXPECT_TRUE(refused.error().message.contains("supprimée sur un autre poste"));
    // The refused save did not write row 2 back.
    EXPECT_EQ(stored(2), QString());
    VK_ASSERT_OK(mine.reloadCurrent());
    // Reloading leaves out both deleted rows.
    EXPECT_EQ(mine.rowCount(), rows - 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangedRow, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Server" : "Embedded");
                         });

// Without a server one program at a time opens the file: the second one is told so in French
// and the first goes on working.
TEST(EmbeddedFile, ASecondProgramIsToldTheFileIsInUseAndTheFirstGoesOn)
{
    // t keeps the embedded file open for the rest of the test.
    test::TestDatabase t(true);
    const QString ini = t.writeIni();
    // A second program, the command-line tool, is started on the same ini while the file is open.
    auto second = test::runCli({"--ini", ini, "sql", "SELECT COUNT(*) FROM ANNEXEI"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("est déjà ouverte par un autre programme sur ce poste"))
        << second.err.toStdString();

    // The first program still writes and commits.
    VK_ASSERT_OK(t.db().execute("UPDATE SOCIETE SET VILLE = 'SFAX'"));
    VK_ASSERT_OK(t.db().commitRetaining());
    // Closing the first program frees the file, so the tool now runs and prints the header line
    // then the value.
    VK_ASSERT_OK(t.db().close());
    auto after = test::runCli({"--ini", ini, "sql", "SELECT DISTINCT VILLE FROM SOCIETE"});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.out, "VILLE\nSFAX\n");
}
