// A host for plugins, for tests and tools: it loads a plugin DLL the way the real host does, starts
// it through REALPluginMain with a resolver it controls, records everything the plugin hands over
// or asks for, and plays the host's side afterwards: instances with zero-filled plugin data,
// StandardAccessor slots, host strings and objects with reference counts, window objects, and
// calls into the functions the records name.
//
//     testhost::PluginHost host("VRKWindowPlugin.dll");
//     host.start();
//     const ClassDefinition &window = host.extension("window");
//     HostObject w = host.newWindow(hwnd);
//     bool zoomed = testhost::callBoolean(window.methods[25].function, w);
//
// One PluginHost is active at a time in a process (the resolver is a plain function with no
// context); creating a second one while the first is alive is reported as a problem.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace testhost {

// The entry points a host offers to plugins, and the names the plugins ask the resolver for.
inline constexpr const char *HostEntryNames[] = {
    "RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterClassExtension",
    "PluginRegisterMethod",  "REALUnlockObject",    "REALUnlockString",
    "REALGetWindowHandle",
};

// Decides what the resolver answers, and counts what it is asked.
class Resolver {
public:
    // Answer null for `name` from now on (until granted again).
    void withhold(const std::string &name) { withheld_.insert(name); }
    // Answer null for every name.
    void withholdAll();
    // Answer the host's entry for `name` from now on.
    void grant(const std::string &name) { withheld_.erase(name); }

    // How often `name` was asked for, and every request in order.
    int requests(const std::string &name) const;
    const std::vector<std::string> &requestLog() const { return log_; }
    void clearLog() { log_.clear(); }

    void *resolve(const char *name);  // what the plugin's resolver call reaches

private:
    std::set<std::string> withheld_;
    std::vector<std::string> log_;
};

// One call the plugin made into the host, in the order made.
struct HostCall {
    enum Kind { RegisterPluginVersion, RegisterClass, RegisterClassExtension, RegisterMethod,
                UnlockObject, UnlockString, GetWindowHandle };
    Kind kind;
    uintptr_t argument;  // the version, or the address of the record, string or object
};
const char *kindName(HostCall::Kind kind);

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

    // Calls REALPluginMain with the resolver. May be called again: a plugin hands everything over
    // again at each start.
    void start();

    // Everything the plugin called in the host, in order.
    const std::vector<HostCall> &calls() const { return calls_; }
    std::vector<HostCall> callsOf(HostCall::Kind kind) const;
    void clearCalls() { calls_.clear(); }

    // The records handed over, in order. Records handed over again by a later start appear again.
    const std::vector<RegisteredClass> &classes() const { return classes_; }
    const std::vector<const MethodDefinition *> &globalMethods() const { return globals_; }
    // The latest class or extension record of that name; a problem is noted when there is none.
    ClassDefinition &classNamed(const std::string &name);
    ClassDefinition &extension(const std::string &hostClass);

    // ---- Instances of plugin classes --------------------------------------------------------
    // A new instance of a registered class: plugin data zero-filled for the class and its
    // ancestors, then the constructors from the root class down (those that are not null).
    HostObject newInstance(const std::string &className);
    // The destructors from the class up to the root (those that are not null), then the memory goes.
    void destroyInstance(HostObject instance);
    // The start of `cls`'s plugin data in `instance`.
    unsigned char *dataOf(HostObject instance, const ClassDefinition &cls);
    // The class's plugin data as bytes (its dataSize bytes).
    std::vector<unsigned char> dataBytes(HostObject instance, const ClassDefinition &cls);
    // Whether every byte outside the instance's own classes' data still holds the guard pattern.
    bool guardsIntact(HostObject instance) const;

    // Reads and writes a StandardAccessor property as the host does: `param` bytes into the data
    // of the class that declares it. Booleans are read by their first byte.
    int32_t readSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p);
    void writeSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p,
                   uint32_t value);

    // ---- Host strings and objects -------------------------------------------------------------
    // A new host string holding `bytes` with one reference, in the record layout plugins read.
    HostString newString(std::string_view bytes);
    // A new host object that is not a plugin instance (a memory block, say), with one reference.
    HostObject newObject();
    // References still held on a string or object the host made.
    int references(HostString s) const;
    int references(HostObject o) const;

    // A host window object that maps to a native window handle, or to -1 (no handle).
    HostObject newWindow(HWND handle);
    HostObject newWindowWithoutHandle();

    // Everything the host found wrong: a release too many, an unknown reference, a guard
    // overwritten, a second active host, a missing record. Empty when all went well.
    const std::vector<std::string> &problems() const { return problems_; }
    void noteProblem(std::string text) { problems_.push_back(std::move(text)); }

    // Whether `size` bytes at `address` lie inside the plugin's mapped image.
    bool insideModule(const void *address, size_t size) const;

    // The host's entry points, as the resolver hands them out.
    void *entryPoint(const std::string &name) const;

    // Internal: what the entry points do.
    void onCall(HostCall::Kind kind, uintptr_t argument);
    int32_t windowHandleOf(uintptr_t object);

private:
    struct CountedString;
    void registerClass(ClassDefinition *record, bool extension);
    const RegisteredClass *findClass(const std::string &name) const;
    std::vector<ClassDefinition *> lineageOf(ClassDefinition *cls);  // root first

    HMODULE module_ = nullptr;
    void (*main_)(void *(*)(const char *)) = nullptr;
    std::string loadError_;
    Resolver resolver_;
    std::vector<HostCall> calls_;
    std::vector<RegisteredClass> classes_;
    std::vector<const MethodDefinition *> globals_;
    std::map<const ClassDefinition *, uint32_t> offsets_;
    uint32_t nextOffset_;
    std::map<uintptr_t, std::unique_ptr<Instance>> instances_;
    std::map<uintptr_t, std::unique_ptr<CountedString>> strings_;
    std::map<uintptr_t, int> objectReferences_;
    std::vector<std::unique_ptr<uint64_t[]>> plainObjects_;
    std::map<uintptr_t, int32_t> windows_;
    std::vector<std::string> problems_;
};

// ---- Calling plugin functions in the host's calling shapes ---------------------------------------
// Every argument is one 32-bit word except a double (two). The plugin functions are cdecl: the
// caller removes the arguments.

template <typename Result = void, typename... Args>
Result call(PluginFunction fn, Args... args) {
    return reinterpret_cast<Result (*)(Args...)>(fn)(args...);
}

// A Boolean result as the host reads it: the 8 bits of AL, which must be 0 or 1.
template <typename... Args>
uint8_t callBoolean(PluginFunction fn, Args... args) {
    return call<uint8_t>(fn, args...);
}

// The function words of a record, compared as the host sees them.
inline bool isStandardAccessor(PluginFunction fn) {
    return reinterpret_cast<intptr_t>(fn) == StandardAccessor;
}

}  // namespace testhost
