// Runs the worker for one plugin and watches it: as its debugger, so that every exception the
// plugin raises and every module it loads is seen here (and no other debugger or crash dialog is
// ever started for it), inside a job object that ends the worker and anything it started when
// plugin-inspect ends, and under one deadline for the worker's whole life.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/plugin-inspect/worker.h"

namespace inspect {

struct WorkerOutcome {
    std::string startError;          // set when the worker could not be started
    WorkerReport report;             // what it sent
    bool timedOut = false;           // the deadline passed and the worker was ended
    bool exited = false;
    DWORD exitCode = 0;
    bool faulted = false;            // an exception nobody handled (the debugger's last chance)
    EXCEPTION_RECORD fault{};
    bool sawException = false;       // the latest exception raised, handled or not
    EXCEPTION_RECORD lastException{};
    uint32_t lastExceptionCaller = 0;  // a return address into the plugin on that thread's stack
    uint32_t pluginBase = 0, pluginSize = 0;  // where the plugin was mapped, once it was
    std::vector<std::pair<uint32_t, uint32_t>> pluginCode;  // its executable sections: start, end
};

WorkerOutcome superviseWorker(const std::wstring &pluginPath, DWORD timeoutMs);

// An exception in words: what it is, its code, and where it happened, as an offset into the
// plugin when the address lies inside it, or else by the plugin's code that led there (`caller`).
std::string describeException(const EXCEPTION_RECORD &e, uint32_t caller, uint32_t pluginBase, uint32_t pluginSize,
                              const std::string &pluginName);

}  // namespace inspect
