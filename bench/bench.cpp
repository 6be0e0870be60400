// Measures, per plugin, in one run (each figure the median of many repetitions):
//   start-up   the time of one start per registration call, against a bare loop that makes the
//              same number of indirect calls to the same host stubs;
//   fixed call a call of a fixed-result function, against an empty function of the same shape;
//   size       the DLL's file size against its data floor: the bytes of its records and texts,
//              plus 4 bytes of relocation per pointer in them.
// Usage: bench.exe PLUGIN.dll...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/records.h"
#include "testhost/plugin_host.h"

namespace {

// ---- Host stubs that only count --------------------------------------------------------------

volatile long registrations = 0;

extern "C" {
__attribute__((noinline)) int __cdecl countingStub(uintptr_t) {
    registrations = registrations + 1;
    return 0;
}
void *__cdecl benchResolver(const char *name) {
    static const char *const registering[] = {"RegisterPluginVersion", "PluginRegisterClass",
                                              "PluginRegisterClassExtension", "PluginRegisterMethod"};
    for (const char *r : registering)
        if (std::strcmp(name, r) == 0) return reinterpret_cast<void *>(&countingStub);
    return nullptr;
}
// The shape of a fixed Boolean reading, with nothing in it.
__attribute__((noinline)) bool emptyReading() {
    __asm__ volatile("");
    return false;
}
}

using StubCall = int (*)(uintptr_t);
using PluginMain = void (*)(void *(*)(const char *));
using Reading = bool (*)();

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename F>
double median(int repetitions, F &&run) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        double start = now();
        run();
        times.push_back(now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

constexpr int Repetitions = 201;

// ---- The data floor ----------------------------------------------------------------------------

struct Floor {
    size_t recordBytes = 0, textBytes = 0, pointers = 0;
    std::set<const char *> texts;
    size_t total() const { return recordBytes + textBytes + 4 * pointers; }

    void text(const char *t) {
        if (!t) return;
        ++pointers;
        if (texts.insert(t).second) textBytes += std::strlen(t) + 1;
    }
    void pointer(const void *p) {
        if (p && reinterpret_cast<intptr_t>(p) != StandardAccessor) ++pointers;
    }
    void method(const MethodDefinition &m) {
        pointer(reinterpret_cast<const void *>(m.function));
        pointer(reinterpret_cast<const void *>(m.assignFunction));
        text(m.declaration);
    }
};

Floor dataFloor(const testhost::PluginHost &host) {
    Floor f;
    std::set<const ClassDefinition *> seen;
    for (const testhost::RegisteredClass &rc : host.classes()) {
        const ClassDefinition &c = *rc.record;
        if (!seen.insert(&c).second) continue;
        f.recordBytes += sizeof c + c.propertyCount * sizeof(PropertyDefinition) +
                         c.methodCount * sizeof(MethodDefinition) + c.eventCount * sizeof(EventDefinition);
        f.text(c.name);
        f.text(c.superclass);
        for (const void *p : {reinterpret_cast<const void *>(c.constructor), reinterpret_cast<const void *>(c.destructor),
                              static_cast<const void *>(c.properties), static_cast<const void *>(c.methods),
                              static_cast<const void *>(c.events)})
            f.pointer(p);
        for (uint32_t i = 0; i < c.propertyCount; ++i) {
            const PropertyDefinition &p = c.properties[i];
            f.text(p.group);
            f.text(p.name);
            f.text(p.type);
            f.pointer(reinterpret_cast<const void *>(p.getter));
            f.pointer(reinterpret_cast<const void *>(p.setter));
        }
        for (uint32_t i = 0; i < c.methodCount; ++i) f.method(c.methods[i]);
        for (uint32_t i = 0; i < c.eventCount; ++i) f.text(c.events[i].declaration);
    }
    for (const MethodDefinition *m : host.globalMethods()) {
        f.recordBytes += sizeof *m;
        f.method(*m);
    }
    return f;
}

// A Boolean reading that the plugin registered as fixed: the first method or global with a null
// assignment word and a Boolean-looking declaration; any function will do as a stand-in.
Reading someFixedReading(const testhost::PluginHost &host) {
    auto boolean = [](const MethodDefinition &m) {
        if (!m.function || !m.declaration) return false;
        std::string d = m.declaration;
        for (char &ch : d) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        return d.size() > 11 && d.compare(d.size() - 11, 11, " as boolean") == 0 && d.find('(') == std::string::npos;
    };
    for (const testhost::RegisteredClass &rc : host.classes())
        for (uint32_t i = 0; i < rc.record->methodCount; ++i)
            if (boolean(rc.record->methods[i])) return reinterpret_cast<Reading>(rc.record->methods[i].function);
    for (const MethodDefinition *m : host.globalMethods())
        if (boolean(*m)) return reinterpret_cast<Reading>(m->function);
    return nullptr;
}

void benchPlugin(const char *dll) {
    // The records first, through the recording host; then the library is unloaded, so that the
    // timed starts below find and cache the counting stubs afresh.
    Floor floor;
    uintptr_t fixedOffset = 0;
    {
        testhost::PluginHost host(dll);
        if (!host.loaded()) {
            std::printf("%-28s %s\n", dll, host.loadError().c_str());
            return;
        }
        host.start();
        floor = dataFloor(host);
        if (Reading r = someFixedReading(host))
            fixedOffset = reinterpret_cast<uintptr_t>(r) - reinterpret_cast<uintptr_t>(host.module());
    }
    HMODULE module = LoadLibraryA(dll);
    auto main = reinterpret_cast<PluginMain>(reinterpret_cast<void *>(GetProcAddress(module, "REALPluginMain")));
    Reading fixed = fixedOffset ? reinterpret_cast<Reading>(reinterpret_cast<uintptr_t>(module) + fixedOffset) : nullptr;
    registrations = 0;
    main(&benchResolver);  // warm: every entry is found and cached now
    long calls = registrations;

    constexpr int Starts = 200;
    double startUp = median(Repetitions, [&] {
        for (int i = 0; i < Starts; ++i) main(&benchResolver);
    });
    volatile StubCall stub = &countingStub;
    double bare = median(Repetitions, [&] {
        for (int i = 0; i < Starts; ++i)
            for (long c = 0; c < calls; ++c) stub(static_cast<uintptr_t>(c));
    });

    constexpr int Calls = 20000;
    double fixedTime = 0, emptyTime = 0;
    if (fixed) {
        volatile Reading f = fixed, e = &emptyReading;
        fixedTime = median(Repetitions, [&] {
            for (int i = 0; i < Calls; ++i) f();
        });
        emptyTime = median(Repetitions, [&] {
            for (int i = 0; i < Calls; ++i) e();
        });
    }

    WIN32_FILE_ATTRIBUTE_DATA file{};
    GetFileAttributesExA(dll, GetFileExInfoStandard, &file);
    double perRegistration = startUp / Starts / static_cast<double>(calls) * 1e9;
    std::printf("%-28s start-up %6.2fx (%ld calls, %.1f ns per call)   fixed call %5.2fx   size %6lu / floor %6zu = %4.2fx\n",
                dll, startUp / bare, calls, perRegistration, fixed ? fixedTime / emptyTime : 0.0, file.nFileSizeLow,
                floor.total(), static_cast<double>(file.nFileSizeLow) / static_cast<double>(floor.total()));
    FreeLibrary(module);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: bench.exe PLUGIN.dll...\n", stderr);
        return 2;
    }
    std::printf("Medians of %d repetitions. start-up: one start against the same number of bare indirect calls to the\n"
                "same host stub; fixed call: a fixed Boolean reading against an empty function of that shape;\n"
                "size: the file against its records, texts and 4 relocation bytes per pointer.\n\n",
                Repetitions);
    for (int i = 1; i < argc; ++i) benchPlugin(argv[i]);
    return 0;
}
