// init-db and sql: creating the database and running one statement.

#include "cli_context.h"
#include "cli_commands.h"
#include "formats.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vk::cli {

int runInitDb(Context& ctx, Args& args)
{
    // Flags are consumed first, so the leftover checks see only what was not understood.
    const bool demo = args.flag(QStringLiteral("--demo"));
    const bool force = args.flag(QStringLiteral("--force"));
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    // Without a configuration the path would be the placeholder text, made into a directory.
    if (!ctx.settings().iniFound)
        return ctx.fail(ctx.settings().searchedText());
    const QString path = ctx.settings().databasePath();
    // For a remote path, the local existence check and the directory creation below are skipped.
    const bool remote = db::isRemotePath(path);

    // An existing local file is kept unless --force is given.
    if (!remote && QFile::exists(path) && !force)
        return ctx.fail(QStringLiteral("La base « %1 » existe déjà : utilisez --force pour "
                                       "la remplacer.")
                            .arg(path));
    if (force) {
        // With --force, an existing database is dropped through its own attachment. A failed
        // attach counts as nothing to drop for a remote path or a missing local file, but stops
        // the command when a local file exists.
        if (auto old = db::Database::attach(path)) {
            if (Status s = old->drop(); !s)
                return ctx.fail(s.error().withContext(
                    QStringLiteral("Impossible de supprimer la base existante « %1 »").arg(path)));
        } else if (!remote && QFile::exists(path)) {
            return ctx.fail(old.error());
        }
    }
    // The parent directory is created, with its ancestors, before the database.
    if (!remote && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return ctx.fail(QStringLiteral("Impossible de créer le répertoire « %1 ».")
                            .arg(QFileInfo(path).absolutePath()));

    auto db = schema::createDatabase(path);
    if (!db)
        return ctx.fail(db.error());
    if (demo) {
        // When the demo data fails, the new database is dropped again, ignoring that drop's
        // status, and the data error is reported.
        if (Status s = schema::addDemoData(*db); !s) {
            (void)db->drop();
            return ctx.fail(s.error());
        }
    }
    // A failing close also fails the command, before the success message.
    if (Status s = db->close(); !s)
        return ctx.fail(s.error());
    ctx.out() << QStringLiteral("Base créée : %1").arg(path) << Qt::endl;
    return kOk;
}

int runSql(Context& ctx, Args& args)
{
    const QStringList text = args.positional();
    if (text.size() != 1 || text.front().trimmed().isEmpty())
        return kUsage;
    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // The statement runs as typed, like the script box: nothing is parsed out of it.
    auto st = db->prepareTyped(text.front());
    // The statement is prepared as typed, so a syntax error is reported with the "Erreur SQL"
    // context before anything runs.
    if (!st)
        return ctx.fail(st.error().withContext(QStringLiteral("Erreur SQL")));
    // Fetching runs the statement. On failure the transaction is rolled back, otherwise it is
    // committed before anything is printed.
    auto rows = st->fetchAll();
    if (!rows) {
        (void)db->rollbackRetaining();
        return ctx.fail(rows.error().withContext(QStringLiteral("Erreur SQL")));
    }
    if (Status s = db->commitRetaining(); !s)
        return ctx.fail(s.error());
    // A statement without result columns, such as an UPDATE, prints only a confirmation.
    if (rows->columns.empty()) {
        ctx.out() << QStringLiteral("Sql Exécuté") << Qt::endl;
        return kOk;
    }
    QStringList header;
    for (const auto& c : rows->columns)
        header << c.name;
    // The header and each row are joined with semicolons; each cell is formatted by formatPlain
    // with its own column's description.
    ctx.out() << header.join(u';') << '\n';
    for (const auto& row : rows->rows) {
        QStringList cells;
        for (size_t i = 0; i < row.size(); ++i)
            cells << formatPlain(row[i], rows->columns[i]);
        ctx.out() << cells.join(u';') << '\n';
    }
    ctx.out().flush();
    return kOk;
}

} // namespace vk::cli
