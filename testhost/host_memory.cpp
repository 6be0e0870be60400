#include "testhost/host_memory.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace testhost {

namespace {

HANDLE heap = nullptr;
bool lowTaken = false;

HANDLE hostHeap() {
    if (!heap) heap = HeapCreate(0, 0, 0);
    return heap;
}

// Calls `visit(start, size)` for each run of free addresses below 2 GB that an allocation could
// take: from an allocation granule's start to the next address in use, or to 2 GB. With
// `reservedToo`, also for each reservation-looking run: Wine shows the ranges it keeps free for
// images (0x40000000 up) as reserved, yet maps a DLL there at its preferred base, and lets a
// program reserve there too.
template <typename Visit>
void forEachFreeRun(bool reservedToo, Visit visit) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t granule = system.dwAllocationGranularity;
    for (uintptr_t at = granule; at < TwoGigabytes;) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(reinterpret_cast<void *>(at), &region, sizeof region)) return;
        uintptr_t end =
            std::min<uintptr_t>(reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize, TwoGigabytes);
        uintptr_t start = (at + granule - 1) / granule * granule;
        bool untouched = region.State == MEM_FREE ||
                         (reservedToo && region.State == MEM_RESERVE && region.AllocationBase == region.BaseAddress);
        if (untouched && start < end) visit(start, end - start);
        at = end;
    }
}

std::string hex(uintptr_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

}  // namespace

void *allocateHostMemory(size_t size) {
    void *block = hostHeap() ? HeapAlloc(hostHeap(), HEAP_ZERO_MEMORY, std::max<size_t>(size, 1)) : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void freeHostMemory(void *block) {
    if (block) HeapFree(hostHeap(), 0, block);
}

bool takeLowAddresses(std::string &error) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    if (reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress) < TwoGigabytes) {
        error = "the program is not large-address-aware: it has no addresses above 2 GB";
        return false;
    }
    if (heap) {
        error = "the host's heap was made before the low addresses were taken";
        return false;
    }
    // Reserved, never committed: the addresses are taken, no memory is used. A run that is truly
    // reserved already refuses, and stays as it is.
    forEachFreeRun(true, [](uintptr_t start, uintptr_t size) {
        VirtualAlloc(reinterpret_cast<void *>(start), size, MEM_RESERVE, PAGE_NOACCESS);
    });
    forEachFreeRun(false, [&](uintptr_t start, uintptr_t size) {
        if (error.empty()) error = "the addresses from " + hex(start) + " to " + hex(start + size) + " stay free";
    });
    if (!error.empty()) return false;
    lowTaken = true;
    return true;
}

bool lowAddressesTaken() { return lowTaken; }

}  // namespace testhost
