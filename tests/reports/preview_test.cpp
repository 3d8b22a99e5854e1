/*
 * Checks that the preview helper opens one modal print preview per prepared document, in order,
 * with the report's name as the window title and its orientation on the printer. A timer polls the
 * active modal widget every 20 ms, records the title, page count and orientation it finds, then
 * rejects the dialog, which lets the helper go on to the next document and finally return. A
 * global test environment creates the QApplication that these widgets need before any test runs.
 */
#include "report_preview.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vk::reports;

namespace {

class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Static because QApplication keeps references to argc and argv for its whole lifetime, so
        // they must outlive this call.
        static int argc = 1;
        static char name[] = "reports_ui_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kWidgets
    = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// A report with a single title band that prints its own name, so each preview holds exactly one
// page.
Prepared document(const QString& name, Orientation orientation)
{
    auto r = std::make_shared<Report>();
    r->name = name;
    r->orientation = orientation;
    r->title.push_back(Band(10).text(QRectF(0, 0, 100, 10), name));
    Prepared p;
    p.report = r;
    return p;
}

} // namespace

TEST(ReportPreview, ShowsTheDocumentsOneAfterTheOther)
{
    struct Seen {
        QString title;
        int pages;
        QPageLayout::Orientation orientation;
    };
    std::vector<Seen> seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        // -1 marks a dialog in which no preview widget was found, so the page count check fails
        // instead of crashing.
        seen.push_back({dialog->windowTitle(), view ? view->pageCount() : -1,
                        dialog->printer()->pageLayout().orientation()});
        // Rejecting ends the dialog's modal loop; without it previewInTurn would block forever and
        // the test would never reach its checks.
        dialog->reject();
    });
    closer.start(20);
    ui::previewInTurn({document(QStringLiteral("Premier"), Orientation::Portrait),
                       document(QStringLiteral("Second"), Orientation::Landscape)});
    closer.stop();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, QStringLiteral("Premier"));
    EXPECT_EQ(seen[0].pages, 1);
    EXPECT_EQ(seen[0].orientation, QPageLayout::Portrait);
    EXPECT_EQ(seen[1].title, QStringLiteral("Second"));
    EXPECT_EQ(seen[1].orientation, QPageLayout::Landscape);
}
