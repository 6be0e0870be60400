// The event listener classes: application, window and system events. On Windows a listener never
// starts listening and no event is ever raised: each listening method stores NotOnWindows in
// Lasterror, and nothing writes Available, which stays false. The tablet and mouse properties
// change only when a program assigns them.
#include "carbonevents/carbonevents_library.h"
#include "carbonevents/property_rows.h"
#include "host/fixed_results.h"

namespace {

// Lasterror's slot in the plugin data of each listener class.
constexpr uint32_t ListenerLasterror = 12;        // CarbonApplicationEventsVRK, CarbonWindowsEventsVRK
constexpr uint32_t SystemEventsLasterror = 0;     // CarbonSystemEventsVRK

}  // namespace

// ---- The property table of CarbonApplicationEventsVRK and CarbonWindowsEventsVRK ------------------
// Both classes register the same 14 records over the same plugin-data layout; each class gets the
// records' functions of its own. In registration order:
//   SLOT(cls, #, name, type, group, offset):      StandardAccessor getter and setter
//   READ_ONLY(cls, #, name, type, group, offset): StandardAccessor getter, no setter
//   SINGLE(cls, #, name, offset):                 group "Mouse", a getter and a setter function
// Bytes 20 to 27 belong to no property.
#define LISTENER_PROPERTIES(cls, SLOT, READ_ONLY, SINGLE)                                         \
    SLOT     (cls,  1, "Lasterror",         "Integer",                        "Status", 12)       \
    READ_ONLY(cls,  2, "Available",         "Boolean",                        "Status", 16)       \
    SLOT     (cls,  3, "Tablet",            "Boolean",                        "Tablet",  8)       \
    SLOT     (cls,  4, "TabletPoint",       "CarbonEventsTabletPointVRK",     "Tablet",  0)       \
    SLOT     (cls,  5, "TabletProximity",   "CarbonEventsTabletProximityVRK", "Tablet",  4)       \
    SINGLE   (cls,  6, "MouseX",                                                        28)       \
    SINGLE   (cls,  7, "MouseY",                                                        32)       \
    SINGLE   (cls,  8, "MouseDeltaX",                                                   36)       \
    SINGLE   (cls,  9, "MouseDeltaY",                                                   40)       \
    SLOT     (cls, 10, "MouseModifierKeys", "Integer",                        "Mouse",  44)       \
    SLOT     (cls, 11, "MouseButton",       "Integer",                        "Mouse",  48)       \
    SLOT     (cls, 12, "MouseClickCount",   "Integer",                        "Mouse",  52)       \
    SLOT     (cls, 13, "MouseChord",        "Integer",                        "Mouse",  56)       \
    SLOT     (cls, 14, "EventCount",        "Integer",                        "Mouse",  60)
static_assert(ListenerLasterror == 12, "Lasterror's slot in the table above");

// A Single property keeps its 4 bytes exactly as assigned. The setter takes the value's bits as
// an integer word, so they never pass through a floating-point register; the getter hands the
// stored single back as the floating-point result. Neither reads the param word, which equals
// the offset, nor touches Lasterror.
#define DEFINE_SINGLE_ACCESSORS(cls, n, name, offset)                                             \
    extern "C" {                                                                                  \
    static float cls##_property_##n##_get(HostObject instance, uint32_t) {                        \
        return field<float>(instance, cls, offset);                                               \
    }                                                                                             \
    static void cls##_property_##n##_set(HostObject instance, uint32_t, uint32_t bits) {          \
        field<uint32_t>(instance, cls, offset) = bits;                                            \
    }                                                                                             \
    }
#define NO_FUNCTIONS(cls, n, name, type, group, offset)

#define SLOT_RECORD(cls, n, name, type, group, offset) SLOT_PROPERTY(group, name, type, offset),
#define READ_ONLY_RECORD(cls, n, name, type, group, offset) READ_ONLY_SLOT_PROPERTY(group, name, type, offset),
#define SINGLE_RECORD(cls, n, name, offset) \
    FUNCTION_PROPERTY("Mouse", name, "Single", cls##_property_##n##_get, cls##_property_##n##_set, offset),

// ---- CarbonApplicationEventsVRK ---------------------------------------------------------------------

LISTENER_PROPERTIES(carbonApplicationEvents, NO_FUNCTIONS, NO_FUNCTIONS, DEFINE_SINGLE_ACCESSORS)
static const PropertyDefinition applicationEventsProperties[] = {
    LISTENER_PROPERTIES(carbonApplicationEvents, SLOT_RECORD, READ_ONLY_RECORD, SINGLE_RECORD)};

extern "C" {
static void carbonApplicationEvents_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonApplicationEvents, ListenerLasterror);
}
// "Listen"
static void carbonApplicationEvents_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonApplicationEvents, ListenerLasterror);
}
}
// The destructor gives nothing back: references a program stored in TabletPoint or
// TabletProximity stay with the host.
VRK_FIXED_FUNCTION(nothing, carbonApplicationEvents_destructor)
// "CreateTypeStringWithOSType": no string, and Lasterror as it was.
VRK_FIXED_FUNCTION(nil, carbonApplicationEvents_method_2)

static const MethodDefinition applicationEventsMethods[] = {
    {VRK_FUNCTION(carbonApplicationEvents_method_1), nullptr, "Listen"},
    {VRK_FUNCTION(carbonApplicationEvents_method_2), nullptr, "CreateTypeStringWithOSType(ostype as string) as CFStringVRK"},
};

// Declarations that the window listener repeats word for word.
constexpr const char MouseWheelMoved[] = "MouseWheelMoved(modifierKeys as integer, axis as integer, delta as integer) as boolean";
constexpr const char MouseDown[] = "MouseDown(x as single, y as single, modifierKeys as integer, button as integer, clickcount as integer, MouseChord as integer) as boolean";
constexpr const char MouseUp[] = "MouseUp(x as single, y as single, modifierKeys as integer, button as integer, clickcount as integer, MouseChord as integer) as boolean";
constexpr const char MouseMoved[] = "MouseMoved(x as single, y as single, modifierKeys as integer, deltax as single, deltay as single) as boolean";
constexpr const char MouseDragged[] = "MouseDragged(x as single, y as single, modifierKeys as integer, deltax as single, deltay as single, button as integer, clickcount as integer, MouseChord as integer) as boolean";

// CarbonApplicationEventsVRK events, in registration order.
static const EventDefinition applicationEventsEvents[] = {
    { /*  1 */ "ApplicationActived"},
    { /*  2 */ "ApplicationDeactived"},
    { /*  3 */ "ApplicationLaunched(ProcessSerial as memoryblock)"},
    { /*  4 */ "ApplicationTerminated(ProcessSerial as memoryblock)"},
    { /*  5 */ "ApplicationSwitched(ProcessSerial as memoryblock)"},
    { /*  6 */ "VolumeMounted(VolumeRefNum as integer)"},
    { /*  7 */ "VolumeUnmounted(VolumeRefNum as integer)"},
    { /*  8 */ "ServiceCopy(Scrap as CarbonEventsScrapVRK) as boolean"},
    { /*  9 */ "ServicePaste(Scrap as CarbonEventsScrapVRK) as boolean"},
    { /* 10 */ "ServiceGetTypes(copytypes as CFMutableArrayVRK, pastetypes as CFMutableArrayVRK) as boolean"},
    { /* 11 */ "ServicePerform(Scrap as CarbonEventsScrapVRK, MessageName as CFStringVRK, UserData as CFStringVRK) as boolean"},
    { /* 12 */ MouseWheelMoved},
    { /* 13 */ "HotKeyPressed(signature as integer, id as integer)"},
    { /* 14 */ "HotKeyReleased(signature as integer, id as integer)"},
    { /* 15 */ "ApplicationGetDockTileMenu as integer"},
    { /* 16 */ "ProcessCommand(Attributes as integer, CommandId as integer, Handle as integer, Index as integer) as boolean"},
    { /* 17 */ "KeyboardRawKeyDown(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean"},
    { /* 18 */ "KeyboardRawKeyRepeat(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean"},
    { /* 19 */ "KeyboardRawKeyUp(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean"},
    { /* 20 */ "KeyboardRawKeyModifiersChanged(modifierkeys as integer) as boolean"},
    { /* 21 */ "ApplicationHidden"},
    { /* 22 */ "ApplicationShown"},
    { /* 23 */ "ApplicationSystemUIModeChanged(SystemUIMode as integer)"},
    { /* 24 */ MouseDown},
    { /* 25 */ MouseUp},
    { /* 26 */ MouseMoved},
    { /* 27 */ MouseDragged},
    { /* 28 */ "MenuPopulate"},
};

static_assert(countOf(applicationEventsProperties) == 14);
static_assert(countOf(applicationEventsMethods) == 2);
static_assert(countOf(applicationEventsEvents) == 28);

ClassDefinition carbonApplicationEvents = {
    .version = RecordVersion,
    .name = "CarbonApplicationEventsVRK",
    .dataSize = 64,
    .constructor = VRK_FUNCTION(carbonApplicationEvents_constructor),
    .destructor = VRK_FUNCTION(carbonApplicationEvents_destructor),
    .properties = applicationEventsProperties,
    .propertyCount = countOf(applicationEventsProperties),
    .methods = applicationEventsMethods,
    .methodCount = countOf(applicationEventsMethods),
    .events = applicationEventsEvents,
    .eventCount = countOf(applicationEventsEvents),
};

// ---- CarbonWindowsEventsVRK -------------------------------------------------------------------------

LISTENER_PROPERTIES(carbonWindowsEvents, NO_FUNCTIONS, NO_FUNCTIONS, DEFINE_SINGLE_ACCESSORS)
static const PropertyDefinition windowsEventsProperties[] = {
    LISTENER_PROPERTIES(carbonWindowsEvents, SLOT_RECORD, READ_ONLY_RECORD, SINGLE_RECORD)};

// The window and the handle given to the listening methods are not looked at.
extern "C" {
static void carbonWindowsEvents_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonWindowsEvents, ListenerLasterror);
}
// "Listen(win as window)"
static void carbonWindowsEvents_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonWindowsEvents, ListenerLasterror);
}
// "ListenOnWindowsHandle(windowHandle as integer)"
static void carbonWindowsEvents_method_2(HostObject instance) {
    reportNotOnWindows(instance, carbonWindowsEvents, ListenerLasterror);
}
}
// Gives nothing back, as the application listener's.
VRK_FIXED_FUNCTION(nothing, carbonWindowsEvents_destructor)

static const MethodDefinition windowsEventsMethods[] = {
    {VRK_FUNCTION(carbonWindowsEvents_method_1), nullptr, "Listen(win as window)"},
    {VRK_FUNCTION(carbonWindowsEvents_method_2), nullptr, "ListenOnWindowsHandle(windowHandle as integer)"},
};

// CarbonWindowsEventsVRK events, in registration order.
static const EventDefinition windowsEventsEvents[] = {
    { /*  1 */ "WindowToolbarButtonClicked as boolean"},
    { /*  2 */ "WindowBoundsChanging(original as object, previous as object, current as object, flags as integer)"},
    { /*  3 */ MouseWheelMoved},
    { /*  4 */ "WindowExpand"},
    { /*  5 */ "WindowExpandAll"},
    { /*  6 */ "WindowClose"},
    { /*  7 */ "WindowCloseAll"},
    { /*  8 */ "WindowZoom"},
    { /*  9 */ "WindowZoomAll"},
    { /* 10 */ "WindowCollapse"},
    { /* 11 */ "WindowCollapseAll"},
    { /* 12 */ "WindowShowing"},
    { /* 13 */ "WindowHiding"},
    { /* 14 */ "WindowShown"},
    { /* 15 */ "WindowHidden"},
    { /* 16 */ "WindowCollapsing"},
    { /* 17 */ "WindowCollapsed"},
    { /* 18 */ "WindowExpanding"},
    { /* 19 */ "WindowExpanded"},
    { /* 20 */ "WindowZoomed"},
    { /* 21 */ MouseDown},
    { /* 22 */ MouseUp},
    { /* 23 */ MouseMoved},
    { /* 24 */ MouseDragged},
};

static_assert(countOf(windowsEventsProperties) == 14);
static_assert(countOf(windowsEventsMethods) == 2);
static_assert(countOf(windowsEventsEvents) == 24);

ClassDefinition carbonWindowsEvents = {
    .version = RecordVersion,
    .name = "CarbonWindowsEventsVRK",
    .dataSize = 64,
    .constructor = VRK_FUNCTION(carbonWindowsEvents_constructor),
    .destructor = VRK_FUNCTION(carbonWindowsEvents_destructor),
    .properties = windowsEventsProperties,
    .propertyCount = countOf(windowsEventsProperties),
    .methods = windowsEventsMethods,
    .methodCount = countOf(windowsEventsMethods),
    .events = windowsEventsEvents,
    .eventCount = countOf(windowsEventsEvents),
};

#undef LISTENER_PROPERTIES
#undef DEFINE_SINGLE_ACCESSORS
#undef NO_FUNCTIONS
#undef SLOT_RECORD
#undef READ_ONLY_RECORD
#undef SINGLE_RECORD

// ---- CarbonSystemEventsVRK --------------------------------------------------------------------------

// Lasterror at 0, Available at 4; bytes 8 to 15 belong to no property.
static const PropertyDefinition systemEventsProperties[] = {
    SLOT_PROPERTY("Status", "Lasterror", "Integer", SystemEventsLasterror),
    READ_ONLY_SLOT_PROPERTY("Status", "Available", "Boolean", 4),
};

extern "C" {
static void carbonSystemEvents_constructor(HostObject instance) {
    reportNotOnWindows(instance, carbonSystemEvents, SystemEventsLasterror);
}
// "Listen"
static void carbonSystemEvents_method_1(HostObject instance) {
    reportNotOnWindows(instance, carbonSystemEvents, SystemEventsLasterror);
}
}
VRK_FIXED_FUNCTION(nothing, carbonSystemEvents_destructor)

static const MethodDefinition systemEventsMethods[] = {
    {VRK_FUNCTION(carbonSystemEvents_method_1), nullptr, "Listen"},
};

// CarbonSystemEventsVRK events, in registration order.
static const EventDefinition systemEventsEvents[] = {
    { /* 1 */ "TimeDateChanged"},
    { /* 2 */ "UserSessionActivated"},
    { /* 3 */ "UserSessionDeactivated"},
};

static_assert(countOf(systemEventsProperties) == 2);
static_assert(countOf(systemEventsMethods) == 1);
static_assert(countOf(systemEventsEvents) == 3);

ClassDefinition carbonSystemEvents = {
    .version = RecordVersion,
    .name = "CarbonSystemEventsVRK",
    .dataSize = 16,
    .constructor = VRK_FUNCTION(carbonSystemEvents_constructor),
    .destructor = VRK_FUNCTION(carbonSystemEvents_destructor),
    .properties = systemEventsProperties,
    .propertyCount = countOf(systemEventsProperties),
    .methods = systemEventsMethods,
    .methodCount = countOf(systemEventsMethods),
    .events = systemEventsEvents,
    .eventCount = countOf(systemEventsEvents),
};
