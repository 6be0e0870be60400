// The hot key, the timer and the idle timer. On Windows no hot key is registered and no timer
// runs: each operation that would start one stores NotOnWindows in the class's error property.
// The timer keeps its settings; changing one stores 0 in Lasterror.
#include "carbonevents/carbonevents_library.h"
#include "host/optimizer.h"
#include "host/rows.h"

// ==== CarbonHotKeyVRK ============================================================================

// Plugin data: six Integer fields. Only LastError is ever written by the library.
constexpr uint32_t HotKeyLastError = 16;

extern "C" {
// ---- CarbonHotKeyVRK method 1: "AddKey(...)" ------------------------------------------------------
// Stores none of its arguments.
static void carbonHotKey_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonHotKeyClass, HotKeyLastError);
}

// ---- CarbonHotKeyVRK destructor, also method 2 "RemoveKey" ------------------------------------------
// Destroying a hot key removes it.
static void carbonHotKey_destructor(HostObject instance) {
    reportNotOnWindows(instance, carbonHotKeyClass, HotKeyLastError);
}
}

// clang-format off
// CarbonHotKeyVRK properties, in registration order: read-only, each with the empty group text
// (not NoGroup).
#define CARBON_HOT_KEY_PROPERTIES(PROPERTY, cls)                                        \
    PROPERTY(cls, 1, standard, none, 12,              "", "KeyCode",         "Integer") \
    PROPERTY(cls, 2, standard, none,  8,              "", "KeyModifier",     "Integer") \
    PROPERTY(cls, 3, standard, none,  4,              "", "HotKeyID",        "Integer") \
    PROPERTY(cls, 4, standard, none, 20,              "", "HotKeySignature", "Integer") \
    PROPERTY(cls, 5, standard, none,  0,              "", "HotKeyRef",       "Integer") \
    PROPERTY(cls, 6, standard, none, HotKeyLastError, "", "LastError",       "Integer")

// CarbonHotKeyVRK methods, in registration order.
#define CARBON_HOT_KEY_METHODS(METHOD, cls)                                                                                                                       \
    METHOD(cls, 1, written,                          none, "AddKey(keycode as integer, keymodifier as integer, hotkeysignature as integer, hotkeyid as integer)") \
    METHOD(cls, 2, same_as(carbonHotKey_destructor), none, "RemoveKey")
// clang-format on

static const PropertyDefinition carbonHotKeyProperties[] = {
    CARBON_HOT_KEY_PROPERTIES(VRK_PROPERTY_RECORD, carbonHotKey)};
static const MethodDefinition carbonHotKeyMethods[] = {CARBON_HOT_KEY_METHODS(VRK_METHOD_RECORD, carbonHotKey)};
static_assert(countOf(carbonHotKeyProperties) == 6);
static_assert(countOf(carbonHotKeyMethods) == 2);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
// No constructor: every field starts at 0, LastError included.
ClassDefinition carbonHotKeyClass = {
    .version = RecordVersion,
    .name = "CarbonHotKeyVRK",
    .dataSize = 24,
    .destructor = VRK_FUNCTION(carbonHotKey_destructor),
    .properties = carbonHotKeyProperties,
    .propertyCount = countOf(carbonHotKeyProperties),
    .methods = carbonHotKeyMethods,
    .methodCount = countOf(carbonHotKeyMethods),
};

// ==== CarbonEventsTimerVRK =======================================================================

// Plugin data: Mode at 0, the period in seconds (a double) at 8, Lasterror at 16, Available at 20.
// Bytes 4 to 7 and 24 to 31 belong to no property.
constexpr uint32_t TimerMode = 0;
constexpr uint32_t TimerPeriodSeconds = 8;
constexpr uint32_t TimerLasterror = 16;

constexpr int32_t SettingStored = 0;
constexpr double MillisecondsPerSecond = 1000.0;

extern "C" {

// ---- CarbonEventsTimerVRK constructor ------------------------------------------------------------
static void carbonEventsTimer_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsTimerClass, TimerLasterror);
    field<double>(instance, carbonEventsTimerClass, TimerPeriodSeconds) = 1.0;
    field<int32_t>(instance, carbonEventsTimerClass, TimerMode) = 0;
}

// Property 3, Mode: the host reads the slot; assigning stores the value and reports 0.
static void carbonEventsTimer_property_3_set(HostObject instance, uint32_t, int32_t mode) {
    field<int32_t>(instance, carbonEventsTimerClass, TimerMode) = mode;
    field<int32_t>(instance, carbonEventsTimerClass, TimerLasterror) = SettingStored;
}

// Property 4, Period: the period in milliseconds, converted from the seconds at every reading.
// First the seconds are multiplied by 1000.0 in double precision, under the rounding mode in
// force; the library is built for SSE2 arithmetic, so the x87 precision setting a host may leave
// behind cannot shorten the product. Then a NaN, or a product whose truncation lies outside the
// signed 32-bit range, gives INT32_MIN; any other product is truncated toward zero whatever the
// rounding mode (cvttsd2si), and no control word is changed.
// The range is checked before the conversion, which is defined only inside it. The comparisons
// are the quiet ones: a NaN fails both without raising the invalid-operation exception. The
// conversion takes its operand through host::opaque, after the check, so that no compiler may
// compute it ahead of the check (the conversion of a NaN or of an out-of-range product raises
// the invalid-operation flag even when its result is thrown away).
static int32_t carbonEventsTimer_property_4_get(HostObject instance, uint32_t) {
    double milliseconds = field<double>(instance, carbonEventsTimerClass, TimerPeriodSeconds) * MillisecondsPerSecond;
    if (!(__builtin_isgreater(milliseconds, -2147483649.0) && __builtin_isless(milliseconds, 2147483648.0)))
        return INT32_MIN;
    return static_cast<int32_t>(host::opaque(milliseconds));
}

// Setting Period stores the quotient by 1000.0 in double precision; reading it back truncates
// the product again, so 1001 reads 1000.
static void carbonEventsTimer_property_4_set(HostObject instance, uint32_t, int32_t milliseconds) {
    field<double>(instance, carbonEventsTimerClass, TimerPeriodSeconds) = milliseconds / MillisecondsPerSecond;
    field<int32_t>(instance, carbonEventsTimerClass, TimerLasterror) = SettingStored;
}

// Property 5, PeriodSeconds: the stored double. The setter takes the argument's two words as one
// 64-bit integer and stores them bit for bit.
static double carbonEventsTimer_property_5_get(HostObject instance, uint32_t) {
    return field<double>(instance, carbonEventsTimerClass, TimerPeriodSeconds);
}
static void carbonEventsTimer_property_5_set(HostObject instance, uint32_t, uint64_t seconds) {
    field<uint64_t>(instance, carbonEventsTimerClass, TimerPeriodSeconds) = seconds;
    field<int32_t>(instance, carbonEventsTimerClass, TimerLasterror) = SettingStored;
}

// ---- CarbonEventsTimerVRK method 1: "Create" ------------------------------------------------------
static void carbonEventsTimer_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsTimerClass, TimerLasterror);
}

}  // extern "C"
VRK_FIXED_FUNCTION(nothing, carbonEventsTimer_destructor)

// clang-format off
// CarbonEventsTimerVRK properties, in registration order.
#define CARBON_EVENTS_TIMER_PROPERTIES(PROPERTY, cls)                                          \
    PROPERTY(cls, 1, standard, standard, TimerLasterror, "Status", "Lasterror",     "Integer") \
    PROPERTY(cls, 2, standard, none,     20,             "Status", "Available",     "Boolean") \
    PROPERTY(cls, 3, standard, written,  TimerMode,      "Status", "Mode",          "Integer") \
    PROPERTY(cls, 4, written,  written,  0,              "Status", "Period",        "Integer") \
    PROPERTY(cls, 5, written,  written,  0,              "Status", "PeriodSeconds", "Double")

// CarbonEventsTimerVRK methods and events, in registration order.
#define CARBON_EVENTS_TIMER_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "Create")
#define CARBON_EVENTS_TIMER_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "Action")
// clang-format on

static const PropertyDefinition carbonEventsTimerProperties[] = {
    CARBON_EVENTS_TIMER_PROPERTIES(VRK_PROPERTY_RECORD, carbonEventsTimer)};
static const MethodDefinition carbonEventsTimerMethods[] = {
    CARBON_EVENTS_TIMER_METHODS(VRK_METHOD_RECORD, carbonEventsTimer)};
static const EventDefinition carbonEventsTimerEvents[] = {
    CARBON_EVENTS_TIMER_EVENTS(VRK_EVENT_RECORD, carbonEventsTimer)};
static_assert(countOf(carbonEventsTimerProperties) == 5);
static_assert(countOf(carbonEventsTimerMethods) == 1);
static_assert(countOf(carbonEventsTimerEvents) == 1);

ClassDefinition carbonEventsTimerClass = {
    .version = RecordVersion,
    .name = "CarbonEventsTimerVRK",
    .dataSize = 32,
    .constructor = VRK_FUNCTION(carbonEventsTimer_constructor),
    .destructor = VRK_FUNCTION(carbonEventsTimer_destructor),
    .properties = carbonEventsTimerProperties,
    .propertyCount = countOf(carbonEventsTimerProperties),
    .methods = carbonEventsTimerMethods,
    .methodCount = countOf(carbonEventsTimerMethods),
    .events = carbonEventsTimerEvents,
    .eventCount = countOf(carbonEventsTimerEvents),
};

// ==== CarbonEventsIdleTimerVRK ===================================================================

// Plugin data: Lasterror at 0, Available at 4; bytes 8 to 15 belong to no property. The delay
// and the interval are not kept.
constexpr uint32_t IdleTimerLasterror = 0;

extern "C" {
static void carbonEventsIdleTimer_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsIdleTimerClass, IdleTimerLasterror);
}
// ---- CarbonEventsIdleTimerVRK method 1: "Create(delay as double, interval as double)" ---------------
// Neither argument is looked at.
static void carbonEventsIdleTimer_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsIdleTimerClass, IdleTimerLasterror);
}
}
VRK_FIXED_FUNCTION(nothing, carbonEventsIdleTimer_destructor)

// clang-format off
// CarbonEventsIdleTimerVRK properties, methods and events, in registration order.
#define CARBON_EVENTS_IDLE_TIMER_PROPERTIES(PROPERTY, cls)                                     \
    PROPERTY(cls, 1, standard, standard, IdleTimerLasterror, "Status", "Lasterror", "Integer") \
    PROPERTY(cls, 2, standard, none,     4,                  "Status", "Available", "Boolean")
#define CARBON_EVENTS_IDLE_TIMER_METHODS(METHOD, cls)                            \
    METHOD(cls, 1, written, none, "Create(delay as double, interval as double)")
#define CARBON_EVENTS_IDLE_TIMER_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "Action(state as integer)")
// clang-format on

static const PropertyDefinition carbonEventsIdleTimerProperties[] = {
    CARBON_EVENTS_IDLE_TIMER_PROPERTIES(VRK_PROPERTY_RECORD, carbonEventsIdleTimer)};
static const MethodDefinition carbonEventsIdleTimerMethods[] = {
    CARBON_EVENTS_IDLE_TIMER_METHODS(VRK_METHOD_RECORD, carbonEventsIdleTimer)};
static const EventDefinition carbonEventsIdleTimerEvents[] = {
    CARBON_EVENTS_IDLE_TIMER_EVENTS(VRK_EVENT_RECORD, carbonEventsIdleTimer)};
static_assert(countOf(carbonEventsIdleTimerProperties) == 2);
static_assert(countOf(carbonEventsIdleTimerMethods) == 1);
static_assert(countOf(carbonEventsIdleTimerEvents) == 1);

ClassDefinition carbonEventsIdleTimerClass = {
    .version = RecordVersion,
    .name = "CarbonEventsIdleTimerVRK",
    .dataSize = 16,
    .constructor = VRK_FUNCTION(carbonEventsIdleTimer_constructor),
    .destructor = VRK_FUNCTION(carbonEventsIdleTimer_destructor),
    .properties = carbonEventsIdleTimerProperties,
    .propertyCount = countOf(carbonEventsIdleTimerProperties),
    .methods = carbonEventsIdleTimerMethods,
    .methodCount = countOf(carbonEventsIdleTimerMethods),
    .events = carbonEventsIdleTimerEvents,
    .eventCount = countOf(carbonEventsIdleTimerEvents),
};
