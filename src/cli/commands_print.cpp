// print: writes a document (or several, one after the other) into a PDF file, without any
// window.

#include "cli_context.h"
#include "cli_commands.h"
#include "documents.h"
#include "formats.h"
#include "recap.h"
#include "report_render.h"

#include <QGuiApplication>

#include <cstring>

namespace vk::cli {

namespace {

// The same usage text is printed by print --help.
const char* const kPrintUsage
    = "print DOCUMENT --company CODE12 [--exercise AAAA] [options] --out FICHIER.pdf";

// Each document name is padded to 22 characters so the descriptions line up. A document's extra
// options go on a second line, indented by the same 22 characters.
void printHelp(QTextStream& out)
{
    out << "Utilisation : veskaro-cli [--ini FICHIER] " << kPrintUsage << "\n\nDocuments :\n";
    for (const reports::DocumentKind& k : reports::documentKinds()) {
        out << "  " << k.name.leftJustified(22) << k.description << '\n';
        if (!k.options.isEmpty())
            out << "  " << QString(22, u' ') << k.options << '\n';
    }
    out << "\nOptions communes : --company CODE12 (société), --exercise AAAA (par défaut "
           "l'exercice de la société), --out FICHIER.pdf.\n"
           "Autres options : --du et --au (période, JJ/MM/AAAA, bornes comprises), --numero N "
           "(certificat), --tiers CODE, --type N (type de retenue), --annexe 1-7, --premier N et "
           "--dernier N (numéros d'ordre de l'annexe I), --type-declaration 1-5 (1 Spontannée, "
           "2 Régularisation, 3 Correction, 4 Taxation, 5 Arrêt d'Activité), --date JJ/MM/AAAA "
           "(date de la déclaration, aujourd'hui par défaut).\n";
    out.flush();
}

// Reads the typed options; a value that cannot be read stops everything with its message.
struct OptionReader {
    // The reader holds references only; it reads options from args and reports through ctx.
    Context& ctx;
    Args& args;
    // Set by any bad value. Callers check it once, after every option has been read.
    bool failed = false;

    // Returns nullopt both when the option is absent and when its value cannot be parsed; only the
    // second case sets failed.
    std::optional<QDate> date(const char* name)
    {
        const auto text = args.option(QLatin1String(name));
        if (!text)
            return std::nullopt;
        const auto d = vk::parseDate(*text);
        if (!d)
            fail(QStringLiteral("Date invalide pour %1 : « %2 » (format JJ/MM/AAAA).")
                     .arg(QLatin1String(name), *text));
        return d;
    }

    std::optional<int> number(const char* name, int min, int max)
    {
        const auto text = args.option(QLatin1String(name));
        if (!text)
            return std::nullopt;
        bool ok = false;
        // The value is trimmed before parsing. For example, --annexe 8 with the range 1 to 7 fails
        // with "nombre de 1 à 7".
        const int v = text->trimmed().toInt(&ok);
        if (!ok || v < min || v > max) {
            fail(QStringLiteral("Valeur invalide pour %1 : « %2 » (nombre de %3 à %4).")
                     .arg(QLatin1String(name), *text)
                     .arg(min)
                     .arg(max));
            return std::nullopt;
        }
        return v;
    }

    // Only the first bad value is reported; later ones just leave failed set.
    void fail(const QString& message)
    {
        if (!failed)
            ctx.fail(message);
        failed = true;
    }
};

} // namespace

// Scans argv before Qt sees it. It skips "--ini FILE" and "--ini=FILE", and the first other
// argument decides. Only print and reconcile get a QGuiApplication; every other command gets a
// plain QCoreApplication.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ini") == 0) {
            // Skips the value that follows --ini as well.
            ++i;
            continue;
        }
        if (std::strncmp(argv[i], "--ini=", 6) == 0)
            continue;
        // Stops at the first argument that is not --ini, so a later "print" word does not switch
        // the application type.
        print = std::strcmp(argv[i], "print") == 0 || std::strcmp(argv[i], "reconcile") == 0;
        break;
    }
    if (!print)
        return std::make_unique<QCoreApplication>(argc, argv);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Text needs a GUI application for its fonts; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Created after the environment variable is set, so the offscreen platform takes effect.
    return std::make_unique<QGuiApplication>(argc, argv);
}

int runPrint(Context& ctx, Args& args)
{
    // --help is answered before any option is checked, and it needs no company.
    if (args.flag(QStringLiteral("--help"))) {
        printHelp(ctx.out());
        return kOk;
    }
    reports::PrintOptions o;
    OptionReader read{ctx, args};
    const auto from = read.date("--du");
    const auto to = read.date("--au");
    const auto declared = read.date("--date");
    // Each number has its own range: --numero from 1, --tiers and the order numbers from 0, --type
    // up to 9999, --annexe 1 to 7, --type-declaration 1 to 5.
    o.number = read.number("--numero", 1, std::numeric_limits<int>::max());
    o.thirdParty = read.number("--tiers", 0, std::numeric_limits<int>::max());
    o.withholdingType = read.number("--type", 1, 9999);
    o.annex = read.number("--annexe", 1, 7);
    o.firstOrder = read.number("--premier", 0, std::numeric_limits<int>::max());
    o.lastOrder = read.number("--dernier", 0, std::numeric_limits<int>::max());
    const auto declarationType = read.number("--type-declaration", 1, 5);
    const auto out = args.option(QStringLiteral("--out"));
    // Company and exercise are checked against the database once the rest is known good.
    QStringList companyOptions;
    // --company and --exercise are copied into a separate list, so chooseCompany later reads them
    // from their own Args.
    for (const char* name : {"--company", "--exercise"})
        if (const auto v = args.option(QLatin1String(name)))
            companyOptions << QLatin1String(name) << *v;
    // Any bad value has already been reported by OptionReader, so kFailed adds no message.
    if (read.failed)
        return kFailed;
    const QStringList positional = args.positional();
    // Exactly one positional word is allowed: the document name.
    if (args.missingValue() || positional.size() != 1 || !args.unknownOption().isEmpty())
        return kUsage;
    const reports::DocumentKind* kind = reports::findDocumentKind(positional.front());
    if (!kind)
        return ctx.fail(QStringLiteral("Document inconnu : %1 (voir veskaro-cli print --help).")
                            .arg(positional.front()));
    // A period needs both bounds; one date alone is refused.
    if (from.has_value() != to.has_value())
        return ctx.fail(QStringLiteral("Indiquez les deux dates de la période : --du et --au."));
    if (!out || out->trimmed().isEmpty())
        return ctx.fail(QStringLiteral("Indiquez le fichier PDF à écrire avec --out."));
    // Options that were not given become null dates, and the declaration type defaults to 1.
    o.from = from.value_or(QDate());
    o.to = to.value_or(QDate());
    o.declarationDate = declared.value_or(QDate());
    o.declarationType = declarationType.value_or(1);

    Args companyArgs(companyOptions);
    const auto company = chooseCompany(ctx, companyArgs);
    if (!company)
        return kFailed;
    o.company = company->code;
    o.exercise = company->exercise;

    // The recap table holds whichever recap was computed last: compute this one's.
    if (kind->readsRecap)
        if (auto computed = filing::computeRecap(*ctx.database(), o.company, o.exercise);
            !computed)
            return ctx.fail(computed.error());
    // prepare builds the documents, and writePdf then writes them all, one after the other, into
    // the single --out file.
    auto documents = kind->prepare(*ctx.database(), o);
    if (!documents)
        return ctx.fail(documents.error());
    if (Status s = reports::writePdf(*documents, *out); !s)
        return ctx.fail(s.error());
    // The path is echoed as typed, without converting separators.
    ctx.out() << QStringLiteral("Document écrit : %1").arg(*out) << Qt::endl;
    return kOk;
}

} // namespace vk::cli
