/*
 * Holds the two print hooks of the annex registers as function-local statics, built on first use
 * and empty until set. The setters move a new function in, replacing any earlier one, and the
 * getters return a reference to whatever is currently held.
 */
#include "annex_printing.h"

namespace vk::annexes::ui {

namespace {

AnnexStatementPrinter& statementPrinter()
{
    static AnnexStatementPrinter printer;
    return printer;
}

AnnexICertificatePrinter& certificatePrinter()
{
    static AnnexICertificatePrinter printer;
    return printer;
}

} // namespace

void setAnnexStatementPrinter(AnnexStatementPrinter printer)
{
    // Assigning into the static replaces the hook for every later caller, including print actions
    // already handed out, because those look the hook up again each time they run.
    statementPrinter() = std::move(printer);
}

void setAnnexICertificatePrinter(AnnexICertificatePrinter printer)
{
    certificatePrinter() = std::move(printer);
}

const AnnexStatementPrinter& annexStatementPrinter() { return statementPrinter(); }
const AnnexICertificatePrinter& annexICertificatePrinter() { return certificatePrinter(); }

} // namespace vk::annexes::ui
