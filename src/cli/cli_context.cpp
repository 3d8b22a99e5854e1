/*
 * Holds what every command-line command shares: the settings, a database attached on first use,
 * and UTF-8 stdout and stderr streams through which failures are reported. Args consumes options
 * and flags as they are read by removing them from its list. Whatever remains afterwards is
 * positional text or an unknown option. chooseCompany joins the two: it reads --company and
 * --exercise, checks that the company exists and fills in the default exercise.
 */
#include "cli_context.h"

#include "database.h"
#include "schema.h"

#include <cstdio>

namespace vk::cli {

Context::Context(Settings settings)
    : m_settings(std::move(settings)), m_out(stdout), m_err(stderr)
{
    // Both streams are set to UTF-8 explicitly because the French messages contain accented
    // letters.
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

const db::Database* Context::database()
{
    // The database is attached and upgraded once; later calls return the same object, and after a
    // failure m_db stays empty, so the next call tries again.
    if (!m_db) {
        auto db = db::Database::attach(m_settings.databasePath());
        if (!db) {
            fail(m_settings.connectionFailure(db.error()));
            return nullptr;
        }
        // A database made by an earlier version gets what this one adds first.
        if (Status s = schema::upgrade(*db); !s) {
            fail(s.error());
            return nullptr;
        }
        // Stored only once the schema upgrade has succeeded, so an unupgraded database is never
        // handed out.
        m_db.emplace(std::move(db.value()));
    }
    return &*m_db;
}

int Context::fail(const Error& e) { return fail(e.message); }

int Context::fail(const QString& message)
{
    m_err << message << Qt::endl;
    // Always returns kFailed, so a command can end with return ctx.fail(...).
    return kFailed;
}

bool Args::flag(const QString& name)
{
    // Removes every occurrence, so a repeated flag counts once and none is left to look unknown.
    return m_args.removeAll(name) > 0;
}

std::optional<QString> Args::option(const QString& name)
{
    std::optional<QString> value;
    // Every occurrence is consumed and the last one wins: "--company A --company=B" yields B. i
    // advances only when nothing was removed at that position.
    for (qsizetype i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            // A name given last with no value after it sets missingValue and is dropped, so it is
            // not also reported as unknown.
            if (i + 1 >= m_args.size()) {
                m_missingValue = true;
                m_args.removeAt(i);
                continue;
            }
            value = m_args[i + 1];
            m_args.remove(i, 2);
        } else if (m_args[i].startsWith(name + u'=')) {
            value = m_args[i].mid(name.size() + 1);
            m_args.removeAt(i);
        } else {
            ++i;
        }
    }
    return value;
}

QStringList Args::positional() const
{
    QStringList out;
    // Anything starting with "--" is never positional, so an option nobody read cannot be mistaken
    // for text.
    for (const QString& a : m_args)
        if (!a.startsWith(QStringLiteral("--")))
            out << a;
    return out;
}

QString Args::unknownOption() const
{
    for (const QString& a : m_args)
        if (a.startsWith(QStringLiteral("--")))
            return a;
    return {};
}

std::optional<CompanyChoice> chooseCompany(Context& ctx, Args& args)
{
    // Both options are read before any check, so they leave args even when the company is
    // rejected.
    auto code = args.option(QStringLiteral("--company"));
    auto exercise = args.option(QStringLiteral("--exercise"));
    if (!code || code->size() != 12) {
        ctx.fail(QStringLiteral("Indiquez la société avec --company suivi de son code de "
                                "12 caractères (matricule, clé, catégorie, établissement)."));
        return std::nullopt;
    }
    const db::Database* db = ctx.database();
    if (!db)
        return std::nullopt;
    // The 12 characters split as 7 for IDENTIFIANT, then 1 each for CLE and CATEGORIE, then 3 for
    // ETABSECONDAIRE.
    auto rows = db->query(
        QStringLiteral("SELECT EXERCICE FROM SOCIETE WHERE IDENTIFIANT = :i AND CLE = :c "
                       "AND CATEGORIE = :k AND ETABSECONDAIRE = :e"),
        {{QStringLiteral("i"), code->left(7)},
         {QStringLiteral("c"), code->mid(7, 1)},
         {QStringLiteral("k"), code->mid(8, 1)},
         {QStringLiteral("e"), code->mid(9, 3)}});
    if (!rows) {
        ctx.fail(rows.error());
        return std::nullopt;
    }
    if (rows->rows.empty()) {
        ctx.fail(QStringLiteral("Société inconnue : %1").arg(*code));
        return std::nullopt;
    }
    CompanyChoice choice{*code, {}};
    if (exercise) {
        bool ok = false;
        int year = exercise->toInt(&ok);
        // Needs four characters that parse as a year of at least 1900: "2024" passes, while "24"
        // and "1899" fail.
        if (!ok || exercise->size() != 4 || year < 1900) {
            ctx.fail(QStringLiteral("Exercice invalide : %1 (année sur quatre chiffres)")
                         .arg(*exercise));
            return std::nullopt;
        }
        choice.exercise = *exercise;
    } else {
        // Without --exercise, the exercise is the EXERCICE of the first matching row, and a NULL
        // becomes "0".
        QVariant v = rows->rows.front().front();
        choice.exercise = v.isNull() ? QStringLiteral("0") : QString::number(v.toInt());
    }
    return choice;
}

} // namespace vk::cli
