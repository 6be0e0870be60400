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
#include "cf/cf_rows.h"

namespace {

constexpr uint32_t TagOffset = 12;
constexpr uint32_t Tag = 0x52424346;  // the bytes "FCBR" in memory

}  // namespace

extern "C" {

// ---- CFObjectVRK constructor --------------------------------------------------------------------
// Runs for every new instance of CFObjectVRK and of each subclass (they register no constructor of
// their own). Reads CFObjectVRK's own dataOffset, whatever the instance's class, and writes only the
// tag word.
static void cf_object_constructor(HostObject instance) {
    field<uint32_t>(instance, cfObjectClass, TagOffset) = Tag;
}

// ---- CFObjectVRK destructor, also method 1 "Close" -----------------------------------------------
// Does nothing, whatever Release holds: the instance stays usable after "Close".
static void cf_object_destructor(HostObject) {}

}  // extern "C"

#define CF_PREFIX cf_object

// CFObjectVRK properties, in registration order.
#define CF_OBJECT_PROPERTIES(STANDARD, GETTER)                            \
    STANDARD( 1, "Release",   "Boolean", 0)                               \
    STANDARD( 2, "Handle",    "Integer", 4)                               \
    STANDARD( 3, "Lasterror", "Integer", 8)                               \
    GETTER  ( 4, nil, "CFBinaryDataVRK", "CFBinaryDataVRK")               \
    GETTER  ( 5, nil, "CFStringVRK",     "CFStringVRK")                   \
    GETTER  ( 6, nil, "CFBooleanVRK",    "CFBooleanVRK")                  \
    GETTER  ( 7, nil, "CFNumberVRK",     "CFNumberVRK")                   \
    GETTER  ( 8, nil, "CFDictionaryVRK", "CFDictionaryVRK")               \
    GETTER  ( 9, nil, "CFArrayVRK",      "CFArrayVRK")                    \
    GETTER  (10, nil, "CFSetVRK",        "CFSetVRK")                      \
    GETTER  (11, nil, "CFBagVRK",        "CFBagVRK")                      \
    GETTER  (12, nil, "CFURLVRK",        "CFURLVRK")

// CFObjectVRK methods, in registration order.
#define CF_OBJECT_METHODS(FIXED, CLOSE)                                   \
    CLOSE( 1,          "Close")                                           \
    FIXED( 2, zero,    "Type as integer")                                 \
    FIXED( 3, nothing, "RetainObject")                                    \
    FIXED( 4, nothing, "ReleaseObject")                                   \
    FIXED( 5, zero,    "RetainCount as integer")                          \
    FIXED( 6, nil,     "TypeDescription as CFStringVRK")                  \
    FIXED( 7, false,   "Equal(o as CFObjectVRK) as boolean")              \
    FIXED( 8, zero,    "Hash as integer")                                 \
    FIXED( 9, nil,     "XML as CFBinaryDataVRK")                          \
    FIXED(10, nil,     "DeepCopy as CFObjectVRK")

CF_OBJECT_PROPERTIES(CF_DEFINE_STANDARD, CF_DEFINE_GETTER)
CF_OBJECT_METHODS(CF_DEFINE_FIXED, CF_DEFINE_CLOSE)

static const PropertyDefinition cfObjectProperties[] = {CF_OBJECT_PROPERTIES(CF_STANDARD_RECORD, CF_GETTER_RECORD)};
static const MethodDefinition cfObjectMethods[] = {CF_OBJECT_METHODS(CF_FIXED_RECORD, CF_CLOSE_RECORD)};

#undef CF_OBJECT_PROPERTIES
#undef CF_OBJECT_METHODS
#undef CF_PREFIX

static_assert(countOf(cfObjectProperties) == 12);
static_assert(countOf(cfObjectMethods) == 10);

// Writable: the host writes dataOffset into the record when it takes it.
ClassDefinition cfObjectClass = {
    .version = RecordVersion,
    .name = "CFObjectVRK",
    .dataSize = 20,
    .constructor = VRK_FUNCTION(cf_object_constructor),
    .destructor = VRK_FUNCTION(cf_object_destructor),
    .properties = cfObjectProperties,
    .propertyCount = countOf(cfObjectProperties),
    .methods = cfObjectMethods,
    .methodCount = countOf(cfObjectMethods),
};
