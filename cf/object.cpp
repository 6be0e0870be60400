// CFObjectVRK, the base class of every CF class except the three list classes.
//
// Its 20 bytes of plugin data are shared by all its subclasses, which add none:
//   offset  0  Release    (Boolean slot, the host's)
//   offset  4  Handle     (Integer slot, the host's)
//   offset  8  Lasterror  (Integer slot, the host's)
//   offset 12  tag word, set by the constructor
//   offset 16  reserved, never read or written
// Every getter and method gives a fixed result or does nothing.
#include "cf/cf_library.h"
#include "host/rows.h"

namespace {

constexpr uint32_t TagOffset = 12;
constexpr uint32_t Tag = 0x52424346;  // the bytes "FCBR" in memory

}  // namespace

extern "C" {

// ---- CFObjectVRK constructor --------------------------------------------------------------------
// Runs for every new instance of CFObjectVRK and of each subclass (they register no constructor of
// their own). Reads CFObjectVRK's own dataOffset, whatever the instance's class, and writes only the
// tag word.
static void cfObject_constructor(HostObject instance) { field<uint32_t>(instance, cfObjectClass, TagOffset) = Tag; }

// ---- CFObjectVRK destructor, also method 1 "Close" -----------------------------------------------
// Does nothing, whatever Release holds: the instance stays usable after "Close".
static void cfObject_destructor(HostObject) {}

}  // extern "C"

// clang-format off
// CFObjectVRK properties, in registration order.
#define CF_OBJECT_PROPERTIES(PROPERTY, cls)                                                 \
    PROPERTY(cls,  1, standard, standard, 0, NoGroup, "Release",         "Boolean")         \
    PROPERTY(cls,  2, standard, standard, 4, NoGroup, "Handle",          "Integer")         \
    PROPERTY(cls,  3, standard, standard, 8, NoGroup, "Lasterror",       "Integer")         \
    PROPERTY(cls,  4, nil,      none,     0, NoGroup, "CFBinaryDataVRK", "CFBinaryDataVRK") \
    PROPERTY(cls,  5, nil,      none,     0, NoGroup, "CFStringVRK",     "CFStringVRK")     \
    PROPERTY(cls,  6, nil,      none,     0, NoGroup, "CFBooleanVRK",    "CFBooleanVRK")    \
    PROPERTY(cls,  7, nil,      none,     0, NoGroup, "CFNumberVRK",     "CFNumberVRK")     \
    PROPERTY(cls,  8, nil,      none,     0, NoGroup, "CFDictionaryVRK", "CFDictionaryVRK") \
    PROPERTY(cls,  9, nil,      none,     0, NoGroup, "CFArrayVRK",      "CFArrayVRK")      \
    PROPERTY(cls, 10, nil,      none,     0, NoGroup, "CFSetVRK",        "CFSetVRK")        \
    PROPERTY(cls, 11, nil,      none,     0, NoGroup, "CFBagVRK",        "CFBagVRK")        \
    PROPERTY(cls, 12, nil,      none,     0, NoGroup, "CFURLVRK",        "CFURLVRK")

// CFObjectVRK methods, in registration order.
#define CF_OBJECT_METHODS(METHOD, cls)                                                        \
    METHOD(cls,  1, same_as(cfObject_destructor), none, "Close")                              \
    METHOD(cls,  2, zero,                         none, "Type as integer")                    \
    METHOD(cls,  3, nothing,                      none, "RetainObject")                       \
    METHOD(cls,  4, nothing,                      none, "ReleaseObject")                      \
    METHOD(cls,  5, zero,                         none, "RetainCount as integer")             \
    METHOD(cls,  6, nil,                          none, "TypeDescription as CFStringVRK")     \
    METHOD(cls,  7, false,                        none, "Equal(o as CFObjectVRK) as boolean") \
    METHOD(cls,  8, zero,                         none, "Hash as integer")                    \
    METHOD(cls,  9, nil,                          none, "XML as CFBinaryDataVRK")             \
    METHOD(cls, 10, nil,                          none, "DeepCopy as CFObjectVRK")
// clang-format on

CF_OBJECT_PROPERTIES(VRK_PROPERTY_FUNCTIONS, cfObject)
CF_OBJECT_METHODS(VRK_METHOD_FUNCTIONS, cfObject)

static const PropertyDefinition cfObjectProperties[] = {CF_OBJECT_PROPERTIES(VRK_PROPERTY_RECORD, cfObject)};
static const MethodDefinition cfObjectMethods[] = {CF_OBJECT_METHODS(VRK_METHOD_RECORD, cfObject)};
static_assert(countOf(cfObjectProperties) == 12);
static_assert(countOf(cfObjectMethods) == 10);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition cfObjectClass = {
    .version = RecordVersion,
    .name = "CFObjectVRK",
    .dataSize = 20,
    .constructor = VRK_FUNCTION(cfObject_constructor),
    .destructor = VRK_FUNCTION(cfObject_destructor),
    .properties = cfObjectProperties,
    .propertyCount = countOf(cfObjectProperties),
    .methods = cfObjectMethods,
    .methodCount = countOf(cfObjectMethods),
};
