// The menu methods added to the host classes "PopupMenu" (the menu behind a popup menu control)
// and "application" (the dock tile menu). On Windows there is no such menu: both give nil.
#include "host/fixed_results.h"
#include "menu/menu_library.h"

VRK_FIXED_FUNCTION(nil, popup_menu_method_1)
VRK_FIXED_FUNCTION(nil, application_method_1)
VRK_FIXED_FUNCTION(nothing, application_method_1_assign)

// "PopupMenu" methods, in registration order.
static const MethodDefinition popupMenuMethods[] = {
    {VRK_FUNCTION(popup_menu_method_1), nullptr, "MenuVRK as MenuVRK"},
};

// "application" methods, in registration order.
static const MethodDefinition applicationMethods[] = {
    {VRK_FUNCTION(application_method_1), VRK_FUNCTION(application_method_1_assign), "DockTileMenuVRK as MenuVRK"},
};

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
