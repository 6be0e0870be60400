#include "testhost/plugin_host.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

PluginHost *activeHost = nullptr;

// Each class region is padded with guard bytes on both sides.
constexpr uint32_t FirstDataOffset = 64;
constexpr uint32_t RegionGap = 32;
constexpr unsigned char GuardByte = 0xA5;

uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// The host entry points. Plain cdecl functions: the plugin calls them through the addresses the
// resolver hands out.
extern "C" {
void *__cdecl resolveEntry(const char *name) { return activeHost ? activeHost->resolver().resolve(name) : nullptr; }
int __cdecl entryRegisterPluginVersion(uintptr_t v) { activeHost->onCall(HostCall::RegisterPluginVersion, v); return 0; }
int __cdecl entryPluginRegisterClass(uintptr_t r) { activeHost->onCall(HostCall::RegisterClass, r); return 0; }
int __cdecl entryPluginRegisterClassExtension(uintptr_t r) { activeHost->onCall(HostCall::RegisterClassExtension, r); return 0; }
int __cdecl entryPluginRegisterMethod(uintptr_t r) { activeHost->onCall(HostCall::RegisterMethod, r); return 0; }
int __cdecl entryREALUnlockObject(uintptr_t o) { activeHost->onCall(HostCall::UnlockObject, o); return 0; }
int __cdecl entryREALUnlockString(uintptr_t s) { activeHost->onCall(HostCall::UnlockString, s); return 0; }
int32_t __cdecl entryREALGetWindowHandle(uintptr_t o) { return activeHost->windowHandleOf(o); }
}

struct NamedEntry {
    const char *name;
    void *address;
};
const NamedEntry entries[] = {
    {"RegisterPluginVersion", reinterpret_cast<void *>(&entryRegisterPluginVersion)},
    {"PluginRegisterClass", reinterpret_cast<void *>(&entryPluginRegisterClass)},
    {"PluginRegisterClassExtension", reinterpret_cast<void *>(&entryPluginRegisterClassExtension)},
    {"PluginRegisterMethod", reinterpret_cast<void *>(&entryPluginRegisterMethod)},
    {"REALUnlockObject", reinterpret_cast<void *>(&entryREALUnlockObject)},
    {"REALUnlockString", reinterpret_cast<void *>(&entryREALUnlockString)},
    {"REALGetWindowHandle", reinterpret_cast<void *>(&entryREALGetWindowHandle)},
};

}  // namespace

// ---- Resolver ----------------------------------------------------------------------------------

void Resolver::withholdAll() {
    for (const char *name : HostEntryNames) withheld_.insert(name);
}

int Resolver::requests(const std::string &name) const {
    return static_cast<int>(std::count(log_.begin(), log_.end(), name));
}

void *Resolver::resolve(const char *name) {
    std::string text = name ? name : "";
    log_.push_back(text);
    if (withheld_.count(text) || !activeHost) return nullptr;
    return activeHost->entryPoint(text);
}

const char *kindName(HostCall::Kind kind) {
    switch (kind) {
    case HostCall::RegisterPluginVersion: return "RegisterPluginVersion";
    case HostCall::RegisterClass: return "PluginRegisterClass";
    case HostCall::RegisterClassExtension: return "PluginRegisterClassExtension";
    case HostCall::RegisterMethod: return "PluginRegisterMethod";
    case HostCall::UnlockObject: return "REALUnlockObject";
    case HostCall::UnlockString: return "REALUnlockString";
    case HostCall::GetWindowHandle: return "REALGetWindowHandle";
    }
    return "?";
}

// ---- Host memory -------------------------------------------------------------------------------

struct Instance {
    ClassDefinition *cls;
    std::vector<ClassDefinition *> lineage;  // root first
    std::vector<unsigned char> bytes;
    std::vector<bool> owned;  // bytes the instance's classes may write
};

struct PluginHost::CountedString {
    HostStringRecord record;
    std::vector<char> buffer;  // leading byte, characters, zero byte
    int references;
};

// ---- PluginHost --------------------------------------------------------------------------------

PluginHost::PluginHost(const std::string &dllPath) : PluginHost(LoadLibraryA(dllPath.c_str()), dllPath) {}

PluginHost::PluginHost(HMODULE module, const std::string &dllPath) : nextOffset_(FirstDataOffset) {
    DWORD loadFailure = GetLastError();
    if (activeHost) problems_.push_back("a second PluginHost was created while another is active");
    activeHost = this;
    module_ = module;
    if (!module_) {
        loadError_ = "cannot load " + dllPath + " (error " + std::to_string(loadFailure) + ")";
        return;
    }
    main_ = reinterpret_cast<void (*)(void *(*)(const char *))>(
        reinterpret_cast<void *>(GetProcAddress(module_, "REALPluginMain")));
    if (!main_) loadError_ = dllPath + " has no export REALPluginMain";
}

PluginHost::~PluginHost() {
    if (module_) FreeLibrary(module_);
    if (activeHost == this) activeHost = nullptr;
}

void PluginHost::start() {
    if (!main_) {
        noteProblem("start() without a loaded plugin: " + loadError_);
        return;
    }
    main_(&resolveEntry);
}

void *PluginHost::entryPoint(const std::string &name) const {
    for (const NamedEntry &e : entries)
        if (name == e.name) return e.address;
    return nullptr;
}

void PluginHost::onCall(HostCall::Kind kind, uintptr_t argument) {
    calls_.push_back({kind, argument});
    switch (kind) {
    case HostCall::RegisterClass: registerClass(reinterpret_cast<ClassDefinition *>(argument), false); break;
    case HostCall::RegisterClassExtension: registerClass(reinterpret_cast<ClassDefinition *>(argument), true); break;
    case HostCall::RegisterMethod: globals_.push_back(reinterpret_cast<const MethodDefinition *>(argument)); break;
    case HostCall::UnlockString: {
        auto it = strings_.find(argument);
        if (it == strings_.end()) noteProblem("REALUnlockString of something that is not a host string");
        else if (--it->second->references < 0) noteProblem("REALUnlockString released a string once too often");
        break;
    }
    case HostCall::UnlockObject: {
        auto it = objectReferences_.find(argument);
        if (it == objectReferences_.end()) noteProblem("REALUnlockObject of something that is not a host object");
        else if (--it->second < 0) noteProblem("REALUnlockObject released an object once too often");
        break;
    }
    default: break;
    }
}

// Writes a distinct non-zero dataOffset into every class record, so that a function reading no
// offset, or another class's offset, misses its data.
void PluginHost::registerClass(ClassDefinition *record, bool extension) {
    if (!insideModule(record, sizeof *record)) {
        classes_.push_back({record, 0, extension, false});
        noteProblem("a class record lies outside the plugin");
        return;
    }
    classes_.push_back({record, record->dataOffset, extension, true});
    if (extension) return;
    auto known = offsets_.find(record);
    if (known == offsets_.end()) {
        known = offsets_.emplace(record, nextOffset_).first;
        nextOffset_ = roundUp(nextOffset_ + std::max<uint32_t>(record->dataSize, 4) + RegionGap, 16);
    }
    record->dataOffset = known->second;
}

bool PluginHost::insideModule(const void *address, size_t size) const {
    if (!module_) return false;
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(module_);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(reinterpret_cast<const char *>(module_) + dos->e_lfanew);
    uintptr_t base = reinterpret_cast<uintptr_t>(module_), at = reinterpret_cast<uintptr_t>(address);
    return at >= base && size <= nt->OptionalHeader.SizeOfImage && at - base <= nt->OptionalHeader.SizeOfImage - size;
}

const RegisteredClass *PluginHost::findClass(const std::string &name) const {
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->inModule && it->record->name && name == it->record->name) return &*it;
    return nullptr;
}

ClassDefinition &PluginHost::classNamed(const std::string &name) {
    const RegisteredClass *found = findClass(name);
    if (!found || found->extension) {
        static ClassDefinition none{};
        noteProblem("no class named " + name + " was registered");
        none = ClassDefinition{};
        return none;
    }
    return *found->record;
}

ClassDefinition &PluginHost::extension(const std::string &hostClass) {
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
        if (it->inModule && it->extension && it->record->name && hostClass == it->record->name) return *it->record;
    static ClassDefinition none{};
    noteProblem("no extension of " + hostClass + " was registered");
    none = ClassDefinition{};
    return none;
}

std::vector<HostCall> PluginHost::callsOf(HostCall::Kind kind) const {
    std::vector<HostCall> out;
    for (const HostCall &c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::vector<ClassDefinition *> PluginHost::lineageOf(ClassDefinition *cls) {
    std::vector<ClassDefinition *> lineage;
    for (ClassDefinition *c = cls; c;) {
        if (std::find(lineage.begin(), lineage.end(), c) != lineage.end()) {
            noteProblem(std::string("the superclasses of ") + cls->name + " form a loop");
            break;
        }
        lineage.insert(lineage.begin(), c);
        if (!c->superclass) break;
        const RegisteredClass *super = findClass(c->superclass);
        if (!super) {
            noteProblem(std::string("superclass ") + c->superclass + " is not registered");
            break;
        }
        c = super->record;
    }
    return lineage;
}

HostObject PluginHost::newInstance(const std::string &className) {
    const RegisteredClass *found = findClass(className);
    if (!found || found->extension) {
        noteProblem("newInstance of unregistered class " + className);
        return nullptr;
    }
    auto instance = std::make_unique<Instance>();
    instance->cls = found->record;
    instance->lineage = lineageOf(found->record);
    instance->bytes.assign(nextOffset_ + RegionGap, GuardByte);
    instance->owned.assign(instance->bytes.size(), false);
    for (ClassDefinition *c : instance->lineage) {
        for (uint32_t i = 0; i < c->dataSize; ++i) {
            instance->bytes[c->dataOffset + i] = 0;
            instance->owned[c->dataOffset + i] = true;
        }
    }
    auto object = reinterpret_cast<HostObject>(instance->bytes.data());
    uintptr_t key = reinterpret_cast<uintptr_t>(object);
    std::vector<ClassDefinition *> lineage = instance->lineage;
    instances_[key] = std::move(instance);
    objectReferences_[key] = 1;
    for (ClassDefinition *c : lineage)
        if (c->constructor) call(c->constructor, object);
    return object;
}

void PluginHost::destroyInstance(HostObject object) {
    auto it = instances_.find(reinterpret_cast<uintptr_t>(object));
    if (it == instances_.end()) {
        noteProblem("destroyInstance of something that is not an instance");
        return;
    }
    std::vector<ClassDefinition *> lineage = it->second->lineage;
    for (auto c = lineage.rbegin(); c != lineage.rend(); ++c)
        if ((*c)->destructor) call((*c)->destructor, object);
    if (!guardsIntact(object)) noteProblem("a plugin function wrote outside the instance's own data");
    instances_.erase(reinterpret_cast<uintptr_t>(object));
    objectReferences_.erase(reinterpret_cast<uintptr_t>(object));
}

unsigned char *PluginHost::dataOf(HostObject instance, const ClassDefinition &cls) {
    return reinterpret_cast<unsigned char *>(instance) + cls.dataOffset;
}

std::vector<unsigned char> PluginHost::dataBytes(HostObject instance, const ClassDefinition &cls) {
    const unsigned char *start = dataOf(instance, cls);
    return std::vector<unsigned char>(start, start + cls.dataSize);
}

bool PluginHost::guardsIntact(HostObject object) const {
    auto it = instances_.find(reinterpret_cast<uintptr_t>(object));
    if (it == instances_.end()) return false;
    const Instance &instance = *it->second;
    for (size_t i = 0; i < instance.bytes.size(); ++i)
        if (!instance.owned[i] && instance.bytes[i] != GuardByte) return false;
    return true;
}

int32_t PluginHost::readSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p) {
    const unsigned char *slot = dataOf(instance, cls) + p.param;
    if (p.type && std::string(p.type) == "Boolean") return slot[0] != 0;
    int32_t value;
    std::memcpy(&value, slot, 4);
    return value;
}

void PluginHost::writeSlot(HostObject instance, const ClassDefinition &cls, const PropertyDefinition &p,
                           uint32_t value) {
    std::memcpy(dataOf(instance, cls) + p.param, &value, 4);
}

HostString PluginHost::newString(std::string_view bytes) {
    auto s = std::make_unique<CountedString>();
    s->buffer.assign(bytes.size() + 2, '\0');  // leading byte, characters, zero byte
    s->buffer[0] = '\x7F';                      // the leading byte is never part of the text
    if (!bytes.empty()) std::memcpy(&s->buffer[1], bytes.data(), bytes.size());
    s->record = {0x53545231u, s->buffer.data(), 0x53545232u, static_cast<uint32_t>(bytes.size())};
    s->references = 1;
    HostString handle = &s->record;
    strings_[reinterpret_cast<uintptr_t>(handle)] = std::move(s);
    return handle;
}

HostObject PluginHost::newObject() {
    plainObjects_.push_back(std::make_unique<uint64_t[]>(4));
    auto object = reinterpret_cast<HostObject>(plainObjects_.back().get());
    objectReferences_[reinterpret_cast<uintptr_t>(object)] = 1;
    return object;
}

int PluginHost::references(HostString s) const {
    auto it = strings_.find(reinterpret_cast<uintptr_t>(s));
    return it == strings_.end() ? 0 : it->second->references;
}

int PluginHost::references(HostObject o) const {
    auto it = objectReferences_.find(reinterpret_cast<uintptr_t>(o));
    return it == objectReferences_.end() ? 0 : it->second;
}

HostObject PluginHost::newWindow(HWND handle) {
    HostObject object = newObject();
    windows_[reinterpret_cast<uintptr_t>(object)] = static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
    return object;
}

HostObject PluginHost::newWindowWithoutHandle() {
    HostObject object = newObject();
    windows_[reinterpret_cast<uintptr_t>(object)] = -1;
    return object;
}

int32_t PluginHost::windowHandleOf(uintptr_t object) {
    calls_.push_back({HostCall::GetWindowHandle, object});
    auto it = windows_.find(object);
    if (it == windows_.end()) {
        noteProblem("REALGetWindowHandle of something that is not a window");
        return -1;
    }
    return it->second;
}

}  // namespace testhost
