// Measures the plugins of one or more builds (one per compiler), each DLL against a baseline of
// the same build, and prints:
//   start-up    one start of the plugin against bench_baseline.dll's benchStart making the same
//               calls: the one resolver request of "RegisterPluginVersion" and its call, then
//               every registering call of the plugin's start, in order, with its arguments, to
//               the same empty host stub;
//   fixed call  a fixed Boolean reading of the plugin against bench_baseline.dll's reading of the
//               same shape, built with the same compiler and flags;
//   size        the DLL's file size against its data floor (the bytes of its records and texts,
//               plus 4 bytes of relocation per pointer in them), and its sections.
// Measured and baseline batches alternate, on every processor in each round, each round at its
// own place of the stack (below), in both orders; a figure is the median of the per-round ratios.
// Usage: bench.exe COMPILER=DIR... -- PLUGIN.dll...
//   DIR holds that build's plugins and its bench_baseline.dll.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/records.h"
#include "testhost/pe_image.h"
#include "testhost/plugin_host.h"

namespace {

// ---- Host stubs --------------------------------------------------------------------------------

using HostResolver = void *(*)(const char *);
using PluginMain = void (*)(HostResolver);
using Entry = void (*)(uintptr_t);
using Reading = bool (*)();

// One host call of a start, as bench_baseline.dll's benchStart replays it.
struct BenchCall {
    Entry entry;
    uintptr_t argument;
};
using BaselineStart = void (*)(HostResolver, const BenchCall *, uint32_t);

const char *const registering[] = {"PluginRegisterClass", "PluginRegisterClassExtension", "PluginRegisterMethod"};

std::vector<uintptr_t> recordedArguments;
long versionCalls = 0;

extern "C" {
// Every timed host call, from the plugin and from the baseline alike: it returns at once and
// touches no memory, so that neither side's time depends on where a counter stands against the
// other's data.
__attribute__((noinline)) void __cdecl hostStub(uintptr_t) { __asm__ volatile(""); }
// The calls of one untimed start, counted and recorded.
__attribute__((noinline)) void __cdecl recordingStub(uintptr_t argument) { recordedArguments.push_back(argument); }
__attribute__((noinline)) void __cdecl versionStub(uintptr_t) { ++versionCalls; }

void *__cdecl timedResolver(const char *name) {
    if (std::strcmp(name, "RegisterPluginVersion") == 0) return reinterpret_cast<void *>(&hostStub);
    for (const char *r : registering)
        if (std::strcmp(name, r) == 0) return reinterpret_cast<void *>(&hostStub);
    return nullptr;
}
void *__cdecl recordingResolver(const char *name) {
    if (std::strcmp(name, "RegisterPluginVersion") == 0) return reinterpret_cast<void *>(&versionStub);
    for (const char *r : registering)
        if (std::strcmp(name, r) == 0) return reinterpret_cast<void *>(&recordingStub);
    return nullptr;
}
}

// ---- The timed loops ---------------------------------------------------------------------------
// Out of line, so that each loop's code is the same whichever function it calls: one loop calls
// both the plugin's reading and the baseline's.

__attribute__((noinline)) void startMany(PluginMain main, int starts) {
    for (int i = 0; i < starts; ++i) main(&timedResolver);
}
__attribute__((noinline)) void baselineStartMany(BaselineStart start, const BenchCall *calls, uint32_t count,
                                                 int starts) {
    for (int i = 0; i < starts; ++i) start(&timedResolver, calls, count);
}
__attribute__((noinline)) void readMany(Reading reading, long readings) {
    for (long i = 0; i < readings; ++i) reading();
}

// ---- Timing ------------------------------------------------------------------------------------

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
double timed(F &&batch) {
    double start = now();
    batch();
    return now() - start;
}

// A ratio taken on one processor of a shared machine is steady for a while, then moves (by up to a
// third, as the load around it changes), and where the stack stands against the DLLs' data moves
// it too. So a round takes its pairs of batches on every processor the process may use, one after
// the other, and sets the sum of the measured times against the sum of the baseline times; each
// round runs with the stack 16 bytes further, over one whole 4 KB page; and the rounds of all the
// plugins of one build take turns, processor by processor, so that each plugin's rounds spread
// over the whole run. A round's ratio is then a mean over the machine as it is at that moment,
// which moves far less than the ratio of any one processor, and every run sees the same stack
// places, wherever its stack begins.
constexpr int StackStep = 16;
constexpr int Rounds = 4096 / StackStep;

// On each processor PairsPerProcessor short batches of each side, alternating (the measured one
// first in every other round); a side's time there is its fastest batch, the one that no
// interrupt fell into.
constexpr int PairsPerProcessor = 4;

template <typename F>
__attribute__((noinline)) double timedAtStackOffset(size_t offset, F &batch) {
    volatile char *moved = static_cast<volatile char *>(__builtin_alloca(offset + 1));
    moved[0] = 0;
    return timed(batch);
}

// One measured side against its baseline: the sums of one round, and the ratios of all rounds.
struct Comparison {
    std::function<void()> measured, baseline;
    double measuredSum = 0, baselineSum = 0;
    std::vector<double> ratios, measuredBatches;

    // The fastest of PairsPerProcessor pairs on the processor the thread is on, added to the sums.
    void pairsHere(size_t offset, bool measuredFirst) {
        double m = 1e30, b = 1e30;
        for (int pair = 0; pair < PairsPerProcessor; ++pair) {
            if (measuredFirst) m = std::min(m, timedAtStackOffset(offset, measured));
            b = std::min(b, timedAtStackOffset(offset, baseline));
            if (!measuredFirst) m = std::min(m, timedAtStackOffset(offset, measured));
        }
        measuredSum += m;
        baselineSum += b;
        measuredBatches.push_back(m);
    }
    void endRound() {
        ratios.push_back(measuredSum / baselineSum);
        measuredSum = baselineSum = 0;
    }
    double quantile(double q) const {
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
    }
    // The measured side's median batch, in seconds.
    double medianBatch() const {
        std::vector<double> sorted = measuredBatches;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // "1.234x [1.200-1.250]": the median ratio and its quartiles.
    std::string text() const {
        char t[48];
        std::snprintf(t, sizeof t, "%5.3fx [%5.3f-%5.3f]", quantile(0.5), quantile(0.25), quantile(0.75));
        return t;
    }
};

// The processors the process may use, one mask each; a null mask when none is known.
std::vector<DWORD_PTR> usableProcessors(DWORD_PTR &processMask) {
    DWORD_PTR systemMask = 0;
    processMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    std::vector<DWORD_PTR> processors;
    for (unsigned bit = 0; bit < 8 * sizeof(DWORD_PTR); ++bit)
        if (processMask & (DWORD_PTR{1} << bit)) processors.push_back(DWORD_PTR{1} << bit);
    if (processors.empty()) processors.push_back(0);
    return processors;
}

// Runs every round of every comparison, the comparisons taking turns on each processor.
void runRounds(const std::vector<Comparison *> &comparisons) {
    for (Comparison *c : comparisons) {  // warm both sides: caches, predictors, the DLLs' pages
        c->measured();
        c->baseline();
    }
    DWORD_PTR processMask = 0;
    std::vector<DWORD_PTR> processors = usableProcessors(processMask);
    for (int round = 0; round < Rounds; ++round) {
        size_t offset = static_cast<size_t>(round) * StackStep;
        for (DWORD_PTR processor : processors) {
            if (processor) SetThreadAffinityMask(GetCurrentThread(), processor);
            for (Comparison *c : comparisons) c->pairsHere(offset, round % 2 == 0);
        }
        for (Comparison *c : comparisons) c->endRound();
    }
    if (processMask) SetThreadAffinityMask(GetCurrentThread(), processMask);
}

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
        for (const void *p : {reinterpret_cast<const void *>(c.constructor),
                              reinterpret_cast<const void *>(c.destructor),
                              static_cast<const void *>(c.properties),
                              static_cast<const void *>(c.methods),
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

// A Boolean reading that the plugin registered as fixed: the first method or global with a Boolean
// declaration without parameters (whether it may also be assigned does not change the reading).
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

// ---- The file's layout -------------------------------------------------------------------------

// The headers and sections in file bytes, with their access, from the loaded module's own
// section table (the loader maps the file's headers unchanged).
std::string describeLayout(HMODULE module) {
    testhost::PeImage image(module);
    std::string text = "headers " + std::to_string(image.headers().OptionalHeader.SizeOfHeaders);
    for (const testhost::PeSection &s : image.sections()) {
        char access[4] = {s.characteristics & IMAGE_SCN_MEM_READ ? 'r' : '-',
                          s.characteristics & IMAGE_SCN_MEM_WRITE ? 'w' : '-',
                          s.characteristics & IMAGE_SCN_MEM_EXECUTE ? 'x' : '-',
                          0};
        text += "  " + s.name + " " + std::to_string(s.rawSize) + " " + access;
    }
    return text;
}

size_t fileSize(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

// ---- One plugin of one build -------------------------------------------------------------------

struct Build {
    std::string compiler, dir;
    HMODULE baseline = nullptr;
    BaselineStart baselineStart = nullptr;
    Reading baselineReading = nullptr;
};

std::string pathIn(const Build &build, const std::string &file) { return build.dir + "\\" + file; }

constexpr long CallsPerBatch = 5000;  // host calls in one start-up batch, readings in one fixed-call batch

struct Subject {
    const Build *build = nullptr;
    std::string dll, problem;
    HMODULE module = nullptr;
    Floor floor;
    std::vector<BenchCall> calls;
    long callsPerStart = 0;
    int starts = 0;
    Reading fixed = nullptr;
    Comparison startUp, fixedCall;
    std::string layout;  // headers and sections, read while the plugin is loaded
};

// Loads the plugin and gets it ready for the timed rounds: its data floor, a fixed reading, and
// the host calls of one start, recorded on a load of its own.
void prepare(Subject &s) {
    std::string path = pathIn(*s.build, s.dll);
    uintptr_t fixedOffset = 0;
    {
        testhost::PluginHost host(path);
        if (!host.loaded()) {
            s.problem = host.loadError();
            return;
        }
        host.start();
        s.floor = dataFloor(host);
        if (Reading r = someFixedReading(host))
            fixedOffset = reinterpret_cast<uintptr_t>(r) - reinterpret_cast<uintptr_t>(host.module());
    }
    recordedArguments.clear();
    versionCalls = 0;
    {
        HMODULE module = LoadLibraryA(path.c_str());
        auto main = reinterpret_cast<PluginMain>(reinterpret_cast<void *>(GetProcAddress(module, "REALPluginMain")));
        if (main) main(&recordingResolver);
        FreeLibrary(module);
    }
    for (uintptr_t argument : recordedArguments) s.calls.push_back({&hostStub, argument});
    s.callsPerStart = versionCalls + static_cast<long>(s.calls.size());
    if (versionCalls != 1 || s.calls.empty()) {
        s.problem = "the start made " + std::to_string(versionCalls) + " version calls and " +
                    std::to_string(s.calls.size()) + " registering calls";
        return;
    }

    // A fresh load for the timed starts: the wrappers find and cache the host stub.
    s.module = LoadLibraryA(path.c_str());
    auto main = reinterpret_cast<PluginMain>(reinterpret_cast<void *>(GetProcAddress(s.module, "REALPluginMain")));
    s.starts = static_cast<int>(std::max(1L, CallsPerBatch / s.callsPerStart));
    const Build *build = s.build;
    const BenchCall *calls = s.calls.data();
    uint32_t count = static_cast<uint32_t>(s.calls.size());
    int starts = s.starts;
    s.startUp.measured = [=] { startMany(main, starts); };
    s.startUp.baseline = [=] { baselineStartMany(build->baselineStart, calls, count, starts); };
    if (fixedOffset) {
        Reading fixed = reinterpret_cast<Reading>(reinterpret_cast<uintptr_t>(s.module) + fixedOffset);
        s.fixed = fixed;
        s.fixedCall.measured = [=] { readMany(fixed, CallsPerBatch); };
        s.fixedCall.baseline = [=] { readMany(build->baselineReading, CallsPerBatch); };
    }
}

void reportTimes(const Subject &s) {
    const char *compiler = s.build->compiler.c_str();
    if (!s.problem.empty()) {
        std::printf("%-6s %-26s %s\n", compiler, s.dll.c_str(), s.problem.c_str());
        return;
    }
    double nsPerStart = s.startUp.medianBatch() / s.starts * 1e9;
    std::string fixed = "n/a (no fixed Boolean reading)";
    if (s.fixed) {
        char ns[32];
        std::snprintf(ns, sizeof ns, " %4.1f ns a call", s.fixedCall.medianBatch() / CallsPerBatch * 1e9);
        fixed = s.fixedCall.text() + ns;
    }
    std::printf("%-6s %-26s start-up %s %5.0f ns a start (%3ld host calls)   fixed call %s\n",
                compiler,
                s.dll.c_str(),
                s.startUp.text().c_str(),
                nsPerStart,
                s.callsPerStart,
                fixed.c_str());
}

void reportSize(const Subject &s) {
    if (!s.problem.empty()) return;
    size_t size = fileSize(pathIn(*s.build, s.dll));
    std::printf("%-6s %-26s %6zu / floor %6zu = %4.2fx   %s\n",
                s.build->compiler.c_str(),
                s.dll.c_str(),
                size,
                s.floor.total(),
                static_cast<double>(size) / static_cast<double>(s.floor.total()),
                s.layout.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<Build> builds;
    std::vector<std::string> dlls;
    bool pluginsFollow = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            pluginsFollow = true;
        } else if (pluginsFollow) {
            dlls.push_back(arg);
        } else if (size_t eq = arg.find('='); eq != std::string::npos && eq > 0) {
            builds.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
        } else {
            builds.clear();
            break;
        }
    }
    if (builds.empty() || dlls.empty()) {
        std::fputs("usage: bench.exe COMPILER=DIR... -- PLUGIN.dll...\n", stderr);
        return 2;
    }
    for (Build &b : builds) {
        std::string path = pathIn(b, "bench_baseline.dll");
        b.baseline = LoadLibraryA(path.c_str());
        b.baselineStart =
            reinterpret_cast<BaselineStart>(reinterpret_cast<void *>(GetProcAddress(b.baseline, "benchStart")));
        b.baselineReading =
            reinterpret_cast<Reading>(reinterpret_cast<void *>(GetProcAddress(b.baseline, "benchFixedReading")));
        if (!b.baselineStart || !b.baselineReading) {
            std::fprintf(stderr, "bench: no baseline in %s\n", path.c_str());
            return 1;
        }
    }

    std::printf(
        "Ratios: the plugin's time over its baseline's: 1.00x is as fast as the baseline, lower is better\n"
        "(0.90x takes 10 %% less time, 1.20x 20 %% more). Each is the median of %d per-round ratios, with the\n"
        "quartiles in brackets; a round sets the measured against the baseline time summed over every\n"
        "processor. Beside each ratio, the plugin's own time: one start, or one fixed call (the median batch).\n"
        "start-up: one start against bench_baseline.dll making the same calls (the request of\n"
        "\"RegisterPluginVersion\" and its call, then the start's registering calls) to the same host stub;\n"
        "fixed call: a fixed Boolean reading against one of the same shape in bench_baseline.dll.\n"
        "Each baseline is built by the same compiler with the same flags as the plugins it is set against.\n\n",
        Rounds);
    // One build after the other (its plugins share their names with the other build's), all the
    // plugins of a build measured together.
    std::vector<Subject> subjects;
    subjects.reserve(builds.size() * dlls.size());
    for (const Build &b : builds) {
        size_t first = subjects.size();
        std::vector<Comparison *> comparisons;
        for (const std::string &dll : dlls) {
            subjects.push_back({});
            Subject &s = subjects.back();
            s.build = &b;
            s.dll = dll;
            prepare(s);
            if (s.problem.empty()) comparisons.push_back(&s.startUp);
            if (s.problem.empty() && s.fixed) comparisons.push_back(&s.fixedCall);
        }
        runRounds(comparisons);
        for (size_t i = first; i < subjects.size(); ++i) {
            reportTimes(subjects[i]);
            if (subjects[i].module) {
                subjects[i].layout = describeLayout(subjects[i].module);
                FreeLibrary(subjects[i].module);
            }
            subjects[i].module = nullptr;
        }
    }

    std::printf(
        "\nSizes: the file against its data floor (records, texts, 4 relocation bytes per pointer), then its\n"
        "headers and sections, in file bytes, with their access (r, w, x):\n\n");
    for (const Subject &s : subjects) reportSize(s);
    for (Build &b : builds) FreeLibrary(b.baseline);
    return 0;
}
