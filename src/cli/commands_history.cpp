// history and filings: who changed which row, and the filed sets written out again.

#include "cli_context.h"
#include "cli_commands.h"
#include "filing_history.h"
#include "formats.h"
#include "history.h"

#include <QDir>

namespace vk::cli {

namespace {

// A field of a ';'-separated line: quoted when it holds the separator, a quote or a line
// break, so that every line keeps its nine fields.
QString field(const QString& text)
{
    // Returns the text unchanged when it holds none of ';', '"', CR or LF. Otherwise it wraps the
    // text in quotes and doubles each inner quote, so a;b becomes "a;b" and say "hi" becomes "say
    // ""hi""".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, so the outer quotes are not
    // doubled too.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Day first, then month and a four-digit year, with a 24-hour time to the second; both listings
// use this same format.
QString stamp(const QDateTime& at) { return at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// --company CODE12 (a company that no longer exists keeps its history) and --exercise YYYY.
bool readScope(Context& ctx, Args& args, QString& company, QString& exercise)
{
    // Both options are read before either is checked, so they are consumed even when the company
    // check fails first.
    const auto code = args.option(QStringLiteral("--company"));
    const auto year = args.option(QStringLiteral("--exercise"));
    // Only the length of the code is checked here, not its content. A missing or empty --company
    // fails the same way.
    if (!code || code->size() != 12) {
        ctx.fail(QStringLiteral("Indiquez la société avec --company suivi de son code de "
                                "12 caractères (matricule, clé, catégorie, établissement)."));
        return false;
    }
    company = *code;
    // --exercise is optional; when it is absent, exercise keeps whatever the caller passed in,
    // which is an empty string for both callers.
    if (year) {
        bool ok = false;
        const int y = year->toInt(&ok);
        // "24" fails on length, "0999" parses but is below 1900, and "20x4" fails to parse; "2024"
        // passes.
        if (!ok || year->size() != 4 || y < 1900) {
            ctx.fail(QStringLiteral("Exercice invalide : %1 (année sur quatre chiffres)")
                         .arg(*year));
            return false;
        }
        exercise = *year;
    }
    return true;
}

} // namespace

int runHistory(Context& ctx, Args& args)
{
    history::HistoryFilter filter;
    // readScope has already reported its own failure, so kFailed adds nothing. An option given
    // without its value becomes kUsage instead, so main can print the usage line.
    if (!readScope(ctx, args, filter.company, filter.exercise))
        return args.missingValue() ? kUsage : kFailed;
    if (auto table = args.option(QStringLiteral("--table")))
        filter.table = table->trimmed().toUpper();
    if (auto since = args.option(QStringLiteral("--since"))) {
        const std::optional<QDate> date = parseDate(*since);
        // A text that parses to an invalid date is rejected too, not only one that cannot be
        // parsed.
        if (!date || !date->isValid())
            return ctx.fail(QStringLiteral("Date invalide : « %1 » (JJ/MM/AAAA).").arg(*since));
        filter.since = *date;
    }
    // Leftover options and positional words are checked only after every known option has been
    // read.
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    // A missing database returns kFailed with no message written here.
    if (!db)
        return kFailed;
    auto lines = history::readHistory(*db, filter);
    if (!lines)
        return ctx.fail(lines.error());
    // The header has nine columns. The timestamp, table, operation and column are written without
    // quoting; the free-text fields go through field().
    ctx.out() << "DATEHEURE;UTILISATEUR;POSTE;TABLE;CLE;OPERATION;COLONNE;AVANT;APRES\n";
    for (const history::HistoryLine& l : *lines)
        ctx.out() << stamp(l.at) << ';' << field(l.user) << ';' << field(l.workstation) << ';'
                  << l.table << ';' << field(l.key) << ';' << l.operation << ';' << l.column
                  << ';' << field(l.before) << ';' << field(l.after) << '\n';
    ctx.out().flush();
    return kOk;
}

int runFilings(Context& ctx, Args& args)
{
    // --restore switches to a separate mode: no company or exercise is read, and only --out is
    // needed besides.
    if (auto restore = args.option(QStringLiteral("--restore"))) {
        const auto out = args.option(QStringLiteral("--out"));
        bool ok = false;
        const int number = restore->toInt(&ok);
        // The filing number must parse as an integer of 1 or more, so "0", "-3" and "abc" are all
        // rejected.
        if (!ok || number <= 0)
            return ctx.fail(QStringLiteral("Numéro de dépôt invalide : « %1 ».").arg(*restore));
        if (!out || out->trimmed().isEmpty())
            return ctx.fail(QStringLiteral("Indiquez le répertoire avec --out."));
        if (args.missingValue() || !args.unknownOption().isEmpty()
            || !args.positional().isEmpty())
            return kUsage;
        const db::Database* db = ctx.database();
        if (!db)
            return kFailed;
        auto written = history::restoreFiling(*db, number, *out);
        if (!written)
            return ctx.fail(written.error());
        // Prints each path that restoreFiling returns, one per line, using the platform's
        // separators.
        for (const QString& path : *written)
            ctx.out() << QDir::toNativeSeparators(path) << '\n';
        ctx.out().flush();
        return kOk;
    }
    QString company;
    QString exercise;
    if (!readScope(ctx, args, company, exercise))
        return args.missingValue() ? kUsage : kFailed;
    if (args.missingValue() || !args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // When --exercise is omitted, exercise is empty and toInt() gives 0, which is what readFilings
    // receives.
    auto sets = history::readFilings(*db, company, exercise.toInt());
    if (!sets)
        return ctx.fail(sets.error());
    ctx.out() << "NUMERO;DATEHEURE;UTILISATEUR;EXERCICE;MOIS;TYPE;FICHIER;TAILLE;SHA256\n";
    // Each file gets its own line, so a set of three files gives three lines that repeat the set's
    // number, time, user, exercise, month and type.
    for (const history::FiledSet& set : *sets)
        for (const history::FiledFileInfo& f : set.files)
            ctx.out() << set.number << ';' << stamp(set.at) << ';' << field(set.user) << ';'
                      << set.exercise << ';' << (set.month > 0 ? QString::number(set.month) : "")
                      << ';' << set.type << ';' << field(f.name) << ';' << f.size << ';'
                      << f.sha256 << '\n';
    ctx.out().flush();
    return kOk;
}

} // namespace vk::cli
