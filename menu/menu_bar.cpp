// MenuBarVRK: the menu bar and the standard application menu entries (preferences, quit, hide,
// show all). On Windows the class has no state: its one byte of data is never read or written,
// and every method gives a fixed result or does nothing.
#include "host/fixed_results.h"
#include "menu/menu_library.h"

// The constructor and the destructor do nothing; the destructor is also the method "Close".
VRK_FIXED_FUNCTION(nothing, menu_bar_constructor)
VRK_FIXED_FUNCTION(nothing, menu_bar_destructor)

// MenuBarVRK methods, in registration order.
//   FIXED(#, reading, assignment, declaration): the fixed result word of each function
//   CLOSE(#, declaration): the destructor's function
#define MENU_BAR_METHODS(FIXED, CLOSE)                                        \
    FIXED( 1, nil,     none,    "Item(index as integer) as MenuVRK")          \
    FIXED( 2, true,    nothing, "MenuBarVisible as boolean")                  \
    FIXED( 3, false,   nothing, "PreferencesMenuEnabled as boolean")          \
    FIXED( 4, nil,     nothing, "PreferencesMenuText as string")              \
    FIXED( 5, nil,     nothing, "PreferencesMenuCommandKey as string")        \
    FIXED( 6, zero,    nothing, "PreferencesMenuIconResID as Integer")        \
    FIXED( 7, true,    nothing, "PreferencesMenuVisible as Boolean")          \
    FIXED( 8, true,    nothing, "PreferencesMenuSeparatorVisible as Boolean") \
    FIXED( 9, true,    nothing, "QuitMenuSeparatorVisible as boolean")        \
    FIXED(10, nil,     nothing, "QuitMenuText as string")                     \
    FIXED(11, nil,     nothing, "QuitMenuCommandKey as string")               \
    FIXED(12, zero,    nothing, "QuitMenuIconResID as Integer")               \
    FIXED(13, true,    nothing, "QuitMenuVisible as Boolean")                 \
    FIXED(14, nil,     nothing, "HideMenuText as string")                     \
    FIXED(15, nil,     nothing, "HideOthersMenuText as string")               \
    FIXED(16, nil,     nothing, "ShowAllMenuText as string")                  \
    FIXED(17, nothing, none,    "CreateStandardWindowMenu")                   \
    CLOSE(18,                   "Close")

#define DEFINE_FIXED(n, reading, assignment, declaration) \
    VRK_FIXED_FUNCTION(reading, menu_bar_method_##n)      \
    VRK_FIXED_FUNCTION(assignment, menu_bar_method_##n##_assign)
#define NO_DEFINITION(n, declaration)
MENU_BAR_METHODS(DEFINE_FIXED, NO_DEFINITION)

#define FIXED_RECORD(n, reading, assignment, declaration)                               \
    {VRK_FUNCTION_WORD(reading, menu_bar_method_##n),                                   \
     VRK_FUNCTION_WORD(assignment, menu_bar_method_##n##_assign), declaration},
#define CLOSE_RECORD(n, declaration) {VRK_FUNCTION(menu_bar_destructor), nullptr, declaration},
static const MethodDefinition menuBarMethods[] = {MENU_BAR_METHODS(FIXED_RECORD, CLOSE_RECORD)};

#undef MENU_BAR_METHODS
#undef DEFINE_FIXED
#undef NO_DEFINITION
#undef FIXED_RECORD
#undef CLOSE_RECORD

static_assert(countOf(menuBarMethods) == 18);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition menuBarClass = {
    .version = RecordVersion,
    .name = "MenuBarVRK",
    .dataSize = 1,
    .constructor = VRK_FUNCTION(menu_bar_constructor),
    .destructor = VRK_FUNCTION(menu_bar_destructor),
    .methods = menuBarMethods,
    .methodCount = countOf(menuBarMethods),
};
