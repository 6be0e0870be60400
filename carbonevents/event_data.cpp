// The event data classes: the scrap that service events pass to a program, one tablet pointer
// sample, and a tablet pointer entering or leaving proximity. On Windows no listener fills them: a
// program creates them, reads and writes their properties through the host, and calls the scrap's
// methods, which report an empty scrap.
#include "carbonevents/carbonevents_library.h"
#include "carbonevents/property_rows.h"
#include "host/binding.h"
#include "host/fixed_results.h"

// ---- CarbonEventsScrapVRK ------------------------------------------------------------------------

// Two slots the library gives no meaning: Handle at 0, Release at 4.
static const PropertyDefinition scrapProperties[] = {
    SLOT_PROPERTY(NoGroup, "Handle",  "Integer", 0),
    SLOT_PROPERTY(NoGroup, "Release", "Boolean", 4),
};

// CarbonEventsScrapVRK methods, in registration order: METHOD(#, result, declaration). Each has a
// function of its own; none reads its arguments or the instance, and adding data stores nothing.
#define SCRAP_METHODS(METHOD)                                                  \
    METHOD( 1, zero,    "DataSize(FlavorType as string) as integer")           \
    METHOD( 2, false,   "DataAvailable(FlavorType as string) as boolean")      \
    METHOD( 3, nil,     "GetData(FlavorType as string) as string")             \
    METHOD( 4, nothing, "AddData(FlavorType as string,data as string)")        \
    METHOD( 5, false,   "TextAvailable as boolean")                            \
    METHOD( 6, zero,    "TextSize as integer")                                 \
    METHOD( 7, nil,     "GetText as string")                                   \
    METHOD( 8, nothing, "AddText(Text as string)")                             \
    METHOD( 9, false,   "UnicodeTextAvailable as boolean")                     \
    METHOD(10, zero,    "UnicodeTextSize as integer")                          \
    METHOD(11, nil,     "GetUnicodeText as string")                            \
    METHOD(12, nothing, "AddUnicodeText(Text as string)")                      \
    METHOD(13, false,   "PictAvailable as boolean")                            \
    METHOD(14, nothing, "Clear")

#define DEFINE_SCRAP_METHOD(n, result, declaration) VRK_FIXED_FUNCTION(result, scrap_method_##n)
SCRAP_METHODS(DEFINE_SCRAP_METHOD)

#define SCRAP_METHOD_RECORD(n, result, declaration) {VRK_FUNCTION_WORD(result, scrap_method_##n), nullptr, declaration},
static const MethodDefinition scrapMethods[] = {SCRAP_METHODS(SCRAP_METHOD_RECORD)};

#undef SCRAP_METHODS
#undef DEFINE_SCRAP_METHOD
#undef SCRAP_METHOD_RECORD

static_assert(countOf(scrapProperties) == 2);
static_assert(countOf(scrapMethods) == 14);

ClassDefinition carbonEventsScrap = {
    .version = RecordVersion,
    .name = "CarbonEventsScrapVRK",
    .dataSize = 8,
    .properties = scrapProperties,
    .propertyCount = countOf(scrapProperties),
    .methods = scrapMethods,
    .methodCount = countOf(scrapMethods),
};

// ---- CarbonEventsTabletPointVRK ------------------------------------------------------------------

// Thirteen Integer slots, one per property, in table order.
static const PropertyDefinition tabletPointProperties[] = {
    SLOT_PROPERTY(NoGroup, "AbsX",               "Integer",  0),
    SLOT_PROPERTY(NoGroup, "AbsY",               "Integer",  4),
    SLOT_PROPERTY(NoGroup, "AbsZ",               "Integer",  8),
    SLOT_PROPERTY(NoGroup, "Buttons",            "Integer", 12),
    SLOT_PROPERTY(NoGroup, "Pressure",           "Integer", 16),
    SLOT_PROPERTY(NoGroup, "TiltX",              "Integer", 20),
    SLOT_PROPERTY(NoGroup, "TiltY",              "Integer", 24),
    SLOT_PROPERTY(NoGroup, "Rotation",           "Integer", 28),
    SLOT_PROPERTY(NoGroup, "TangentialPressure", "Integer", 32),
    SLOT_PROPERTY(NoGroup, "DeviceID",           "Integer", 36),
    SLOT_PROPERTY(NoGroup, "Vendor1",            "Integer", 40),
    SLOT_PROPERTY(NoGroup, "Vendor2",            "Integer", 44),
    SLOT_PROPERTY(NoGroup, "Vendor3",            "Integer", 48),
};
static_assert(countOf(tabletPointProperties) == 13);

ClassDefinition carbonEventsTabletPoint = {
    .version = RecordVersion,
    .name = "CarbonEventsTabletPointVRK",
    .dataSize = 52,
    .properties = tabletPointProperties,
    .propertyCount = countOf(tabletPointProperties),
};

// ---- CarbonEventsTabletProximityVRK --------------------------------------------------------------

// The memory block the instance holds, nil when none.
constexpr uint32_t UniqueIDOffset = 28;

// Eleven slots in table order; all Integer but UniqueID.
static const PropertyDefinition tabletProximityProperties[] = {
    SLOT_PROPERTY(NoGroup, "VendorID",            "Integer",      0),
    SLOT_PROPERTY(NoGroup, "TabletID",            "Integer",      4),
    SLOT_PROPERTY(NoGroup, "PointerID",           "Integer",      8),
    SLOT_PROPERTY(NoGroup, "DeviceID",            "Integer",     12),
    SLOT_PROPERTY(NoGroup, "SystemTabletID",      "Integer",     16),
    SLOT_PROPERTY(NoGroup, "VendorPointerType",   "Integer",     20),
    SLOT_PROPERTY(NoGroup, "PointerSerialNumber", "Integer",     24),
    SLOT_PROPERTY(NoGroup, "UniqueID",            "Memoryblock", UniqueIDOffset),
    SLOT_PROPERTY(NoGroup, "CapabilityMask",      "Integer",     32),
    SLOT_PROPERTY(NoGroup, "PointerType",         "Integer",     36),
    SLOT_PROPERTY(NoGroup, "EnterProximity",      "Integer",     40),
};
static_assert(countOf(tabletProximityProperties) == 11);

// ---- CarbonEventsTabletProximityVRK destructor ----------------------------------------------------
// Gives back the memory block held in UniqueID, once, and leaves the slot nil. The slot is cleared
// even when the host offers no REALUnlockObject and the release is skipped.
extern "C" {
static void tabletProximity_destructor(HostObject instance) {
    HostObject &uniqueID = field<HostObject>(instance, carbonEventsTabletProximity, UniqueIDOffset);
    if (uniqueID == nullptr) return;
    host::REALUnlockObject(uniqueID);
    uniqueID = nullptr;
}
}

ClassDefinition carbonEventsTabletProximity = {
    .version = RecordVersion,
    .name = "CarbonEventsTabletProximityVRK",
    .dataSize = 44,
    .destructor = VRK_FUNCTION(tabletProximity_destructor),
    .properties = tabletProximityProperties,
    .propertyCount = countOf(tabletProximityProperties),
};
