#include "cli_context.h"
#include "commands.h"

#include <QCoreApplication>

#include <csignal>
#include <cstring>

using namespace vk::cli;

namespace {

const Command kCommands[] = {
    {"init-db", "init-db [--demo] [--force]", runInitDb},
    {"sql", "sql \"STATEMENT\"", runSql},
    {"verify", "verify --company CODE12 [--exercise YYYY] [--annex N]", runVerify},
    {"tej-xml", "tej-xml --company CODE12 --declaration N --out REPERTOIRE", runTejXml},
    {"recap", "recap --company CODE12 [--exercise YYYY]", runRecap},
    {"generate",
     "generate --company CODE12 | --all [--exercise YYYY] [--type 0|1|2] [--strict] --out DIR",
     runGenerate},
    {"print", "print DOCUMENT --company CODE12 [--exercise YYYY] [options] --out FICHIER.pdf "
              "(voir print --help)",
     runPrint},
    {"annexes-from-journal",
     "annexes-from-journal --company CODE12 [--exercise YYYY] --from DD/MM/YYYY --to DD/MM/YYYY",
     runAnnexesFromJournal},
    {"annex1-from-salaries", "annex1-from-salaries --company CODE12 [--exercise YYYY]",
     runAnnex1FromSalaries},
    {"import-payroll", "import-payroll --company CODE12 [--exercise YYYY] [--payroll PATH]",
     runImportPayroll},
    {"reconcile",
     "reconcile --company CODE12 [--exercise YYYY] [--all] [--out FICHIER.xlsx|FICHIER.pdf]",
     runReconcile},
    {"import", "import --table ANNEXEI|...|TIERS|PERSONNEL|SOCIETE --file F [--template T]",
     runImport},
    {"history", "history --company CODE12 [--exercise YYYY] [--table T] [--since DD/MM/YYYY]",
     runHistory},
    {"filings", "filings --company CODE12 [--exercise YYYY] | --restore NUMERO --out DIR",
     runFilings},
};

void printUsage(QTextStream& out)
{
    out << "Utilisation : veskaro-cli [--ini FICHIER] COMMANDE [options]\n\nCommandes :\n";
    for (const Command& c : kCommands)
        out << "  veskaro-cli [--ini FICHIER] " << c.usage << '\n';
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // A full disk or a file-size quota makes the write fail with a message, not the program.
    ::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication& app = *application;
    Args global(app.arguments().mid(1));
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);

    const std::optional<QString> ini = global.option(QStringLiteral("--ini"));
    QStringList rest = app.arguments().mid(1);
    // Drop "--ini FILE" (or "--ini=FILE") wherever it stands.
    for (qsizetype i = 0; i < rest.size();) {
        if (rest[i] == QLatin1String("--ini"))
            rest.remove(i, std::min<qsizetype>(2, rest.size() - i));
        else if (rest[i].startsWith(QLatin1String("--ini=")))
            rest.removeAt(i);
        else
            ++i;
    }
    if (global.missingValue()) {
        err << "L'option --ini attend un nom de fichier.\n";
        return kUsage;
    }
    if (rest.isEmpty() || rest.front() == QLatin1String("--help")
        || rest.front() == QLatin1String("help")) {
        printUsage(rest.isEmpty() ? err : out);
        return rest.isEmpty() ? kUsage : kOk;
    }
    const QString name = rest.takeFirst();
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        Context ctx(ini ? vk::Settings::load(*ini) : vk::Settings::load());
        Args args(rest);
        int code = c.run(ctx, args);
        if (code == kUsage && !args.explained()) {
            QString unknown = args.unknownOption();
            if (!unknown.isEmpty())
                err << "Option inconnue : " << unknown << '\n';
            else if (args.missingValue())
                err << "Une option attend une valeur.\n";
            err << "Utilisation : veskaro-cli [--ini FICHIER] " << c.usage << '\n';
        }
        return code;
    }
    err << "Commande inconnue : " << name << '\n';
    printUsage(err);
    return kUsage;
}
