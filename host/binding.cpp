#include "host/binding.h"

#include "host/wrappers.h"

namespace {

// The resolver of the latest start; null until the host first calls REALPluginMain.
constinit std::atomic<HostResolver> resolverSlot{nullptr};

// The version entry's function type, from its row of the entry-point list.
using VersionEntry = VRK_HOST_ENTRY_RegisterPluginVersion(VRK_HOST_ENTRY_TYPE);

}  // namespace

void *host::detail::cachedEntry(EntrySlot &slot, const char *name) {
    void *address = slot.load(std::memory_order_relaxed);
    if (address == nullptr) {
        if (HostResolver resolver = resolverSlot.load(std::memory_order_relaxed)) address = resolver(name);
        slot.store(address, std::memory_order_relaxed);
    }
    return address;
}

extern "C" void REALPluginMain(HostResolver resolver) {
    // The resolver is kept first: every wrapper reads it, the start-up's included.
    resolverSlot.store(resolver, std::memory_order_relaxed);
    // Then the record version, before any record. "RegisterPluginVersion" is looked up afresh at
    // every start and never cached; without it (or without a resolver) nothing is announced.
    if (resolver != nullptr) {
        if (void *address = resolver(VRK_HOST_ENTRY_RegisterPluginVersion(VRK_HOST_ENTRY_NAME)))
            reinterpret_cast<VersionEntry>(address)(static_cast<int32_t>(RecordVersion));
    }
    // Last, the library's records, in its own order.
    pluginStartUp();
}

// Windows calls this when it maps or unmaps the library. The library does no work of its own
// then; everything starts in REALPluginMain. Written out in assembly, so that its bytes are the
// same under every compiler and optimisation level: mov eax, 1 (TRUE), then ret 12, which pops
// the three arguments as a __stdcall function must.
extern "C" __attribute__((naked)) int __stdcall DllEntry(void *, unsigned long, void *) {
    __asm__(
        "movl $1, %eax\n\t"
        "ret $12");
}
