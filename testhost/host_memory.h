// The memory the test host hands to plugins: instances, host strings and other host objects come
// from a heap of the host's own, made when it is first needed.
//
// A large-address-aware host on 64-bit Windows hands plugins addresses above 2 GB, where a plugin
// that takes a pointer for a signed number goes wrong. Wine gives a program its memory from the
// bottom up, so such addresses never come by themselves: takeLowAddresses() takes every free
// address below 2 GB first, and from then on the host's heap, every plugin loaded and the records
// in it lie above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace testhost {

constexpr uintptr_t TwoGigabytes = 0x80000000u;

// `size` zero-filled bytes of the host's heap; throws std::bad_alloc when there are none.
void *allocateHostMemory(size_t size);
void freeHostMemory(void *block);

// Containers whose elements live on the host's heap.
template <typename T>
struct HostAllocator {
    using value_type = T;
    HostAllocator() = default;
    template <typename U>
    HostAllocator(const HostAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(allocateHostMemory(n * sizeof(T))); }
    void deallocate(T *p, size_t) { freeHostMemory(p); }
    template <typename U>
    bool operator==(const HostAllocator<U> &) const {
        return true;
    }
};
template <typename T>
using HostVector = std::vector<T, HostAllocator<T>>;

// Takes every free address below 2 GB for the rest of the process; from then on every PluginHost
// notes as a problem any address it hands out or is handed below 2 GB. Call it before the host's
// heap is first used. False, with the reason in `error`, when the program is not
// large-address-aware (it has nothing above 2 GB), the heap exists already, or an address below
// 2 GB is still free afterwards.
bool takeLowAddresses(std::string &error);
bool lowAddressesTaken();

}  // namespace testhost
