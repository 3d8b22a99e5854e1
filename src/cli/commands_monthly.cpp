// tej-xml: the monthly withholding declaration as the TEJ platform's XML file.

#include "cli_context.h"
#include "cli_commands.h"
#include "tej_declaration.h"

#include <QDir>

namespace vk::cli {

int runTejXml(Context& ctx, Args& args)
{
    const std::optional<QString> number = args.option(QStringLiteral("--declaration"));
    const std::optional<QString> out = args.option(QStringLiteral("--out"));
    // --declaration and --out are required and are checked before the company is chosen.
    if (!number || !out || args.missingValue())
        return kUsage;
    const std::optional<CompanyChoice> company = chooseCompany(ctx, args);
    if (!company)
        return kFailed;
    if (!args.unknownOption().isEmpty() || !args.positional().isEmpty())
        return kUsage;
    // The number must parse as an integer of 1 or more; "0" and "12a" are both rejected.
    bool ok = false;
    const int declaration = number->toInt(&ok);
    if (!ok || declaration <= 0)
        return ctx.fail(QStringLiteral("Numéro de déclaration invalide : %1").arg(*number));

    const db::Database* db = ctx.database();
    if (!db)
        return kFailed;
    // Looks up which company owns the declaration before anything is written.
    auto owner = db->scalar(QStringLiteral("SELECT CODESOCIETE FROM DECLARATIONMOIS "
                                           "WHERE NUMERO = :n"),
                            {{QStringLiteral("n"), declaration}});
    if (!owner)
        return ctx.fail(owner.error());
    // A null value means no DECLARATIONMOIS row has this number.
    if (owner->isNull())
        return ctx.fail(QStringLiteral("La déclaration mensuelle n° %1 n'existe pas.")
                            .arg(declaration));
    // The stored code is trimmed before it is compared. A declaration that belongs to another
    // company is refused rather than written under the chosen one.
    if (owner->toString().trimmed() != company->code)
        return ctx.fail(QStringLiteral("La déclaration mensuelle n° %1 n'est pas une déclaration "
                                       "de la société %2.")
                            .arg(declaration)
                            .arg(company->code));
    // writeTejFile returns the path it wrote inside the --out directory, and that path is printed.
    auto path = monthly::writeTejFile(*db, declaration, *out);
    if (!path)
        return ctx.fail(path.error());
    ctx.out() << QDir::toNativeSeparators(*path) << Qt::endl;
    return kOk;
}

} // namespace vk::cli
