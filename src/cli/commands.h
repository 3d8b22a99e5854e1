#pragma once

#include "cli_context.h"

namespace vk::cli {

// One function per command; the table in main.cpp names them.
int runInitDb(Context& ctx, Args& args);
int runSql(Context& ctx, Args& args);
int runAnnexesFromJournal(Context& ctx, Args& args);
int runAnnex1FromSalaries(Context& ctx, Args& args);

} // namespace vk::cli
