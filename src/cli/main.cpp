/*
 * Dispatches the veskaro-cli subcommands. main ignores SIGXFSZ, reserves the interruption signals,
 * builds the application with makeApplication and only then installs the handlers. It strips --ini
 * from the arguments and matches the first word left against kCommands. The matching handler runs
 * with a Context built from the settings and an Args of the remaining words. Its result becomes
 * the exit status: an interrupted run that did not succeed returns the interruption status, and a
 * kUsage not already explained gets its reason and the command's usage line on stderr.
 */
#include "cli_context.h"
#include "cli_commands.h"
#include "interruption.h"

#include <QCoreApplication>

#include <csignal>
#include <cstring>

using namespace vk::cli;

namespace {

// Each entry holds the exact name matched, the usage line, the summary and the handler. printUsage
// lists them in this order.
const Command kCommands[] = {
    {"init-db", "init-db [--demo] [--force]",
     "Crée la base VESKARO.gdb du répertoire Rep (--demo : avec la société de démonstration ; "
     "--force : remplace une base existante).",
     runInitDb},
    {"sql", "sql \"STATEMENT\"",
     "Exécute une instruction SQL et affiche ses lignes (séparateur ;).", runSql},
    {"verify", "verify --company CODE12 [--exercise YYYY] [--annex N]",
     "Vérifie les annexes d'une société et liste les anomalies.", runVerify},
    {"tej-xml", "tej-xml --company CODE12 --declaration N --out REPERTOIRE",
     "Écrit le fichier XML TEJ d'une déclaration mensuelle après l'avoir contrôlé.", runTejXml},
    {"recap", "recap --company CODE12 [--exercise YYYY]",
     "Calcule et affiche le tableau récapitulatif de la déclaration annuelle.", runRecap},
    {"generate",
     "generate --company CODE12 | --all [--exercise YYYY] [--type 0|1|2] [--strict] --out DIR",
     "Génère les fichiers de dépôt de la déclaration annuelle (tous écrits ou aucun).",
     runGenerate},
    {"print", "print DOCUMENT --company CODE12 [--exercise YYYY] [options] --out FICHIER.pdf "
              "(voir print --help)",
     "Imprime un état en PDF (print --help liste les documents et leurs options).", runPrint},
    {"annexes-from-journal",
     "annexes-from-journal --company CODE12 [--exercise YYYY] --from DD/MM/YYYY --to DD/MM/YYYY",
     "Reporte les retenues du journal de la période dans les annexes.", runAnnexesFromJournal},
    {"annex1-from-salaries", "annex1-from-salaries --company CODE12 [--exercise YYYY]",
     "Remplit l'annexe I à partir des salaires du personnel.", runAnnex1FromSalaries},
    {"import-payroll", "import-payroll --company CODE12 [--exercise YYYY] [--payroll PATH]",
     "Importe les salaires depuis la base de paie.", runImportPayroll},
    {"reconcile",
     "reconcile --company CODE12 [--exercise YYYY] [--all] [--out FICHIER.xlsx|FICHIER.pdf]",
     "Rapproche par bénéficiaire le journal, les déclarations mensuelles et les annexes "
     "(--out : le rapport en .xlsx ou .pdf).",
     runReconcile},
    {"import", "import --table ANNEXEI|...|TIERS|PERSONNEL|SOCIETE --file F [--template T]",
     "Importe un classeur (.xlsx, .xls, .csv) dans une table.", runImport},
    {"history", "history --company CODE12 [--exercise YYYY] [--table T] [--since DD/MM/YYYY]",
     "Affiche l'historique des modifications et des dépôts d'une société.", runHistory},
    {"filings", "filings --company CODE12 [--exercise YYYY] | --restore NUMERO --out DIR",
     "Liste les fichiers déposés conservés ; --restore les réécrit dans un répertoire.",
     runFilings},
    {"status", "status [--company CODE12] [--exercise YYYY]",
     "Affiche où en est chaque société : lignes des annexes, lignes non vérifiées, dernier "
     "dépôt, mois déclarés, écarts et avertissements.",
     runStatus},
};

// Written to stderr when no command is given, or to stdout for --help and help.
void printUsage(QTextStream& out)
{
    out << "Utilisation : veskaro-cli [--ini FICHIER] COMMANDE [options]\n\nCommandes :\n";
    for (const Command& c : kCommands)
        out << "  " << c.usage << "\n      " << c.summary << '\n';
    out << "\nveskaro-cli COMMANDE --help affiche l'utilisation d'une commande.\n"
           "\nConfiguration (section CheminBase : Rep, Modelessexcel), cherchée dans l'ordre :\n"
           "  --ini FICHIER, la variable VESKARO_INI, ../CheminBase.ini depuis le répertoire\n"
           "  courant, $XDG_CONFIG_HOME/veskaro/CheminBase.ini (~/.config par défaut).\n"
           "\nStatut de sortie : 0 succès, 1 échec, 2 utilisation incorrecte,\n"
           "  130 ou 143 travail interrompu par SIGINT ou SIGTERM (rien n'est enregistré).\n";
    out.flush();
}

// Looks for --help or -h anywhere among the command's arguments, not just the first.
bool asksForHelp(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // A full disk or a file-size quota makes the write fail with a message, not the program.
    ::signal(SIGXFSZ, SIG_IGN);
#endif
    // Called before the application is created; the handlers are installed only after
    // makeApplication returns.
    vk::reserveInterruptionSignalsForMainThread();
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication& app = *application;
    // SIGINT/SIGTERM: the batch fails at its next step and is rolled back (see below).
    vk::installInterruptionHandlers();
    // global is used only to read --ini; the command's own Args is built later from rest.
    Args global(app.arguments().mid(1));
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);

    const std::optional<QString> ini = global.option(QStringLiteral("--ini"));
    QStringList rest = app.arguments().mid(1);
    // Drop "--ini FILE" (or "--ini=FILE") wherever it stands.
    for (qsizetype i = 0; i < rest.size();) {
        // At most two words are removed, so a trailing "--ini" with no value is removed on its
        // own.
        if (rest[i] == QLatin1String("--ini"))
            rest.remove(i, std::min<qsizetype>(2, rest.size() - i));
        else if (rest[i].startsWith(QLatin1String("--ini=")))
            rest.removeAt(i);
        else
            ++i;
    }
    // --ini with no file name is a usage error reported before any command runs.
    if (global.missingValue()) {
        err << "L'option --ini attend un nom de fichier.\n";
        return kUsage;
    }
    // No command at all prints the usage on stderr and exits 2. --help or help prints it on stdout
    // and exits 0.
    if (rest.isEmpty() || rest.front() == QLatin1String("--help")
        || rest.front() == QLatin1String("help")) {
        printUsage(rest.isEmpty() ? err : out);
        return rest.isEmpty() ? kUsage : kOk;
    }
    // The command name is taken off, so the handler's Args holds only that command's options.
    const QString name = rest.takeFirst();
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        // print explains its documents and options itself.
        if (asksForHelp(rest) && name != QLatin1String("print")) {
            out << "Utilisation : veskaro-cli [--ini FICHIER] " << c.usage << "\n" << c.summary
                << '\n';
            out.flush();
            return kOk;
        }
        // A fresh Context is built for the matched command from the settings that --ini or the
        // default search finds.
        Context ctx(vk::Settings::find(ini.value_or(QString())));
        Args args(rest);
        int code = c.run(ctx, args);
        // A batch the signal stopped: its transaction is rolled back as ctx goes, the files it
        // was writing were left as they were. One that finished first keeps its status.
        if (vk::interruptionSignal() && code != kOk) {
            err << vk::checkNotInterrupted().error().message << '\n';
            return vk::interruptedExitStatus();
        }
        // The reason for a usage error is added only when args.explained() is false. An unknown
        // option is reported before a missing value.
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
    // An unknown command name prints the full usage on stderr and exits 2.
    err << "Commande inconnue : " << name << '\n';
    printUsage(err);
    return kUsage;
}
