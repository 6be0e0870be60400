// What a worker's end means: whether its report is to be believed, and if not, the exit code and
// the line that say what happened; if so, the exit code its findings give and their lines (records
// that do not hold together, 7; notes the plugin does not fit, 8). Every exit code after the
// worker has run is decided here. A pure function of the outcome, so that a test can weigh made-up
// outcomes without starting a process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/record_check.h"
#include "tools/plugin-inspect/exit_code.h"
#include "tools/plugin-inspect/worker_outcome.h"

namespace inspect {

// How a line about records that do not hold together begins, whoever found them.
inline constexpr const char *RecordsInconsistentLine = testhost::RecordsDoNotHoldTogether;

struct Verdict {
    ExitCode code = Printed;
    std::vector<std::string> lines;  // what to say: one line, or one per finding
    bool report = false;             // whether the registration the worker sent is to be reported
};

// `timeoutMs` is the time-out the worker had; `pluginName` names the plugin in fault addresses.
Verdict judge(const WorkerOutcome &outcome, DWORD timeoutMs, const std::string &pluginName);
// More lines on notes the plugin does not fit (found beside the worker's report): exit 8, unless
// the records do not hold together.
void addNotesFindings(Verdict &v, const std::vector<std::string> &lines);

// An exception in words: what it is, its code, and where it happened, as an offset into the
// plugin when the address lies inside it, or else by the plugin's code that led there (`caller`).
std::string describeException(const EXCEPTION_RECORD &e, uint32_t caller, uint32_t pluginBase, uint32_t pluginSize,
                              const std::string &pluginName);

}  // namespace inspect
