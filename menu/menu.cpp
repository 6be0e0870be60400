// MenuVRK: one menu and its items, as a program drives them on another platform. On Windows no menu
// is created, read or changed: every method gives a fixed result or does nothing, whatever its
// arguments. The only state is the instance data: Handle, which the host reads and writes itself,
// and a word that three icon-handle assignments set to -1.
#include "host/fixed_results.h"
#include "menu/menu_library.h"

namespace {

// The menu's plugin data.
constexpr uint32_t HandleSlot = 0;       // Integer: the Handle property
constexpr uint32_t IconHandleWord = 4;   // no property shows it; nothing reads it
constexpr uint32_t MenuDataSize = 8;

constexpr int32_t IconHandleAssigned = -1;

void markIconHandleAssigned(HostObject menu) { field<int32_t>(menu, menuClass, IconHandleWord) = IconHandleAssigned; }

}  // namespace

// The constructor and the destructor do nothing; the destructor is also the method "Close".
VRK_FIXED_FUNCTION(nothing, menu_constructor)
VRK_FIXED_FUNCTION(nothing, menu_destructor)

extern "C" {

// ---- MenuVRK methods 32-34: assigning an icon handle --------------------------------------------
// Each assignment reads the instance alone and sets the word at offset 4 to -1.
static void menu_method_32_assign(HostObject menu) { markIconHandleAssigned(menu); }
static void menu_method_33_assign(HostObject menu) { markIconHandleAssigned(menu); }
static void menu_method_34_assign(HostObject menu) { markIconHandleAssigned(menu); }

}  // extern "C"

// MenuVRK methods, in registration order.
//   FIXED(#, reading, assignment, declaration): the fixed result word of each function
//   ICON_HANDLE(#, declaration): no reading function; the assignment above marks the icon handle word
//   CLOSE(#, declaration): the destructor's function
#define MENU_METHODS(FIXED, ICON_HANDLE, CLOSE)                                              \
    FIXED( 1, nil,       nothing, "SubMenu(index as integer) as MenuVRK")                    \
    FIXED( 2, nil,       nothing, "MenuTitleCFString as object")                             \
    FIXED( 3, nil,       nothing, "MenuTitle as string")                                     \
    FIXED( 4, zero,      nothing, "MenuIconHandle as integer")                               \
    FIXED( 5, nil,       nothing, "FontName(index as integer) as string")                    \
    FIXED( 6, zero,      none,    "Count as integer")                                        \
    FIXED( 7, zero,      nothing, "TextEncoding(index as integer) as integer")               \
    FIXED( 8, false,     nothing, "Bold(index as integer) as boolean")                       \
    FIXED( 9, false,     nothing, "Italic(index as integer) as boolean")                     \
    FIXED(10, false,     nothing, "Underline(index as integer) as boolean")                  \
    FIXED(11, false,     nothing, "Outline(index as integer) as boolean")                    \
    FIXED(12, false,     nothing, "Shadow(index as integer) as boolean")                     \
    FIXED(13, false,     nothing, "Condense(index as integer) as boolean")                   \
    FIXED(14, false,     nothing, "Extend(index as integer) as boolean")                     \
    FIXED(15, zero,      nothing, "Mark(index as integer) as integer")                       \
    FIXED(16, zero,      nothing, "CommandID(index as integer) as integer")                  \
    FIXED(17, zero,      nothing, "IconResID(index as integer) as integer")                  \
    FIXED(18, nil,       nothing, "CommandKey(index as integer) as string")                  \
    FIXED(19, nil,       nothing, "Text(index as integer) as string")                        \
    FIXED(20, nothing,   none,    "AppendItems(description as string)")                      \
    FIXED(21, nothing,   none,    "InsertItems(description as string,afteritem as integer)") \
    FIXED(22, nothing,   none,    "AppendItem(description as string)")                       \
    FIXED(23, nothing,   none,    "InsertItem(description as string,afteritem as integer)")  \
    FIXED(24, nothing,   none,    "DeleteItem(index as integer)")                            \
    FIXED(25, nil,       nothing, "MenuFont as string")                                      \
    FIXED(26, minus_one, nothing, "MenuFontSize as integer")                                 \
    FIXED(27, nothing,   none,    "DisposeMenu")                                             \
    FIXED(28, false,     nothing, "Enabled(index as integer) as boolean")                    \
    FIXED(29, false,     nothing, "IconEnabled(index as integer) as boolean")                \
    FIXED(30, false,     none,    "NewMenu(id as integer, name as string) as boolean")       \
    FIXED(31, none,      nothing, "IconSelector(index as integer) as string")                \
    ICON_HANDLE(32,               "IconRefHandle(index as integer) as integer")              \
    ICON_HANDLE(33,               "IconCGImageHandle(index as integer) as integer")          \
    ICON_HANDLE(34,               "IconCFStringHandle(index as integer) as integer")         \
    CLOSE(35,                     "Close")

#define DEFINE_FIXED(n, reading, assignment, declaration) \
    VRK_FIXED_FUNCTION(reading, menu_method_##n)          \
    VRK_FIXED_FUNCTION(assignment, menu_method_##n##_assign)
#define NO_DEFINITION(n, declaration)
MENU_METHODS(DEFINE_FIXED, NO_DEFINITION, NO_DEFINITION)

#define FIXED_RECORD(n, reading, assignment, declaration)                               \
    {VRK_FUNCTION_WORD(reading, menu_method_##n),                                       \
     VRK_FUNCTION_WORD(assignment, menu_method_##n##_assign), declaration},
#define ICON_HANDLE_RECORD(n, declaration) {nullptr, VRK_FUNCTION(menu_method_##n##_assign), declaration},
#define CLOSE_RECORD(n, declaration) {VRK_FUNCTION(menu_destructor), nullptr, declaration},
static const MethodDefinition menuMethods[] = {MENU_METHODS(FIXED_RECORD, ICON_HANDLE_RECORD, CLOSE_RECORD)};

#undef MENU_METHODS
#undef DEFINE_FIXED
#undef NO_DEFINITION
#undef FIXED_RECORD
#undef ICON_HANDLE_RECORD
#undef CLOSE_RECORD

static_assert(countOf(menuMethods) == 35);

// MenuVRK's one property: a slot the host reads and writes itself.
static const PropertyDefinition menuProperties[] = {
    {.name = "Handle", .type = "Integer", .getter = VRK_STANDARD_ACCESSOR, .setter = VRK_STANDARD_ACCESSOR,
     .param = HandleSlot},
};

static_assert(countOf(menuProperties) == 1);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition menuClass = {
    .version = RecordVersion,
    .name = "MenuVRK",
    .dataSize = MenuDataSize,
    .constructor = VRK_FUNCTION(menu_constructor),
    .destructor = VRK_FUNCTION(menu_destructor),
    .properties = menuProperties,
    .propertyCount = countOf(menuProperties),
    .methods = menuMethods,
    .methodCount = countOf(menuMethods),
};
