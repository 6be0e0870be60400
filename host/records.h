// The records a plugin hands to the host, word for word, and the values that cross between the
// host and the functions those records name.
//
// Every word is 32 bits. A text is the address of a zero-terminated 8-bit text, a function is the
// address of a plugin function (C linkage, cdecl), null is 0. A table is an array of records without
// a terminator; the record pointing to it carries its count, and the pointer is null exactly when
// the count is 0.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void *) == 4, "plugins are 32-bit: every record word is one pointer wide");

// ---- Values crossing the host boundary --------------------------------------------------------

// A host string record as far as plugins read it: word 1 is the text buffer, whose first byte is a
// leading byte that is skipped (the characters start at buffer + 1, followed by a zero byte), and
// word 3 is the number of character bytes. Words 0 and 2 belong to the host.
struct HostStringRecord {
    uint32_t hostWord0 = {};
    const char *buffer = {};
    uint32_t hostWord2 = {};
    uint32_t length = {};
};
using HostString = const HostStringRecord *;  // nil is null

// An instance of a host or plugin class: the address of memory the host allocated and owns.
struct HostObjectMemory;
using HostObject = HostObjectMemory *;  // nil is null

// A Boolean argument is one 32-bit word of which only the lowest byte carries the value.
using BooleanArgument = uint32_t;
constexpr bool isTrue(BooleanArgument value) { return (value & 0xFF) != 0; }
// A Boolean result is `bool`: 0 or 1 in AL, the 8 bits the host reads.

// ---- Function words --------------------------------------------------------------------------

// Record words that hold a function use one generic function-pointer type; the host calls each
// function in the shape its record implies.
using PluginFunction = void (*)();

// Puts any plugin function into a record word. Works in static initialisers: the record tables stay
// plain data, laid down by the linker, with no code run to build them.
#define VRK_FUNCTION(fn) (reinterpret_cast<PluginFunction>(&(fn)))

// In a property's getter or setter word: the host reads or writes the slot itself, `param` bytes
// into the class's plugin data, without calling the plugin.
#define VRK_STANDARD_ACCESSOR (reinterpret_cast<PluginFunction>(static_cast<intptr_t>(-1)))
constexpr intptr_t StandardAccessor = -1;

// ---- Records ---------------------------------------------------------------------------------

struct PropertyDefinition {
    const char *group = {};  // null, or a group text (the empty text is not null)
    const char *name = {};
    const char *type = {};
    uint32_t flags = {};           // always 0
    PluginFunction getter = {};    // a function or StandardAccessor, never null
    PluginFunction setter = {};    // a function, StandardAccessor, or null (read-only)
    uint32_t param = {};           // the slot offset; the 2nd argument of accessor functions
    uint32_t editor = {};          // always 0
    uint32_t enumCount = {};       // always 0
    const void *enumEntries = {};  // always null
};

struct MethodDefinition {
    PluginFunction function = {};        // or null
    PluginFunction assignFunction = {};  // or null: the method cannot be assigned
    const char *declaration = {};
};

struct EventDefinition {
    const char *declaration = {};
    uint32_t reserved = {};  // the host's; always 0
};

// Describes a new class, or (through PluginRegisterClassExtension) an extension of a host class.
// The host writes `dataOffset` when it takes the record, so ClassDefinition records are never const.
struct ClassDefinition {
    uint32_t version = {};  // always RecordVersion
    const char *name = {};
    const char *superclass = {};  // or null
    uint32_t dataSize = {};       // bytes of plugin data this class adds
    uint32_t dataOffset = {};     // written by the host: where that data starts
    PluginFunction constructor = {};
    PluginFunction destructor = {};
    const PropertyDefinition *properties = {};
    uint32_t propertyCount = {};
    const MethodDefinition *methods = {};
    uint32_t methodCount = {};
    const EventDefinition *events = {};
    uint32_t eventCount = {};
    const void *eventInstances = {};  // always null
    uint32_t eventInstanceCount = {};
    const char *interfaces = {};  // always null
    const void *bindings = {};    // always null
    uint32_t bindingCount = {};
    const void *constants = {};  // always null
    uint32_t constantCount = {};
};

constexpr uint32_t RecordVersion = 6;

// ---- The layout the host reads ---------------------------------------------------------------

static_assert(sizeof(HostStringRecord) == 16);
static_assert(offsetof(HostStringRecord, buffer) == 4);
static_assert(offsetof(HostStringRecord, length) == 12);

static_assert(sizeof(PropertyDefinition) == 40);
static_assert(offsetof(PropertyDefinition, group) == 0);
static_assert(offsetof(PropertyDefinition, name) == 4);
static_assert(offsetof(PropertyDefinition, type) == 8);
static_assert(offsetof(PropertyDefinition, flags) == 12);
static_assert(offsetof(PropertyDefinition, getter) == 16);
static_assert(offsetof(PropertyDefinition, setter) == 20);
static_assert(offsetof(PropertyDefinition, param) == 24);
static_assert(offsetof(PropertyDefinition, editor) == 28);
static_assert(offsetof(PropertyDefinition, enumCount) == 32);
static_assert(offsetof(PropertyDefinition, enumEntries) == 36);

static_assert(sizeof(MethodDefinition) == 12);
static_assert(offsetof(MethodDefinition, function) == 0);
static_assert(offsetof(MethodDefinition, assignFunction) == 4);
static_assert(offsetof(MethodDefinition, declaration) == 8);

static_assert(sizeof(EventDefinition) == 8);
static_assert(offsetof(EventDefinition, declaration) == 0);
static_assert(offsetof(EventDefinition, reserved) == 4);

static_assert(sizeof(ClassDefinition) == 80);
static_assert(offsetof(ClassDefinition, version) == 0);
static_assert(offsetof(ClassDefinition, name) == 4);
static_assert(offsetof(ClassDefinition, superclass) == 8);
static_assert(offsetof(ClassDefinition, dataSize) == 12);
static_assert(offsetof(ClassDefinition, dataOffset) == 16);
static_assert(offsetof(ClassDefinition, constructor) == 20);
static_assert(offsetof(ClassDefinition, destructor) == 24);
static_assert(offsetof(ClassDefinition, properties) == 28);
static_assert(offsetof(ClassDefinition, propertyCount) == 32);
static_assert(offsetof(ClassDefinition, methods) == 36);
static_assert(offsetof(ClassDefinition, methodCount) == 40);
static_assert(offsetof(ClassDefinition, events) == 44);
static_assert(offsetof(ClassDefinition, eventCount) == 48);
static_assert(offsetof(ClassDefinition, eventInstances) == 52);
static_assert(offsetof(ClassDefinition, eventInstanceCount) == 56);
static_assert(offsetof(ClassDefinition, interfaces) == 60);
static_assert(offsetof(ClassDefinition, bindings) == 64);
static_assert(offsetof(ClassDefinition, bindingCount) == 68);
static_assert(offsetof(ClassDefinition, constants) == 72);
static_assert(offsetof(ClassDefinition, constantCount) == 76);

// ---- Helpers for tables and instance data ------------------------------------------------------

// The number of records in a table, taken from the array itself.
template <typename Record, std::size_t N>
constexpr uint32_t countOf(const Record (&)[N]) {
    return static_cast<uint32_t>(N);
}

// The start of class `cls`'s plugin data in `instance`. Reads the host-written dataOffset afresh
// at every call.
inline unsigned char *pluginData(HostObject instance, const ClassDefinition &cls) {
    return reinterpret_cast<unsigned char *>(instance) + cls.dataOffset;
}

// The field of type T at byte `offset` of class `cls`'s plugin data in `instance`.
template <typename T>
inline T &field(HostObject instance, const ClassDefinition &cls, uint32_t offset) {
    return *reinterpret_cast<T *>(pluginData(instance, cls) + offset);
}
