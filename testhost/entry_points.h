// The host entry points the test host plays, one row each, in the order a host offers them:
//
//     X(kind, name, Result)
//
// `kind` names the HostCall a call through the entry records, `name` is the text a plugin passes
// to the resolver (spelled once, here), and `Result` is what the entry gives back. Every entry takes
// one 32-bit argument: the version, or the address of a record, string or object.
//
// The list expands into the HostCall kinds, the names the resolver knows, one trampoline per
// entry and the table the resolver answers from; an entry point outside it is given by name
// through PluginHost::provide.
#pragma once

#define TESTHOST_ENTRY_POINTS(X)                                   \
    X(RegisterPluginVersion,  RegisterPluginVersion,        void)    \
    X(RegisterClass,          PluginRegisterClass,          void)    \
    X(RegisterClassExtension, PluginRegisterClassExtension, void)    \
    X(RegisterMethod,         PluginRegisterMethod,         void)    \
    X(UnlockObject,           REALUnlockObject,             void)    \
    X(UnlockString,           REALUnlockString,             void)    \
    X(GetWindowHandle,        REALGetWindowHandle,          int32_t)
