// What the Carbon events library hands to the host at start-up: nine classes, nothing else.
#pragma once

#include "host/records.h"

// Writable: the host writes dataOffset into each record when it takes it.

// Event data (event_data.cpp).
extern ClassDefinition carbonEventsScrapClass;            // CarbonEventsScrapVRK
extern ClassDefinition carbonEventsTabletPointClass;      // CarbonEventsTabletPointVRK
extern ClassDefinition carbonEventsTabletProximityClass;  // CarbonEventsTabletProximityVRK

// Event listeners (listeners.cpp).
extern ClassDefinition carbonApplicationEventsClass;  // CarbonApplicationEventsVRK
extern ClassDefinition carbonSystemEventsClass;       // CarbonSystemEventsVRK
extern ClassDefinition carbonWindowsEventsClass;      // CarbonWindowsEventsVRK

// Hot key and timers (hot_key_and_timers.cpp).
extern ClassDefinition carbonHotKeyClass;           // CarbonHotKeyVRK
extern ClassDefinition carbonEventsTimerClass;      // CarbonEventsTimerVRK
extern ClassDefinition carbonEventsIdleTimerClass;  // CarbonEventsIdleTimerVRK

// The value a listener, hot key or timer keeps in its error property when the facility it stands
// for cannot be used on Windows.
constexpr int32_t NotOnWindows = -1;

// Stores NotOnWindows in the error property at `errorProperty` of class `cls`'s plugin data.
inline void reportNotOnWindows(HostObject instance, const ClassDefinition &cls, uint32_t errorProperty) {
    field<int32_t>(instance, cls, errorProperty) = NotOnWindows;
}
