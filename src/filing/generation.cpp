#include "generation.h"

#include "annex_rows.h"
#include "annex_verification.h"
#include "company_key.h"
#include "declaration_files.h"
#include "filing_history.h"
#include "filing_format.h"
#include "interruption.h"
#include "recap_sums.h"
#include "serial_worker.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <memory>
#include <optional>

namespace vk::filing {

namespace {

// Seven annexes, recap, checks, DECEMP_, writing.
constexpr int kStepCount = 11;
// Rows handed at once to the core that builds the files: a few hundred microseconds of work.
constexpr size_t kRowsHandedOver = 256;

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

// What the unit of the generation leaves for the writing: the files and the report, and
// the history's copies of the annex files, each packed on the other core as soon as its
// annex has been read.
struct Prepared {
    GenerationReport report;
    std::vector<OutputFile> files;
    // The history's copies of the annex files, stored while the next annexes are read.
    std::unique_ptr<history::CopiesAhead> copies;
};

// Verification (when asked), recap, corrections, checks, then the files built in memory.
// The annex files, the checks and the recap's sums are made from the rows as the
// verification leaves them, in the same pass: the rows are read once.
Status prepare(const db::Database& db, const GenerationRequest& request,
               const TaskControl& control, bool verify, Prepared& out)
{
    auto company = readDeclaringCompany(db, request.company, request.exercise);
    if (!company)
        return company.error();
    const FilingFormat& format = filingFormatFor(request.exercise.toInt());

    int step = 0;
    auto report = [&](const QString& what) -> Status {
        VK_TRY(control.checkCancelled());
        control.report(step++, kStepCount, what);
        return {};
    };

    if (request.keepInHistory)
        out.copies = std::make_unique<history::CopiesAhead>(db);
    FilingChecks checks(format);
    checks.checkCompany(*company);
    RecapSums sums(format);
    // Each annex's file, checks and recap sums are made on the other core from the rows this
    // one reads and verifies, handed over in batches; then the file is finished and its
    // history copy packed there too. Declared after what its tasks use: dropped first.
    std::array<std::optional<Result<OutputFile>>, 7> annexFiles;
    SerialWorker aside;
    for (int annex = 1; annex <= 7; ++annex) {
        VK_TRY(report(verify ? QStringLiteral("Vérification de l'%1").arg(annexName(annex))
                             : QStringLiteral("Lecture de l'%1").arg(annexName(annex))));
        auto builder = std::make_shared<AnnexFileBuilder>(format, annex, *company,
                                                          request.declarationType);
        std::shared_ptr<const std::vector<db::ColumnInfo>> columns;
        std::vector<db::Row> batch;
        auto handOver = [&] {
            if (batch.empty())
                return;
            aside.post([&checks, &sums, annex, builder, columns, rows = std::move(batch)] {
                for (const db::Row& row : rows) {
                    builder->add(*columns, row);
                    checks.checkRow(annex, *columns, row);
                    sums.add(annex, *columns, row);
                }
            });
            batch.clear();
        };
        auto visit = [&](const std::vector<db::ColumnInfo>& rowColumns, db::Row& row) {
            if (!columns)
                columns = std::make_shared<const std::vector<db::ColumnInfo>>(rowColumns);
            batch.push_back(std::move(row));
            if (batch.size() == kRowsHandedOver)
                handOver();
        };
        if (verify) {
            auto verified = annexes::runVerification(db, annex, request.company,
                                                     request.exercise, visit, &control);
            if (!verified)
                return verified.error();
        } else {
            VK_TRY(readAnnexRows(db, annex, request.company, request.exercise, visit,
                                 QStringLiteral("*"), &control));
        }
        handOver();
        aside.post([&out, &file = annexFiles[size_t(annex - 1)], builder] {
            file = builder->finish();
            if (out.copies && *file)
                out.copies->store((*file)->name, (*file)->content);
        });
    }
    aside.wait();

    VK_TRY(report(QStringLiteral("Calcul du tableau récapitulatif")));
    auto recap = computeCorrectedRecap(db, request.company, request.exercise,
                                       request.corrections, &sums);
    if (!recap)
        return recap.error();
    GenerationReport& result = out.report;
    result.present = recap->present;
    for (const RecapCorrection& c : request.corrections)
        result.correctedLines.push_back(c.ordre);
    result.formatVersion = format.version;

    VK_TRY(report(QStringLiteral("Contrôles avant dépôt")));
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

    VK_TRY(report(QStringLiteral("Préparation de %1").arg(declarationFileName(request.exercise))));
    auto declaration = buildDeclarationFile(format, *company, recap->present, recap->lines);
    if (!declaration)
        return declaration.error();
    out.files.push_back(std::move(*declaration));
    for (int annex = 1; annex <= 7; ++annex) {
        if (!recap->present[size_t(annex - 1)])
            continue;
        Result<OutputFile>& file = *annexFiles[size_t(annex - 1)];
        if (!file)
            return file.error();
        out.files.push_back(std::move(*file));
    }
    // The last moment a cancel is heard: from here the rows are kept and the files written.
    return control.checkCancelled();
}

// The rows' unit first (verified rows, recap), committed once the files are ready; then the
// files, written together, and their entry in the filing history.
Result<GenerationReport> run(const db::Database& db, const GenerationRequest& request,
                             const TaskControl& control, bool verify)
{
    VK_TRY(checkRequest(request));
    Prepared prepared;
    VK_TRY(db.runAtomically([&] { return prepare(db, request, control, verify, prepared); }));
    GenerationReport& result = prepared.report;

    control.report(kStepCount - 1, kStepCount, QStringLiteral("Écriture des fichiers"));
    history::FilingRecord filed{request.company, request.exercise.toInt(), 0,
                                QString::fromLatin1(history::kDeclarationFiling),
                                QDir(request.directory).absolutePath(), {}};
    for (const OutputFile& f : prepared.files) {
        result.files << f.name;
        if (request.keepInHistory)
            filed.files.push_back({f.name, f.content, {}, {}});  // shared, not copied
    }
    VK_TRY(writeFilesTogether(request.directory, prepared.files));
    // The new files are in place: their record in the history completes even after SIGTERM.
    InterruptionShield filesWritten;
    if (request.keepInHistory) {
        auto number = history::recordFiling(db, filed, prepared.copies.get());
        if (!number)
            return number.error().withContext(
                QStringLiteral("Les fichiers sont écrits mais ne sont pas conservés"));
        result.filingNumber = *number;
    }
    control.report(kStepCount, kStepCount, QStringLiteral("Fichiers de déclaration Crées"));
    return std::move(result);
}

} // namespace

Result<GenerationReport> generateDeclaration(const db::Database& db,
                                             const GenerationRequest& request,
                                             const TaskControl& control)
{
    return run(db, request, control, true);
}

Result<GenerationReport> writeDeclarationFiles(const db::Database& db,
                                               const GenerationRequest& request,
                                               const TaskControl& control)
{
    return run(db, request, control, false);
}

} // namespace vk::filing
