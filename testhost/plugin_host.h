// A host for plugins, for tests and tools: it loads a plugin DLL the way the real host does, starts
// it through REALPluginMain with a resolver it controls, records everything the plugin hands over
// or asks for, and plays the host's side afterwards: instances with zero-filled plugin data,
// StandardAccessor slots, host strings and objects with reference counts, window objects, and
// calls into the functions the records name.
//
//     testhost::PluginHost host("HelloPlugin.dll");
//     host.start();
//     const MethodDefinition &zoomed = host.method("window", "IsZoomed");
//     HostObject w = host.newWindow(hwnd);
//     bool isZoomed = testhost::callBoolean(zoomed.function, w);
//
// The host plays every entry point of host/entry_points.h, the list the plugins' binding is made
// from too; a test gives any other entry point by name with provide(), and calls through it are
// recorded like the others.
//
// One PluginHost is active at a time in a process (the resolver is a plain function with no
// context): creating a second one while the first is alive is reported as a problem, and the
// second stays the active one until it goes.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/entry_points.h"
#include "host/host_resolver.h"
#include "host/records.h"
#include "testhost/declared_call.h"
#include "testhost/host_memory.h"
#include "testhost/registration_model.h"

namespace testhost {

class PluginHost;

// Makes a registration's text from one of the plugin's 8-bit texts (never null).
using TextConversion = std::function<std::string(const char *)>;

// The names of the entry points the host plays, as plugins ask the resolver for them.
inline constexpr const char *HostEntryNames[] = {
#define TESTHOST_ENTRY_NAME(name, Argument, Result, missing) #name,
    VRK_HOST_ENTRY_POINTS(TESTHOST_ENTRY_NAME)
#undef TESTHOST_ENTRY_NAME
};

// Decides what the resolver answers, and counts what it is asked.
class Resolver {
  public:
    // Answer null for `name` from now on (until granted again).
    void withhold(const std::string &name) { withheld_.insert(name); }
    // Answer null for every name the host plays or was given so far.
    void withholdAll();
    // Answer the host's entry for `name` from now on.
    void grant(const std::string &name) { withheld_.erase(name); }

    // How often `name` was asked for, and every request in order.
    int requests(const std::string &name) const;
    const std::vector<std::string> &requestLog() const { return log_; }
    void clearLog() { log_.clear(); }

    void *resolve(const char *name);  // what the plugin's resolver call reaches

  private:
    friend class PluginHost;
    explicit Resolver(PluginHost &host) : host_(host) {}
    PluginHost &host_;
    std::set<std::string> withheld_;
    std::vector<std::string> log_;
};

// One call the plugin made into the host, in the order made.
struct HostCall {
    enum Kind {
#define TESTHOST_ENTRY_KIND(name, Argument, Result, missing) name,
        VRK_HOST_ENTRY_POINTS(TESTHOST_ENTRY_KIND)
#undef TESTHOST_ENTRY_KIND
            Provided,  // through an entry point a test gave with PluginHost::provide
    };
    Kind kind;
    std::string name;                 // the entry point's name, as the resolver was asked for it
    std::vector<uint32_t> arguments;  // every argument word, in order; a built-in entry takes one
};
// The entry point's name for a built-in kind; "provided entry point" for Provided.
const char *kindName(HostCall::Kind kind);

// A class, extension, property or method that a lookup by name or number did not find. The text
// says what was looked for; the host notes it among its problems too.
class LookupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A class record as the host took it, with the dataOffset word as the plugin had built it.
struct RegisteredClass {
    ClassDefinition *record;
    uint32_t dataOffsetAsBuilt;
    bool extension;
    bool inModule;  // false: the address lies outside the plugin's image, and the host left it alone
};

// An instance of a plugin class: the host-owned memory a HostObject points to. The memory holds a
// region for every registered class at that class's dataOffset; the regions of the instance's class
// and its ancestors start zero-filled, everything else holds a guard pattern that no plugin
// function may change.
struct Instance;

// A problem with the test step it was found at: the file and line of the host call the test made.
struct StepProblem {
    std::string text;
    std::string file;
    int line;
};

// A name a test passes to a host call that is a step of the test, with where in the test that call
// stands (which the compiler fills in).
struct StepName {
    template <typename Text>
        requires std::is_convertible_v<const Text &, std::string>
    StepName(const Text &text, std::source_location where = std::source_location::current())
        : name(text), where(where) {}
    std::string name;
    std::source_location where;
};

class PluginHost {
  public:
    explicit PluginHost(const std::string &dllPath);
    // Takes over one reference to a module the caller loaded (by a wide path, with its own flags);
    // `name` stands for it in messages. A null module makes a host whose loadError() says so.
    PluginHost(HMODULE module, const std::string &name);
    ~PluginHost();
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Whether the DLL loaded and exports REALPluginMain; why not, when it did not.
    bool loaded() const { return main_ != nullptr; }
    const std::string &loadError() const { return loadError_; }
    HMODULE module() const { return module_; }

    Resolver &resolver() { return resolver_; }
    const Resolver &resolver() const { return resolver_; }

    // Calls REALPluginMain with the resolver, then checks the records that start handed over
    // (record_check.h) and notes each fault among the problems. May be called again: a plugin
    // hands everything over again at each start.
    // Not a step of the test (problemsAtSteps()): tools start plugins too, and name no line of theirs.
    void start();
    // The faults that made the latest start's records unreadable; empty when all could be read.
    const std::vector<std::string> &unreadableRecords() const { return unreadableRecords_; }
    // What the latest start handed over, as plain data, with its entry points, its lines and the
    // record check's findings; only versions and those findings when its records were unreadable.
    const Registration &registration() const { return registration_; }
    // How the registration's texts are made from the plugin's 8-bit texts (as they are, unless
    // told otherwise before start()).
    void convertTexts(TextConversion convert) { convert_ = std::move(convert); }

    // Every host entry point that any host of this program was asked for by the plugin of this
    // file name without its folder and extension ("GreeterPlugin"), counted when that host ends.
    static const std::set<std::string> &entriesAskedBy(const std::string &plugin);

    // Everything the plugin called in the host, in order.
    const std::vector<HostCall> &calls() const { return calls_; }
    std::vector<HostCall> callsOf(HostCall::Kind kind) const;
    void clearCalls() { calls_.clear(); }

    // The records handed over, in order. Records handed over again by a later start appear again.
    const std::vector<RegisteredClass> &classes() const { return classes_; }
    const std::vector<const MethodDefinition *> &globalMethods() const { return globals_; }

    // ---- Records by name or number -----------------------------------------------------------
    // Each finds the latest record handed over, a class by its name without regard to ASCII case
    // (as the language compares names); a miss throws LookupError and is noted as a problem. A method is named by its whole declaration, or by the name it declares when only
    // one method of the table declares that name, or by its place in the table (1-based).
    ClassDefinition &classNamed(const std::string &name);
    ClassDefinition &extension(const std::string &hostClass);
    // The class of that name, or else the extension of the host class of that name.
    ClassDefinition &classOrExtension(const std::string &name);
    const PropertyDefinition &property(const std::string &className, const std::string &propertyName);
    const MethodDefinition &method(const std::string &className, const std::string &method);
    const MethodDefinition &method(const std::string &className, int number);
    const MethodDefinition &globalMethod(const std::string &method);
    // Whether the latest time the plugin handed this record over, it was as an extension.
    bool isExtension(const ClassDefinition *record) const;

    // ---- Calls by declaration (declared_call.h) ----------------------------------------------------
    // Calls a method (of a class or extension, on `self`) or a global method, named as method() and
    // globalMethod() name them, with values checked against its declaration and the result read
    // as the declared type. A mismatch throws DeclarationMismatch and is noted as a problem.
    template <typename Result = void, typename... Args>
    Result callMethod(StepName className, const std::string &method, HostObject self, Args... args);
    template <typename Result = void, typename... Args>
    Result callGlobal(StepName method, Args... args);

    // ---- Entry points beyond the built-in list ------------------------------------------------
    // From now on the resolver answers `name` (any name, a built-in one too) with an entry point
    // that records each call, as HostCall::Provided with the name and the argument words, and
    // then calls `function` with the arguments and gives back its result. `Signature` is the
    // entry point's C signature as the plugin calls it (cdecl), for instance
    //
    //     host.provide<int32_t(HostObject, const char *)>("HostFindValue", [&](HostObject o, const char *key) { ... });
    //
    // Every argument and the result must be a 32-bit value (integer, pointer, float) or a
    // double. A name given again takes the new function; an address the plugin kept from before
    // goes on calling the old one.
    template <typename Signature, typename Function>
    void provide(const std::string &name, Function function);
    // The calls made through the entry point given as `name`.
    std::vector<HostCall> callsTo(const std::string &name) const;

    // ---- Instances of plugin classes --------------------------------------------------------
    // A new instance of a registered class: plugin data zero-filled for the class and its
    // ancestors, then the constructors from the root class down (those that are not null). A class
    // that was not registered is a miss, as in classNamed.
    HostObject newInstance(const std::string &className, std::source_location where = std::source_location::current());
    // The classes whose plugin data an instance holds, root first; empty for anything else.
    const std::vector<ClassDefinition *> &lineage(HostObject instance) const;
    // The destructors from the class up to the root (those that are not null), then the memory goes.
    void destroyInstance(HostObject instance, std::source_location where = std::source_location::current());
    // The start of `cls`'s plugin data in `instance`.
    unsigned char *dataOf(HostObject instance, const ClassDefinition &cls);
    // The class's plugin data as bytes (its dataSize bytes).
    std::vector<unsigned char> dataBytes(HostObject instance, const ClassDefinition &cls);
    // Whether every byte outside the instance's own classes' data still holds the guard pattern.
    bool guardsIntact(HostObject instance) const;

    // Reads and writes a StandardAccessor property as the host does: `param` bytes into the data
    // of the class that declares it. Booleans are read by their first byte. A write to a String or
    // object slot follows references (see below): the slot takes over the test's reference to the
    // new value, and the reference it held before is given back.
    int32_t readSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p);
    void writeSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p, uint32_t value,
                   std::source_location where = std::source_location::current());

    // ---- Host strings and objects -------------------------------------------------------------
    // A new host string holding `bytes` with one reference, in the record layout plugins read.
    HostString newString(std::string_view bytes);
    // A new host object that is not a plugin instance (a memory block, say), with one reference.
    HostObject newObject();
    // References still held on a string or object the host made.
    int references(HostString s) const;
    int references(HostObject o) const;

    // ---- References followed ------------------------------------------------------------------
    // Every reference to a string or object the host made has a holder: the test (what newString,
    // newObject, newWindow and newInstance make, and a String or object that callMethod or
    // callGlobal gives back), the plugin (what a provided entry point makes while it runs, until
    // the plugin hands it on), or the data of a live instance (any 32-bit word of it that holds
    // the reference). writeSlot gives the slot the test's reference to the new value (the test holds
    // one fewer, the count is unchanged) and gives back the one the slot held before. A reference
    // held by none of them (counted beyond what the test and the live instances' data hold) is
    // lost: each such string or object, its text escaped as the notes files escape texts, named
    // with the slot and instance the host last saw it held in, where it came from, and how the
    // plugin gives it back. checkReferences() notes each among the problems, at the test step
    // after which no one held it (problemsAtSteps()); StartedPlugin runs it at the end of every
    // test.
    std::vector<std::string> unheldReferences() const;
    void checkReferences();
    // The test takes one more reference as its own: for a test that shows a reference lost on
    // purpose (by a host that offers no REALUnlockString, say), once it has shown it.
    void holdInTest(HostString s) { holdInTest(reinterpret_cast<uintptr_t>(s)); }
    void holdInTest(HostObject o) { holdInTest(reinterpret_cast<uintptr_t>(o)); }

    // A host window object that maps to a native window handle, or to -1 (no handle).
    HostObject newWindow(HWND handle);
    HostObject newWindowWithoutHandle();

    // Everything the host found wrong: records that do not hold together, a release too many, an
    // unknown reference, a guard overwritten, a second active host, a record looked for and not
    // found. Empty when all went well.
    const std::vector<std::string> &problems() const { return problems_; }
    // The problems, each with the test step it was found at: the host call the test made
    // (newInstance, destroyInstance, writeSlot, callMethod, callGlobal), and for a lost
    // reference the call after which no one held it; `otherwise` where no step is known (a
    // plugin function the test called itself, say). For a fixture's TearDown:
    //
    //     for (const testhost::StepProblem &p : host.problemsAtSteps())
    //         ADD_FAILURE_AT(p.file.c_str(), p.line) << "host: " << p.text;
    std::vector<StepProblem> problemsAtSteps(std::source_location otherwise = std::source_location::current()) const;
    // Gives the test every problem noted so far and forgets them: for a test that expects one (a
    // call its declaration refuses, say), which compares what it takes with what it expects, so
    // that no other problem goes unseen:
    //
    //     EXPECT_THROW(host.callMethod("CounterVRK", "Increment", counter, 1), testhost::DeclarationMismatch);
    //     EXPECT_EQ(host.takeProblems(), std::vector<std::string>{"the call Increment(integer) ..."});
    [[nodiscard]] std::vector<std::string> takeProblems();

    // Whether `size` bytes at `address` lie inside the plugin's mapped image.
    bool insideModule(const void *address, size_t size) const;

  private:
    friend class Resolver;
    struct Entries;  // the trampolines of the built-in entry points
    template <typename Signature>
    struct ProvidedEntries;
    struct CountedString;
    struct ProvidedEntry {
        std::string name;
        std::shared_ptr<void> function;  // a std::function of the entry's signature
        void *address;                   // the trampoline the resolver hands out
    };
    // How many entry points of one signature a host can be given.
    static constexpr size_t MostProvidedPerSignature = 32;

    // The host whose entry points the plugin reaches now; null when there is none.
    static PluginHost *active();

    // What the built-in entry points do, one function per row of the list.
#define TESTHOST_ENTRY_HANDLER(name, Argument, Result, missing) Result on##name(Argument argument);
    VRK_HOST_ENTRY_POINTS(TESTHOST_ENTRY_HANDLER)
#undef TESTHOST_ENTRY_HANDLER

    friend bool booleanResult(uint8_t al);
    void noteProblem(std::string text) { noteProblemAt(std::move(text), step_); }
    void noteProblemAt(std::string text, std::source_location step);

    // A host call the test made, from its start to its end (a step inside a step is part of it):
    // problems noted meanwhile are the step's, and so is each reference no one holds at its end
    // that someone held at its start.
    class Step {
      public:
        Step(PluginHost &host, std::source_location where);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

      private:
        PluginHost &host_;
        bool outermost_;
    };
    // Where each string or object the host made is held in the live instances' data, as seen now;
    // and each reference no one holds, as lost at `step` unless it was lost before.
    void seeHoldings();
    void seeLosses(std::source_location step);
    // How many references to each value the test and the live instances' data hold.
    std::map<uintptr_t, int> heldReferences() const;
    std::string describeLoss(uintptr_t value, int unheld) const;
    // The reference count of a string or object the host made; null for anything else.
    int *referenceCount(uintptr_t value);
    void madeNow(uintptr_t value);
    void holdInTest(uintptr_t value);
    std::string describeReference(uintptr_t value) const;
    void noteStored(uintptr_t value, std::string where);
    // A String or object result of a declared call: the test holds it from now on.
    void noteReturnedToTest(uintptr_t value, const char *declaration);
    // The declared result's kind of `m`, once `shape` fits its declaration; otherwise the mismatch
    // is noted and thrown.
    ValueKind checkDeclaredCall(const MethodDefinition &m, const CallShape &shape);
    template <typename Result>
    Result keptByTest(Result result, const MethodDefinition &m) {
        if constexpr (std::is_same_v<Result, HostString> || std::is_same_v<Result, HostObject>)
            if (result) noteReturnedToTest(reinterpret_cast<uintptr_t>(result), m.declaration);
        return result;
    }
    // After takeLowAddresses(): a problem when `address` lies below 2 GB.
    void noteIfLow(const void *address, const char *what);
    void record(HostCall::Kind kind, const std::string &name, std::vector<uint32_t> words);
    [[noreturn]] void lookupFailed(const std::string &what);
    // The entry point the resolver hands out for `name`: a provided one first, then a built-in.
    void *entryPoint(const std::string &name) const;
    std::vector<std::string> providedNames() const;
    // Gives `name` the next free trampoline of a signature's table; a problem when all are taken.
    void takeProvidedSlot(const std::string &name, std::shared_ptr<void> function, void *const *trampolines);
    // The index into provided_ that a signature's trampoline serves; NoEntry when it serves none.
    static constexpr size_t NoEntry = static_cast<size_t>(-1);
    size_t providedEntryAt(void *const *trampolines, size_t slot) const;
    void recordProvided(size_t entry, std::vector<uint32_t> words);

    void registerClass(ClassDefinition *record, bool extension);
    // The latest class record (not an extension) of that name; null when there is none.
    const RegisteredClass *findClass(const std::string &name) const;
    std::vector<ClassDefinition *> lineageOf(ClassDefinition *cls);  // root first

    PluginHost *previous_ = nullptr;  // the host that was active before this one
    HMODULE module_ = nullptr;
    void (*main_)(HostResolver) = nullptr;
    std::string loadError_;
    Resolver resolver_{*this};
    std::vector<HostCall> calls_;
    std::vector<RegisteredClass> classes_;
    std::map<const ClassDefinition *, bool> registeredAsExtension_;  // as the latest time it was handed over
    std::vector<std::string> unreadableRecords_;
    Registration registration_;
    TextConversion convert_ = [](const char *text) { return std::string(text); };
    std::string plugin_;  // the file name without folder and extension
    std::vector<const MethodDefinition *> globals_;
    std::map<const ClassDefinition *, uint32_t> offsets_;
    uint32_t nextOffset_;
    std::map<uintptr_t, std::unique_ptr<Instance>> instances_;
    std::map<uintptr_t, std::unique_ptr<CountedString>> strings_;
    std::map<uintptr_t, int> objectReferences_;
    std::vector<HostVector<uint64_t>> plainObjects_;
    std::map<uintptr_t, int32_t> windows_;
    std::vector<ProvidedEntry> provided_;                               // every entry point given, in the order given
    std::map<std::string, size_t> providedByName_;                      // the latest of each name
    std::map<void *const *, std::vector<size_t>> providedBySignature_;  // by trampoline table, by slot
    std::vector<std::string> problems_;
    std::map<uintptr_t, int> heldByTest_;          // references the test holds, by string or object
    std::map<uintptr_t, std::string> lastStored_;  // where each string or object was last stored
    // The slot the host last saw each string or object held in, at a step's start or end.
    struct Holding {
        uintptr_t instance;
        std::string className, slot;
        bool leftInData = false;  // still there when the instance was destroyed
    };
    std::map<uintptr_t, Holding> lastHeldIn_;
    std::map<uintptr_t, std::source_location> lostAt_;       // the step after which no one held it
    std::map<uintptr_t, std::source_location> destroyedAt_;  // each instance destroyed, by its address
    std::vector<std::source_location> problemSteps_;         // one for each problem; line 0: none known
    std::source_location step_{};                            // the step running now; line 0: none
    int stepDepth_ = 0;
    const std::string *runningEntry_ = nullptr;  // the provided entry point running now, if any
};

// ---- Provided entry points ---------------------------------------------------------------------

namespace detail {

// Appends the argument words a value occupies on the stack: one for a 32-bit value or anything
// narrower, two for a double.
template <typename T>
void appendWords(std::vector<uint32_t> &words, const T &value) {
    if constexpr (sizeof(T) < 4) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a narrow argument must be an integer");
        words.push_back(static_cast<uint32_t>(value));
    } else {
        static_assert(sizeof(T) % 4 == 0 && std::is_trivially_copyable_v<T>, "arguments are whole 32-bit words");
        uint32_t w[sizeof(T) / 4];
        std::memcpy(w, &value, sizeof w);
        for (uint32_t word : w) words.push_back(word);  // (insert() draws a false -Wnonnull from GCC 12)
    }
}

}  // namespace detail

// One table of trampolines per signature. Trampoline `Slot` serves the slot-th entry point of
// that signature that this host was given.
template <typename Result, typename... Args>
struct PluginHost::ProvidedEntries<Result(Args...)> {
    using Function = std::function<Result(Args...)>;

    template <size_t Slot>
    static Result __cdecl trampoline(Args... args) {
        PluginHost *host = PluginHost::active();
        size_t entry = host ? host->providedEntryAt(trampolines(), Slot) : NoEntry;
        if (entry == NoEntry) return Result();
        std::vector<uint32_t> words;
        (detail::appendWords(words, args), ...);
        host->recordProvided(entry, std::move(words));
        const std::string *outer = std::exchange(host->runningEntry_, &host->provided_[entry].name);
        if constexpr (std::is_void_v<Result>) {
            (*static_cast<Function *>(host->provided_[entry].function.get()))(args...);
            host->runningEntry_ = outer;
        } else {
            Result result = (*static_cast<Function *>(host->provided_[entry].function.get()))(args...);
            host->runningEntry_ = outer;
            return result;
        }
    }

    template <size_t... Slot>
    static std::array<void *, sizeof...(Slot)> makeTable(std::index_sequence<Slot...>) {
        return {reinterpret_cast<void *>(&trampoline<Slot>)...};
    }
    static void *const *trampolines() {
        static const std::array<void *, MostProvidedPerSignature> table =
            makeTable(std::make_index_sequence<MostProvidedPerSignature>());
        return table.data();
    }
};

template <typename Signature, typename Function>
void PluginHost::provide(const std::string &name, Function function) {
    using Entries = ProvidedEntries<Signature>;
    auto stored = std::make_shared<typename Entries::Function>(std::move(function));
    takeProvidedSlot(name, std::move(stored), Entries::trampolines());
}

template <typename Result, typename... Args>
Result PluginHost::callMethod(StepName className, const std::string &name, HostObject self, Args... args) {
    Step step(*this, className.where);
    const MethodDefinition &m = method(className.name, name);
    ValueKind declared = checkDeclaredCall(m, detail::shapeOf<Result, Args...>());
    if constexpr (std::is_void_v<Result>)
        detail::callAsDeclared<void>(m.function, declared, self, detail::wire(args)...);
    else
        return keptByTest(detail::callAsDeclared<Result>(m.function, declared, self, detail::wire(args)...), m);
}

template <typename Result, typename... Args>
Result PluginHost::callGlobal(StepName name, Args... args) {
    Step step(*this, name.where);
    const MethodDefinition &m = globalMethod(name.name);
    ValueKind declared = checkDeclaredCall(m, detail::shapeOf<Result, Args...>());
    if constexpr (std::is_void_v<Result>)
        detail::callAsDeclared<void>(m.function, declared, detail::wire(args)...);
    else
        return keptByTest(detail::callAsDeclared<Result>(m.function, declared, detail::wire(args)...), m);
}

// ---- Calling plugin functions in the host's calling shapes ---------------------------------------
// Every argument is one 32-bit word except a double (two). The plugin functions are cdecl: the
// caller removes the arguments.

template <typename Result = void, typename... Args>
Result call(PluginFunction fn, Args... args) {
    return reinterpret_cast<Result (*)(Args...)>(fn)(args...);
}

// A Boolean result as the host reads it: the 8 bits of AL, which must be 0 or 1 (anything else is
// a problem of the active host, read as true).
template <typename... Args>
bool callBoolean(PluginFunction fn, Args... args) {
    return booleanResult(call<uint8_t>(fn, args...));
}

// The function words of a record, compared as the host sees them.
inline bool isStandardAccessor(PluginFunction fn) { return reinterpret_cast<intptr_t>(fn) == StandardAccessor; }

}  // namespace testhost
