// bench_baseline.dll: what the benchmark measures the plugins against. Built with the plugins'
// own compiler and flags, so that a difference in the ratios is the plugins' code and not the
// compiler's: a start that makes exactly the calls a plugin's start makes, and a fixed Boolean
// reading of the same shape as a plugin's.
#include <cstdint>

#include "host/host_resolver.h"
#include "host/records.h"

extern "C" {

// One host call of a start: the entry called and its one argument.
struct BenchCall {
    void (*entry)(uintptr_t argument);
    uintptr_t argument;
};

// A start without the plugin's records: the one resolver request of "RegisterPluginVersion" and
// its call with the record version, as every start makes them, then the registering calls a
// plugin's start made, in its order and with its arguments.
__attribute__((dllexport)) void benchStart(HostResolver resolver, const BenchCall *calls, uint32_t count) {
    if (resolver != nullptr) {
        if (void *address = resolver("RegisterPluginVersion"))
            reinterpret_cast<void (*)(int32_t)>(address)(static_cast<int32_t>(RecordVersion));
    }
    for (uint32_t i = 0; i < count; ++i) calls[i].entry(calls[i].argument);
}

// A fixed Boolean reading, in the shape the plugins give theirs.
__attribute__((dllexport)) bool benchFixedReading() { return false; }

// Windows calls this when it maps or unmaps the library: nothing to do.
__attribute__((naked)) int __stdcall DllEntry(void *, unsigned long, void *) {
    __asm__(
        "movl $1, %eax\n\t"
        "ret $12");
}

}  // extern "C"
