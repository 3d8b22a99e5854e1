#include "settings.h"

#include "ini_file.h"

#include <QDir>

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
    s.rep = ini.value(QStringLiteral("CheminBase"), QStringLiteral("Rep"), kMissingRep);
    s.modelesExcel =
        ini.value(QStringLiteral("CheminBase"), QStringLiteral("Modelessexcel"), kMissingExcelDir);
    return s;
}

} // namespace vk
