#pragma once

#include "database.h"
#include "period.h"
#include "task_control.h"
#include "result.h"

#include <QList>
#include <QString>

#include <array>

namespace vk::withholdings {

struct AnnexCreationSummary {
    int groups = 0;                 // (third party, withholding type) groups read
    std::array<int, 8> rows = {};   // rows added, by annex number (1 to 6)
    QList<int> skippedTypes;        // types of the groups no annex takes
    int skippedGroups = 0;
    int added() const;
    QString describe() const;       // "3 lignes ajoutées (annexe II : 2, annexe V : 1)"
};

// Turns the supplier-journal lines of the company and exercise dated in the period into
// annex rows: one row per third party and withholding type, in the annex the type belongs
// to, through the annex tables' own numbering and defaults. The beneficiary's identity comes
// from the third parties table; lines without a third party are left out. All rows are added
// or none: a refusal, or the control's cancel, stops the run with nothing added.
Result<AnnexCreationSummary> createAnnexesFromJournal(const db::Database& db,
                                                      const QString& code,
                                                      const QString& exercise,
                                                      const Period& period,
                                                      const TaskControl* control = nullptr);

// Identifier kind of a third party (1 tax number, 2 CIN, 3 passport, 4 residence permit,
// 5 non-domiciled) as the annexes code it (1 tax number, 2 CIN, 3 residence permit,
// 4 non-domiciled or without a Tunisian identifier).
QString annexIdentifierKind(const QString& thirdPartyKind);

} // namespace vk::withholdings
