// The event listener classes: application, window and system events. On Windows a listener never
// starts listening and no event is ever raised: each listening method stores NotOnWindows in
// Lasterror, and nothing writes Available, which stays false. The tablet and mouse properties
// change only when a program assigns them.
#include "carbonevents/carbonevents_library.h"
#include "host/rows.h"

namespace {

// Lasterror's slot in the plugin data of each listener class.
constexpr uint32_t ListenerLasterror = 12;     // CarbonApplicationEventsVRK, CarbonWindowsEventsVRK
// This class has its own layout, with Lasterror at 0 and Available at 4, so the listeners' offset
// 12 does not fit it. Using 12 here would still fall inside the class's 16 bytes, but in a part
// that no property reads, and a program would not see the error in Lasterror.
constexpr uint32_t SystemEventsLasterror = 0;  // CarbonSystemEventsVRK

// Declarations that the window listener repeats word for word, each one unwrapped literal.
// clang-format off
constexpr const char MouseWheelMoved[] = "MouseWheelMoved(modifierKeys as integer, axis as integer, delta as integer) as boolean";
// Row 24 of the application events and row 21 of the window events both use this text, so an edit
// changes the declaration in both classes. The array has static storage duration, so its address
// stays valid for as long as the library is loaded.
constexpr const char MouseDown[] = "MouseDown(x as single, y as single, modifierKeys as integer, button as integer, clickcount as integer, MouseChord as integer) as boolean";
// Takes the same six parameters in the same order as MouseDown. Used by row 25 of the application
// events and row 22 of the window events.
constexpr const char MouseUp[] = "MouseUp(x as single, y as single, modifierKeys as integer, button as integer, clickcount as integer, MouseChord as integer) as boolean";
// Has no button, click count or chord; the two deltas follow modifierKeys instead. Used by row 26
// of the application events and row 23 of the window events.
constexpr const char MouseMoved[] = "MouseMoved(x as single, y as single, modifierKeys as integer, deltax as single, deltay as single) as boolean";
// The five parameters of MouseMoved come first, then the last three of MouseDown, eight in all. A
// change to either of those lists has to be repeated here by hand, since the texts are separate
// literals.
constexpr const char MouseDragged[] = "MouseDragged(x as single, y as single, modifierKeys as integer, deltax as single, deltay as single, button as integer, clickcount as integer, MouseChord as integer) as boolean";
// clang-format on

}  // namespace

// clang-format off
// The properties of CarbonApplicationEventsVRK and CarbonWindowsEventsVRK, in registration order.
// Both classes register the same 14 records over the same plugin-data layout; each class gets the
// records' functions of its own. Bytes 20 to 27 belong to no property.
#define LISTENER_PROPERTIES(PROPERTY, cls)                                                                                          \
    PROPERTY(cls,  1, standard,    standard,    ListenerLasterror, "Status", "Lasterror",         "Integer")                        \
    PROPERTY(cls,  2, standard,    none,        16,                "Status", "Available",         "Boolean")                        \
    PROPERTY(cls,  3, standard,    standard,     8,                "Tablet", "Tablet",            "Boolean")                        \
    PROPERTY(cls,  4, standard,    standard,     0,                "Tablet", "TabletPoint",       "CarbonEventsTabletPointVRK")     \
    PROPERTY(cls,  5, standard,    standard,     4,                "Tablet", "TabletProximity",   "CarbonEventsTabletProximityVRK") \
    PROPERTY(cls,  6, single_slot, single_slot, 28,                "Mouse",  "MouseX",            "Single")                         \
    PROPERTY(cls,  7, single_slot, single_slot, 32,                "Mouse",  "MouseY",            "Single")                         \
    PROPERTY(cls,  8, single_slot, single_slot, 36,                "Mouse",  "MouseDeltaX",       "Single")                         \
    PROPERTY(cls,  9, single_slot, single_slot, 40,                "Mouse",  "MouseDeltaY",       "Single")                         \
    PROPERTY(cls, 10, standard,    standard,    44,                "Mouse",  "MouseModifierKeys", "Integer")                        \
    PROPERTY(cls, 11, standard,    standard,    48,                "Mouse",  "MouseButton",       "Integer")                        \
    PROPERTY(cls, 12, standard,    standard,    52,                "Mouse",  "MouseClickCount",   "Integer")                        \
    PROPERTY(cls, 13, standard,    standard,    56,                "Mouse",  "MouseChord",        "Integer")                        \
    PROPERTY(cls, 14, standard,    standard,    60,                "Mouse",  "EventCount",        "Integer")
// clang-format on

// ==== CarbonApplicationEventsVRK =================================================================

extern "C" {
// ---- CarbonApplicationEventsVRK constructor, and method 1 "Listen" ------------------------------------
static void carbonApplicationEvents_constructor(HostObject instance) {
    // The error is in place from construction on, so a program that reads Lasterror before it
    // calls Listen already finds NotOnWindows. The other slots are not set here and keep the value
    // they start with.
    reportNotOnWindows(instance, carbonApplicationEventsClass, ListenerLasterror);
}
// Belongs to the row numbered 1 and marked `written` in CARBON_APPLICATION_EVENTS_METHODS. The
// number in the function's name follows the row's number, so moving the row means renaming the
// function too.
static void carbonApplicationEvents_method_1(HostObject instance) {
    // Stored again although the constructor has done so, because Lasterror has a standard setter:
    // a program may have assigned 0 in between, and after Listen it must read NotOnWindows again.
    // "Listen" declares no return value, so this property is where the caller learns the outcome.
    reportNotOnWindows(instance, carbonApplicationEventsClass, ListenerLasterror);
}
}
// The destructor gives nothing back: references a program stored in TabletPoint or
// TabletProximity stay with the host.
VRK_FIXED_FUNCTION(nothing, carbonApplicationEvents_destructor)

// clang-format off
// CarbonApplicationEventsVRK methods, in registration order. CreateTypeStringWithOSType gives no
// string and leaves Lasterror as it was.
#define CARBON_APPLICATION_EVENTS_METHODS(METHOD, cls)                                           \
    METHOD(cls, 1, written, none, "Listen")                                                      \
    METHOD(cls, 2, nil,     none, "CreateTypeStringWithOSType(ostype as string) as CFStringVRK")

// CarbonApplicationEventsVRK events, in registration order.
#define CARBON_APPLICATION_EVENTS_EVENTS(EVENT, cls)                                                                                             \
    EVENT(cls,  1, "ApplicationActived")                                                                                                         \
    EVENT(cls,  2, "ApplicationDeactived")                                                                                                       \
    EVENT(cls,  3, "ApplicationLaunched(ProcessSerial as memoryblock)")                                                                          \
    EVENT(cls,  4, "ApplicationTerminated(ProcessSerial as memoryblock)")                                                                        \
    EVENT(cls,  5, "ApplicationSwitched(ProcessSerial as memoryblock)")                                                                          \
    EVENT(cls,  6, "VolumeMounted(VolumeRefNum as integer)")                                                                                     \
    EVENT(cls,  7, "VolumeUnmounted(VolumeRefNum as integer)")                                                                                   \
    EVENT(cls,  8, "ServiceCopy(Scrap as CarbonEventsScrapVRK) as boolean")                                                                      \
    EVENT(cls,  9, "ServicePaste(Scrap as CarbonEventsScrapVRK) as boolean")                                                                     \
    EVENT(cls, 10, "ServiceGetTypes(copytypes as CFMutableArrayVRK, pastetypes as CFMutableArrayVRK) as boolean")                                \
    EVENT(cls, 11, "ServicePerform(Scrap as CarbonEventsScrapVRK, MessageName as CFStringVRK, UserData as CFStringVRK) as boolean")              \
    EVENT(cls, 12, MouseWheelMoved)                                                                                                              \
    EVENT(cls, 13, "HotKeyPressed(signature as integer, id as integer)")                                                                         \
    EVENT(cls, 14, "HotKeyReleased(signature as integer, id as integer)")                                                                        \
    EVENT(cls, 15, "ApplicationGetDockTileMenu as integer")                                                                                      \
    EVENT(cls, 16, "ProcessCommand(Attributes as integer, CommandId as integer, Handle as integer, Index as integer) as boolean")                \
    EVENT(cls, 17, "KeyboardRawKeyDown(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean")   \
    EVENT(cls, 18, "KeyboardRawKeyRepeat(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean") \
    EVENT(cls, 19, "KeyboardRawKeyUp(maccharcode as integer, keycode as integer, modifiers as integer, keyboardtype as integer) as boolean")     \
    EVENT(cls, 20, "KeyboardRawKeyModifiersChanged(modifierkeys as integer) as boolean")                                                         \
    EVENT(cls, 21, "ApplicationHidden")                                                                                                          \
    EVENT(cls, 22, "ApplicationShown")                                                                                                           \
    EVENT(cls, 23, "ApplicationSystemUIModeChanged(SystemUIMode as integer)")                                                                    \
    EVENT(cls, 24, MouseDown)                                                                                                                    \
    EVENT(cls, 25, MouseUp)                                                                                                                      \
    EVENT(cls, 26, MouseMoved)                                                                                                                   \
    EVENT(cls, 27, MouseDragged)                                                                                                                 \
    EVENT(cls, 28, "MenuPopulate")
// clang-format on

LISTENER_PROPERTIES(VRK_PROPERTY_FUNCTIONS, carbonApplicationEvents)
CARBON_APPLICATION_EVENTS_METHODS(VRK_METHOD_FUNCTIONS, carbonApplicationEvents)
static const PropertyDefinition carbonApplicationEventsProperties[] = {
    LISTENER_PROPERTIES(VRK_PROPERTY_RECORD, carbonApplicationEvents)};
// Row 2 is marked `nil` and has no handwritten function in this file, so the VRK_METHOD_FUNCTIONS
// expansion of the same list has to come before this table.
static const MethodDefinition carbonApplicationEventsMethods[] = {
    CARBON_APPLICATION_EVENTS_METHODS(VRK_METHOD_RECORD, carbonApplicationEvents)};
// Event rows carry just a number and a declaration, with no function, so unlike the properties and
// methods they need no expansion ahead of the table.
static const EventDefinition carbonApplicationEventsEvents[] = {
    CARBON_APPLICATION_EVENTS_EVENTS(VRK_EVENT_RECORD, carbonApplicationEvents)};
// Stops the build when a row is added or dropped. It checks the number alone: two rows swapped, or
// a wrong offset, still pass. The host's count comes from countOf in the class record, not from
// this 14.
static_assert(countOf(carbonApplicationEventsProperties) == 14);
// One handwritten method, Listen, and one `nil` row.
static_assert(countOf(carbonApplicationEventsMethods) == 2);
// 23 declarations written out in the list and 5 taken from the shared mouse constants.
static_assert(countOf(carbonApplicationEventsEvents) == 28);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
ClassDefinition carbonApplicationEventsClass = {
    .version = RecordVersion,
    .name = "CarbonApplicationEventsVRK",
    .dataSize = 64,
    .constructor = VRK_FUNCTION(carbonApplicationEvents_constructor),
    .destructor = VRK_FUNCTION(carbonApplicationEvents_destructor),
    .properties = carbonApplicationEventsProperties,
    .propertyCount = countOf(carbonApplicationEventsProperties),
    .methods = carbonApplicationEventsMethods,
    .methodCount = countOf(carbonApplicationEventsMethods),
    .events = carbonApplicationEventsEvents,
    .eventCount = countOf(carbonApplicationEventsEvents),
};

// ==== CarbonWindowsEventsVRK =====================================================================

// The window and the handle given to the listening methods are not looked at.
extern "C" {
// ---- CarbonWindowsEventsVRK constructor, and methods 1 "Listen" and 2 "ListenOnWindowsHandle" ------
static void carbonWindowsEvents_constructor(HostObject instance) {
    // The offset is the same as in the application listener because both classes use
    // LISTENER_PROPERTIES, but the class argument must be this class's own record. The host writes
    // a dataOffset into each record, so the other class's record could lead to the wrong place in
    // the instance.
    reportNotOnWindows(instance, carbonWindowsEventsClass, ListenerLasterror);
}
// The declared window parameter is left out of the C++ signature. That works because under the
// default C calling convention the caller removes the arguments; with a convention where the
// called function does so, such as stdcall, the parameter would have to be listed to keep the
// stack balanced.
static void carbonWindowsEvents_method_1(HostObject instance) {
    // The result does not depend on the window: a nil window and an open one both end with
    // NotOnWindows in Lasterror.
    reportNotOnWindows(instance, carbonWindowsEventsClass, ListenerLasterror);
}
// Does the same as method 1, but row 2 is also marked `written` and so needs a function under its
// own number. The hot key's table shows the other way, a `same_as(...)` entry that lets a row
// share an existing function.
static void carbonWindowsEvents_method_2(HostObject instance) {
    // The handle is not checked, so 0 or a number that belongs to no window gives the same error
    // as a valid handle. Lasterror therefore says nothing about whether the handle was good.
    reportNotOnWindows(instance, carbonWindowsEventsClass, ListenerLasterror);
}
}
// Gives nothing back, as the application listener's.
VRK_FIXED_FUNCTION(nothing, carbonWindowsEvents_destructor)

// clang-format off
// CarbonWindowsEventsVRK methods, in registration order.
#define CARBON_WINDOWS_EVENTS_METHODS(METHOD, cls)                                  \
    METHOD(cls, 1, written, none, "Listen(win as window)")                          \
    METHOD(cls, 2, written, none, "ListenOnWindowsHandle(windowHandle as integer)")

// CarbonWindowsEventsVRK events, in registration order.
#define CARBON_WINDOWS_EVENTS_EVENTS(EVENT, cls)                                                                        \
    EVENT(cls,  1, "WindowToolbarButtonClicked as boolean")                                                             \
    EVENT(cls,  2, "WindowBoundsChanging(original as object, previous as object, current as object, flags as integer)") \
    EVENT(cls,  3, MouseWheelMoved)                                                                                     \
    EVENT(cls,  4, "WindowExpand")                                                                                      \
    EVENT(cls,  5, "WindowExpandAll")                                                                                   \
    EVENT(cls,  6, "WindowClose")                                                                                       \
    EVENT(cls,  7, "WindowCloseAll")                                                                                    \
    EVENT(cls,  8, "WindowZoom")                                                                                        \
    EVENT(cls,  9, "WindowZoomAll")                                                                                     \
    EVENT(cls, 10, "WindowCollapse")                                                                                    \
    EVENT(cls, 11, "WindowCollapseAll")                                                                                 \
    EVENT(cls, 12, "WindowShowing")                                                                                     \
    EVENT(cls, 13, "WindowHiding")                                                                                      \
    EVENT(cls, 14, "WindowShown")                                                                                       \
    EVENT(cls, 15, "WindowHidden")                                                                                      \
    EVENT(cls, 16, "WindowCollapsing")                                                                                  \
    EVENT(cls, 17, "WindowCollapsed")                                                                                   \
    EVENT(cls, 18, "WindowExpanding")                                                                                   \
    EVENT(cls, 19, "WindowExpanded")                                                                                    \
    EVENT(cls, 20, "WindowZoomed")                                                                                      \
    EVENT(cls, 21, MouseDown)                                                                                           \
    EVENT(cls, 22, MouseUp)                                                                                             \
    EVENT(cls, 23, MouseMoved)                                                                                          \
    EVENT(cls, 24, MouseDragged)
// clang-format on

LISTENER_PROPERTIES(VRK_PROPERTY_FUNCTIONS, carbonWindowsEvents)
static const PropertyDefinition carbonWindowsEventsProperties[] = {
    LISTENER_PROPERTIES(VRK_PROPERTY_RECORD, carbonWindowsEvents)};
// There is no VRK_METHOD_FUNCTIONS expansion before this table, because both rows are `written`
// and their functions stand above. A `nil` row added here would call for that expansion, as in the
// application listener.
static const MethodDefinition carbonWindowsEventsMethods[] = {
    CARBON_WINDOWS_EVENTS_METHODS(VRK_METHOD_RECORD, carbonWindowsEvents)};
// Event numbers belong to the class and differ between the two listeners even for shared
// declarations: MouseDown is 21 here and 24 in the application listener, MouseWheelMoved 3 here
// and 12 there. Code that refers to an event by number must use the number of the right class.
static const EventDefinition carbonWindowsEventsEvents[] = {
    CARBON_WINDOWS_EVENTS_EVENTS(VRK_EVENT_RECORD, carbonWindowsEvents)};
// A row added to LISTENER_PROPERTIES breaks this assertion and the application listener's
// together, as both tables come from that list. The last slot, EventCount, starts at 60 and takes
// 4 bytes, so it ends exactly at the dataSize of 64. A new slot after it needs a larger dataSize
// in both class records; bytes 20 to 27 are the room left inside the present size.
static_assert(countOf(carbonWindowsEventsProperties) == 14);
// Both are handwritten above, one for each listening method.
static_assert(countOf(carbonWindowsEventsMethods) == 2);
// 19 declarations written out in the list and the same 5 shared mouse constants that the
// application listener uses.
static_assert(countOf(carbonWindowsEventsEvents) == 24);

// The size and property layout match the application listener's, yet the class needs a record of
// its own: the host stores this class's dataOffset in it, and its functions, methods and events
// differ. The dataSize is written by hand and no assertion ties it to the offsets in
// LISTENER_PROPERTIES, so the two have to be changed together.
ClassDefinition carbonWindowsEventsClass = {
    .version = RecordVersion,
    .name = "CarbonWindowsEventsVRK",
    .dataSize = 64,
    .constructor = VRK_FUNCTION(carbonWindowsEvents_constructor),
    .destructor = VRK_FUNCTION(carbonWindowsEvents_destructor),
    .properties = carbonWindowsEventsProperties,
    .propertyCount = countOf(carbonWindowsEventsProperties),
    .methods = carbonWindowsEventsMethods,
    .methodCount = countOf(carbonWindowsEventsMethods),
    .events = carbonWindowsEventsEvents,
    .eventCount = countOf(carbonWindowsEventsEvents),
};

// ==== CarbonSystemEventsVRK ======================================================================

extern "C" {
// ---- CarbonSystemEventsVRK constructor, and method 1 "Listen" -----------------------------------------
static void carbonSystemEvents_constructor(HostObject instance) {
    // The error takes bytes 0 to 3 as an Integer, so the store stops short of Available at 4,
    // which keeps its starting value.
    reportNotOnWindows(instance, carbonSystemEventsClass, SystemEventsLasterror);
}
// Row 1 of CARBON_SYSTEM_EVENTS_METHODS, the class's single method. It takes no arguments, so the
// signature matches the declaration in full.
static void carbonSystemEvents_method_1(HostObject instance) {
    // Does not test whether Listen was called before: a second call stores the same value again,
    // and a number the program assigned to Lasterror in the meantime is overwritten.
    reportNotOnWindows(instance, carbonSystemEventsClass, SystemEventsLasterror);
}
}
// There is nothing to release: the two properties are a number and a flag, and neither can hold an
// object reference as TabletPoint and TabletProximity can in the other listeners.
VRK_FIXED_FUNCTION(nothing, carbonSystemEvents_destructor)

// clang-format off
// CarbonSystemEventsVRK properties, methods and events, in registration order. Bytes 8 to 15 of
// its plugin data belong to no property.
#define CARBON_SYSTEM_EVENTS_PROPERTIES(PROPERTY, cls)                                            \
    PROPERTY(cls, 1, standard, standard, SystemEventsLasterror, "Status", "Lasterror", "Integer") \
    PROPERTY(cls, 2, standard, none,     4,                     "Status", "Available", "Boolean")
#define CARBON_SYSTEM_EVENTS_METHODS(METHOD, cls) \
    METHOD(cls, 1, written, none, "Listen")
#define CARBON_SYSTEM_EVENTS_EVENTS(EVENT, cls) \
    EVENT(cls, 1, "TimeDateChanged")            \
    EVENT(cls, 2, "UserSessionActivated")       \
    EVENT(cls, 3, "UserSessionDeactivated")
// clang-format on

static const PropertyDefinition carbonSystemEventsProperties[] = {
    CARBON_SYSTEM_EVENTS_PROPERTIES(VRK_PROPERTY_RECORD, carbonSystemEvents)};
// The one row is `written`, so its function comes from the block above and no generated functions
// are needed. The property rows are `standard` or `none`, which is why this class has no
// VRK_PROPERTY_FUNCTIONS expansion either, while the other two listeners need one for their
// `single_slot` rows.
static const MethodDefinition carbonSystemEventsMethods[] = {
    CARBON_SYSTEM_EVENTS_METHODS(VRK_METHOD_RECORD, carbonSystemEvents)};
// None of the three declarations has parameters or a return value, and none is shared with the
// other listeners, so they are written directly in the list.
static const EventDefinition carbonSystemEventsEvents[] = {
    CARBON_SYSTEM_EVENTS_EVENTS(VRK_EVENT_RECORD, carbonSystemEvents)};
// Counts Lasterror and Available. Changing their offsets does not trip this; SystemEventsLasterror
// is used by both the property row and the functions above, which keeps the slot the host reads
// and the slot they write the same.
static_assert(countOf(carbonSystemEventsProperties) == 2);
// Listen alone; a second method needs a row, a function if the row is `written`, and a new number
// here.
static_assert(countOf(carbonSystemEventsMethods) == 1);
// Guards against a lost or added event row; a changed declaration text passes unnoticed.
static_assert(countOf(carbonSystemEventsEvents) == 3);

// The properties lie within the first 8 of the 16 bytes, so there is room for two more 4-byte
// slots before dataSize has to grow. The designated initializers must stay in the order in which
// ClassDefinition declares its members, as C++ requires. The counts are taken from the arrays
// themselves, so they follow when a row is added.
ClassDefinition carbonSystemEventsClass = {
    .version = RecordVersion,
    .name = "CarbonSystemEventsVRK",
    .dataSize = 16,
    .constructor = VRK_FUNCTION(carbonSystemEvents_constructor),
    .destructor = VRK_FUNCTION(carbonSystemEvents_destructor),
    .properties = carbonSystemEventsProperties,
    .propertyCount = countOf(carbonSystemEventsProperties),
    .methods = carbonSystemEventsMethods,
    .methodCount = countOf(carbonSystemEventsMethods),
    .events = carbonSystemEventsEvents,
    .eventCount = countOf(carbonSystemEventsEvents),
};
