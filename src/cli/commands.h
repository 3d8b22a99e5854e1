#pragma once

#include "cli_context.h"

namespace vk::cli {

// One function per command; the table in main.cpp names them.
int runInitDb(Context& ctx, Args& args);
int runSql(Context& ctx, Args& args);
int runVerify(Context& ctx, Args& args);
int runTejXml(Context& ctx, Args& args);
int runImportPayroll(Context& ctx, Args& args);
int runImport(Context& ctx, Args& args);

} // namespace vk::cli
