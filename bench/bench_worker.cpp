// Long work off the GUI thread: how long the GUI thread stalls while a generation or an
// import runs on its worker, and the generation of rows just imported against the engine's
// own set-based work on the same rows, each as a whole process.

#include "annex_descriptors.h"
#include "annex_register.h"
#include "annex_rules.h"
#include "app_context.h"
#include "bench_commands.h"
#include "datasets.h"
#include "dialogs.h"
#include "edit_window.h"
#include "filing_format.h"
#include "generation_window.h"
#include "history.h"
#include "random_data.h"
#include "register_transfer.h"
#include "register_window.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace vk::bench {

namespace {

int fail(const Error& e)
{
    QTextStream(stderr) << e.message << Qt::endl;
    return 1;
}

// The longest wait between two turns of the GUI thread's event loop while it lives: a timer
// firing every millisecond notes the gaps.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_last.isValid())
                m_longest = std::max(m_longest, elapsedMs(m_last));
            m_last.start();
        });
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

// Runs the event loop until done() or a minute has passed.
void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The large employer's rows as a spreadsheet import leaves them: the columns the
// verification computes (the nets) empty; then swept of the old record versions, so that no
// run pays another's garbage collection.
Status resetToImported(const QString& path)
{
    {
        auto db = db::Database::attach(path);
        if (!db)
            return db.error();
        history::BatchMark batch(*db);  // the benchmark's own change, not one to keep
        for (int annex = 1; annex <= 7; ++annex) {
            QStringList nulls;
            for (const QString& c : annexes::annexRules(annex)->computedColumns())
                nulls << c + QStringLiteral(" = NULL");
            if (nulls.isEmpty())
                continue;
            VK_TRY(db->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :c AND EXERCICE = :e")
                                   .arg(filing::annexTable(annex), nulls.join(u", "),
                                        filing::annexCompanyColumn(annex)),
                               {{QStringLiteral("c"), companyCode(kLargeCompany)},
                                {QStringLiteral("e"), kExercise}}));
        }
        VK_TRY(db->close());
    }
    return runProcess(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                              QStringLiteral("-sweep"), path});
}

// The engine's own set-based work on the same rows, as one isql-fb process: one UPDATE per
// annex writing its computed columns, an ordered read of every annex inside the engine (a
// block walking the rows, so that isql formats nothing), one commit.
QString floorScript(const QString& path)
{
    QString sql = QStringLiteral("CONNECT '%1' USER 'SYSDBA';\nSET TERM ^;\n").arg(path);
    const QString key = QStringLiteral(" WHERE %1 = '%2' AND EXERCICE = '%3'");
    for (int annex = 1; annex <= 7; ++annex) {
        const QString where =
            key.arg(filing::annexCompanyColumn(annex), companyCode(kLargeCompany), kExercise);
        QStringList sets;
        for (const QString& c : annexes::annexRules(annex)->computedColumns())
            sets << c + QStringLiteral(" = 0");
        if (!sets.isEmpty())
            sql += QStringLiteral("UPDATE %1 SET %2%3^\n")
                       .arg(filing::annexTable(annex), sets.join(u", "), where);
        sql += QStringLiteral("EXECUTE BLOCK AS DECLARE n INTEGER = 0; DECLARE o INTEGER; BEGIN "
                              "FOR SELECT NUMEROORDRE FROM %1%2 ORDER BY NUMEROORDRE INTO :o DO "
                              "n = n + 1; END^\n")
                   .arg(filing::annexTable(annex), where);
    }
    return sql + QStringLiteral("COMMIT^\n");
}

} // namespace

// The generation window and the register import each run their work on a worker; the GUI
// thread's longest stall meanwhile.
int runWorkerBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 3);
    Series generationStall, importStall;
    // The warnings before filing are answered "file through", the end messages at once.
    ui::setMessageHook([](ui::MessageKind, const QString&, const QString&) { return true; });
    {
        ui::AppContext context(Settings::load(iniPath(dataDir, QStringLiteral("filing"))));
        if (Status s = context.connect(); !s)
            return fail(s.error());
        ui::ActiveCompany company;
        company.code = companyCode(kLargeCompany);
        company.exercise = kExercise;
        context.setActiveCompany(company);
        std::unique_ptr<filing::ui::GenerationWindow> window(
            filing::ui::GenerationWindow::open(context));
        if (!window)
            return fail(Error::of(QStringLiteral("Fenêtre de génération indisponible")));
        QTemporaryDir out;
        window->directoryEdit()->setText(out.path());
        window->show();
        waitFor([&] { return !window->isRunning(); });  // its recap and checks
        for (int run = 0; run < runs; ++run) {
            StallProbe probe;
            QApplication::processEvents();
            if (!window->generate())
                return fail(Error::of(QStringLiteral("Génération non démarrée")));
            waitFor([&] { return !window->isRunning(); });
            generationStall.add(probe.longest());
        }
        // The import of 50,000 rows into the empty company's Annex II register.
        const QString sheet = QDir(databaseDir(dataDir, QStringLiteral("filing")))
                                  .filePath(QStringLiteral("annexe2-50000.xlsx"));
        if (!QFile::exists(sheet))
            return fail(Error::of(QStringLiteral("%1 : lancez d'abord la mesure transfer")
                                      .arg(sheet)));
        company.code = companyCode(kImportCompany);
        context.setActiveCompany(company);
        for (int run = 0; run < runs; ++run) {
            std::unique_ptr<ui::RegisterWindow> w(annexes::ui::createAnnexRegister(context, 2));
            w->show();
            QApplication::processEvents();
            ui::RegisterImport fixed;
            fixed.fixedValues = {{QStringLiteral("IDENTIFIANT"), company.code},
                                 {QStringLiteral("EXERCICE"), company.exercise}};
            bool done = false;
            StallProbe probe;
            ui::startRegisterImport(*w, sheet, fixed, [&](const Result<int>&) { done = true; });
            waitFor([&] { return done; });
            importStall.add(probe.longest());
            w.reset();
            history::BatchMark batch(context.db());
            if (Status s = context.db().execute(
                    QStringLiteral("DELETE FROM ANNEXEII WHERE IDENTIFIANT = :c"),
                    {{QStringLiteral("c"), company.code}});
                !s)
                return fail(s.error());
            if (Status s = context.db().commitRetaining(); !s)
                return fail(s.error());
        }
    }
    emitSeries(QStringLiteral("worker.generation_stall"), generationStall);
    emitSeries(QStringLiteral("worker.import_stall"), importStall);
    return 0;
}

// The generation of the large employer's rows just imported, as `veskaro-cli generate`,
// against the floor as isql-fb; both from the same reset and sweep, in turn.
int runFreshGenerationBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 3);
    const QString cli = options.text(QStringLiteral("--cli"), QStringLiteral(VK_CLI_PATH));
    const QString path = databasePath(dataDir, QStringLiteral("filing"));
    const QString ini = iniPath(dataDir, QStringLiteral("filing"));
    QTemporaryDir out;
    const QString script = floorScript(path);
    auto generate = [&] {
        return runProcess(cli, {QStringLiteral("--ini"), ini, QStringLiteral("generate"),
                                QStringLiteral("--company"), companyCode(kLargeCompany),
                                QStringLiteral("--exercise"), kExercise, QStringLiteral("--out"),
                                out.path()});
    };
    Series generation, floor, ratio;
    for (int run = 0; run < runs; ++run) {
        if (Status s = resetToImported(path); !s)
            return fail(s.error());
        auto g = timeOnce(generate);
        if (!g)
            return fail(g.error());
        if (Status s = resetToImported(path); !s)
            return fail(s.error());
        auto f = timeOnce([&] {
            return runProcess(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, script);
        });
        if (!f)
            return fail(f.error());
        generation.add(*g);
        floor.add(*f);
        ratio.add(*g / *f);
    }
    // Leave the rows verified, as the other measurements expect them.
    if (Status s = generate(); !s)
        return fail(s.error());
    emitSeries(QStringLiteral("fresh.generation"), generation);
    emitSeries(QStringLiteral("fresh.floor"), floor);
    emitSeries(QStringLiteral("fresh.ratio"), ratio);
    return 0;
}

// The engine inserting an import's rows itself: one isql-fb process, INSERT … SELECT of the
// large employer's Annex II rows into the import company (the same table and indexes, forced
// writes, the history's triggers off), scaled to the import's 50,000 rows.
int runImportFloorBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 3);
    const int rows = options.number(QStringLiteral("--rows"), 50000);
    const QString path = databasePath(dataDir, QStringLiteral("filing"));
    QStringList columns;
    int available = 0;
    auto triggers = [&](bool active) -> Status {
        auto db = db::Database::attach(path);
        if (!db)
            return db.error();
        if (columns.isEmpty()) {
            auto names = db->query(QStringLiteral(
                "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = "
                "'ANNEXEII' AND RF.RDB$FIELD_NAME <> 'IDENTIFIANT' AND F.RDB$COMPUTED_BLR IS "
                "NULL ORDER BY RF.RDB$FIELD_POSITION"));
            if (!names)
                return names.error();
            for (const db::Row& r : names->rows)
                columns << r[0].toString().trimmed();
            auto count = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ANNEXEII WHERE "
                                                   "IDENTIFIANT = :c AND EXERCICE = :e"),
                                    {{QStringLiteral("c"), companyCode(kLargeCompany)},
                                     {QStringLiteral("e"), kExercise}});
            if (!count)
                return count.error();
            available = count->toInt();
        }
        VK_TRY(setHistoryTriggers(*db, active));
        return db->close();
    };
    if (Status s = triggers(false); !s)
        return fail(s.error());
    const int n = std::min(rows, available);
    const QString connect = QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n").arg(path);
    const QString clear = connect
                          + QStringLiteral("DELETE FROM ANNEXEII WHERE IDENTIFIANT = '%1';\n"
                                           "COMMIT;\n")
                                .arg(companyCode(kImportCompany));
    const QString insert =
        connect
        + QStringLiteral("INSERT INTO ANNEXEII (IDENTIFIANT, %1) SELECT FIRST %2 '%3', %1 FROM "
                         "ANNEXEII WHERE IDENTIFIANT = '%4' AND EXERCICE = '%5';\nCOMMIT;\n")
              .arg(columns.join(u", "))
              .arg(n)
              .arg(companyCode(kImportCompany), companyCode(kLargeCompany), kExercise);
    Series floor;
    for (int run = 0; run < runs; ++run) {
        if (Status s = runProcess(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, clear); !s)
            return fail(s.error());
        auto t = timeOnce([&] {
            return runProcess(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, insert);
        });
        if (!t)
            return fail(t.error());
        floor.add(*t * rows / std::max(n, 1));
    }
    if (Status s = runProcess(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, clear); !s)
        return fail(s.error());
    if (Status s = triggers(true); !s)
        return fail(s.error());
    emitResult(QStringLiteral("transfer.floor_rows"), double(n));
    emitSeries(QStringLiteral("transfer.floor"), floor);
    return 0;
}

} // namespace vk::bench
