// Long work on a worker thread: its own attachment, its progress, its cancel and its end.

#include "background_task.h"
#include "task_dialog.h"
#include "gui_test.h"
#include "test_database.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace vk;
using ui::BackgroundTask;

namespace {

struct Outcome {
    bool ended = false;
    Status status;
    std::vector<int> steps;
};

QPointer<BackgroundTask> start(const db::Database& db, QObject* owner, BackgroundTask::Work work,
                               Outcome& out)
{
    return BackgroundTask::start(
        db, std::move(work), owner,
        [&out](int step, int, const QString&) { out.steps.push_back(step); },
        [&out](const Status& s) {
            out.ended = true;
            out.status = s;
        });
}

int names(const db::Database& db)
{
    return db.scalar("SELECT COUNT(*) FROM PAYS WHERE CODE = 'ZZ'")->toInt();
}

} // namespace

// The work runs on another thread and attachment: what it commits is seen by the window's, the
// window's thread answers meanwhile, and the end arrives once, after the progress.
TEST(BackgroundTask, WorksOnItsOwnAttachmentAndEndsOnTheWindowsThread)
{
    test::TestDatabase t(true);
    QObject owner;
    Outcome out;
    const QThread* guiThread = QThread::currentThread();
    const QThread* workThread = nullptr;
    auto task = start(t.db(), &owner,
                      [&](const db::Database& db, const TaskControl& control) -> Status {
                          workThread = QThread::currentThread();
                          for (int step = 0; step <= 4; ++step)
                              control.report(step, 4, QString());
                          return db.execute("INSERT INTO PAYS (CODE, PAYS) VALUES ('ZZ', 'Z')");
                      },
                      out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.ended; }, 30000));
    VK_ASSERT_OK(out.status);
    EXPECT_NE(workThread, guiThread);
    EXPECT_EQ(out.steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(names(t.db()), 1);
    test::settle();
    EXPECT_TRUE(task.isNull());  // gone once over
}

// "Annuler": the work is told, what it wrote is undone, the end says so; a failure comes back
// as its message, with its writes undone too.
TEST(BackgroundTask, ACancelOrAFailureUndoesWhatTheWorkWrote)
{
    test::TestDatabase t(true);
    QObject owner;
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        Outcome out;
        auto task = start(t.db(), &owner,
                          [cancel](const db::Database& db, const TaskControl& control) -> Status {
                              VK_TRY(db.execute(
                                  "INSERT INTO PAYS (CODE, PAYS) VALUES ('ZZ', 'Z')"));
                              if (!cancel)
                                  return Error::of("Échec de l'étape");
                              while (!control.cancelled())
                                  QThread::msleep(1);
                              return control.checkCancelled();
                          },
                          out);
        if (cancel)
            task->cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return out.ended; }, 30000));
        ASSERT_FALSE(out.status.ok());
        EXPECT_EQ(out.status.error().cancelled, cancel);
        if (!cancel) {
            EXPECT_EQ(out.status.error().message, "Échec de l'étape");
        }
        EXPECT_EQ(names(t.db()), 0);
    }
}

// A long statement is cut short by the cancel; finishNow delivers the end at once.
TEST(BackgroundTask, ACancelStopsTheRunningStatement)
{
    test::TestDatabase t(true);
    QObject owner;
    Outcome out;
    std::atomic<bool> started{false};
    auto task = start(t.db(), &owner,
                      [&](const db::Database& db, const TaskControl&) -> Status {
                          started = true;
                          // Billions of rows: hours, unless stopped.
                          return db.scalar("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, "
                                           "RDB$FIELDS C, RDB$FIELDS D")
                              .ok()
                              ? Status()
                              : Error::of("interrompu");
                      },
                      out);
    while (!started)
        QThread::msleep(1);
    QThread::msleep(100);
    task->cancel();
    task->finishNow();
    ASSERT_TRUE(out.ended);
    ASSERT_FALSE(out.status.ok());
    EXPECT_TRUE(out.status.error().cancelled) << out.status.error().message.toStdString();
}

// The progress dialog over a window: the step told, a gauge, and "Annuler" stopping the work,
// after which it goes.
TEST(TaskDialog, ShowsTheStepAndAnnulerStopsTheWork)
{
    test::TestDatabase t(true);
    QWidget window;
    window.resize(800, 500);
    window.show();
    bool ended = false;
    Status status;
    auto task = ui::runWithProgress(
        &window, t.db(), QStringLiteral("Importation de « annexe2.xlsx » en cours..."),
        [](const db::Database&, const TaskControl& control) -> Status {
            control.report(3, 10, QString());
            while (!control.cancelled())
                QThread::msleep(1);
            return control.checkCancelled();
        },
        [&](const Status& s) {
            ended = true;
            status = s;
        });
    auto* dialog = window.findChild<ui::TaskDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->findChild<QProgressBar*>()->value() == 3; },
                                30000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Importation de « annexe2.xlsx » en cours...");
    if (const QString dir = qEnvironmentVariable("VK_SCREENSHOT_DIR"); !dir.isEmpty())
        dialog->grab().save(QDir(dir).filePath("progression.png"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("Annuler"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_TRUE(status.error().cancelled);
    test::settle();
    EXPECT_EQ(window.findChild<ui::TaskDialog*>(), nullptr);
}

// The program ending with work running: the work is cancelled and undone, waited for, and
// its owner no longer called back.
TEST(BackgroundTask, StopAllCancelsAndWaitsWithoutCallingBack)
{
    test::TestDatabase t(true);
    QObject owner;
    Outcome out;
    std::atomic<bool> started{false};
    start(t.db(), &owner,
          [&](const db::Database& db, const TaskControl& control) -> Status {
              VK_TRY(db.execute("INSERT INTO PAYS (CODE, PAYS) VALUES ('ZZ', 'Z')"));
              started = true;
              while (!control.cancelled())
                  QThread::msleep(1);
              return control.checkCancelled();
          },
          out);
    while (!started)
        QThread::msleep(1);
    BackgroundTask::stopAll();
    EXPECT_FALSE(out.ended);
    EXPECT_EQ(names(t.db()), 0);
}
