// Defines the wrappers a library uses, one line each, in the library's own host-entries file:
//
//     VRK_HOST_WRAPPER(PluginRegisterClass)
//
// A library compiles in only the wrappers it names; calling any other is a link error.
#pragma once

#include <atomic>
#include <type_traits>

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

// Any other entry point of the host, declared by the plugin that calls it, one line each:
//
//     VRK_HOST_ENTRY_POINT(HostMakeText, HostString, const char *, int32_t)
//     VRK_HOST_ENTRY_POINT_OR(HostTicks, -1, int32_t)
//
// makes `host::HostMakeText(text, length)`, a cached wrapper like the seven above: the resolver is
// asked for "HostMakeText" on first use, its address kept, and the call made with the C calling
// convention and exactly the arguments the line names. While the host has no such entry, the call
// is skipped and gives `Result{}` (nothing for void), or the value the _OR line names. The name,
// the result and the arguments must be the host's own: this binding knows no entry point beyond
// the seven of host/entry_points.h. Written at namespace scope; a plugin that calls the entry from
// several files writes the line in a header they share (the wrapper is an inline variable).
namespace host::detail {

template <typename Signature>
class EntryPoint;

template <typename Result, typename... Arguments>
class EntryPoint<Result(Arguments...)> {
  public:
    using Missing = std::conditional_t<std::is_void_v<Result>, int, Result>;

    constexpr EntryPoint(const char *name, Missing missing = Missing{}) : name_(name), missing_(missing) {}

    Result operator()(Arguments... arguments) {
        using Entry = Result (*)(Arguments...);
        if (void *address = cachedEntry(slot_, name_)) return reinterpret_cast<Entry>(address)(arguments...);
        if constexpr (!std::is_void_v<Result>) return missing_;
    }

  private:
    const char *name_;
    Missing missing_;
    EntrySlot slot_{nullptr};
};

}  // namespace host::detail

#define VRK_HOST_ENTRY_POINT_OR(name, missing, Result, ...)                        \
    namespace host {                                                               \
    constinit inline detail::EntryPoint<Result(__VA_ARGS__)> name{#name, missing}; \
    }
#define VRK_HOST_ENTRY_POINT(name, Result, ...)                           \
    namespace host {                                                      \
    constinit inline detail::EntryPoint<Result(__VA_ARGS__)> name{#name}; \
    }
