// The Carbon events library's start-up: nine classes, in this order. The event data classes come
// first, since the listeners name them as property types and event parameters.
#include "carbonevents/carbonevents_library.h"
#include "host/binding.h"

void pluginStartUp() {
    host::PluginRegisterClass(&carbonEventsScrap);
    host::PluginRegisterClass(&carbonEventsTabletPoint);
    host::PluginRegisterClass(&carbonEventsTabletProximity);
    host::PluginRegisterClass(&carbonApplicationEvents);
    host::PluginRegisterClass(&carbonSystemEvents);
    host::PluginRegisterClass(&carbonWindowsEvents);
    host::PluginRegisterClass(&carbonHotKey);
    host::PluginRegisterClass(&carbonEventsTimer);
    host::PluginRegisterClass(&carbonEventsIdleTimer);
}
