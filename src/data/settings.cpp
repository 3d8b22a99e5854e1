/*
 * Settings are read from an INI file: find() chooses which file, and load() reads its CheminBase
 * section and records whether the file and its Rep key were there. connectionFailure() later turns
 * those flags and the searched list into an explanation appended to a database error.
 * userIniPath() and userDataDir() follow the XDG base directory variables, and writeIni() writes a
 * file in the layout load() reads.
 */
#include "settings.h"

#include "ini_file.h"
#include "saved_file.h"

#include <QDir>
#include <QFileInfo>

namespace vk {

const QString Settings::kMissingRep = QStringLiteral("Vérifier le chemin de la base!");
const QString Settings::kMissingExcelDir = QStringLiteral("Répertoire excel non défini!");
const QString Settings::kDatabaseFile = QStringLiteral("VESKARO.gdb");

Settings Settings::load(const QString& iniPath)
{
    Settings s;
    s.iniPath = QDir::current().absoluteFilePath(iniPath);
    IniFile ini = IniFile::load(s.iniPath);
    s.iniFound = ini.exists();
    // rep falls back to the warning text, which is not empty, so a second read with an empty
    // default tests presence: a missing key, or Rep= with nothing after it, leaves repFound false.
    s.rep = ini.value(QStringLiteral("CheminBase"), QStringLiteral("Rep"), kMissingRep);
    s.repFound = !ini.value(QStringLiteral("CheminBase"), QStringLiteral("Rep"), {}).isEmpty();
    s.modelesExcel =
        ini.value(QStringLiteral("CheminBase"), QStringLiteral("Modelessexcel"), kMissingExcelDir);
    return s;
}

namespace {

// An XDG base directory: the variable when it holds an absolute path (the specification of
// these variables says to ignore relative ones), else the fallback under the home directory.
QString xdgDirectory(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + fallbackUnderHome;
}

} // namespace

QString Settings::userIniPath()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"))
        + QStringLiteral("/veskaro/CheminBase.ini");
}

QString Settings::userDataDir()
{
    return xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"))
        + QStringLiteral("/veskaro");
}

Settings Settings::find(const QString& givenIni)
{
    QString chosen = givenIni;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("VESKARO_INI");
    // A file named explicitly is loaded even when absent, and searched then lists only it, so
    // searchedText() gives the single-file sentence.
    if (!chosen.isEmpty()) {
        Settings s = load(chosen);
        s.searched = {s.iniPath};
        return s;
    }
    const QStringList candidates = {
        QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLatin1(kDefaultIni))),
        userIniPath()};
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            Settings s = load(candidate);
            s.searched = candidates;
            return s;
        }
    }
    // When no candidate exists, the first is loaded anyway, so iniPath names ../CheminBase.ini and
    // iniFound is false.
    Settings s = load(candidates.front());
    s.searched = candidates;
    return s;
}

QString Settings::searchedText() const
{
    QStringList names;
    for (const QString& path : searched)
        names << QStringLiteral("« %1 »").arg(QDir::cleanPath(path));
    // For example, after find() finds no file, names holds two entries and the longer sentence
    // lists both in search order.
    if (names.size() == 1)
        return QStringLiteral("Fichier de configuration introuvable : %1.").arg(names.front());
    return QStringLiteral("Aucun fichier de configuration trouvé ; cherchés dans l'ordre : %1 "
                          "(--ini FICHIER ou la variable VESKARO_INI en indiquent un autre).")
        .arg(names.join(QStringLiteral(", ")));
}

Status Settings::writeIni(const QString& path, const QString& rep, const QString& modelesExcel)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return Error{QStringLiteral("Impossible de créer le répertoire « %1 ».").arg(dir)};
    // Both values go in through one arg() call, so a "%2" inside rep is not itself replaced; the
    // values are written without escaping.
    const QString text = QStringLiteral("[CheminBase]\nRep=%1\nModelessexcel=%2\n")
                             .arg(rep, modelesExcel);
    return saveFile(path, text.toUtf8());
}

Error Settings::connectionFailure(const Error& error) const
{
    const QString ini = QDir::toNativeSeparators(iniPath);
    QString why;
    if (!iniFound && searched.size() > 1)
        why = searchedText();  // every place looked in, not only the first
    else if (!iniFound)
        why = QStringLiteral("Fichier de configuration introuvable : « %1 » (il doit donner, "
                             "dans sa section [CheminBase], le répertoire de la base en Rep=).")
                  .arg(ini);
    else if (!repFound)
        why = QStringLiteral("Le fichier de configuration « %1 » ne donne pas le répertoire de "
                             "la base : Rep= manque ou est vide dans sa section [CheminBase].")
                  .arg(ini);
    else
        why = QStringLiteral("Répertoire de la base lu dans « %1 » : Rep=%2").arg(ini, rep);
    // gdsCode and rowConflict are carried over, so callers that test them still see the original
    // error.
    return Error{error.message + u'\n' + why, error.gdsCode, error.rowConflict};
}

} // namespace vk
