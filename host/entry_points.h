// The host entry points, one row each, in the order a host offers them:
//
//     X(name, Argument, Result, missing)
//
// `name` is the text passed to the resolver, spelled once, here: everything made from a row
// stringises it. Each entry takes one 32-bit `Argument` and gives a `Result`; `missing` is what a
// call gives when the host has no such entry (nothing where the result is void).
//
// The plugins' binding makes a cached wrapper from each row a library names (host/binding.h) and
// looks the version entry up at every start; the test host makes one trampoline, one HostCall kind
// and one resolver answer from every row (testhost/plugin_host.h). Macros only: compiled into
// every plugin.
#pragma once

#include "host/records.h"

// clang-format off: one row a line, in columns.
// Looked up afresh at every start and called at once, never through a cached wrapper.
#define VRK_HOST_ENTRY_RegisterPluginVersion(X)        X(RegisterPluginVersion,        int32_t,                  void,    )

// Reached through a cached wrapper.
#define VRK_HOST_ENTRY_PluginRegisterClass(X)          X(PluginRegisterClass,          ClassDefinition *,        void,    )
#define VRK_HOST_ENTRY_PluginRegisterClassExtension(X) X(PluginRegisterClassExtension, ClassDefinition *,        void,    )
#define VRK_HOST_ENTRY_PluginRegisterMethod(X)         X(PluginRegisterMethod,         const MethodDefinition *, void,    )
#define VRK_HOST_ENTRY_REALUnlockObject(X)             X(REALUnlockObject,             HostObject,               void,    )
#define VRK_HOST_ENTRY_REALUnlockString(X)             X(REALUnlockString,             HostString,               void,    )
#define VRK_HOST_ENTRY_REALGetWindowHandle(X)          X(REALGetWindowHandle,          HostObject,               int32_t, 0)

// The entry points reached through a cached wrapper, and then every entry point.
#define VRK_HOST_WRAPPED_ENTRY_POINTS(X)            \
    VRK_HOST_ENTRY_PluginRegisterClass(X)           \
    VRK_HOST_ENTRY_PluginRegisterClassExtension(X)  \
    VRK_HOST_ENTRY_PluginRegisterMethod(X)          \
    VRK_HOST_ENTRY_REALUnlockObject(X)              \
    VRK_HOST_ENTRY_REALUnlockString(X)              \
    VRK_HOST_ENTRY_REALGetWindowHandle(X)

#define VRK_HOST_ENTRY_POINTS(X)                    \
    VRK_HOST_ENTRY_RegisterPluginVersion(X)         \
    VRK_HOST_WRAPPED_ENTRY_POINTS(X)
// clang-format on

// The name text and the function type of one row: VRK_HOST_ENTRY_<name>(VRK_HOST_ENTRY_NAME).
#define VRK_HOST_ENTRY_NAME(name, Argument, Result, missing) #name
#define VRK_HOST_ENTRY_TYPE(name, Argument, Result, missing) Result (*)(Argument)
