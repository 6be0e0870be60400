// The Greeter plugin: one class, "Greeter", whose instances count, and two global methods; the
// second, "Greet(times as integer)", writes a greeting to the host's log through "HostLogMessage",
// an entry point that hosts offer beside the registering ones. A host without that entry gets no
// greeting and no fault.
//
// Every table is written in the binding's row vocabulary (host/rows.h): one list macro per table,
// one row per record in registration order, expanded once for the functions its rows own and once
// for the records themselves.
#include "host/binding.h"
#include "host/rows.h"
#include "host/wrappers.h"

// The host entry points this plugin calls, besides "RegisterPluginVersion" (the binding's own).
VRK_HOST_WRAPPER(PluginRegisterClass)
VRK_HOST_WRAPPER(PluginRegisterMethod)

// "HostLogMessage" is not among the binding's entry points: declared here in one line, it gets a
// cached wrapper like theirs. A null answer is not kept, so a host that gains the entry later is
// heard.
VRK_HOST_ENTRY_POINT(HostLogMessage, void, const char *)

// Writable: the host writes dataOffset into the record when it takes it.
extern ClassDefinition greeterClass;

// ==== Greeter ======================================================================================

// Plugin data: Count, an Integer, at 0.
constexpr uint32_t GreeterCount = 0;

extern "C" {
// ---- Greeter method 1: "Increment" -----------------------------------------------------------------
static void greeter_method_1(HostObject instance) { field<int32_t>(instance, greeterClass, GreeterCount) += 1; }
}

// clang-format off
// Greeter properties, methods and events, in registration order.
#define GREETER_PROPERTIES(PROPERTY, cls) \
    PROPERTY(cls, 1, standard, standard, GreeterCount, NoGroup, "Count", "Integer")
#define GREETER_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "Increment")
#define GREETER_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "Changed(count as Integer)")
// clang-format on

GREETER_PROPERTIES(VRK_PROPERTY_FUNCTIONS, greeter)
GREETER_METHODS(VRK_METHOD_FUNCTIONS, greeter)
GREETER_EVENTS(VRK_EVENT_FUNCTIONS, greeter)
static const PropertyDefinition greeterProperties[] = {GREETER_PROPERTIES(VRK_PROPERTY_RECORD, greeter)};
static const MethodDefinition greeterMethods[] = {GREETER_METHODS(VRK_METHOD_RECORD, greeter)};
static const EventDefinition greeterEvents[] = {GREETER_EVENTS(VRK_EVENT_RECORD, greeter)};

// No constructor: Count starts at 0, as the host zero-fills the plugin data.
ClassDefinition greeterClass = {
    .version = RecordVersion,
    .name = "Greeter",
    .dataSize = 4,
    .properties = greeterProperties,
    .propertyCount = countOf(greeterProperties),
    .methods = greeterMethods,
    .methodCount = countOf(greeterMethods),
    .events = greeterEvents,
    .eventCount = countOf(greeterEvents),
};

// ==== Global methods ==============================================================================

extern "C" {
// ---- Global method 2: "Greet(times as integer)" -----------------------------------------------------
static void greeter_global_2(int32_t times) {
    for (int32_t i = 0; i < times; ++i) host::HostLogMessage("hello from the greeter");
}
}

// clang-format off
// The global methods, in registration order.
#define GREETER_GLOBALS(GLOBAL, cls) \
    GLOBAL(cls, 1, true,    "GreeterAvailable as Boolean") \
    GLOBAL(cls, 2, written, "Greet(times as integer)")
// clang-format on

GREETER_GLOBALS(VRK_GLOBAL_FUNCTIONS, greeter)
static const MethodDefinition greeterGlobals[] = {GREETER_GLOBALS(VRK_GLOBAL_RECORD, greeter)};

// ==== Start-up ====================================================================================

// The class first, then the global methods.
void pluginStartUp() {
    host::PluginRegisterClass(&greeterClass);
    for (const MethodDefinition &method : greeterGlobals) host::PluginRegisterMethod(&method);
}
