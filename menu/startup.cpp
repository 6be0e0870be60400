// The menu library's start-up: the alert, the menu and the menu bar classes, then the extensions of
// "PopupMenu" and "application". MenuVRK comes before every record whose declarations name it.
#include "host/binding.h"
#include "menu/menu_library.h"

void pluginStartUp() {
    host::PluginRegisterClass(&standardAlertClass);
    host::PluginRegisterClass(&menuClass);
    host::PluginRegisterClass(&menuBarClass);
    host::PluginRegisterClassExtension(&popupMenuExtension);
    host::PluginRegisterClassExtension(&applicationExtension);
}
