#include "generation.h"

#include "annex_verification.h"
#include "declaration_files.h"
#include "filing_format.h"

#include <QDir>
#include <QFileInfo>

namespace vk::filing {

namespace {

Status checkRequest(const GenerationRequest& request)
{
    if (request.declarationType < kSpontaneous || request.declarationType > kRedress)
        return Error::of(QStringLiteral("Type de déclaration invalide (%1) : 0 spontané, "
                                        "1 régularisation ou 2 redressement.")
                             .arg(request.declarationType));
    bool digits = request.exercise.size() == 4;
    for (QChar c : request.exercise)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return Error::of(QStringLiteral("Exercice invalide : « %1 » (année sur quatre "
                                        "chiffres).").arg(request.exercise));
    if (request.directory.trimmed().isEmpty())
        return Error::of(QStringLiteral("Indiquez l'emplacement des fichiers résultats."));
    if (!QFileInfo(request.directory).isDir())
        return Error::of(QStringLiteral("Le répertoire « %1 » n'existe pas.")
                             .arg(QDir::toNativeSeparators(request.directory)));
    return {};
}

// Verification (when asked), recap, corrections, then the files built and written together.
Result<GenerationReport> run(const db::Database& db, const GenerationRequest& request,
                             const GenerationProgress& progress, bool verify)
{
    VK_TRY(checkRequest(request));
    auto company = readDeclaringCompany(db, request.company, request.exercise);
    if (!company)
        return company.error();
    const FilingFormat& format = filingFormatFor(request.exercise.toInt());

    // [verify], recap, checks, DECEMP_, seven annexes, write
    const int stepCount = verify ? 12 : 11;
    int step = 0;
    auto report = [&](const QString& what) {
        if (progress)
            progress(step++, stepCount, what);
    };

    if (verify) {
        report(QStringLiteral("Vérification des annexes"));
        VK_TRY(annexes::verifyAllAnnexes(db, request.company, request.exercise));
    }

    report(QStringLiteral("Calcul du tableau récapitulatif"));
    auto recap = computeRecap(db, request.company, request.exercise);
    if (!recap)
        return recap.error();
    GenerationReport result;
    result.present = recap->present;
    for (const RecapCorrection& c : request.corrections) {
        VK_TRY(applyCorrection(recap->lines, c));
        VK_TRY(correctRecapLine(db, c));
        result.correctedLines.push_back(c.ordre);
    }

    result.formatVersion = format.version;

    report(QStringLiteral("Contrôles avant dépôt"));
    auto warnings = checkBeforeFiling(db, request.company, request.exercise);
    if (!warnings)
        return warnings.error();
    if (!warnings->empty() && request.confirmWarnings && !request.confirmWarnings(*warnings))
        return Error::of(QStringLiteral("Génération abandonnée : %1 avertissement(s) avant "
                                        "dépôt ; aucun fichier n'a été écrit.")
                             .arg(warnings->size()));
    result.warnings = std::move(*warnings);

    std::vector<OutputFile> files;
    report(QStringLiteral("Préparation de %1").arg(declarationFileName(request.exercise)));
    auto declaration = buildDeclarationFile(format, *company, recap->present, recap->lines);
    if (!declaration)
        return declaration.error();
    files.push_back(std::move(*declaration));
    for (int annex = 1; annex <= 7; ++annex) {
        report(QStringLiteral("Préparation de %1").arg(annexFileName(annex, request.exercise)));
        if (!recap->present[size_t(annex - 1)])
            continue;
        auto file = buildAnnexFile(db, format, annex, *company, request.declarationType);
        if (!file)
            return file.error();
        files.push_back(std::move(*file));
    }

    report(QStringLiteral("Écriture des fichiers"));
    VK_TRY(writeFilesTogether(request.directory, files));
    for (const OutputFile& f : files)
        result.files << f.name;
    if (progress)
        progress(stepCount, stepCount, QStringLiteral("Fichiers de déclaration Crées"));
    return result;
}

} // namespace

Result<GenerationReport> generateDeclaration(const db::Database& db,
                                             const GenerationRequest& request,
                                             const GenerationProgress& progress)
{
    return run(db, request, progress, true);
}

Result<GenerationReport> writeDeclarationFiles(const db::Database& db,
                                               const GenerationRequest& request,
                                               const GenerationProgress& progress)
{
    return run(db, request, progress, false);
}

} // namespace vk::filing
