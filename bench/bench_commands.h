#pragma once

#include "measure.h"

namespace vk::bench {

// One function per measurement; each prints its figures as "RESULT key value" lines.
int runFilingBench(const Options& options);
int runBatchBench(const Options& options);
int runRegisterBench(const Options& options);
int runTransferBench(const Options& options);
int runTejBench(const Options& options);
int runStartBench(const Options& options);
int runReconcileBench(const Options& options);
int runAnnexesFromJournalBench(const Options& options);
int runDashboardBench(const Options& options);
int runWorkerBench(const Options& options);
int runFreshGenerationBench(const Options& options);
int runImportFloorBench(const Options& options);
// One bare read of the large employer's annex rows (for profiling).
int runFloorOnce(const Options& options);

} // namespace vk::bench
