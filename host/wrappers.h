// Defines the wrappers a library uses, one line each, in the library's own host-entries file:
//
//     VRK_HOST_WRAPPER(PluginRegisterClass)
//
// A library compiles in only the wrappers it names; calling any other is a link error.
#pragma once

#include <atomic>

#include "host/binding.h"

namespace host::detail {

// A cache slot: one aligned 32-bit word. Racing first calls may both ask the resolver and both store
// the same address, so relaxed order is enough.
using EntrySlot = std::atomic<void *>;
static_assert(EntrySlot::is_always_lock_free);

// The address in `slot`; while the slot is null, asks the resolver for `name` and stores its
// answer, null included (so a later call asks again).
void *cachedEntry(EntrySlot &slot, const char *name);

}  // namespace host::detail

#define VRK_DEFINE_HOST_WRAPPER(name, Argument, Result, missing)                                                 \
    Result host::name(Argument argument) {                                                                       \
        static constinit detail::EntrySlot slot{nullptr};                                                        \
        using Entry = Result (*)(Argument);                                                                      \
        if (void *address = detail::cachedEntry(slot, #name)) return reinterpret_cast<Entry>(address)(argument); \
        return missing;                                                                                          \
    }

#define VRK_HOST_WRAPPER(name) VRK_HOST_ENTRY_##name(VRK_DEFINE_HOST_WRAPPER)
