#include "host/binding.h"

#include "host/wrappers.h"

namespace {

// The resolver of the latest start; null until the host first calls REALPluginMain.
constinit std::atomic<HostResolver> resolverSlot{nullptr};

using RegisterPluginVersionEntry = void (*)(int32_t version);

}  // namespace

void *host::detail::cachedEntry(EntrySlot &slot, const char *name) {
    void *address = slot.load(std::memory_order_relaxed);
    if (address == nullptr) {
        if (HostResolver resolver = resolverSlot.load(std::memory_order_relaxed))
            address = resolver(name);
        slot.store(address, std::memory_order_relaxed);
    }
    return address;
}

extern "C" void REALPluginMain(HostResolver resolver) {
    // 1. Keep the resolver first: every wrapper reads it.
    resolverSlot.store(resolver, std::memory_order_relaxed);
    // 2.-3. Announce the record version. Looked up at every start and never cached.
    if (resolver != nullptr) {
        if (void *address = resolver("RegisterPluginVersion"))
            reinterpret_cast<RegisterPluginVersionEntry>(address)(static_cast<int32_t>(RecordVersion));
    }
    // 4. Hand over the library's records.
    pluginStartUp();
}

// Windows calls this when it maps or unmaps the library. The library does no work of its own
// then; everything starts in REALPluginMain. Written out in assembly, so that its bytes are the
// same under every compiler and optimisation level: mov eax, 1 (TRUE), then ret 12, which pops
// the three arguments as a __stdcall function must.
extern "C" __attribute__((naked)) int __stdcall DllEntry(void *, unsigned long, void *) {
    __asm__("movl $1, %eax\n\t"
            "ret $12");
}
