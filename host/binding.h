// The host binding: the plugin's one export, the stored resolver, and one cached wrapper per host
// entry point.
//
// The host calls REALPluginMain(resolver) once per start. The plugin keeps the resolver, announces
// RecordVersion through "RegisterPluginVersion" (looked up afresh at every start), then runs its
// start-up routine. Every other host entry point is reached through a wrapper that asks the
// resolver for its name on first use and keeps the address for the rest of the library's life; a
// null answer is not kept, so the next call asks again, and the call itself is skipped.
#pragma once

#include "host/host_resolver.h"
#include "host/records.h"

extern "C" __attribute__((dllexport)) void REALPluginMain(HostResolver resolver);

// The library's start-up: hands its records to the host, in order, through the wrappers below.
// Each library defines it in its own start-up file.
void pluginStartUp();

// One row per host entry point a wrapper can be made for:
//   name (also the text passed to the resolver), argument, result, result when the host lacks it.
#define VRK_HOST_ENTRY_PluginRegisterClass(X)          X(PluginRegisterClass,          ClassDefinition *,        void,    )
#define VRK_HOST_ENTRY_PluginRegisterClassExtension(X) X(PluginRegisterClassExtension, ClassDefinition *,        void,    )
#define VRK_HOST_ENTRY_PluginRegisterMethod(X)         X(PluginRegisterMethod,         const MethodDefinition *, void,    )
#define VRK_HOST_ENTRY_REALUnlockObject(X)             X(REALUnlockObject,             HostObject,               void,    )
#define VRK_HOST_ENTRY_REALUnlockString(X)             X(REALUnlockString,             HostString,               void,    )
#define VRK_HOST_ENTRY_REALGetWindowHandle(X)          X(REALGetWindowHandle,          HostObject,               int32_t, 0)

#define VRK_HOST_ENTRY_POINTS(X)                    \
    VRK_HOST_ENTRY_PluginRegisterClass(X)           \
    VRK_HOST_ENTRY_PluginRegisterClassExtension(X)  \
    VRK_HOST_ENTRY_PluginRegisterMethod(X)          \
    VRK_HOST_ENTRY_REALUnlockObject(X)              \
    VRK_HOST_ENTRY_REALUnlockString(X)              \
    VRK_HOST_ENTRY_REALGetWindowHandle(X)

namespace host {

#define VRK_DECLARE_HOST_WRAPPER(name, Argument, Result, missing) Result name(Argument argument);
VRK_HOST_ENTRY_POINTS(VRK_DECLARE_HOST_WRAPPER)
#undef VRK_DECLARE_HOST_WRAPPER

}  // namespace host
