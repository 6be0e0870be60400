#include "testhost/plugin_host.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "testhost/described_interface.h"
#include "testhost/pe_image.h"
#include "testhost/record_check.h"

namespace testhost {

namespace {

// Set by the PluginHost constructor and put back by its destructor. The trampolines look it up at
// the moment of the call, so an address handed out under one host serves whichever host is active
// later.
PluginHost *activeHost = nullptr;

// Each class region is padded with guard bytes on both sides.
constexpr uint32_t FirstDataOffset = 64;
// The first region starts after 64 guard bytes, so a function that reads or writes at offset 0, or
// slightly before its data, hits guards and not another class's bytes.
constexpr uint32_t RegionGap = 32;
constexpr unsigned char GuardByte = 0xA5;

// Rounds up to a multiple of `to`, which must not be zero: 106 to 16 gives (106 + 15) / 16 * 16 =
// 112, and 112 stays 112.
uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// The signature leaves no room for a host pointer, so the host comes from activeHost. With none
// active the plugin gets null, the same answer as for an unknown name.
extern "C" void *__cdecl resolveEntry(const char *name) {
    PluginHost *host = activeHost;
    return host ? host->resolver().resolve(name) : nullptr;
}

// The name a method record declares: its declaration up to the parameter list or the result.
std::string declaredName(const char *declaration) {
    // A null declaration gives an empty name. "Scale(x as Integer) as Double" gives "Scale", and
    // so does "Scale as Double"; with neither a parenthesis nor a space, find_first_of returns
    // npos and the whole text is the name.
    if (!declaration) return "";
    std::string text = declaration;
    return text.substr(0, text.find_first_of("( "));
}

}  // namespace

PluginHost *PluginHost::active() { return activeHost; }

// ---- The built-in entry points -------------------------------------------------------------------

// The trampolines the resolver hands out: plain cdecl functions, one per row of the entry-point
// list, each recording the call and passing its argument to the active host's handler for that
// row. A call that arrives when no host is active (through an address a plugin kept after its host
// went) does nothing and gives what a missing entry gives.
struct PluginHost::Entries {
// The bit_cast compiles only for a 4-byte argument type, which holds the list to one-word
// arguments. The call is recorded before the handler runs, so it is in the log even when the
// handler finds fault with it.
#define TESTHOST_TRAMPOLINE(name, Argument, Result, missing)                      \
    static Result __cdecl name(Argument argument) {                               \
        PluginHost *host = PluginHost::active();                                  \
        if (!host) return missing;                                                \
        host->record(HostCall::name, #name, {std::bit_cast<uint32_t>(argument)}); \
        return host->on##name(argument);                                          \
    }
    VRK_HOST_ENTRY_POINTS(TESTHOST_TRAMPOLINE)
#undef TESTHOST_TRAMPOLINE

    struct Named {
        const char *name;
        void *address;
    };
    // Built from the same list as the trampolines, so a row added there gets its function, its
    // name and its address together. Inside this struct `&name` is the trampoline itself.
    static inline const Named table[] = {
#define TESTHOST_ENTRY_ROW(name, Argument, Result, missing) {#name, reinterpret_cast<void *>(&name)},
        VRK_HOST_ENTRY_POINTS(TESTHOST_ENTRY_ROW)
#undef TESTHOST_ENTRY_ROW
    };
};

// ---- Resolver ----------------------------------------------------------------------------------

void Resolver::withholdAll() {
    // Takes the names as they stand now: one given with provide() afterwards is answered unless it
    // was already withheld. grant() lifts the ban for a single name.
    for (const char *name : HostEntryNames) withheld_.insert(name);
    for (const std::string &name : host_.providedNames()) withheld_.insert(name);
}

// Counts requests that were refused too, since resolve() logs before it decides; clearLog() starts
// the count again at 0.
int Resolver::requests(const std::string &name) const {
    return static_cast<int>(std::count(log_.begin(), log_.end(), name));
}

// A null name is logged as an empty text, because a std::string must not be built from a null
// pointer. Withholding is tested before the lookup, so it also hides a provided entry point.
void *Resolver::resolve(const char *name) {
    std::string text = name ? name : "";
    log_.push_back(text);
    if (withheld_.count(text)) return nullptr;
    return host_.entryPoint(text);
}

const char *kindName(HostCall::Kind kind) {
    switch (kind) {
#define TESTHOST_KIND_NAME(name, Argument, Result, missing) \
    case HostCall::name: return #name;
        VRK_HOST_ENTRY_POINTS(TESTHOST_KIND_NAME)
#undef TESTHOST_KIND_NAME
    case HostCall::Provided: return "provided entry point";
    }
    // Reached only by a value that is none of the enumerators, such as a number cast to Kind.
    return "?";
}

// ---- Host memory -------------------------------------------------------------------------------

struct Instance {
    // The address of the first element of `bytes` is the HostObject the plugin holds and the key
    // in instances_, so `bytes` must not be resized once the instance is handed out. `owned` runs
    // parallel to it, one flag per byte.
    ClassDefinition *cls;
    std::vector<ClassDefinition *> lineage;  // root first
    HostVector<unsigned char> bytes;
    std::vector<bool> owned;  // bytes the instance's classes may write
};

// The plugin's handle is the address of `record`, and the record points into `buffer`. Both must
// stay where they are while the plugin may use the string, which is why strings_ holds it by
// unique_ptr.
struct PluginHost::CountedString {
    HostStringRecord record;
    HostVector<char> buffer;  // leading byte, characters, zero byte
    int references;
    // The record is what the plugin gets: it lives on the host's heap too.
    static void *operator new(size_t size) { return allocateHostMemory(size); }
    // Must stay paired with the operator new above: a block from the host's heap cannot go back
    // through the ordinary delete.
    static void operator delete(void *block) { freeHostMemory(block); }
};

// ---- PluginHost --------------------------------------------------------------------------------

PluginHost::PluginHost(const std::string &dllPath) : PluginHost(LoadLibraryA(dllPath.c_str()), dllPath) {}

namespace {

std::map<std::string, std::set<std::string>> &askedEntries() {
    static std::map<std::string, std::set<std::string>> asked;
    return asked;
}

// "dir/GreeterPlugin.dll" -> "GreeterPlugin"
std::string pluginStem(const std::string &path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    return name.substr(0, name.rfind('.'));
}

}  // namespace

const std::set<std::string> &PluginHost::entriesAskedBy(const std::string &plugin) { return askedEntries()[plugin]; }

PluginHost::PluginHost(HMODULE module, const std::string &dllPath)
    : plugin_(pluginStem(dllPath)), nextOffset_(FirstDataOffset) {
    DWORD loadFailure = GetLastError();
    if (activeHost) noteProblem("a second PluginHost was created while another is active");
    previous_ = activeHost;
    activeHost = this;
    module_ = module;
    if (!module_) {
        loadError_ = "cannot load " + dllPath + " (error " + std::to_string(loadFailure) + ")";
        return;
    }
    noteIfLow(module_, "the plugin's image");
    main_ =
        reinterpret_cast<void (*)(HostResolver)>(reinterpret_cast<void *>(GetProcAddress(module_, "REALPluginMain")));
    if (!main_) loadError_ = dllPath + " has no export REALPluginMain";
}

PluginHost::~PluginHost() {
    askedEntries()[plugin_].insert(resolver_.requestLog().begin(), resolver_.requestLog().end());
    if (module_) FreeLibrary(module_);
    if (activeHost == this) activeHost = previous_;
}

void PluginHost::start() {
    if (!main_) {
        noteProblem("start() without a loaded plugin: " + loadError_);
        return;
    }
    size_t firstCall = calls_.size(), firstClass = classes_.size(), firstGlobal = globals_.size();
    size_t firstRequest = resolver_.requestLog().size();
    main_(&resolveEntry);

    StartRecords records;
    for (size_t i = firstCall; i < calls_.size(); ++i)
        if (calls_[i].kind == HostCall::RegisterPluginVersion) records.versions.push_back(calls_[i].arguments[0]);
    records.classes.assign(classes_.begin() + firstClass, classes_.end());
    records.globals.assign(globals_.begin() + firstGlobal, globals_.end());
    RecordCheck check = checkRecords(*this, records, convert_);
    unreadableRecords_ = check.unreadable;
    registration_ = check.registration;
    registration_.versions = records.versions;
    registration_.inconsistencies = check.inconsistent;
    if (check.unreadable.empty()) {
        numberLines(registration_, describeInterface(*this, firstCall));
        const std::vector<std::string> &asked = resolver_.requestLog();
        for (size_t i = firstRequest; i < asked.size(); ++i) {
            std::string name = convert_(asked[i].c_str());
            auto seen = std::find_if(
                registration_.entries.begin(), registration_.entries.end(), [&](auto &e) { return e.name == name; });
            if (seen == registration_.entries.end())
                registration_.entries.push_back({name, 1, true, ""});
            else
                ++seen->count;
        }
    }
    for (const std::string &fault : check.faults()) noteProblem(RecordsDoNotHoldTogether + fault);
}

// Provided names are looked up first, which is how a test overrides a built-in entry point. Names
// must match exactly, letter case included.
void *PluginHost::entryPoint(const std::string &name) const {
    auto given = providedByName_.find(name);
    if (given != providedByName_.end()) return provided_[given->second].address;
    for (const Entries::Named &e : Entries::table)
        if (name == e.name) return e.address;
    return nullptr;
}

void PluginHost::noteIfLow(const void *address, const char *what) {
    if (!lowAddressesTaken() || reinterpret_cast<uintptr_t>(address) >= TwoGigabytes) return;
    char text[96];
    snprintf(text,
             sizeof text,
             "%s lies at 0x%08lx, below 2 GB",
             what,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
    noteProblem(text);
}

void PluginHost::record(HostCall::Kind kind, const std::string &name, std::vector<uint32_t> words) {
    calls_.push_back({kind, name, std::move(words)});
}

// ---- What the built-in entry points do -----------------------------------------------------------

void PluginHost::onRegisterPluginVersion(int32_t) {}

void PluginHost::onPluginRegisterClass(ClassDefinition *record) { registerClass(record, false); }

void PluginHost::onPluginRegisterClassExtension(ClassDefinition *record) { registerClass(record, true); }

// Keeps the pointer and not a copy, so the record must stay in place for later lookups by
// globalMethod().
void PluginHost::onPluginRegisterMethod(const MethodDefinition *record) { globals_.push_back(record); }

void PluginHost::onREALUnlockObject(HostObject object) {
    auto it = objectReferences_.find(reinterpret_cast<uintptr_t>(object));
    if (it == objectReferences_.end())
        noteProblem("REALUnlockObject of something that is not a host object");
    else if (--it->second < 0)
        noteProblem("REALUnlockObject released an object once too often");
}

void PluginHost::onREALUnlockString(HostString string) {
    auto it = strings_.find(reinterpret_cast<uintptr_t>(string));
    if (it == strings_.end())
        noteProblem("REALUnlockString of something that is not a host string");
    else if (--it->second->references < 0)
        noteProblem("REALUnlockString released a string once too often");
}

// The result -1 alone does not tell the cases apart: a window made by newWindowWithoutHandle()
// gives it too, but without a problem being noted.
int32_t PluginHost::onREALGetWindowHandle(HostObject object) {
    auto it = windows_.find(reinterpret_cast<uintptr_t>(object));
    if (it == windows_.end()) {
        noteProblem("REALGetWindowHandle of something that is not a window");
        return -1;
    }
    return it->second;
}

// ---- Provided entry points -----------------------------------------------------------------------

void PluginHost::takeProvidedSlot(const std::string &name, std::shared_ptr<void> function, void *const *trampolines) {
    // The table's address stands for the signature. Slots are used up in order and not given back,
    // even when a name is given again, because the plugin may still hold the old trampoline. The
    // 33rd entry point of a signature is therefore refused, and a name it was meant to replace
    // keeps its former function.
    std::vector<size_t> &slots = providedBySignature_[trampolines];
    if (slots.size() >= MostProvidedPerSignature) {
        noteProblem("provide(" + name + "): every entry point of that signature is taken");
        return;
    }
    void *address = trampolines[slots.size()];
    // The position in `slots` is the trampoline's number and the value is the index into
    // provided_, so this must come before the push_back into provided_ that fills that index.
    slots.push_back(provided_.size());
    providedByName_[name] = provided_.size();
    provided_.push_back({name, std::move(function), address});
}

// The trampoline tables are shared by all hosts in the process, but this mapping belongs to one
// host. An address kept from another host may name a slot this one has not filled; NoEntry then
// makes the trampoline return a zero value.
size_t PluginHost::providedEntryAt(void *const *trampolines, size_t slot) const {
    auto it = providedBySignature_.find(trampolines);
    if (it == providedBySignature_.end() || slot >= it->second.size()) return NoEntry;
    return it->second[slot];
}

void PluginHost::recordProvided(size_t entry, std::vector<uint32_t> words) {
    record(HostCall::Provided, provided_[entry].name, std::move(words));
}

std::vector<std::string> PluginHost::providedNames() const {
    std::vector<std::string> names;
    for (const auto &[name, entry] : providedByName_) names.push_back(name);
    return names;
}

std::vector<HostCall> PluginHost::callsTo(const std::string &name) const {
    std::vector<HostCall> out;
    for (const HostCall &c : calls_)
        if (c.name == name) out.push_back(c);
    return out;
}

// ---- Registration --------------------------------------------------------------------------------

// Writes a distinct non-zero dataOffset into every class record, so that a function reading no
// offset, or another class's offset, misses its data.
void PluginHost::registerClass(ClassDefinition *record, bool extension) {
    // Safe before the address is checked, since the pointer serves only as a key and the record is
    // not read.
    registeredAsExtension_[record] = extension;
    // The check of the records after the start names a record outside the plugin.
    if (!insideModule(record, sizeof *record)) {
        classes_.push_back({record, 0, extension, false});
        return;
    }
    // dataOffset is saved here because the last line of this function overwrites it in the
    // plugin's own record.
    classes_.push_back({record, record->dataOffset, extension, true});
    noteIfLow(record, "a class record");
    if (extension) return;
    // A record handed over again keeps its first offset, so instances made before a second start
    // still find their data.
    auto known = offsets_.find(record);
    if (known == offsets_.end()) {
        known = offsets_.emplace(record, nextOffset_).first;
        // At least 4 bytes are counted, so a class without data still gets an offset of its own.
        // With the next offset at 64 and 10 bytes of data, 64 + 10 + 32 = 106, rounded up to 112
        // for the next class.
        nextOffset_ = roundUp(nextOffset_ + std::max<uint32_t>(record->dataSize, 4) + RegionGap, 16);
    }
    record->dataOffset = known->second;
}

bool PluginHost::insideModule(const void *address, size_t size) const {
    if (!module_) return false;
    uint32_t imageSize = PeImage::mappedSize(module_);
    uintptr_t base = reinterpret_cast<uintptr_t>(module_), at = reinterpret_cast<uintptr_t>(address);
    // Compared by subtraction so that no sum can wrap at the top of the address space; the size
    // test must come before `imageSize - size`. In an image of 0x5000 bytes, a 0x10-byte record
    // may start at offset 0x4FF0 at the latest.
    return at >= base && size <= imageSize && at - base <= imageSize - size;
}

const RegisteredClass *PluginHost::findClass(const std::string &name) const {
    std::string folded = foldedClassName(name);
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->inModule && !it->extension && it->record->name && folded == foldedClassName(it->record->name))
            return &*it;
    return nullptr;
}

bool PluginHost::isExtension(const ClassDefinition *record) const {
    auto found = registeredAsExtension_.find(record);
    return found != registeredAsExtension_.end() && found->second;
}

// Noted before the throw, so a miss stays visible even when a test catches the exception. It does
// not return, which is why callers may end with it and give no value.
void PluginHost::lookupFailed(const std::string &what) {
    noteProblem(what);
    throw LookupError(what);
}

ClassDefinition &PluginHost::classNamed(const std::string &name) {
    const RegisteredClass *found = findClass(name);
    if (!found) lookupFailed("no class named " + name + " was registered");
    return *found->record;
}

ClassDefinition &PluginHost::extension(const std::string &hostClass) {
    // The name is compared exactly here, letter case included, unlike in findClass.
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->inModule && it->extension && it->record->name && hostClass == it->record->name) return *it->record;
    lookupFailed("no extension of " + hostClass + " was registered");
}

ClassDefinition &PluginHost::classOrExtension(const std::string &name) {
    // When neither exists, the message speaks of a missing extension, because extension() is the
    // last to look.
    const RegisteredClass *found = findClass(name);
    return found ? *found->record : extension(name);
}

const PropertyDefinition &PluginHost::property(const std::string &className, const std::string &propertyName) {
    const ClassDefinition &cls = classNamed(className);
    // Searches the class's own table and not its ancestors'. A null table skips the loop whatever
    // the count says.
    for (uint32_t i = 0; cls.properties && i < cls.propertyCount; ++i)
        if (cls.properties[i].name && propertyName == cls.properties[i].name) return cls.properties[i];
    lookupFailed(className + " has no property " + propertyName);
}

namespace {

// The record whose declaration is `text`, or else the one record that declares the name `text`;
// null when there is no such record or more than one.
template <typename Records>
const MethodDefinition *findMethod(const Records &records, const std::string &text, bool &ambiguous) {
    // A whole declaration returns at once, even if others share its name. Given "Move(x as
    // Integer)" and "Move(x as Integer, y as Integer)", the text "Move" counts 2, so the result is
    // null with `ambiguous` set, while either full text finds its record.
    const MethodDefinition *byName = nullptr;
    int named = 0;
    ambiguous = false;
    for (const MethodDefinition *m : records) {
        if (!m->declaration) continue;
        if (text == m->declaration) return m;
        if (text == declaredName(m->declaration)) {
            byName = m;
            ++named;
        }
    }
    ambiguous = named > 1;
    return named == 1 ? byName : nullptr;
}

}  // namespace

const MethodDefinition &PluginHost::method(const std::string &className, const std::string &text) {
    const ClassDefinition &cls = classOrExtension(className);
    std::vector<const MethodDefinition *> records;
    for (uint32_t i = 0; cls.methods && i < cls.methodCount; ++i) records.push_back(&cls.methods[i]);
    bool ambiguous;
    if (const MethodDefinition *m = findMethod(records, text, ambiguous)) return *m;
    lookupFailed(className + (ambiguous ? " declares more than one method named " : " has no method ") + text);
}

const MethodDefinition &PluginHost::method(const std::string &className, int number) {
    const ClassDefinition &cls = classOrExtension(className);
    // Numbers below 1 are refused before the cast to unsigned; 0 would otherwise pass the upper
    // limit and index the element before the table.
    if (!cls.methods || number < 1 || static_cast<uint32_t>(number) > cls.methodCount)
        lookupFailed(className + " has no method " + std::to_string(number));
    return cls.methods[number - 1];
}

const MethodDefinition &PluginHost::globalMethod(const std::string &text) {
    bool ambiguous;
    if (const MethodDefinition *m = findMethod(globals_, text, ambiguous)) return *m;
    lookupFailed((ambiguous ? "more than one global method is named " : "no global method ") + text);
}

ValueKind PluginHost::checkDeclaredCall(const MethodDefinition &m, const CallShape &shape) {
    std::string text = m.declaration ? m.declaration : "";
    Declaration declared = parseDeclaration(text);
    std::string mismatch = mismatchOf(text, declared, shape);
    if (mismatch.empty() && !m.function) mismatch = "the method " + text + " has no function to call";
    if (!mismatch.empty()) {
        noteProblem(mismatch);
        throw DeclarationMismatch(mismatch);
    }
    return kindOfType(declared.result);
}

bool booleanResult(uint8_t al) {
    if (al > 1)
        if (PluginHost *host = PluginHost::active())
            host->noteProblem("a Boolean result of " + std::to_string(al) +
                              " in AL, where the host reads only 0 and 1");
    return al != 0;
}

std::vector<HostCall> PluginHost::callsOf(HostCall::Kind kind) const {
    std::vector<HostCall> out;
    for (const HostCall &c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// The chain stops at a superclass that is not the plugin's (a host class, or a name nobody
// registered) and where it would run into a loop: the check after the start named those that are
// faults.
std::vector<ClassDefinition *> PluginHost::lineageOf(ClassDefinition *cls) {
    // Each class goes in at the front: C with superclass B with superclass A grows from {C} to {B,
    // C} to {A, B, C}. If A and B name each other, the walk from A stops at {B, A}, since A is
    // already there.
    std::vector<ClassDefinition *> lineage;
    for (ClassDefinition *c = cls; c && std::find(lineage.begin(), lineage.end(), c) == lineage.end();) {
        lineage.insert(lineage.begin(), c);
        const RegisteredClass *super = c->superclass ? findClass(c->superclass) : nullptr;
        c = super ? super->record : nullptr;
    }
    return lineage;
}

HostObject PluginHost::newInstance(const std::string &className, std::source_location where) {
    Step step(*this, where);
    ClassDefinition &cls = classNamed(className);
    auto instance = std::make_unique<Instance>();
    instance->cls = &cls;
    instance->lineage = lineageOf(&cls);
    instance->bytes.assign(nextOffset_ + RegionGap, GuardByte);
    instance->owned.assign(instance->bytes.size(), false);
    for (ClassDefinition *c : instance->lineage) {
        for (uint32_t i = 0; i < c->dataSize; ++i) {
            instance->bytes[c->dataOffset + i] = 0;
            instance->owned[c->dataOffset + i] = true;
        }
    }
    auto object = reinterpret_cast<HostObject>(instance->bytes.data());
    noteIfLow(object, "an instance");
    uintptr_t key = reinterpret_cast<uintptr_t>(object);
    std::vector<ClassDefinition *> lineage = instance->lineage;
    instances_[key] = std::move(instance);
    destroyedAt_.erase(key);
    objectReferences_[key] = 1;
    heldByTest_[key] = 1;
    noteStored(key, "made by the test");
    for (ClassDefinition *c : lineage)
        if (c->constructor) call(c->constructor, object);
    return object;
}

const std::vector<ClassDefinition *> &PluginHost::lineage(HostObject object) const {
    // Gives unknown objects something lasting to refer to, since the function returns a reference.
    static const std::vector<ClassDefinition *> none;
    auto it = instances_.find(reinterpret_cast<uintptr_t>(object));
    return it == instances_.end() ? none : it->second->lineage;
}

void PluginHost::destroyInstance(HostObject object, std::source_location where) {
    Step step(*this, where);
    auto it = instances_.find(reinterpret_cast<uintptr_t>(object));
    if (it == instances_.end()) {
        noteProblem("destroyInstance of something that is not an instance");
        return;
    }
    std::vector<ClassDefinition *> lineage = it->second->lineage;
    for (auto c = lineage.rbegin(); c != lineage.rend(); ++c)
        if ((*c)->destructor) call((*c)->destructor, object);
    if (!guardsIntact(object)) noteProblem("a plugin function wrote outside the instance's own data");
    // What the data still holds now goes with the memory.
    seeHoldings();
    for (auto &[value, held] : lastHeldIn_)
        if (held.instance == reinterpret_cast<uintptr_t>(object)) held.leftInData = false;
    for (ClassDefinition *c : lineage)
        for (uint32_t at = 0; at + 4 <= c->dataSize; at += 4) {
            uint32_t word;
            std::memcpy(&word, dataOf(object, *c) + at, 4);
            if (referenceCount(word)) lastHeldIn_[word].leftInData = true;
        }
    destroyedAt_[reinterpret_cast<uintptr_t>(object)] = where;
    instances_.erase(reinterpret_cast<uintptr_t>(object));
    objectReferences_.erase(reinterpret_cast<uintptr_t>(object));
    heldByTest_.erase(reinterpret_cast<uintptr_t>(object));
}

unsigned char *PluginHost::dataOf(HostObject instance, const ClassDefinition &cls) {
    // Uses the offset registerClass wrote into the record. `cls` must be the class that declares
    // the data and be in the instance's lineage, otherwise the result points at guard bytes.
    return reinterpret_cast<unsigned char *>(instance) + cls.dataOffset;
}

std::vector<unsigned char> PluginHost::dataBytes(HostObject instance, const ClassDefinition &cls) {
    const unsigned char *start = dataOf(instance, cls);
    return std::vector<unsigned char>(start, start + cls.dataSize);
}

bool PluginHost::guardsIntact(HostObject object) const {
    auto it = instances_.find(reinterpret_cast<uintptr_t>(object));
    // An object that is not an instance gives false, the same as a damaged one.
    if (it == instances_.end()) return false;
    const Instance &instance = *it->second;
    for (size_t i = 0; i < instance.bytes.size(); ++i)
        if (!instance.owned[i] && instance.bytes[i] != GuardByte) return false;
    return true;
}

int32_t PluginHost::readSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p) {
    const unsigned char *slot = dataOf(instance, cls) + p.param;
    // A Boolean is brought down to 0 or 1, and the bytes after it are not read. Other types are
    // copied as 4 bytes with memcpy, since param need not be a multiple of 4.
    if (p.type && std::string(p.type) == "Boolean") return slot[0] != 0;
    int32_t value;
    std::memcpy(&value, slot, 4);
    return value;
}

void PluginHost::writeSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p, uint32_t value,
                           std::source_location where) {
    Step step(*this, where);
    unsigned char *slot = dataOf(instance, cls) + p.param;
    ValueKind kind = kindOfType(p.type ? p.type : "");
    if (kind != ValueKind::String && kind != ValueKind::Object) {
        std::memcpy(slot, &value, 4);
        return;
    }
    uint32_t before;
    std::memcpy(&before, slot, 4);
    std::memcpy(slot, &value, 4);
    if (before == value) return;
    if (referenceCount(value)) {
        int &test = heldByTest_[value];
        if (test > 0) --test;
        noteStored(value, std::string("written to ") + cls.name + "." + (p.name ? p.name : "?") + " by the test");
    }
    if (int *count = referenceCount(before)) --*count;
}

HostString PluginHost::newString(std::string_view bytes) {
    auto s = std::make_unique<CountedString>();
    s->buffer.assign(bytes.size() + 2, '\0');  // leading byte, characters, zero byte
    s->buffer[0] = '\x7F';                     // the leading byte is never part of the text
    if (!bytes.empty()) std::memcpy(&s->buffer[1], bytes.data(), bytes.size());
    s->record = {0x53545231u, s->buffer.data(), 0x53545232u, static_cast<uint32_t>(bytes.size())};
    s->references = 1;
    HostString handle = &s->record;
    noteIfLow(handle, "a host string record");
    noteIfLow(s->buffer.data(), "a host string's characters");
    uintptr_t key = reinterpret_cast<uintptr_t>(handle);
    strings_[key] = std::move(s);
    madeNow(key);
    return handle;
}

HostObject PluginHost::newObject() {
    plainObjects_.emplace_back(4);
    auto object = reinterpret_cast<HostObject>(plainObjects_.back().data());
    noteIfLow(object, "a host object");
    objectReferences_[reinterpret_cast<uintptr_t>(object)] = 1;
    madeNow(reinterpret_cast<uintptr_t>(object));
    return object;
}

int PluginHost::references(HostString s) const {
    auto it = strings_.find(reinterpret_cast<uintptr_t>(s));
    // 0 can mean fully released or not a host string at all; a negative count means it was
    // released too often.
    return it == strings_.end() ? 0 : it->second->references;
}

int PluginHost::references(HostObject o) const {
    auto it = objectReferences_.find(reinterpret_cast<uintptr_t>(o));
    // Covers plugin instances, plain objects and windows alike; an instance gives 0 once
    // destroyInstance has erased it.
    return it == objectReferences_.end() ? 0 : it->second;
}

HostObject PluginHost::newWindow(HWND handle) {
    HostObject object = newObject();
    // A window is a plain host object with an extra entry here, so it is counted and unlocked like
    // the others. The handle is kept in 32 bits, the width REALGetWindowHandle returns.
    windows_[reinterpret_cast<uintptr_t>(object)] = static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
    return object;
}

HostObject PluginHost::newWindowWithoutHandle() {
    HostObject object = newObject();
    windows_[reinterpret_cast<uintptr_t>(object)] = -1;
    return object;
}

// ---- References followed -------------------------------------------------------------------------

// A string or object just made: the test's, or the plugin's when a provided entry point makes it.
void PluginHost::madeNow(uintptr_t value) {
    if (runningEntry_) {
        noteStored(value, "made by " + *runningEntry_ + " for the plugin");
    } else {
        heldByTest_[value] = 1;
        noteStored(value, "made by the test");
    }
}

int *PluginHost::referenceCount(uintptr_t value) {
    if (value == 0) return nullptr;
    auto string = strings_.find(value);
    if (string != strings_.end()) return &string->second->references;
    auto object = objectReferences_.find(value);
    return object == objectReferences_.end() ? nullptr : &object->second;
}

std::string PluginHost::describeReference(uintptr_t value) const {
    auto string = strings_.find(value);
    if (string != strings_.end())
        return "the string " +
               quotedText(std::string_view(string->second->record.buffer + 1, string->second->record.length));
    auto instance = instances_.find(value);
    if (instance != instances_.end()) return "a " + std::string(instance->second->cls->name) + " instance";
    return windows_.count(value) ? "a window object" : "a host object";
}

void PluginHost::noteStored(uintptr_t value, std::string where) { lastStored_[value] = std::move(where); }

void PluginHost::noteReturnedToTest(uintptr_t value, const char *declaration) {
    if (!referenceCount(value)) return;
    ++heldByTest_[value];
    noteStored(value, "returned to the test by " + std::string(declaration ? declaration : "?"));
}

std::map<uintptr_t, int> PluginHost::heldReferences() const {
    std::map<uintptr_t, int> held = heldByTest_;
    for (const auto &[key, instance] : instances_)
        for (const ClassDefinition *c : instance->lineage)
            for (uint32_t at = 0; at + 4 <= c->dataSize; at += 4) {
                uint32_t word;
                std::memcpy(&word, instance->bytes.data() + c->dataOffset + at, 4);
                ++held[word];
            }
    return held;
}

namespace {

// "tests/journal_test.cpp" at line 42 -> "journal_test.cpp:42".
std::string stepText(const std::source_location &step) {
    std::string file = step.file_name();
    return file.substr(file.find_last_of("/\\") + 1) + ":" + std::to_string(step.line());
}

// The property of `c` whose slot is the word at byte `at` of its data, as "Class.Property"; else
// the byte.
std::string slotName(const ClassDefinition &c, uint32_t at) {
    for (uint32_t i = 0; c.properties && i < c.propertyCount; ++i) {
        const PropertyDefinition &p = c.properties[i];
        ValueKind kind = kindOfType(p.type ? p.type : "");
        if (p.name && p.param == at && (kind == ValueKind::String || kind == ValueKind::Object))
            return std::string(c.name) + "." + p.name;
    }
    return "byte " + std::to_string(at) + " of " + c.name + "'s data";
}

}  // namespace

std::string PluginHost::describeLoss(uintptr_t value, int unheld) const {
    bool string = strings_.count(value) != 0;
    std::string text = describeReference(value) + " has " + std::to_string(unheld) +
                       (unheld == 1 ? " reference" : " references") + " that no instance, slot or test holds";
    auto where = lastStored_.find(value);
    std::string came = where == lastStored_.end() ? std::string("from nowhere the host saw") : where->second;
    auto held = lastHeldIn_.find(value);
    if (held == lastHeldIn_.end()) {
        text += " (" + came + ")";
    } else {
        const Holding &h = held->second;
        auto destroyed = destroyedAt_.find(h.instance);
        text += std::string(h.leftInData ? "; it was left in " : "; it was last held in ") + h.slot + " of ";
        if (instances_.count(h.instance))
            text += "a live " + h.className + " instance";
        else if (destroyed != destroyedAt_.end() && destroyed->second.line())
            text += "the " + h.className + " instance destroyed at " + stepText(destroyed->second);
        else
            text += "a " + h.className + " instance since destroyed";
        text += " (" + came + ")";
    }
    std::string unlock = string ? "REALUnlockString" : "REALUnlockObject";
    if (held != lastHeldIn_.end() && held->second.leftInData)
        return text + ": the destructor gives it back with " + unlock + " and clears the slot";
    return text + ": the plugin gives it back with " + unlock + " where it lets go of it";
}

std::vector<std::string> PluginHost::unheldReferences() const {
    std::map<uintptr_t, int> held = heldReferences();
    std::vector<std::string> out;
    for (const auto &[value, string] : strings_)
        if (string->references > held[value]) out.push_back(describeLoss(value, string->references - held[value]));
    for (const auto &[value, references] : objectReferences_)
        if (references > held[value]) out.push_back(describeLoss(value, references - held[value]));
    return out;
}

// ---- Steps -----------------------------------------------------------------------------------------

PluginHost::Step::Step(PluginHost &host, std::source_location where) : host_(host), outermost_(host.stepDepth_++ == 0) {
    if (!outermost_) return;
    // Whatever was lost before this step (by a function the test called itself) is not its loss.
    host_.seeLosses({});
    host_.seeHoldings();
    host_.step_ = where;
}

PluginHost::Step::~Step() {
    --host_.stepDepth_;
    if (!outermost_) return;
    host_.seeLosses(host_.step_);
    host_.seeHoldings();
    host_.step_ = {};
}

void PluginHost::seeHoldings() {
    for (const auto &[key, instance] : instances_)
        for (const ClassDefinition *c : instance->lineage)
            for (uint32_t at = 0; at + 4 <= c->dataSize; at += 4) {
                uint32_t word;
                std::memcpy(&word, instance->bytes.data() + c->dataOffset + at, 4);
                if (word && (strings_.count(word) || objectReferences_.count(word)))
                    lastHeldIn_[word] = {key, instance->cls->name, slotName(*c, at)};
            }
}

void PluginHost::seeLosses(std::source_location step) {
    std::map<uintptr_t, int> held = heldReferences();
    auto see = [&](uintptr_t value, int references) {
        if (references <= held[value])
            lostAt_.erase(value);
        else
            lostAt_.emplace(value, step);
    };
    for (const auto &[value, string] : strings_) see(value, string->references);
    for (const auto &[value, references] : objectReferences_) see(value, references);
}

void PluginHost::noteProblemAt(std::string text, std::source_location step) {
    problems_.push_back(std::move(text));
    problemSteps_.push_back(step);
}

std::vector<StepProblem> PluginHost::problemsAtSteps(std::source_location otherwise) const {
    std::vector<StepProblem> out;
    for (size_t i = 0; i < problems_.size(); ++i) {
        const std::source_location &at = problemSteps_[i].line() ? problemSteps_[i] : otherwise;
        out.push_back({problems_[i], at.file_name(), static_cast<int>(at.line())});
    }
    return out;
}

std::vector<std::string> PluginHost::takeProblems() {
    problemSteps_.clear();
    return std::exchange(problems_, {});
}

void PluginHost::holdInTest(uintptr_t value) {
    ++heldByTest_[value];
    noteStored(value, "taken by the test");
}

void PluginHost::checkReferences() {
    seeLosses({});
    std::map<uintptr_t, int> held = heldReferences();
    auto check = [&](uintptr_t value, int references) {
        if (references > held[value]) noteProblemAt(describeLoss(value, references - held[value]), lostAt_[value]);
    };
    for (const auto &[value, string] : strings_) check(value, string->references);
    for (const auto &[value, references] : objectReferences_) check(value, references);
}

}  // namespace testhost
