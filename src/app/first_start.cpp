/*
 * Runs the first-start flow: startupSettings looks for a configuration through Settings::find and
 * shows FirstStartDialog only when none was found, none was named with --ini and VESKARO_INI is
 * empty. The dialog offers three mutually exclusive places for the data: a new local database, an
 * existing VESKARO.gdb file, or a directory on a Firebird server. Its accept() runs apply(), which
 * calls prepareDatabase() to create or attach the database and only then writes the user's ini
 * file and reloads it into m_settings. Any error is shown and keeps the dialog open, so settings()
 * holds the written configuration only after exec() returned Accepted.
 */
#include "first_start.h"

#include "database.h"
#include "dialogs.h"
#include "schema.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk::app {

namespace {

// Joins a directory and the fixed database file name with a forward slash, whether rep is a local
// directory or of the form server:/directory; rep is expected without a trailing slash.
QString databaseFileIn(const QString& rep)
{
    return rep + u'/' + Settings::kDatabaseFile;
}

// Attached once and let go: the place is usable.
Status tryAttach(const QString& rep)
{
    // An attach failure is returned as it is; otherwise the status of closing the connection is
    // returned, so a failing close also rejects the place.
    auto db = db::Database::attach(databaseFileIn(rep));
    if (!db)
        return db.error();
    return db->close();
}

} // namespace

FirstStartDialog::FirstStartDialog(const Settings& searched, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstStartDialog"));
    setWindowTitle(QStringLiteral("Premier démarrage de Veskaro"));

    // The paths Settings::find searched are cleaned and shown with native separators, then
    // HTML-escaped because the label is rich text.
    QStringList names;
    for (const QString& path : searched.searched)
        names << QDir::toNativeSeparators(QDir::cleanPath(path));
    auto* intro = new QLabel(
        QStringLiteral("<p>Aucun fichier de configuration n'a été trouvé (cherchés : %1).</p>"
                       "<p>Où sont les données de Veskaro ?</p>")
            .arg(names.join(QStringLiteral(", ")).toHtmlEscaped()),
        this);
    intro->setWordWrap(true);

    // The create choice always targets Settings::userDataDir(); this label only shows the user
    // where that is.
    const QString newDir = QDir::toNativeSeparators(Settings::userDataDir());
    m_create =
        new QRadioButton(QStringLiteral("&Créer une nouvelle base sur cet ordinateur"), this);
    m_create->setObjectName(QStringLiteral("creerBase"));
    auto* createWhere = new QLabel(QStringLiteral("dans %1").arg(newDir), this);
    m_demo = new QCheckBox(QStringLiteral("avec la société de &démonstration"), this);
    m_demo->setObjectName(QStringLiteral("avecDemo"));

    m_open = new QRadioButton(QStringLiteral("&Ouvrir une base VESKARO.gdb existante"), this);
    m_open->setObjectName(QStringLiteral("ouvrirBase"));
    m_openPath = new QLineEdit(this);
    m_openPath->setObjectName(QStringLiteral("cheminBase"));
    m_openPath->setPlaceholderText(QStringLiteral("/chemin/vers/VESKARO.gdb"));
    auto* browse = new QPushButton(QStringLiteral("&Parcourir..."), this);
    // Browsing fills the path field and selects the open choice (see chooseFile).
    connect(browse, &QPushButton::clicked, this, &FirstStartDialog::chooseFile);

    m_server = new QRadioButton(QStringLiteral("Se connecter à un &serveur Firebird"), this);
    m_server->setObjectName(QStringLiteral("serveur"));
    m_serverPath = new QLineEdit(this);
    m_serverPath->setObjectName(QStringLiteral("cheminServeur"));
    // The expected server:/directory form is only a hint here; prepareDatabase checks it with
    // db::isRemotePath.
    m_serverPath->setPlaceholderText(QStringLiteral("serveur:/répertoire de VESKARO.gdb"));

    auto* grid = new QGridLayout;
    // Column 0 stays empty below each radio button, so the widgets under a choice appear indented
    // by at least 24 pixels.
    grid->setColumnMinimumWidth(0, 24);
    grid->addWidget(m_create, 0, 0, 1, 3);
    grid->addWidget(createWhere, 1, 1, 1, 2);
    grid->addWidget(m_demo, 2, 1, 1, 2);
    grid->addWidget(m_open, 3, 0, 1, 3);
    grid->addWidget(m_openPath, 4, 1);
    grid->addWidget(browse, 4, 2);
    grid->addWidget(m_server, 5, 0, 1, 3);
    grid->addWidget(m_serverPath, 6, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&Continuer"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Continuer"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Quitter"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Quitter"));
    // accepted goes to the overridden accept(), which validates and writes before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);

    // Connected before the defaults are set, so checking m_create below already runs
    // updateEnabled; the explicit call after it leaves the enabled states matching the defaults.
    for (QRadioButton* choice : {m_create, m_open, m_server})
        connect(choice, &QRadioButton::toggled, this, &FirstStartDialog::updateEnabled);
    m_create->setChecked(true);
    m_demo->setChecked(true);
    updateEnabled();
    // Fixed starting width of 560 pixels, with the height the layout asks for.
    resize(560, sizeHint().height());
}

void FirstStartDialog::updateEnabled()
{
    // Radio buttons sharing a parent are auto-exclusive, so only the fields of the checked choice
    // are enabled.
    m_demo->setEnabled(m_create->isChecked());
    m_openPath->setEnabled(m_open->isChecked());
    m_serverPath->setEnabled(m_server->isChecked());
}

void FirstStartDialog::chooseFile()
{
    // The file dialog starts from whatever the path field holds; a cancelled dialog returns an
    // empty string and changes nothing.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Base de données Veskaro"), m_openPath->text(),
        QStringLiteral("Base Veskaro (VESKARO.gdb);;Bases Firebird (*.gdb *.fdb)"));
    if (!file.isEmpty()) {
        m_openPath->setText(QDir::toNativeSeparators(file));
        m_open->setChecked(true);
    }
}

Result<QString> FirstStartDialog::prepareDatabase()
{
    // Checked in this order: server, then open, and creation as the fallback when neither is
    // checked.
    if (m_server->isChecked()) {
        QString rep = m_serverPath->text().trimmed();
        // Trailing slashes are dropped but a single character is kept, so "host:/data/" becomes
        // "host:/data" and databaseFileIn gives "host:/data/" followed by the database file name.
        while (rep.endsWith(u'/') && rep.size() > 1)
            rep.chop(1);
        // The remote test is made on the full file path; an entry it refuses gets a message naming
        // the expected form, before any connection is tried.
        if (!db::isRemotePath(databaseFileIn(rep)))
            return Error::of(QStringLiteral("Indiquez le serveur et le répertoire de la base "
                                            "sous la forme serveur:/répertoire."));
        // Attaching once proves the server and file are reachable; only the directory, not the
        // file path, is returned for the configuration.
        VK_TRY(tryAttach(rep));
        return rep;
    }
    if (m_open->isChecked()) {
        // The typed path is trimmed and turned back to forward slashes before the file name is
        // examined.
        const QFileInfo file(QDir::fromNativeSeparators(m_openPath->text().trimmed()));
        // The program opens the file of this name in the configured directory.
        if (file.fileName().compare(Settings::kDatabaseFile, Qt::CaseSensitive) != 0)
            return Error::of(QStringLiteral("Choisissez un fichier nommé %1.")
                                 .arg(Settings::kDatabaseFile));
        // The name is checked before existence, so a wrongly named file gets the naming message
        // even if it exists.
        if (!file.isFile())
            return Error::of(QStringLiteral("Le fichier « %1 » n'existe pas.")
                                 .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        // The file's absolute directory becomes the configured place, since the program looks for
        // the fixed name inside it.
        const QString rep = file.absolutePath();
        VK_TRY(tryAttach(rep));
        return rep;
    }
    const QString rep = Settings::userDataDir();
    const QString path = databaseFileIn(rep);
    // An existing database at the target is never overwritten; the user is sent to the open choice
    // instead.
    if (QFileInfo::exists(path))
        return Error::of(QStringLiteral("Une base existe déjà : « %1 ». Choisissez « Ouvrir une "
                                        "base VESKARO.gdb existante » pour la reprendre.")
                             .arg(QDir::toNativeSeparators(path)));
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(rep))
        return Error::of(QStringLiteral("Impossible de créer le répertoire « %1 ».")
                             .arg(QDir::toNativeSeparators(rep)));
    auto db = schema::createDatabase(path);
    if (!db)
        return db.error();
    // With demo data asked for, a failed load drops the new database so the next start doesn't
    // find it and refuse to create.
    if (m_demo->isChecked()) {
        if (Status s = schema::addDemoData(*db); !s) {
            (void)db->drop();  // no half-made database left for the next start
            return s.error();
        }
    }
    // The connection is closed before the directory is returned for the configuration.
    VK_TRY(db->close());
    return rep;
}

Status FirstStartDialog::apply()
{
    // Nothing is written when the database step fails.
    auto rep = prepareDatabase();
    if (!rep)
        return rep.error();
    const QString iniPath = Settings::userIniPath();
    const QString templates = Settings::userDataDir() + QStringLiteral("/modeles");
    // The templates directory is created under the user data directory; a failure to create it
    // does not stop the ini being written.
    QDir().mkpath(templates);
    VK_TRY(Settings::writeIni(iniPath, *rep, templates));
    // Reloaded from the file just written, so m_settings matches what the next start will read.
    m_settings = Settings::load(iniPath);
    return {};
}

void FirstStartDialog::accept()
{
    // On error the message is shown and the dialog stays open for another choice.
    if (Status s = apply(); !s) {
        ui::showError(this, s.error());
        return;
    }
    QDialog::accept();
}

std::optional<Settings> startupSettings(const QStringList& arguments)
{
    QString given;
    // Scans from index 1, skipping the program name; both "--ini FILE" and "--ini=FILE" are read,
    // a later one overriding an earlier, and a final "--ini" without a value is ignored. For
    // example "--ini=/etc/v.ini" gives "/etc/v.ini".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--ini") && i + 1 < arguments.size())
            given = arguments[i + 1];
        else if (arguments[i].startsWith(QLatin1String("--ini=")))
            given = arguments[i].mid(6);
    }
    Settings settings = Settings::find(given);
    // A file named on purpose and missing is reported when connecting, not replaced.
    if (settings.iniFound || !given.isEmpty() || !qEnvironmentVariableIsEmpty("VESKARO_INI"))
        return settings;
    // The dialog gets the settings that were searched, so it can list where it looked.
    FirstStartDialog dialog(settings);
    // Quitting the dialog yields nothing, so the caller can stop the program.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

} // namespace vk::app
