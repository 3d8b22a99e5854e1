/*
 * Shared helpers for the report tests: a global test environment that makes sure a QGuiApplication
 * exists, on the offscreen platform unless another is chosen, so fonts can be measured; a check
 * that pdftotext is installed; conversion of prepared documents to PDF and back to text that keeps
 * the page layout; and a search for the first line of that text holding every given piece.
 */
#include "report_support.h"

#include "report_render.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vk::test {

namespace {

// Fonts need a GUI application; the tests run it on the offscreen platform.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // An offscreen platform is set only when none was chosen, so a platform picked by the
        // caller is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "reports_tests";
        static char* argv[] = {name, nullptr};
        // When an application already exists, m_app stays null and TearDown deletes nothing.
        if (!QGuiApplication::instance())
            m_app = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QGuiApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kGui
    = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString pdfFileText(const QString& path, QString* error)
{
    QProcess p;
    // -layout keeps each row's columns on one line, which lineWith relies on; "-" sends the text
    // to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A timeout of 60 s or a non-zero exit returns empty text, with pdftotext's error output given
    // to the caller when asked for.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const std::vector<reports::Prepared>& documents, QString* error)
{
    // The temporary directory and its PDF are removed on return, after pdftotext has already read
    // the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    if (Status s = reports::writePdf(documents, path); !s) {
        if (error)
            *error = s.error().message;
        return {};
    }
    return pdfFileText(path, error);
}

// Returns the first line that contains every piece, in any order and anywhere in the line, or an
// empty string when no line does; with no pieces it returns the first line.
QString lineWith(const QString& text, const QStringList& pieces)
{
    for (const QString& line : text.split(u'\n')) {
        bool all = true;
        for (const QString& p : pieces)
            all = all && line.contains(p);
        if (all)
            return line;
    }
    return {};
}

} // namespace vk::test
