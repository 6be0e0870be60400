// The menu methods added to the host classes "PopupMenu" (the menu behind a popup menu control)
// and "application" (the dock tile menu). On Windows there is no such menu: both give nil.
#include "host/rows.h"
#include "menu/menu_library.h"

// clang-format off
// "PopupMenu" methods, in registration order.
#define POPUP_MENU_METHODS(METHOD, cls)                \
    METHOD(cls, 1, nil, none,    "MenuVRK as MenuVRK")

// "application" methods, in registration order.
#define APPLICATION_METHODS(METHOD, cls)                       \
    METHOD(cls, 1, nil, nothing, "DockTileMenuVRK as MenuVRK")
// clang-format on

POPUP_MENU_METHODS(VRK_METHOD_FUNCTIONS, popupMenu)
APPLICATION_METHODS(VRK_METHOD_FUNCTIONS, application)
static const MethodDefinition popupMenuMethods[] = {POPUP_MENU_METHODS(VRK_METHOD_RECORD, popupMenu)};
static const MethodDefinition applicationMethods[] = {APPLICATION_METHODS(VRK_METHOD_RECORD, application)};
static_assert(countOf(popupMenuMethods) == 1);
static_assert(countOf(applicationMethods) == 1);

// Writable: the host writes dataOffset into the records when it takes them. An extension has
// methods only: no data, properties, constructor or destructor.
ClassDefinition popupMenuExtension = {
    .version = RecordVersion,
    .name = "PopupMenu",
    .methods = popupMenuMethods,
    .methodCount = countOf(popupMenuMethods),
};

ClassDefinition applicationExtension = {
    .version = RecordVersion,
    .name = "application",
    .methods = applicationMethods,
    .methodCount = countOf(applicationMethods),
};
