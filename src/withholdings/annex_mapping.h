#pragma once

#include "annex_catalogue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vk::withholdings {

// Where a group of journal lines of one withholding type goes in the annexes: the annex,
// the columns receiving the gross amount G, the amount withheld W and the net N, fixed
// values, and the amount columns set to 0.
struct AnnexDestination {
    int annex = 0;            // 1 to 6
    QStringList gross;        // receive G (empty: G goes nowhere)
    QStringList withheld;     // receive W
    QStringList net;          // receive N = G - W
    QStringList zero;         // set to 0 (never one of the columns above)
    struct Fixed {
        QString column;
        QString value;
    };
    std::vector<Fixed> fixed;   // e.g. ACTIONJETON = "O"
    bool rateToTauxMontant = false;  // TAUXMONTANT = the group's rate, two decimals
    bool kindToTypeMontant = false;  // TYPEMONTANTSERVIS = the group's kind of amount
};

// The destination of a withholding type number, or nothing for a type no annex takes
// (0, negative, above 47).
std::optional<AnnexDestination> annexDestination(int type);

// Table name and company column of an annex (1 to 7), from the annex catalogue.
using domain::annexCompanyColumn;
using domain::annexTable;
inline QString annexName(int annex) { return domain::annexNumeral(annex); }  // "I" .. "VII"

} // namespace vk::withholdings
