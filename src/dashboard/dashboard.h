#pragma once

#include "database.h"
#include "filing_history.h"
#include "result.h"
#include "task_control.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vk::dashboard {

inline constexpr int kAnnexCount = 7;

// Where one company stands for one exercise: what the office's dashboard and
// `veskaro-cli status` show.
struct CompanyStatus {
    QString code;      // CODE12
    QString name;      // RAISON_SOCIALE
    QString exercise;  // empty when the company has none and none was asked
    std::array<int, kAnnexCount> rows{};
    // Rows the verification would change (computed columns out of date, text not padded).
    std::array<int, kAnnexCount> unverified{};
    QDateTime lastFiledAt;  // null: never filed
    QString lastFiledBy;
    std::vector<history::FiledFileInfo> lastFiledFiles;  // that filing's files, with SHA-256
    bool changedSinceFiling = false;  // annex rows added, changed or deleted after it
    // Per month, January first: 'X' a declaration, 'C' a corrective one, '-' none.
    std::array<char, 12> months{'-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-'};
    std::array<bool, 12> tejWritten{};
    int differences = 0;  // beneficiaries the reconciliation finds differing
    int warnings = 0;     // pre-filing warnings
    // False on a first screen: the rows, the verification, the reconciliation and the
    // warnings are not read yet (the fields above them are).
    bool complete = true;

    int rowTotal() const;
    QString lastFiledText() const;  // "DD/MM/YYYY HH:MM", empty when never filed
    int unverifiedTotal() const;
    int firstUnverifiedAnnex() const;  // 1 to 7, 0 when every row is verified
    // The first month up to `upToMonth` without a declaration (1 to 12); 0 when none is
    // missing, or when the company keeps no monthly declaration here at all.
    int firstMissingMonth(int upToMonth) const;
    bool filed() const { return lastFiledAt.isValid(); }
    // Rows entered and the declaration not filed, or filed and changed since.
    bool toFile() const { return (!filed() && rowTotal() > 0) || changedSinceFiling; }
};

// The colour a company's row takes, worst first.
enum class Standing {
    Differences,  // reconciliation differences, or rows changed since the filing
    Pending,      // something to do: rows not verified, to file, a month not declared
    Filed,        // filed and unchanged, every past month declared
    Empty,        // nothing entered for the exercise
};

// Months of `exercise` whose deadline has come by `today` (all twelve for a past year).
int monthsDue(const QString& exercise, const QDate& today);
Standing standingOf(const CompanyStatus& status, const QDate& today);

struct StatusRequest {
    QString company;   // empty: every company
    QString exercise;  // empty: each company's current exercise
};

// The status of every company (or one), ordered by code. Filings and months come from a
// few grouped queries over all companies; one pass over each annex for all of them counts
// the rows, runs the verification's rules and the pre-filing checks and reads the rows the
// reconciliation compares. Two attachments share the passes, the second one reading first
// the monthly declarations and the journal company by company. Reads committed rows.
Result<std::vector<CompanyStatus>> readStatus(const db::Database& db,
                                              const StatusRequest& request = {},
                                              const TaskControl* control = nullptr);
// What a first screen shows at once (a few milliseconds): the companies with their last
// filing and their months, each status not complete.
Result<std::vector<CompanyStatus>> readFirstStatus(const db::Database& db,
                                                   const StatusRequest& request = {});
// Completes the statuses readFirstStatus gave for the same request (what readStatus does
// after it): the window reads its first screen, then this on a worker.
Status completeStatus(const db::Database& db, const StatusRequest& request,
                      std::vector<CompanyStatus>& statuses, const TaskControl* control = nullptr);

// The ';'-separated listing.
QString statusHeader();
// The ten columns of the listing, as the window shows them (the name not quoted).
QStringList statusFields(const CompanyStatus& status);
QString statusLine(const CompanyStatus& status);

} // namespace vk::dashboard
