// The window library's start-up: the "window" extension, then the global functions in table order.
#include "host/binding.h"
#include "window/window_library.h"

void pluginStartUp() {
    host::PluginRegisterClassExtension(&windowExtension);
    for (const MethodDefinition &method : windowGlobals) host::PluginRegisterMethod(&method);
}
