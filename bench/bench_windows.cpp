// What a user waits for in the windows: a register of a million rows opening and answering
// a keystroke, a spreadsheet of 50,000 rows imported and exported, the TEJ file of a large
// month, and the program starting up to its company list.

#include "annex_descriptors.h"
#include "annex_register.h"
#include "app_context.h"
#include "bench_commands.h"
#include "datasets.h"
#include "edit_window.h"
#include "history.h"
#include "random_data.h"
#include "register_transfer.h"
#include "register_window.h"
#include "settings.h"
#include "tej_declaration.h"
#include "xlsx_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace vk::bench {

namespace {

int fail(const Error& e)
{
    QTextStream(stderr) << e.message << Qt::endl;
    return 1;
}

// Lets the window lay itself out and paint, as the event loop does before the user sees it.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

ui::ActiveCompany activeCompany(int number)
{
    ui::ActiveCompany company;
    company.code = companyCode(number);
    company.exercise = kExercise;
    company.raisonSociale = QStringLiteral("SOCIETE %1").arg(number);
    return company;
}

// An Annex II register of the company, shown at a usual size.
std::unique_ptr<ui::RegisterWindow> openRegister(ui::AppContext& context)
{
    std::unique_ptr<ui::RegisterWindow> w(annexes::ui::createAnnexRegister(context, 2));
    w->resize(1280, 800);
    w->show();
    settle();
    return w;
}

imports::ColumnKind exportKind(data::FieldKind kind)
{
    switch (kind) {
    case data::FieldKind::Integer: return imports::ColumnKind::Integer;
    case data::FieldKind::Amount: return imports::ColumnKind::Amount;
    case data::FieldKind::Rate: return imports::ColumnKind::Rate;
    case data::FieldKind::Date: return imports::ColumnKind::Date;
    default: return imports::ColumnKind::Text;
    }
}

// The spreadsheet the import reads: `rows` Annex II rows of the register dataset's smaller
// company, laid out as the register's import expects (columns A, B... of its descriptor).
// Made once beside the data.
Result<QString> importSheet(const QString& dataDir, int rows)
{
    const QString path = QDir(databaseDir(dataDir, QStringLiteral("filing")))
                             .filePath(QStringLiteral("annexe2-%1.xlsx").arg(rows));
    if (QFile::exists(path))
        return path;
    const data::TableDescriptor d = annexes::ui::annexDescriptor(2);
    auto db = db::Database::attach(databasePath(dataDir, QStringLiteral("register")));
    if (!db)
        return db.error();
    QStringList names;
    std::vector<imports::ExportColumn> columns;
    for (const data::ImportColumn& c : d.importColumns) {
        names << c.column;
        columns.push_back({c.column, exportKind(c.kind)});
    }
    auto st = db->prepare(QStringLiteral("SELECT FIRST %1 %2 FROM ANNEXEII WHERE IDENTIFIANT = "
                                         ":c AND EXERCICE = :e ORDER BY NUMEROORDRE")
                              .arg(rows)
                              .arg(names.join(QStringLiteral(", "))));
    if (!st)
        return st.error();
    st->bind(QStringLiteral("c"), companyCode(kTenthRegister))
        .bind(QStringLiteral("e"), kExercise);
    auto cursor = st->open();
    if (!cursor)
        return cursor.error();
    std::vector<QVariantList> values;
    for (;;) {
        auto row = cursor->fetch();
        if (!row)
            return row.error();
        if (!row->has_value())
            break;
        QVariantList cells((*row)->begin(), (*row)->end());
        cells[0] = QVariant();  // company and exercise: the register's own
        cells[1] = QVariant();
        values.push_back(std::move(cells));
    }
    VK_TRY(imports::writeXlsx(path, columns, values));
    return path;
}

} // namespace

// Opening the Annex II register of a company (to its first screen) and typing one letter in
// its search box; the memory the open register holds.
int runRegisterBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 5);
    const int company = options.number(QStringLiteral("--company"), kMillionRegister);
    const QString tag = options.text(QStringLiteral("--tag"), QStringLiteral("million"));
    ui::AppContext context(Settings::load(iniPath(dataDir, QStringLiteral("register"))));
    if (Status s = context.connect(); !s)
        return fail(s.error());
    context.setActiveCompany(activeCompany(company));
    { auto warm = openRegister(context); }  // the engine's first reads of the file
    settle();

    Series open, totals, sort, keystroke, keystrokeWhileTotals;
    qint64 before = residentKb();
    qint64 held = 0;
    const auto& columns = annexes::ui::annexDescriptor(2).columns;
    int nameColumn = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column == QLatin1String("RAISONSOCIALE"))
            nameColumn = int(i);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer opened;
        opened.start();
        std::unique_ptr<ui::RegisterWindow> w;
        {
            FirstPaint painted(opened, QStringLiteral("grid"));
            w.reset(annexes::ui::createAnnexRegister(context, 2));
            w->resize(1280, 800);
            w->show();
            while (painted.at < 0 && opened.elapsed() < 60000)
                QApplication::processEvents();
            open.add(painted.at);
        }
        held = std::max(held, residentKb() - before);
        // The totals run on their worker from the first screen. Meanwhile a click on the
        // name's title (the search column) and one letter typed.
        settle();
        QElapsedTimer timer;
        timer.restart();
        w->sortByColumn(nameColumn);
        settle();
        sort.add(elapsedMs(timer));
        timer.restart();
        QTest::keyClicks(w->searchBox(), QStringLiteral("S"));
        settle();
        if (w->totalsRunning())
            keystrokeWhileTotals.add(elapsedMs(timer));
        while (w->totalsRunning() && opened.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        totals.add(elapsedMs(opened));
        // Back to the whole list and the letter again, the totals in: each a keystroke.
        for (const QString& key : {QString(), QStringLiteral("S")}) {
            timer.restart();
            if (key.isEmpty())
                QTest::keyClick(w->searchBox(), Qt::Key_Backspace);
            else
                QTest::keyClicks(w->searchBox(), key);
            settle();
            keystroke.add(elapsedMs(timer));
        }
        w.reset();
        settle();
    }
    emitSeries(QStringLiteral("register.%1.open").arg(tag), open);
    emitSeries(QStringLiteral("register.%1.totals").arg(tag), totals);
    emitSeries(QStringLiteral("register.%1.sort").arg(tag), sort);
    emitSeries(QStringLiteral("register.%1.keystroke").arg(tag), keystroke);
    emitSeries(QStringLiteral("register.%1.keystroke_while_totals").arg(tag),
               keystrokeWhileTotals);
    emitResult(QStringLiteral("register.%1.held_kb").arg(tag), double(held));
    return 0;
}

// Import of a 50,000-row spreadsheet into an empty Annex II register, then the Excel export
// of those rows; the rows are deleted between runs (not timed).
int runTransferBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 3);
    const int rows = options.number(QStringLiteral("--rows"), 50000);
    auto sheet = importSheet(dataDir, rows);
    if (!sheet)
        return fail(sheet.error());
    ui::AppContext context(Settings::load(iniPath(dataDir, QStringLiteral("filing"))));
    if (Status s = context.connect(); !s)
        return fail(s.error());
    const ui::ActiveCompany company = activeCompany(kImportCompany);
    context.setActiveCompany(company);
    const db::Database& db = context.db();
    auto clear = [&]() -> Status {
        history::BatchMark batch(db);  // the benchmark's own cleaning, not a change to keep
        VK_TRY(db.execute(QStringLiteral("DELETE FROM ANNEXEII WHERE IDENTIFIANT = :c AND "
                                         "EXERCICE = :e"),
                          {{QStringLiteral("c"), company.code},
                           {QStringLiteral("e"), company.exercise}}));
        return db.commitRetaining();
    };
    if (Status s = clear(); !s)
        return fail(s.error());
    QTemporaryDir out;
    Series import, exportSeries, importWithoutHistory;
    for (int run = 0; run < 2 * runs; ++run) {
        // Every other run without the history's triggers: the yardstick under the same load.
        const bool withHistory = run % 2 == 0;
        if (Status s = setHistoryTriggers(db, withHistory); !s)
            return fail(s.error());
        auto w = openRegister(context);
        ui::RegisterImport fixed;
        fixed.fixedValues = {{QStringLiteral("IDENTIFIANT"), company.code},
                             {QStringLiteral("EXERCICE"), company.exercise}};
        QElapsedTimer timer;
        timer.start();
        auto imported = ui::importIntoRegister(*w, *sheet, fixed);
        if (!imported)
            return fail(imported.error());
        if (Status s = w->reopen(); !s)
            return fail(s.error());
        settle();
        (withHistory ? import : importWithoutHistory).add(elapsedMs(timer));
        if (*imported != rows)
            return fail(Error::of(QStringLiteral("%1 lignes importées sur %2")
                                      .arg(*imported).arg(rows)));
        timer.restart();
        if (withHistory) {
            if (Status s = ui::exportShownRows(*w, QDir(out.path()).filePath("export.xlsx")); !s)
                return fail(s.error());
            exportSeries.add(elapsedMs(timer));
        }
        w.reset();
        settle();
        if (Status s = clear(); !s)
            return fail(s.error());
    }
    if (Status s = setHistoryTriggers(db, true); !s)
        return fail(s.error());
    emitSeries(QStringLiteral("transfer.import"), import);
    emitSeries(QStringLiteral("transfer.import_without_history"), importWithoutHistory);
    emitSeries(QStringLiteral("transfer.export"), exportSeries);
    return 0;
}

// The TEJ file of the large employer's month of 10,000 certificates (checked, then written).
int runTejBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 5);
    auto db = db::Database::attach(databasePath(dataDir, QStringLiteral("filing")));
    if (!db)
        return fail(db.error());
    auto number = db->scalar(QStringLiteral("SELECT MIN(NUMERO) FROM DECLARATIONMOIS WHERE "
                                            "CODESOCIETE = :c"),
                             {{QStringLiteral("c"), companyCode(kLargeCompany)}});
    if (!number)
        return fail(number.error());
    QTemporaryDir out;
    Series tej;
    qint64 bytes = 0;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto file = monthly::writeTejFile(*db, number->toInt(), out.path());
        if (!file)
            return fail(file.error());
        if (run > 0)  // the first run warms the engine's cache
            tej.add(elapsedMs(timer));
        bytes = QFileInfo(*file).size();
    }
    emitSeries(QStringLiteral("tej.write"), tej);
    emitResult(QStringLiteral("tej.bytes"), double(bytes));
    return 0;
}

// The program started afresh until its company list is drawn (offscreen), as many times.
int runStartBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 5);
    const QString gui = options.text(QStringLiteral("--gui"), QStringLiteral(VK_GUI_PATH));
    iniPath(dataDir, QStringLiteral("filing"));
    // The program reads ../CheminBase.ini: it runs from a folder beside the database.
    const QString bin = QDir(databaseDir(dataDir, QStringLiteral("filing"))).filePath("bin");
    QDir().mkpath(bin);
    QTemporaryDir out;
    Series start;
    for (int run = 0; run <= runs; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(bin);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString shot = QDir(out.path()).filePath(QStringLiteral("start.png"));
        QElapsedTimer timer;
        timer.start();
        p.start(gui, {QStringLiteral("--screenshot"), shot});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0 || !QFile::exists(shot))
            return fail(Error::of(QStringLiteral("veskaro --screenshot a échoué")));
        if (run > 0)  // the first run loads the libraries from disk
            start.add(elapsedMs(timer));
        QFile::remove(shot);
    }
    emitSeries(QStringLiteral("start.company_list"), start);
    return 0;
}

} // namespace vk::bench
