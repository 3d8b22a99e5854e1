#include "generation.h"

#include "annex_rows.h"
#include "annex_verification.h"
#include "company_key.h"
#include "declaration_files.h"
#include "filing_history.h"
#include "filing_format.h"
#include "interruption.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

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
    // The company code names the files: a code made outside the company window is refused.
    VK_TRY(data::checkCompanyCode(request.company));
    if (request.directory.trimmed().isEmpty())
        return Error::of(QStringLiteral("Indiquez l'emplacement des fichiers résultats."));
    if (!QFileInfo(request.directory).isDir())
        return Error::of(QStringLiteral("Le répertoire « %1 » n'existe pas.")
                             .arg(QDir::toNativeSeparators(request.directory)));
    return {};
}

// Verification (when asked), recap, corrections, then the files built and written together.
// The annex files and the checks are made from the rows as the verification leaves them, in
// the same pass: the rows are read once.
Result<GenerationReport> run(const db::Database& db, const GenerationRequest& request,
                             const GenerationProgress& progress, bool verify)
{
    VK_TRY(checkRequest(request));
    auto company = readDeclaringCompany(db, request.company, request.exercise);
    if (!company)
        return company.error();
    const FilingFormat& format = filingFormatFor(request.exercise.toInt());

    // seven annexes, recap, checks, DECEMP_, write
    const int stepCount = 11;
    int step = 0;
    auto report = [&](const QString& what) {
        if (progress)
            progress(step++, stepCount, what);
    };

    FilingChecks checks(format);
    checks.checkCompany(*company);
    std::vector<std::unique_ptr<AnnexFileBuilder>> builders;
    for (int annex = 1; annex <= 7; ++annex) {
        report(verify ? QStringLiteral("Vérification de l'%1").arg(annexName(annex))
                      : QStringLiteral("Lecture de l'%1").arg(annexName(annex)));
        builders.push_back(std::make_unique<AnnexFileBuilder>(format, annex, *company,
                                                              request.declarationType));
        AnnexFileBuilder& builder = *builders.back();
        auto visit = [&](const std::vector<db::ColumnInfo>& columns, const db::Row& row) {
            builder.add(columns, row);
            checks.checkRow(annex, columns, row);
        };
        if (verify) {
            auto verified = annexes::runVerification(db, annex, request.company,
                                                     request.exercise, visit);
            if (!verified)
                return verified.error();
        } else {
            VK_TRY(readAnnexRows(db, annex, request.company, request.exercise, visit));
        }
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
    std::vector<FilingWarning> warnings = checks.takeWarnings();
    if (request.extraChecks) {
        auto extra = request.extraChecks(db, request.company, request.exercise);
        if (!extra)
            return extra.error();
        warnings.insert(warnings.end(), extra->begin(), extra->end());
    }
    if (!warnings.empty() && request.confirmWarnings && !request.confirmWarnings(warnings))
        return Error::of(QStringLiteral("Génération abandonnée : %1 avertissement(s) avant "
                                        "dépôt ; aucun fichier n'a été écrit.")
                             .arg(warnings.size()));
    result.warnings = std::move(warnings);

    std::vector<OutputFile> files;
    report(QStringLiteral("Préparation de %1").arg(declarationFileName(request.exercise)));
    auto declaration = buildDeclarationFile(format, *company, recap->present, recap->lines);
    if (!declaration)
        return declaration.error();
    files.push_back(std::move(*declaration));
    for (int annex = 1; annex <= 7; ++annex) {
        if (!recap->present[size_t(annex - 1)])
            continue;
        auto file = builders[size_t(annex - 1)]->finish();
        if (!file)
            return file.error();
        files.push_back(std::move(*file));
    }

    report(QStringLiteral("Écriture des fichiers"));
    VK_TRY(writeFilesTogether(request.directory, files));
    // The new files are in place: their record in the history completes even after SIGTERM.
    InterruptionShield filesWritten;
    history::FilingRecord filed{request.company, request.exercise.toInt(), 0,
                                QString::fromLatin1(history::kDeclarationFiling),
                                QDir(request.directory).absolutePath(), {}};
    for (OutputFile& f : files) {
        result.files << f.name;
        filed.files.push_back({f.name, std::move(f.content)});
    }
    if (request.keepInHistory) {
        auto number = history::recordFiling(db, filed);
        if (!number)
            return number.error().withContext(
                QStringLiteral("Les fichiers sont écrits mais ne sont pas conservés"));
        result.filingNumber = *number;
    }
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
