// The @NAME@ plugin: one class, "@CLASS@", whose instances count, and one global method.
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

// Writable: the host writes dataOffset into the record when it takes it.
extern ClassDefinition @STEM@Class;

// ==== @CLASS@ ======================================================================================

// Plugin data: Count, an Integer, at 0.
constexpr uint32_t @CLASS@Count = 0;

extern "C" {
// ---- @CLASS@ method 1: "Increment" -----------------------------------------------------------------
static void @STEM@_method_1(HostObject instance) { field<int32_t>(instance, @STEM@Class, @CLASS@Count) += 1; }
}

// clang-format off
// @CLASS@ properties, methods and events, in registration order.
#define @MACRO@_PROPERTIES(PROPERTY, cls) \
    PROPERTY(cls, 1, standard, standard, @CLASS@Count, NoGroup, "Count", "Integer")
#define @MACRO@_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "Increment")
#define @MACRO@_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "Changed(count as Integer)")
// clang-format on

@MACRO@_PROPERTIES(VRK_PROPERTY_FUNCTIONS, @STEM@)
@MACRO@_METHODS(VRK_METHOD_FUNCTIONS, @STEM@)
@MACRO@_EVENTS(VRK_EVENT_FUNCTIONS, @STEM@)
static const PropertyDefinition @STEM@Properties[] = {@MACRO@_PROPERTIES(VRK_PROPERTY_RECORD, @STEM@)};
static const MethodDefinition @STEM@Methods[] = {@MACRO@_METHODS(VRK_METHOD_RECORD, @STEM@)};
static const EventDefinition @STEM@Events[] = {@MACRO@_EVENTS(VRK_EVENT_RECORD, @STEM@)};

// No constructor: Count starts at 0, as the host zero-fills the plugin data.
ClassDefinition @STEM@Class = {
    .version = RecordVersion,
    .name = "@CLASS@",
    .dataSize = 4,
    .properties = @STEM@Properties,
    .propertyCount = countOf(@STEM@Properties),
    .methods = @STEM@Methods,
    .methodCount = countOf(@STEM@Methods),
    .events = @STEM@Events,
    .eventCount = countOf(@STEM@Events),
};

// ==== Global methods ==============================================================================

// clang-format off
// The global methods, in registration order.
#define @MACRO@_GLOBALS(GLOBAL, cls) \
    GLOBAL(cls, 1, true, "@NAME@Available as Boolean")
// clang-format on

@MACRO@_GLOBALS(VRK_GLOBAL_FUNCTIONS, @STEM@)
static const MethodDefinition @STEM@Globals[] = {@MACRO@_GLOBALS(VRK_GLOBAL_RECORD, @STEM@)};

// ==== Start-up ====================================================================================

// The class first, then the global methods.
void pluginStartUp() {
    host::PluginRegisterClass(&@STEM@Class);
    for (const MethodDefinition &method : @STEM@Globals) host::PluginRegisterMethod(&method);
}
