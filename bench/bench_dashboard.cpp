// What an office waits for before a deadline: the status of its 200 companies, read in full
// and drawn as the dashboard's first screen.

#include "app_context.h"
#include "background_task.h"
#include "bench_commands.h"
#include "dashboard.h"
#include "dashboard_window.h"
#include "datasets.h"
#include "measure.h"
#include "settings.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

namespace vk::bench {

// The office's status read in full (what `veskaro-cli status` prints), and the dashboard
// window opened to its first screen.
int runDashboardBench(const Options& options)
{
    const QString dataDir = options.text(QStringLiteral("--data"));
    const int runs = options.number(QStringLiteral("--runs"), 5);
    ui::AppContext context(Settings::load(iniPath(dataDir, QStringLiteral("office"))));
    if (Status s = context.connect(); !s) {
        QTextStream(stderr) << s.error().message << Qt::endl;
        return 1;
    }
    Series full, firstScreen, windowComplete;
    int companies = 0;
    for (int run = 0; run <= runs; ++run) {
        auto statuses = timeOnce([&]() -> Status {
            auto read = dashboard::readStatus(context.db());
            if (!read)
                return read.error();
            companies = int(read->size());
            return {};
        });
        if (!statuses) {
            QTextStream(stderr) << statuses.error().message << Qt::endl;
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        FirstPaint painted(timer, QStringLiteral("grille"));
        std::unique_ptr<dashboard::ui::DashboardWindow> w(
            new dashboard::ui::DashboardWindow(context));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1280, 700);
        w->show();
        while (painted.at < 0 && timer.elapsed() < 60000)
            QApplication::processEvents();
        // The worker's reading fills the lines in: the window is complete at its end.
        ui::BackgroundTask::finishAll();
        const double complete = double(timer.elapsed());
        if (run > 0) {  // the first run reads the file from disk
            full.add(*statuses);
            firstScreen.add(painted.at);
            windowComplete.add(complete);
        }
    }
    emitSeries(QStringLiteral("dashboard.status"), full);
    emitSeries(QStringLiteral("dashboard.first_screen"), firstScreen);
    emitSeries(QStringLiteral("dashboard.window_complete"), windowComplete);
    emitResult(QStringLiteral("dashboard.companies"), double(companies));
    return 0;
}

} // namespace vk::bench
