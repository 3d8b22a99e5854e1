#pragma once

#include "cli_context.h"

#include <QCoreApplication>

#include <memory>

namespace vk::cli {

// One function per command; the table in main.cpp names them.
int runInitDb(Context& ctx, Args& args);
int runSql(Context& ctx, Args& args);
int runVerify(Context& ctx, Args& args);
int runTejXml(Context& ctx, Args& args);
int runRecap(Context& ctx, Args& args);
int runGenerate(Context& ctx, Args& args);
int runImportPayroll(Context& ctx, Args& args);
int runImport(Context& ctx, Args& args);
int runPrint(Context& ctx, Args& args);
int runAnnexesFromJournal(Context& ctx, Args& args);
int runAnnex1FromSalaries(Context& ctx, Args& args);
int runHistory(Context& ctx, Args& args);
int runFilings(Context& ctx, Args& args);
int runReconcile(Context& ctx, Args& args);
int runStatus(Context& ctx, Args& args);

// The application object: a GUI one (offscreen without a display) for print and reconcile,
// whose documents need fonts; a core one for every other command.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv);

} // namespace vk::cli
