/*
 * Provides the kill-test harness and its data helpers. killRepeatedly copies a start database and
 * runs the command-line program once to its end to learn the final unit table dumps, the new
 * output files and the run's duration. It then starts the program again in fresh workspaces and
 * sends a signal at a random moment within that duration. After each run every unit table must
 * equal its state before or after the full run, and the output files must be the earlier set or
 * the new one. Any gfix validation output must be only leftovers of an interrupted write, and
 * KillReport counts the outcomes.
 */
#include "crash_fixture.h"

#include "file_set.h"
#include "table_dump.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sstream>

namespace vk::test {

namespace {

using Dumps = std::map<QString, QStringList>;

// Dumps each unit table of the database at path; a failed attach is reported and gives an empty
// map, and the connection is closed before returning.
Dumps dumpUnits(const QString& path, const QStringList& units)
{
    Dumps out;
    auto db = db::Database::attach(path);
    EXPECT_TRUE(db.ok()) << db.error().message.toStdString();
    if (!db)
        return out;
    for (const QString& t : units)
        out[t] = dumpTable(*db, t);
    (void)db->close();
    return out;
}

// A database copied from the start file, its CheminBase.ini, the command's input files and
// an output directory holding the earlier files.
struct Workspace {
    QTemporaryDir dir;
    QString db() const { return dir.filePath(QStringLiteral("VESKARO.gdb")); }
    QString ini() const { return dir.filePath(QStringLiteral("CheminBase.ini")); }
    QString out() const { return dir.filePath(QStringLiteral("sortie")); }

    Workspace(const QString& start, const KillCase& c,
              const std::map<QString, QByteArray>& earlierFiles)
    {
        // Permissions are set so the program can write the copy whatever those of the start file
        // were.
        QFile::copy(start, db());
        QFile(db()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(this->ini());
        ini.open(QIODevice::WriteOnly);
        // Rep and Modelessexcel both point at the workspace directory.
        ini.write(QStringLiteral("[CheminBase]\nRep=%1\nModelessexcel=%1\n")
                      .arg(dir.path())
                      .toUtf8());
        ini.close();
        QDir().mkpath(out());
        // The earlier files go into the output directory, so each run starts from what the earlier
        // command left.
        for (const auto& [name, content] : earlierFiles) {
            QFile f(QDir(out()).filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        // inputs, when set, writes the command's input files into the workspace.
        if (c.inputs)
            c.inputs(dir.path());
    }

    // --ini and its path always come first; @OUT and @DIR in each argument become the output and
    // workspace paths.
    QStringList arguments(const QStringList& command) const
    {
        QStringList args{QStringLiteral("--ini"), ini()};
        for (QString a : command)
            args << a.replace(QLatin1String("@OUT"), out())
                        .replace(QLatin1String("@DIR"), dir.path());
        return args;
    }
};

// VESKARO_CLI, when set, replaces the program path built in as VK_CLI_PATH.
QString cliPath() { return qEnvironmentVariable("VESKARO_CLI", QStringLiteral(VK_CLI_PATH)); }

// Runs the command to its end; the exit status, its messages and how long it took.
struct Completed {
    int exitCode = -1;
    QString err;
    qint64 ms = 0;
};

Completed complete(const Workspace& w, const QStringList& command)
{
    QProcess p;
    p.setWorkingDirectory(w.dir.path());
    QElapsedTimer timer;
    timer.start();
    p.start(cliPath(), w.arguments(command));
    p.waitForFinished(300000);
    // The wait is up to 300000 ms, five minutes; an exit other than a normal one is reported as
    // -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()), timer.elapsed()};
}

QString gfix(const QStringList& args)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), args);
    // gfix not finishing within two minutes gives a non-empty text, which callers then treat as
    // validation output.
    if (!gfix.waitForFinished(120000))
        return QStringLiteral("gfix ne s'est pas exécuté : ") + gfix.errorString();
    // Output and errors are joined and trimmed; callers take an empty string to mean no validation
    // findings.
    return QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError())
        .trimmed();
}

// A table's columns in their order.
Result<QStringList> columnsOf(const db::Database& db, const QString& table)
{
    // RDB$FIELD_POSITION orders the names as the table stores them, the order the INSERT ...
    // SELECT statements below rely on.
    auto rows = db.query(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = :t "
                                        "ORDER BY RDB$FIELD_POSITION"),
                         {{QStringLiteral("t"), table}});
    if (!rows)
        return rows.error();
    QStringList names;
    for (const db::Row& r : rows->rows)
        names << r[0].toString();
    return names;
}

} // namespace

Status cloneDemoRows(const db::Database& db, const QString& table, int count,
                     const QString& emptyAmount)
{
    // ANNEXEI identifies the company by CODESOCIETE, any other table by IDENTIFIANT.
    const QString company = table == QLatin1String("ANNEXEI") ? QStringLiteral("CODESOCIETE")
                                                              : QStringLiteral("IDENTIFIANT");
    auto columns = columnsOf(db, table);
    if (!columns)
        return columns.error();
    QStringList names, values;
    for (const QString& c : *columns) {
        names << c;
        // Every column is copied as it is except NUMEROORDRE, which is bound to a new number.
        if (c == QLatin1String("NUMEROORDRE"))
            values << QStringLiteral(":n");
        else
            values << c;
    }
    // first is the demo company's lowest order number, the row cloned; last is the highest in the
    // whole table, so the new numbers cannot clash.
    auto first = db.scalar(QStringLiteral("SELECT MIN(NUMEROORDRE) FROM %1 WHERE %2 = :c")
                               .arg(table, company),
                           {{QStringLiteral("c"), kDemoCompany}});
    auto last = db.scalar(QStringLiteral("SELECT MAX(NUMEROORDRE) FROM %1").arg(table));
    if (!first || !last)
        return Error::of(QStringLiteral("lecture de %1 impossible").arg(table));
    auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = :c "
                                            "AND NUMEROORDRE = :first")
                                 .arg(table, names.join(u','), values.join(u','), company));
    if (!insert)
        return insert.error();
    // Each clone takes last + i: with last 40 and count 3 they are numbered 41, 42 and 43.
    for (int i = 1; i <= count; ++i) {
        insert->bindAll({{QStringLiteral("n"), last->toInt() + i},
                         {QStringLiteral("c"), kDemoCompany},
                         {QStringLiteral("first"), *first}});
        auto done = insert->execute();
        if (!done)
            return done.error();
    }
    // An amount left empty, as typed: the verification writes 0 into it.
    VK_TRY(db.execute(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = :c "
                                     "AND NUMEROORDRE > :last")
                          .arg(table, emptyAmount, company),
                      {{QStringLiteral("c"), kDemoCompany}, {QStringLiteral("last"), *last}}));
    return db.commitRetaining();
}

Status copyRows(const db::Database& db, const QString& table, const QString& where,
                const QVariantMap& params, const QVariantMap& changes)
{
    auto columns = columnsOf(db, table);
    if (!columns)
        return columns.error();
    QStringList names, values;
    // all starts from the caller's parameters for where, and each changed column adds
    // new_<column>: changes {EXERCICE: 2026} selects :new_EXERCICE in place of EXERCICE.
    QVariantMap all = params;
    for (const QString& c : *columns) {
        names << c;
        if (changes.contains(c)) {
            values << QStringLiteral(":new_") + c;
            all.insert(QStringLiteral("new_") + c, changes.value(c));
        } else {
            values << c;
        }
    }
    return db.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                          .arg(table, names.join(u','), values.join(u','), where),
                      all);
}

QString validationErrors(const QString& path)
{
    // -v -full asks gfix for a full validation of the file.
    return gfix({QStringLiteral("-v"), QStringLiteral("-full"), path});
}

namespace {

// The kinds of the summary's lines ("Number of pointer page errors").
QStringList summaryKinds(const QString& summary)
{
    QStringList kinds;
    const QStringList lines = summary.split(u'\n', Qt::SkipEmptyParts);
    // Every line after the heading gives the text before its colon as a kind.
    for (qsizetype i = 1; i < lines.size(); ++i)
        kinds << lines[i].section(u':', 0, 0).trimmed();
    // A first line other than the summary heading adds ?, which neither check accepts, so
    // unexpected output never passes; an empty summary gives no kinds and passes both.
    if (!lines.isEmpty()
        && lines.front().trimmed() != QLatin1String("Summary of validation errors"))
        kinds << QStringLiteral("?");
    return kinds;
}

} // namespace

bool onlyInterruptedWriteLeftovers(const QString& summary)
{
    // Pages allocated and not yet linked (orphan pages; a data page written before the
    // pointer page that was to list it, which the validation releases; pointer page fill
    // bits) and back versions of the transaction the kill left unfinished. Damaged pages,
    // records, indexes or transactions are other lines.
    static const QStringList kLeftovers = {
        QStringLiteral("Number of database page warnings"),
        QStringLiteral("Number of pointer page warnings"),
        QStringLiteral("Number of pointer page errors"),
        QStringLiteral("Number of record level warnings"),
    };
    for (const QString& kind : summaryKinds(summary))
        if (!kLeftovers.contains(kind))
            return false;
    return true;
}

bool onlyWarnings(const QString& summary)
{
    // Each kind must end in warnings: any error line fails.
    for (const QString& kind : summaryKinds(summary))
        if (!kind.endsWith(QLatin1String(" warnings")))
            return false;
    return true;
}

std::map<QString, QByteArray> visibleFiles(const QString& dir)
{
    std::map<QString, QByteArray> files;
    // QDir::Files without QDir::Hidden leaves out hidden files, so the .veskaro-ecriture marker
    // never enters the comparisons.
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile f(QDir(dir).filePath(name));
        f.open(QIODevice::ReadOnly);
        files[name] = f.readAll();
    }
    return files;
}

std::string KillReport::summary(const char* what) const
{
    std::ostringstream s;
    s << what << " : " << runs << " lancements, " << killedWhileRunning
      << " tués en cours de travail, " << finishedFirst << " terminés avant le signal, "
      << unitsDoneSome << " avec une partie au moins des unités de travail enregistrée, "
      << newFiles << " avec les nouveaux fichiers, " << interruptedWrites
      << " écritures de fichiers terminées après coup, " << pageLeftovers
      << " avec des pages orphelines (signalées par gfix), " << undoneOnSignal
      << " arrêtés par le signal en annulant leur travail";
    return s.str();
}

KillReport killRepeatedly(const KillCase& c, int kills, unsigned seed)
{
    KillReport report;
    QTemporaryDir base;
    const QString start = base.filePath(QStringLiteral("depart.gdb"));
    // templateDatabase(true) is copied once as the start of every workspace.
    EXPECT_TRUE(QFile::copy(templateDatabase(true), start));
    QFile(start).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // prepare edits the start file before any run, so the before dump, the earlier command and
    // every workspace share its rows.
    if (c.prepare) {
        auto db = db::Database::attach(start);
        EXPECT_TRUE(db.ok());
        if (!db)
            return report;
        c.prepare(*db);
        (void)db->close();
    }
    const Dumps before = dumpUnits(start, c.units);

    std::map<QString, QByteArray> earlierFiles;
    // The earlier command, when given, runs once to its end; the files it leaves are put in every
    // later workspace.
    if (!c.earlier.isEmpty()) {
        Workspace w(start, c, {});
        const Completed done = complete(w, c.earlier);
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        earlierFiles = visibleFiles(w.out());
    }

    // The run to its end: the state every killed run must reach or not have left.
    Workspace finished(start, c, earlierFiles);
    const Completed done = complete(finished, c.run);
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    const Dumps after = dumpUnits(finished.db(), c.units);
    const std::map<QString, QByteArray> newFiles = visibleFiles(finished.out());
    // At least one unit table must change, or a killed run could not be told apart from one never
    // started.
    bool changes = false;
    for (const QString& t : c.units)
        changes = changes || before.at(t) != after.at(t);
    EXPECT_TRUE(changes) << "la commande ne change rien à la base";

    std::mt19937 random(seed);
    // Delays are drawn evenly from 0 to the full run's time, at least 1 ms: a 2000 ms run is cut
    // anywhere from 0 to 2000 ms.
    std::uniform_int_distribution<qint64> delay(0, std::max<qint64>(1, done.ms));
    for (int k = 0; k < kills; ++k) {
        const qint64 ms = delay(random);
        Workspace w(start, c, earlierFiles);
        QProcess p;
        p.setWorkingDirectory(w.dir.path());
        p.start(cliPath(), w.arguments(c.run));
        ++report.runs;
        // A run that ends within the delay counts as finished first; otherwise the signal is sent
        // and the process gets a minute to end.
        if (p.waitForFinished(int(ms)) || p.state() == QProcess::NotRunning) {
            ++report.finishedFirst;
        } else {
            ::kill(pid_t(p.processId()), c.signal);
            EXPECT_TRUE(p.waitForFinished(60000)) << "toujours en cours après le signal";
            ++report.killedWhileRunning;
        }
        const std::string at = "coupé à " + std::to_string(ms) + " ms";
        // A signal the program handles: the work is either finished (status 0) or undone as
        // a whole failure (128 + signal), never left for the next run to complete. Before the
        // program set its handler, the signal ends it as SIGKILL would.
        if (c.signal != SIGKILL && p.exitStatus() == QProcess::NormalExit) {
            // 128 plus the signal: SIGTERM, 15, gives 143.
            const bool undone = p.exitCode() == 128 + c.signal;
            EXPECT_TRUE(undone || p.exitCode() == 0)
                << "statut " << p.exitCode() << " " << p.readAllStandardError().toStdString()
                << at;
            if (undone) {
                ++report.undoneOnSignal;
                // An undone run must leave exactly the earlier files, no hidden temporary file,
                // and a database with no validation output.
                EXPECT_EQ(visibleFiles(w.out()), earlierFiles) << at;
                EXPECT_EQ(QDir(w.out()).entryList(QDir::Files | QDir::Hidden).size(),
                          qsizetype(earlierFiles.size()))
                    << "fichier temporaire laissé, " << at;
                EXPECT_EQ(validationErrors(w.db()), QString()) << at;
            }
        }

        // The marker shows a file write cut short; finishInterruptedWrite completes it before the
        // files are compared.
        if (QFile::exists(QDir(w.out()).filePath(QStringLiteral(".veskaro-ecriture")))) {
            ++report.interruptedWrites;
            VK_EXPECT_OK(filing::finishInterruptedWrite(w.out()));
        }
        const auto files = visibleFiles(w.out());
        EXPECT_TRUE(files == earlierFiles || files == newFiles) << at;

        const Dumps now = dumpUnits(w.db(), c.units);
        // Any validation output counts as page leftovers; a second validation must then show only
        // warnings and leave the tables as read.
        if (const QString found = validationErrors(w.db()); !found.isEmpty()) {
            ++report.pageLeftovers;
            EXPECT_TRUE(onlyInterruptedWriteLeftovers(found)) << found.toStdString() << at;
            // The first validation released the pages that were not linked yet: orphan pages
            // and back versions may stay (until a backup and restore), nothing else.
            const QString again = validationErrors(w.db());
            EXPECT_TRUE(onlyWarnings(again)) << again.toStdString() << at;
            EXPECT_EQ(dumpUnits(w.db(), c.units), now) << at;
        }
        int saved = 0;
        for (const QString& t : c.units)
            saved += now.at(t) == after.at(t) && now.at(t) != before.at(t);
        report.unitsDoneSome += saved > 0;
        report.newFiles += files == newFiles && files != earlierFiles;
        for (const QString& t : c.units)
            EXPECT_TRUE(now.at(t) == before.at(t) || now.at(t) == after.at(t))
                << t.toStdString() << " à moitié écrite, " << at;
        // With oneBatch all unit tables move together: all before or all after, never some of
        // each.
        if (c.oneBatch) {
            EXPECT_TRUE(now == before || now == after) << "lot à moitié écrit, " << at;
        }
    }
    return report;
}

} // namespace vk::test
