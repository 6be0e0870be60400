// MenuBarVRK: the menu bar and the standard application menu entries (preferences, quit, hide,
// show all). On Windows the class has no state: its one byte of data is never read or written,
// and every method gives a fixed result or does nothing.
#include "host/rows.h"
#include "menu/menu_library.h"

// The constructor and the destructor do nothing; the destructor is also the method "Close".
VRK_FIXED_FUNCTION(nothing, menuBar_constructor)
VRK_FIXED_FUNCTION(nothing, menuBar_destructor)

// clang-format off
// MenuBarVRK methods, in registration order.
#define MENU_BAR_METHODS(METHOD, cls)                                               \
    METHOD(cls,  1, nil,     none,    "Item(index as integer) as MenuVRK")          \
    METHOD(cls,  2, true,    nothing, "MenuBarVisible as boolean")                  \
    METHOD(cls,  3, false,   nothing, "PreferencesMenuEnabled as boolean")          \
    METHOD(cls,  4, nil,     nothing, "PreferencesMenuText as string")              \
    METHOD(cls,  5, nil,     nothing, "PreferencesMenuCommandKey as string")        \
    METHOD(cls,  6, zero,    nothing, "PreferencesMenuIconResID as Integer")        \
    METHOD(cls,  7, true,    nothing, "PreferencesMenuVisible as Boolean")          \
    METHOD(cls,  8, true,    nothing, "PreferencesMenuSeparatorVisible as Boolean") \
    METHOD(cls,  9, true,    nothing, "QuitMenuSeparatorVisible as boolean")        \
    METHOD(cls, 10, nil,     nothing, "QuitMenuText as string")                     \
    METHOD(cls, 11, nil,     nothing, "QuitMenuCommandKey as string")               \
    METHOD(cls, 12, zero,    nothing, "QuitMenuIconResID as Integer")               \
    METHOD(cls, 13, true,    nothing, "QuitMenuVisible as Boolean")                 \
    METHOD(cls, 14, nil,     nothing, "HideMenuText as string")                     \
    METHOD(cls, 15, nil,     nothing, "HideOthersMenuText as string")               \
    METHOD(cls, 16, nil,     nothing, "ShowAllMenuText as string")                  \
    METHOD(cls, 17, nothing, none,    "CreateStandardWindowMenu")                   \
    METHOD(cls, 18, same_as(menuBar_destructor), none, "Close")
// clang-format on

MENU_BAR_METHODS(VRK_METHOD_FUNCTIONS, menuBar)
static const MethodDefinition menuBarMethods[] = {MENU_BAR_METHODS(VRK_METHOD_RECORD, menuBar)};
static_assert(countOf(menuBarMethods) == 18);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition menuBarClass = {
    .version = RecordVersion,
    .name = "MenuBarVRK",
    .dataSize = 1,
    .constructor = VRK_FUNCTION(menuBar_constructor),
    .destructor = VRK_FUNCTION(menuBar_destructor),
    .methods = menuBarMethods,
    .methodCount = countOf(menuBarMethods),
};
