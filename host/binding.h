// The host binding: the plugin's one export, the stored resolver, and one cached wrapper per host
// entry point.
//
// The host calls REALPluginMain(resolver) once per start. The plugin keeps the resolver, announces
// RecordVersion through "RegisterPluginVersion" (looked up afresh at every start), then runs its
// start-up routine. Every other host entry point is reached through a wrapper that asks the
// resolver for its name on first use and keeps the address for the rest of the library's life; a
// null answer is not kept, so the next call asks again, and the call itself is skipped.
#pragma once

#include "host/entry_points.h"
#include "host/host_resolver.h"
#include "host/records.h"

extern "C" __attribute__((dllexport)) void REALPluginMain(HostResolver resolver);

// The library's start-up: hands its records to the host, in order, through the wrappers below.
// Each library defines it in its own start-up file.
void pluginStartUp();

namespace host {

// One wrapper per cached row of host/entry_points.h; a library defines those it calls
// (host/wrappers.h), so calling any other is a link error.
#define VRK_DECLARE_HOST_WRAPPER(name, Argument, Result, missing) Result name(Argument argument);
VRK_HOST_WRAPPED_ENTRY_POINTS(VRK_DECLARE_HOST_WRAPPER)
#undef VRK_DECLARE_HOST_WRAPPER

}  // namespace host
