// Windows in a bad environment: no configuration, an output directory missing or on a full
// disk. A French message, the window stays, the earlier files are kept.

#include "annex_register.h"
#include "edit_window.h"
#include "gui_test.h"
#include "main_window.h"
#include "register_transfer.h"
#include "register_window.h"
#include "server_database.h"
#include "shell_commands.h"
#include "subsystem_windows.h"
#include "tej_generation_window.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace vk;

namespace {

// Files of a directory by name, hidden ones included.
std::map<QString, QByteArray> filesIn(const QString& dir)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        f.open(QIODevice::ReadOnly);
        files[name] = f.readAll();
    }
    return files;
}

// This process may write at most `bytes` into a file while it lives (a full disk), with the
// database on the server so that its own writes are not limited.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);  // as the program does
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

} // namespace

TEST(BadEnvironment, WithoutConfigurationTheMainWindowStaysAndTellsWhy)
{
    test::MessageRecorder messages;
    QTemporaryDir dir;
    ui::AppContext context(Settings::load(dir.filePath("CheminBase.ini")));
    app::registerShellCommands();
    app::registerSubsystemWindows();
    EXPECT_FALSE(context.connect().ok());
    app::MainWindow window(context);
    window.show();
    window.runCommand("TFrmAnnexeI");
    test::settle();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains("Vérifier le chemin de la base!")) << messages.last().toStdString();
    EXPECT_TRUE(window.isVisible());
}

TEST(BadEnvironment, AFileThatCannotBeWrittenIsToldAndTheWindowAndTheEarlierFileStay)
{
    VK_SERVER_DATABASE_OR_SKIP(server, true);
    test::MessageRecorder messages;
    QTemporaryDir dir;
    ui::AppContext context(Settings::load(server.writeIni(dir.path())));
    ASSERT_TRUE(context.connect().ok());
    ui::ActiveCompany company;
    company.code = "1234567AM000";
    company.exercise = "2025";
    context.setActiveCompany(company);
    const QString out = dir.filePath("sortie");
    ASSERT_TRUE(QDir().mkpath(out));

    // The TEJ file: written once, then a missing directory and a full disk.
    {
        monthly::TejGenerationWindow first(context, 1);
        first.directoryEdit()->setText(out);
        ASSERT_TRUE(first.generate()) << messages.last().toStdString();
    }
    const auto earlier = filesIn(out);
    ASSERT_EQ(earlier.size(), size_t(1));
    for (const QString& target : {dir.filePath("absent"), out}) {
        messages.clear();
        monthly::TejGenerationWindow window(context, 1);
        window.show();
        window.directoryEdit()->setText(target);
        bool written = true;
        {
            FullDisk full(512);
            written = window.generate();
        }
        EXPECT_FALSE(written) << target.toStdString();
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.last().startsWith("Le répertoire") ||
                    messages.last().startsWith("Impossible d'écrire le fichier"))
            << messages.last().toStdString();
        EXPECT_EQ(filesIn(out), earlier);
    }

    // A register's Excel export on a full disk.
    auto* annex = annexes::ui::createAnnexRegister(context, 1);
    annex->show();
    const QString xlsx = QDir(out).filePath("annexe1.xlsx");
    ui::setFileChooserHook([&](ui::FileMode, const QString&, const QString&, const QString&) {
        return xlsx;
    });
    ui::runExportCommand(*annex, xlsx);
    test::settle();  // the export runs on its worker
    ASSERT_TRUE(QFile::exists(xlsx)) << messages.last().toStdString();
    const auto exported = filesIn(out);
    messages.clear();
    {
        FullDisk full(512);
        ui::runExportCommand(*annex, xlsx);
        test::settle();
    }
    ui::setFileChooserHook({});
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.last().contains("annexe1.xlsx")) << messages.last().toStdString();
    EXPECT_TRUE(annex->isVisible());
    EXPECT_EQ(filesIn(out), exported);
    delete annex;
    test::settle();
}
