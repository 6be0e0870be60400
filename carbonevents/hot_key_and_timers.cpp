// The hot key, the timer and the idle timer. On Windows no hot key is registered and no timer
// runs: each operation that would start one stores NotOnWindows in the class's error property.
// The timer keeps its settings; changing one stores 0 in Lasterror.
#include "carbonevents/carbonevents_library.h"
#include "carbonevents/property_rows.h"
#include "host/fixed_results.h"
#include "host/optimizer.h"

// ---- CarbonHotKeyVRK -----------------------------------------------------------------------------

// Plugin data: six Integer fields. Only LastError is ever written by the library.
constexpr uint32_t HotKeyLastError = 16;

// Read-only, each with the empty group text (not NoGroup).
static const PropertyDefinition hotKeyProperties[] = {
    READ_ONLY_SLOT_PROPERTY("", "KeyCode",         "Integer", 12),
    READ_ONLY_SLOT_PROPERTY("", "KeyModifier",     "Integer",  8),
    READ_ONLY_SLOT_PROPERTY("", "HotKeyID",        "Integer",  4),
    READ_ONLY_SLOT_PROPERTY("", "HotKeySignature", "Integer", 20),
    READ_ONLY_SLOT_PROPERTY("", "HotKeyRef",       "Integer",  0),
    READ_ONLY_SLOT_PROPERTY("", "LastError",       "Integer", HotKeyLastError),
};

extern "C" {
// "AddKey(...)": stores none of its arguments.
static void carbonHotKey_method_1(HostObject instance) { reportNotOnWindows(instance, carbonHotKey, HotKeyLastError); }
// "RemoveKey", also the class's destructor: destroying a hot key removes it.
static void carbonHotKey_method_2(HostObject instance) { reportNotOnWindows(instance, carbonHotKey, HotKeyLastError); }
}

static const MethodDefinition hotKeyMethods[] = {
    {VRK_FUNCTION(carbonHotKey_method_1), nullptr, "AddKey(keycode as integer, keymodifier as integer, hotkeysignature as integer, hotkeyid as integer)"},
    {VRK_FUNCTION(carbonHotKey_method_2), nullptr, "RemoveKey"},
};

static_assert(countOf(hotKeyProperties) == 6);
static_assert(countOf(hotKeyMethods) == 2);

// No constructor: every field starts at 0, LastError included.
ClassDefinition carbonHotKey = {
    .version = RecordVersion,
    .name = "CarbonHotKeyVRK",
    .dataSize = 24,
    .destructor = VRK_FUNCTION(carbonHotKey_method_2),
    .properties = hotKeyProperties,
    .propertyCount = countOf(hotKeyProperties),
    .methods = hotKeyMethods,
    .methodCount = countOf(hotKeyMethods),
};

// ---- CarbonEventsTimerVRK ------------------------------------------------------------------------

// Plugin data: Mode at 0, the period in seconds (a double) at 8, Lasterror at 16, Available at 20.
// Bytes 4 to 7 and 24 to 31 belong to no property.
constexpr uint32_t TimerMode = 0;
constexpr uint32_t TimerPeriodSeconds = 8;
constexpr uint32_t TimerLasterror = 16;

constexpr int32_t SettingStored = 0;
constexpr double MillisecondsPerSecond = 1000.0;

extern "C" {

static void carbonEventsTimer_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsTimer, TimerLasterror);
    field<double>(instance, carbonEventsTimer, TimerPeriodSeconds) = 1.0;
    field<int32_t>(instance, carbonEventsTimer, TimerMode) = 0;
}

// Property 3, Mode: the host reads the slot; assigning stores the value and reports 0.
static void carbonEventsTimer_property_3_set(HostObject instance, uint32_t, int32_t mode) {
    field<int32_t>(instance, carbonEventsTimer, TimerMode) = mode;
    field<int32_t>(instance, carbonEventsTimer, TimerLasterror) = SettingStored;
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
    double milliseconds = field<double>(instance, carbonEventsTimer, TimerPeriodSeconds) * MillisecondsPerSecond;
    if (!(__builtin_isgreater(milliseconds, -2147483649.0) && __builtin_isless(milliseconds, 2147483648.0)))
        return INT32_MIN;
    return static_cast<int32_t>(host::opaque(milliseconds));
}

// Setting Period stores the quotient by 1000.0 in double precision; reading it back truncates
// the product again, so 1001 reads 1000.
static void carbonEventsTimer_property_4_set(HostObject instance, uint32_t, int32_t milliseconds) {
    field<double>(instance, carbonEventsTimer, TimerPeriodSeconds) = milliseconds / MillisecondsPerSecond;
    field<int32_t>(instance, carbonEventsTimer, TimerLasterror) = SettingStored;
}

// Property 5, PeriodSeconds: the stored double. The setter takes the argument's two words as one
// 64-bit integer and stores them bit for bit.
static double carbonEventsTimer_property_5_get(HostObject instance, uint32_t) {
    return field<double>(instance, carbonEventsTimer, TimerPeriodSeconds);
}
static void carbonEventsTimer_property_5_set(HostObject instance, uint32_t, uint64_t seconds) {
    field<uint64_t>(instance, carbonEventsTimer, TimerPeriodSeconds) = seconds;
    field<int32_t>(instance, carbonEventsTimer, TimerLasterror) = SettingStored;
}

// "Create"
static void carbonEventsTimer_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsTimer, TimerLasterror);
}

}  // extern "C"
VRK_FIXED_FUNCTION(nothing, carbonEventsTimer_destructor)

static const PropertyDefinition timerProperties[] = {
    SLOT_PROPERTY("Status", "Lasterror", "Integer", TimerLasterror),
    READ_ONLY_SLOT_PROPERTY("Status", "Available", "Boolean", 20),
    SLOT_PROPERTY_WITH_SETTER("Status", "Mode", "Integer", carbonEventsTimer_property_3_set, TimerMode),
    FUNCTION_PROPERTY("Status", "Period", "Integer", carbonEventsTimer_property_4_get, carbonEventsTimer_property_4_set, 0),
    FUNCTION_PROPERTY("Status", "PeriodSeconds", "Double", carbonEventsTimer_property_5_get, carbonEventsTimer_property_5_set, 0),
};

static const MethodDefinition timerMethods[] = {
    {VRK_FUNCTION(carbonEventsTimer_method_1), nullptr, "Create"},
};

static const EventDefinition timerEvents[] = {
    {"Action"},
};

static_assert(countOf(timerProperties) == 5);
static_assert(countOf(timerMethods) == 1);
static_assert(countOf(timerEvents) == 1);

ClassDefinition carbonEventsTimer = {
    .version = RecordVersion,
    .name = "CarbonEventsTimerVRK",
    .dataSize = 32,
    .constructor = VRK_FUNCTION(carbonEventsTimer_constructor),
    .destructor = VRK_FUNCTION(carbonEventsTimer_destructor),
    .properties = timerProperties,
    .propertyCount = countOf(timerProperties),
    .methods = timerMethods,
    .methodCount = countOf(timerMethods),
    .events = timerEvents,
    .eventCount = countOf(timerEvents),
};

// ---- CarbonEventsIdleTimerVRK --------------------------------------------------------------------

// Plugin data: Lasterror at 0, Available at 4; bytes 8 to 15 belong to no property. The delay
// and the interval are not kept.
constexpr uint32_t IdleTimerLasterror = 0;

extern "C" {
static void carbonEventsIdleTimer_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsIdleTimer, IdleTimerLasterror);
}
// "Create(delay as double, interval as double)": neither argument is looked at.
static void carbonEventsIdleTimer_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonEventsIdleTimer, IdleTimerLasterror);
}
}
VRK_FIXED_FUNCTION(nothing, carbonEventsIdleTimer_destructor)

static const PropertyDefinition idleTimerProperties[] = {
    SLOT_PROPERTY("Status", "Lasterror", "Integer", IdleTimerLasterror),
    READ_ONLY_SLOT_PROPERTY("Status", "Available", "Boolean", 4),
};

static const MethodDefinition idleTimerMethods[] = {
    {VRK_FUNCTION(carbonEventsIdleTimer_method_1), nullptr, "Create(delay as double, interval as double)"},
};

static const EventDefinition idleTimerEvents[] = {
    {"Action(state as integer)"},
};

static_assert(countOf(idleTimerProperties) == 2);
static_assert(countOf(idleTimerMethods) == 1);
static_assert(countOf(idleTimerEvents) == 1);

ClassDefinition carbonEventsIdleTimer = {
    .version = RecordVersion,
    .name = "CarbonEventsIdleTimerVRK",
    .dataSize = 16,
    .constructor = VRK_FUNCTION(carbonEventsIdleTimer_constructor),
    .destructor = VRK_FUNCTION(carbonEventsIdleTimer_destructor),
    .properties = idleTimerProperties,
    .propertyCount = countOf(idleTimerProperties),
    .methods = idleTimerMethods,
    .methodCount = countOf(idleTimerMethods),
    .events = idleTimerEvents,
    .eventCount = countOf(idleTimerEvents),
};
