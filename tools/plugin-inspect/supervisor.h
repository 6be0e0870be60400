// Runs the worker for one plugin and watches it: as its debugger, so that every exception the
// plugin raises and every module it loads is seen here (and no other debugger or crash dialog is
// ever started for it), inside a job object that ends the worker and anything it started when
// plugin-inspect ends, and under one deadline for the worker's whole life.
#pragma once

#include <windows.h>

#include <string>

#include "tools/plugin-inspect/worker_outcome.h"

namespace inspect {

WorkerOutcome superviseWorker(const std::wstring &pluginPath, const std::wstring &notesPath, DWORD timeoutMs);

}  // namespace inspect
