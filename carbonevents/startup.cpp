// The Carbon events library's start-up: nine classes, in this order. The event data classes come
// first, since the listeners name them as property types and event parameters.
#include "carbonevents/carbonevents_library.h"
#include "host/binding.h"

void pluginStartUp() {
    host::PluginRegisterClass(&carbonEventsScrapClass);
    host::PluginRegisterClass(&carbonEventsTabletPointClass);
    host::PluginRegisterClass(&carbonEventsTabletProximityClass);
    host::PluginRegisterClass(&carbonApplicationEventsClass);
    host::PluginRegisterClass(&carbonSystemEventsClass);
    host::PluginRegisterClass(&carbonWindowsEventsClass);
    host::PluginRegisterClass(&carbonHotKeyClass);
    host::PluginRegisterClass(&carbonEventsTimerClass);
    host::PluginRegisterClass(&carbonEventsIdleTimerClass);
}
