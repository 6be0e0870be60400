// The event data classes: the scrap that service events pass to a program, one tablet pointer
// sample, and a tablet pointer entering or leaving proximity. On Windows no listener fills them: a
// program creates them, reads and writes their properties through the host, and calls the scrap's
// methods, which report an empty scrap.
#include "carbonevents/carbonevents_library.h"
#include "host/binding.h"
#include "host/rows.h"

// ==== CarbonEventsScrapVRK =======================================================================

// clang-format off
// CarbonEventsScrapVRK properties, in registration order: two slots the library gives no meaning.
#define CARBON_EVENTS_SCRAP_PROPERTIES(PROPERTY, cls)                      \
    PROPERTY(cls, 1, standard, standard, 0, NoGroup, "Handle",  "Integer") \
    PROPERTY(cls, 2, standard, standard, 4, NoGroup, "Release", "Boolean")

// CarbonEventsScrapVRK methods, in registration order. None reads its arguments or the instance,
// and adding data stores nothing.
#define CARBON_EVENTS_SCRAP_METHODS(METHOD, cls)                                     \
    METHOD(cls,  1, zero,    none, "DataSize(FlavorType as string) as integer")      \
    METHOD(cls,  2, false,   none, "DataAvailable(FlavorType as string) as boolean") \
    METHOD(cls,  3, nil,     none, "GetData(FlavorType as string) as string")        \
    METHOD(cls,  4, nothing, none, "AddData(FlavorType as string,data as string)")   \
    METHOD(cls,  5, false,   none, "TextAvailable as boolean")                       \
    METHOD(cls,  6, zero,    none, "TextSize as integer")                            \
    METHOD(cls,  7, nil,     none, "GetText as string")                              \
    METHOD(cls,  8, nothing, none, "AddText(Text as string)")                        \
    METHOD(cls,  9, false,   none, "UnicodeTextAvailable as boolean")                \
    METHOD(cls, 10, zero,    none, "UnicodeTextSize as integer")                     \
    METHOD(cls, 11, nil,     none, "GetUnicodeText as string")                       \
    METHOD(cls, 12, nothing, none, "AddUnicodeText(Text as string)")                 \
    METHOD(cls, 13, false,   none, "PictAvailable as boolean")                       \
    METHOD(cls, 14, nothing, none, "Clear")
// clang-format on

CARBON_EVENTS_SCRAP_METHODS(VRK_METHOD_FUNCTIONS, carbonEventsScrap)
static const PropertyDefinition carbonEventsScrapProperties[] = {
    CARBON_EVENTS_SCRAP_PROPERTIES(VRK_PROPERTY_RECORD, carbonEventsScrap)};
static const MethodDefinition carbonEventsScrapMethods[] = {
    CARBON_EVENTS_SCRAP_METHODS(VRK_METHOD_RECORD, carbonEventsScrap)};
static_assert(countOf(carbonEventsScrapProperties) == 2);
static_assert(countOf(carbonEventsScrapMethods) == 14);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
ClassDefinition carbonEventsScrapClass = {
    .version = RecordVersion,
    .name = "CarbonEventsScrapVRK",
    .dataSize = 8,
    .properties = carbonEventsScrapProperties,
    .propertyCount = countOf(carbonEventsScrapProperties),
    .methods = carbonEventsScrapMethods,
    .methodCount = countOf(carbonEventsScrapMethods),
};

// ==== CarbonEventsTabletPointVRK =================================================================

// clang-format off
// CarbonEventsTabletPointVRK properties, in registration order: thirteen Integer slots in slot
// order.
#define CARBON_EVENTS_TABLET_POINT_PROPERTIES(PROPERTY, cls)                            \
    PROPERTY(cls,  1, standard, standard,  0, NoGroup, "AbsX",               "Integer") \
    PROPERTY(cls,  2, standard, standard,  4, NoGroup, "AbsY",               "Integer") \
    PROPERTY(cls,  3, standard, standard,  8, NoGroup, "AbsZ",               "Integer") \
    PROPERTY(cls,  4, standard, standard, 12, NoGroup, "Buttons",            "Integer") \
    PROPERTY(cls,  5, standard, standard, 16, NoGroup, "Pressure",           "Integer") \
    PROPERTY(cls,  6, standard, standard, 20, NoGroup, "TiltX",              "Integer") \
    PROPERTY(cls,  7, standard, standard, 24, NoGroup, "TiltY",              "Integer") \
    PROPERTY(cls,  8, standard, standard, 28, NoGroup, "Rotation",           "Integer") \
    PROPERTY(cls,  9, standard, standard, 32, NoGroup, "TangentialPressure", "Integer") \
    PROPERTY(cls, 10, standard, standard, 36, NoGroup, "DeviceID",           "Integer") \
    PROPERTY(cls, 11, standard, standard, 40, NoGroup, "Vendor1",            "Integer") \
    PROPERTY(cls, 12, standard, standard, 44, NoGroup, "Vendor2",            "Integer") \
    PROPERTY(cls, 13, standard, standard, 48, NoGroup, "Vendor3",            "Integer")
// clang-format on

static const PropertyDefinition carbonEventsTabletPointProperties[] = {
    CARBON_EVENTS_TABLET_POINT_PROPERTIES(VRK_PROPERTY_RECORD, carbonEventsTabletPoint)};
static_assert(countOf(carbonEventsTabletPointProperties) == 13);

ClassDefinition carbonEventsTabletPointClass = {
    .version = RecordVersion,
    .name = "CarbonEventsTabletPointVRK",
    .dataSize = 52,
    .properties = carbonEventsTabletPointProperties,
    .propertyCount = countOf(carbonEventsTabletPointProperties),
};

// ==== CarbonEventsTabletProximityVRK =============================================================

// The memory block the instance holds, nil when none.
constexpr uint32_t UniqueIDSlot = 28;

// ---- CarbonEventsTabletProximityVRK destructor ----------------------------------------------------
// Gives back the memory block held in UniqueID, once, and leaves the slot nil. The slot is cleared
// even when the host offers no REALUnlockObject and the release is skipped.
extern "C" {
static void carbonEventsTabletProximity_destructor(HostObject instance) {
    HostObject &uniqueID = field<HostObject>(instance, carbonEventsTabletProximityClass, UniqueIDSlot);
    if (uniqueID == nullptr) return;
    host::REALUnlockObject(uniqueID);
    uniqueID = nullptr;
}
}

// clang-format off
// CarbonEventsTabletProximityVRK properties, in registration order: eleven slots in slot order,
// all Integer but UniqueID.
#define CARBON_EVENTS_TABLET_PROXIMITY_PROPERTIES(PROPERTY, cls)                                       \
    PROPERTY(cls,  1, standard, standard,  0,           NoGroup, "VendorID",            "Integer")     \
    PROPERTY(cls,  2, standard, standard,  4,           NoGroup, "TabletID",            "Integer")     \
    PROPERTY(cls,  3, standard, standard,  8,           NoGroup, "PointerID",           "Integer")     \
    PROPERTY(cls,  4, standard, standard, 12,           NoGroup, "DeviceID",            "Integer")     \
    PROPERTY(cls,  5, standard, standard, 16,           NoGroup, "SystemTabletID",      "Integer")     \
    PROPERTY(cls,  6, standard, standard, 20,           NoGroup, "VendorPointerType",   "Integer")     \
    PROPERTY(cls,  7, standard, standard, 24,           NoGroup, "PointerSerialNumber", "Integer")     \
    PROPERTY(cls,  8, standard, standard, UniqueIDSlot, NoGroup, "UniqueID",            "Memoryblock") \
    PROPERTY(cls,  9, standard, standard, 32,           NoGroup, "CapabilityMask",      "Integer")     \
    PROPERTY(cls, 10, standard, standard, 36,           NoGroup, "PointerType",         "Integer")     \
    PROPERTY(cls, 11, standard, standard, 40,           NoGroup, "EnterProximity",      "Integer")
// clang-format on

static const PropertyDefinition carbonEventsTabletProximityProperties[] = {
    CARBON_EVENTS_TABLET_PROXIMITY_PROPERTIES(VRK_PROPERTY_RECORD, carbonEventsTabletProximity)};
static_assert(countOf(carbonEventsTabletProximityProperties) == 11);

ClassDefinition carbonEventsTabletProximityClass = {
    .version = RecordVersion,
    .name = "CarbonEventsTabletProximityVRK",
    .dataSize = 44,
    .destructor = VRK_FUNCTION(carbonEventsTabletProximity_destructor),
    .properties = carbonEventsTabletProximityProperties,
    .propertyCount = countOf(carbonEventsTabletProximityProperties),
};
