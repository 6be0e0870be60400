// How a worker ended, as its supervisor saw it: plain data, which judge() weighs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/plugin-inspect/protocol.h"

namespace inspect {

struct WorkerOutcome {
    std::string startError;    // set when the worker could not be started
    WorkerReport report;       // what it sent
    uint64_t reportBytes = 0;  // how many bytes it sent, also beyond MaxReportBytes (not kept)
    DWORD ownExitCode = 0;     // the code, chosen for this run, that the worker ends itself with
    bool timedOut = false;     // the deadline passed and the worker was ended
    bool exited = false;
    DWORD exitCode = 0;
    bool faulted = false;  // an exception nobody handled (the debugger's last chance)
    EXCEPTION_RECORD fault{};
    bool sawException = false;  // the latest exception raised, handled or not
    EXCEPTION_RECORD lastException{};
    uint32_t lastExceptionCaller = 0;                       // a return address into the plugin on that thread's stack
    uint32_t pluginBase = 0, pluginSize = 0;                // where the plugin was mapped, once it was
    std::vector<std::pair<uint32_t, uint32_t>> pluginCode;  // its executable sections: start, end
};

}  // namespace inspect
