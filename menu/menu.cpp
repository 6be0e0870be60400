// MenuVRK: one menu and its items, as a program drives them on another platform. On Windows no menu
// is created, read or changed: every method gives a fixed result or does nothing, whatever its
// arguments. The only state is the instance data: Handle, which the host reads and writes itself,
// and a word that three icon-handle assignments set to -1.
#include "host/rows.h"
#include "menu/menu_library.h"

namespace {

// The menu's plugin data.
constexpr uint32_t HandleSlot = 0;      // Integer: the Handle property
constexpr uint32_t IconHandleWord = 4;  // no property shows it; nothing reads it
constexpr uint32_t MenuDataSize = 8;

constexpr int32_t IconHandleAssigned = -1;

void markIconHandleAssigned(HostObject menu) { field<int32_t>(menu, menuClass, IconHandleWord) = IconHandleAssigned; }

}  // namespace

// The constructor and the destructor do nothing; the destructor is also the method "Close".
VRK_FIXED_FUNCTION(nothing, menu_constructor)
VRK_FIXED_FUNCTION(nothing, menu_destructor)

extern "C" {

// ---- MenuVRK methods 32 to 34: assigning IconRefHandle, IconCGImageHandle, IconCFStringHandle ----
// None can be read. Each assignment reads the instance alone and sets the icon handle word to -1.
static void menu_method_32_assign(HostObject menu) { markIconHandleAssigned(menu); }
static void menu_method_33_assign(HostObject menu) { markIconHandleAssigned(menu); }
static void menu_method_34_assign(HostObject menu) { markIconHandleAssigned(menu); }

}  // extern "C"

// clang-format off
// MenuVRK methods, in registration order.
#define MENU_METHODS(METHOD, cls)                                                                  \
    METHOD(cls,  1, nil,       nothing, "SubMenu(index as integer) as MenuVRK")                    \
    METHOD(cls,  2, nil,       nothing, "MenuTitleCFString as object")                             \
    METHOD(cls,  3, nil,       nothing, "MenuTitle as string")                                     \
    METHOD(cls,  4, zero,      nothing, "MenuIconHandle as integer")                               \
    METHOD(cls,  5, nil,       nothing, "FontName(index as integer) as string")                    \
    METHOD(cls,  6, zero,      none,    "Count as integer")                                        \
    METHOD(cls,  7, zero,      nothing, "TextEncoding(index as integer) as integer")               \
    METHOD(cls,  8, false,     nothing, "Bold(index as integer) as boolean")                       \
    METHOD(cls,  9, false,     nothing, "Italic(index as integer) as boolean")                     \
    METHOD(cls, 10, false,     nothing, "Underline(index as integer) as boolean")                  \
    METHOD(cls, 11, false,     nothing, "Outline(index as integer) as boolean")                    \
    METHOD(cls, 12, false,     nothing, "Shadow(index as integer) as boolean")                     \
    METHOD(cls, 13, false,     nothing, "Condense(index as integer) as boolean")                   \
    METHOD(cls, 14, false,     nothing, "Extend(index as integer) as boolean")                     \
    METHOD(cls, 15, zero,      nothing, "Mark(index as integer) as integer")                       \
    METHOD(cls, 16, zero,      nothing, "CommandID(index as integer) as integer")                  \
    METHOD(cls, 17, zero,      nothing, "IconResID(index as integer) as integer")                  \
    METHOD(cls, 18, nil,       nothing, "CommandKey(index as integer) as string")                  \
    METHOD(cls, 19, nil,       nothing, "Text(index as integer) as string")                        \
    METHOD(cls, 20, nothing,   none,    "AppendItems(description as string)")                      \
    METHOD(cls, 21, nothing,   none,    "InsertItems(description as string,afteritem as integer)") \
    METHOD(cls, 22, nothing,   none,    "AppendItem(description as string)")                       \
    METHOD(cls, 23, nothing,   none,    "InsertItem(description as string,afteritem as integer)")  \
    METHOD(cls, 24, nothing,   none,    "DeleteItem(index as integer)")                            \
    METHOD(cls, 25, nil,       nothing, "MenuFont as string")                                      \
    METHOD(cls, 26, minus_one, nothing, "MenuFontSize as integer")                                 \
    METHOD(cls, 27, nothing,   none,    "DisposeMenu")                                             \
    METHOD(cls, 28, false,     nothing, "Enabled(index as integer) as boolean")                    \
    METHOD(cls, 29, false,     nothing, "IconEnabled(index as integer) as boolean")                \
    METHOD(cls, 30, false,     none,    "NewMenu(id as integer, name as string) as boolean")       \
    METHOD(cls, 31, none,      nothing, "IconSelector(index as integer) as string")                \
    METHOD(cls, 32, none,      written, "IconRefHandle(index as integer) as integer")              \
    METHOD(cls, 33, none,      written, "IconCGImageHandle(index as integer) as integer")          \
    METHOD(cls, 34, none,      written, "IconCFStringHandle(index as integer) as integer")         \
    METHOD(cls, 35, same_as(menu_destructor), none, "Close")

// MenuVRK's one property: a slot the host reads and writes itself.
#define MENU_PROPERTIES(PROPERTY, cls)                                             \
    PROPERTY(cls, 1, standard, standard, HandleSlot, NoGroup, "Handle", "Integer")
// clang-format on

MENU_METHODS(VRK_METHOD_FUNCTIONS, menu)
static const MethodDefinition menuMethods[] = {MENU_METHODS(VRK_METHOD_RECORD, menu)};
static const PropertyDefinition menuProperties[] = {MENU_PROPERTIES(VRK_PROPERTY_RECORD, menu)};
static_assert(countOf(menuMethods) == 35);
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
