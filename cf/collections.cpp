// The collection classes: dictionaries, arrays, sets and bags, each with a mutable subclass, and the
// list classes of dictionaries, sets and bags. Collections are empty for every query: counts 0,
// searches -1 or false, elements nil; every changing method does nothing.
//
// The list classes stand alone: no superclass, no constructor, and plugin data whose first word is
// `Count`, which only the host reads and writes. Their destructor does nothing and is also their
// method "Close".
#include "cf/cf_library.h"
#include "cf/cf_rows.h"

extern "C" {

// ---- CFDictionaryListVRK, CFSetListVRK, CFBagListVRK: destructor, also method "Close" ------------
static void cf_dictionary_list_destructor(HostObject) {}
static void cf_set_list_destructor(HostObject) {}
static void cf_bag_list_destructor(HostObject) {}

}  // extern "C"

// The one property of each list class.
#define CF_LIST_PROPERTIES(STANDARD) \
    STANDARD(1, "Count", "Integer", 0)

// ==== CFDictionaryVRK ============================================================================

#define CF_PREFIX cf_dictionary

// CFDictionaryVRK methods, in registration order.
#define CF_DICTIONARY_METHODS(FIXED)                                           \
    FIXED(1, nil,   "Edit as CFMutableDictionaryVRK")                          \
    FIXED(2, nil,   "Clone as CFDictionaryVRK")                                \
    FIXED(3, nil,   "List as CFDictionaryListVRK")                             \
    FIXED(4, zero,  "Count as integer")                                        \
    FIXED(5, zero,  "CountValue(value as CFObjectVRK) as integer")             \
    FIXED(6, zero,  "CountKey(value as CFObjectVRK) as integer")               \
    FIXED(7, false, "ContainsValue(value as CFObjectVRK) as boolean")          \
    FIXED(8, false, "ContainsKey(value as CFObjectVRK) as boolean")            \
    FIXED(9, nil,   "Value(key as CFObjectVRK) as CFObjectVRK")

CF_DICTIONARY_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfDictionaryMethods[] = {CF_DICTIONARY_METHODS(CF_FIXED_RECORD)};
#undef CF_DICTIONARY_METHODS
#undef CF_PREFIX

static_assert(countOf(cfDictionaryMethods) == 9);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
ClassDefinition cfDictionaryClass = {
    .version = RecordVersion,
    .name = "CFDictionaryVRK",
    .superclass = "CFObjectVRK",
    .methods = cfDictionaryMethods,
    .methodCount = countOf(cfDictionaryMethods),
};

// ==== CFMutableDictionaryVRK =====================================================================

#define CF_PREFIX cf_mutable_dictionary

// CFMutableDictionaryVRK methods, in registration order.
#define CF_MUTABLE_DICTIONARY_METHODS(FIXED)                                   \
    FIXED(1, nothing, "Add(key as CFObjectVRK,value as CFObjectVRK)")          \
    FIXED(2, nothing, "Replace(key as CFObjectVRK,value as CFObjectVRK)")      \
    FIXED(3, nothing, "Set(key as CFObjectVRK,value as CFObjectVRK)")          \
    FIXED(4, nothing, "Remove(key as CFObjectVRK)")                            \
    FIXED(5, nothing, "RemoveAll")

CF_MUTABLE_DICTIONARY_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableDictionaryMethods[] = {CF_MUTABLE_DICTIONARY_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_DICTIONARY_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableDictionaryMethods) == 5);

ClassDefinition cfMutableDictionaryClass = {
    .version = RecordVersion,
    .name = "CFMutableDictionaryVRK",
    .superclass = "CFDictionaryVRK",
    .methods = cfMutableDictionaryMethods,
    .methodCount = countOf(cfMutableDictionaryMethods),
};

// ==== CFDictionaryListVRK ========================================================================
// Plugin data, 12 bytes: Count at offset 0, two reserved words at offsets 4 and 8.

#define CF_PREFIX cf_dictionary_list

// CFDictionaryListVRK methods, in registration order.
#define CF_DICTIONARY_LIST_METHODS(FIXED, CLOSE)                       \
    FIXED(1, nil, "Value(index as integer) as CFObjectVRK")            \
    FIXED(2, nil, "Key(index as integer) as CFObjectVRK")              \
    CLOSE(3,      "Close")

CF_DICTIONARY_LIST_METHODS(CF_DEFINE_FIXED, CF_DEFINE_CLOSE)
static const PropertyDefinition cfDictionaryListProperties[] = {CF_LIST_PROPERTIES(CF_STANDARD_RECORD)};
static const MethodDefinition cfDictionaryListMethods[] = {CF_DICTIONARY_LIST_METHODS(CF_FIXED_RECORD, CF_CLOSE_RECORD)};
#undef CF_DICTIONARY_LIST_METHODS
#undef CF_PREFIX

static_assert(countOf(cfDictionaryListProperties) == 1);
static_assert(countOf(cfDictionaryListMethods) == 3);

ClassDefinition cfDictionaryListClass = {
    .version = RecordVersion,
    .name = "CFDictionaryListVRK",
    .dataSize = 12,
    .destructor = VRK_FUNCTION(cf_dictionary_list_destructor),
    .properties = cfDictionaryListProperties,
    .propertyCount = countOf(cfDictionaryListProperties),
    .methods = cfDictionaryListMethods,
    .methodCount = countOf(cfDictionaryListMethods),
};

// ==== CFArrayVRK =================================================================================

#define CF_PREFIX cf_array

// CFArrayVRK methods, in registration order.
#define CF_ARRAY_METHODS(FIXED)                                                    \
    FIXED(1, zero,      "Count as integer")                                        \
    FIXED(2, zero,      "CountOfValue(value as CFObjectVRK) as integer")           \
    FIXED(3, minus_one, "FirstIndexOfValue(value as CFObjectVRK) as integer")      \
    FIXED(4, minus_one, "LastIndexOfValue(value as CFObjectVRK) as integer")       \
    FIXED(5, false,     "ContainsValue(value as CFObjectVRK) as boolean")          \
    FIXED(6, nil,       "Item(index as integer) as CFObjectVRK")                   \
    FIXED(7, nil,       "Edit as CFMutableArrayVRK")                               \
    FIXED(8, nil,       "Clone as CFArrayVRK")

CF_ARRAY_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfArrayMethods[] = {CF_ARRAY_METHODS(CF_FIXED_RECORD)};
#undef CF_ARRAY_METHODS
#undef CF_PREFIX

static_assert(countOf(cfArrayMethods) == 8);

ClassDefinition cfArrayClass = {
    .version = RecordVersion,
    .name = "CFArrayVRK",
    .superclass = "CFObjectVRK",
    .methods = cfArrayMethods,
    .methodCount = countOf(cfArrayMethods),
};

// ==== CFMutableArrayVRK ==========================================================================

#define CF_PREFIX cf_mutable_array

// CFMutableArrayVRK methods, in registration order.
#define CF_MUTABLE_ARRAY_METHODS(FIXED)                                                        \
    FIXED(1, nothing, "Append(value as CFObjectVRK)")                                          \
    FIXED(2, nothing, "Insert(index as integer,value as CFObjectVRK)")                         \
    FIXED(3, nothing, "SetValue(index as integer,value as CFObjectVRK)")                       \
    FIXED(4, nothing, "Remove(index as integer)")                                              \
    FIXED(5, nothing, "RemoveAll")                                                             \
    FIXED(6, nothing, "Exchange(index1 as integer,index2 as integer)")                         \
    FIXED(7, nothing, "AppendArray(sourcearray as CFArrayVRK)")                                \
    FIXED(8, nothing, "AppendArray(sourcearray as CFArrayVRK,min as integer,max as integer)")

CF_MUTABLE_ARRAY_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableArrayMethods[] = {CF_MUTABLE_ARRAY_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_ARRAY_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableArrayMethods) == 8);

ClassDefinition cfMutableArrayClass = {
    .version = RecordVersion,
    .name = "CFMutableArrayVRK",
    .superclass = "CFArrayVRK",
    .methods = cfMutableArrayMethods,
    .methodCount = countOf(cfMutableArrayMethods),
};

// ==== CFSetListVRK ===============================================================================
// Plugin data, 8 bytes: Count at offset 0, one reserved word at offset 4.

#define CF_PREFIX cf_set_list

// CFSetListVRK methods, in registration order.
#define CF_SET_LIST_METHODS(FIXED, CLOSE)                              \
    FIXED(1, nil, "Value(index as integer) as CFObjectVRK")            \
    CLOSE(2,      "Close")

CF_SET_LIST_METHODS(CF_DEFINE_FIXED, CF_DEFINE_CLOSE)
static const PropertyDefinition cfSetListProperties[] = {CF_LIST_PROPERTIES(CF_STANDARD_RECORD)};
static const MethodDefinition cfSetListMethods[] = {CF_SET_LIST_METHODS(CF_FIXED_RECORD, CF_CLOSE_RECORD)};
#undef CF_SET_LIST_METHODS
#undef CF_PREFIX

static_assert(countOf(cfSetListProperties) == 1);
static_assert(countOf(cfSetListMethods) == 2);

ClassDefinition cfSetListClass = {
    .version = RecordVersion,
    .name = "CFSetListVRK",
    .dataSize = 8,
    .destructor = VRK_FUNCTION(cf_set_list_destructor),
    .properties = cfSetListProperties,
    .propertyCount = countOf(cfSetListProperties),
    .methods = cfSetListMethods,
    .methodCount = countOf(cfSetListMethods),
};

// ==== CFSetVRK ===================================================================================

#define CF_PREFIX cf_set

// CFSetVRK methods, in registration order.
#define CF_SET_METHODS(FIXED)                                                  \
    FIXED(1, nil,   "Edit as CFMutableSetVRK")                                 \
    FIXED(2, nil,   "Clone as CFSetVRK")                                       \
    FIXED(3, nil,   "List as CFSetListVRK")                                    \
    FIXED(4, zero,  "Count as integer")                                        \
    FIXED(5, zero,  "CountValue(value as CFObjectVRK) as integer")             \
    FIXED(6, false, "ContainsValue(value as CFObjectVRK) as boolean")          \
    FIXED(7, nil,   "Value(value as CFObjectVRK) as CFObjectVRK")

CF_SET_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfSetMethods[] = {CF_SET_METHODS(CF_FIXED_RECORD)};
#undef CF_SET_METHODS
#undef CF_PREFIX

static_assert(countOf(cfSetMethods) == 7);

ClassDefinition cfSetClass = {
    .version = RecordVersion,
    .name = "CFSetVRK",
    .superclass = "CFObjectVRK",
    .methods = cfSetMethods,
    .methodCount = countOf(cfSetMethods),
};

// ==== CFMutableSetVRK ============================================================================

#define CF_PREFIX cf_mutable_set

// CFMutableSetVRK methods, in registration order.
#define CF_MUTABLE_SET_METHODS(FIXED)                          \
    FIXED(1, nothing, "Add(value as CFObjectVRK)")             \
    FIXED(2, nothing, "Replace(value as CFObjectVRK)")         \
    FIXED(3, nothing, "Set(value as CFObjectVRK)")             \
    FIXED(4, nothing, "Remove(value as CFObjectVRK)")          \
    FIXED(5, nothing, "RemoveAll")

CF_MUTABLE_SET_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableSetMethods[] = {CF_MUTABLE_SET_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_SET_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableSetMethods) == 5);

ClassDefinition cfMutableSetClass = {
    .version = RecordVersion,
    .name = "CFMutableSetVRK",
    .superclass = "CFSetVRK",
    .methods = cfMutableSetMethods,
    .methodCount = countOf(cfMutableSetMethods),
};

// ==== CFBagVRK ===================================================================================

#define CF_PREFIX cf_bag

// CFBagVRK methods, in registration order.
#define CF_BAG_METHODS(FIXED)                                                  \
    FIXED(1, nil,   "Edit as CFMutableBagVRK")                                 \
    FIXED(2, nil,   "Clone as CFBagVRK")                                       \
    FIXED(3, nil,   "List as CFBagListVRK")                                    \
    FIXED(4, zero,  "Count as integer")                                        \
    FIXED(5, zero,  "CountValue(value as CFObjectVRK) as integer")             \
    FIXED(6, false, "ContainsValue(value as CFObjectVRK) as boolean")          \
    FIXED(7, nil,   "Value(value as CFObjectVRK) as CFObjectVRK")

CF_BAG_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfBagMethods[] = {CF_BAG_METHODS(CF_FIXED_RECORD)};
#undef CF_BAG_METHODS
#undef CF_PREFIX

static_assert(countOf(cfBagMethods) == 7);

ClassDefinition cfBagClass = {
    .version = RecordVersion,
    .name = "CFBagVRK",
    .superclass = "CFObjectVRK",
    .methods = cfBagMethods,
    .methodCount = countOf(cfBagMethods),
};

// ==== CFMutableBagVRK ============================================================================

#define CF_PREFIX cf_mutable_bag

// CFMutableBagVRK methods, in registration order.
#define CF_MUTABLE_BAG_METHODS(FIXED)                          \
    FIXED(1, nothing, "Add(value as CFObjectVRK)")             \
    FIXED(2, nothing, "Replace(value as CFObjectVRK)")         \
    FIXED(3, nothing, "Set(value as CFObjectVRK)")             \
    FIXED(4, nothing, "Remove(value as CFObjectVRK)")          \
    FIXED(5, nothing, "RemoveAll")

CF_MUTABLE_BAG_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableBagMethods[] = {CF_MUTABLE_BAG_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_BAG_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableBagMethods) == 5);

ClassDefinition cfMutableBagClass = {
    .version = RecordVersion,
    .name = "CFMutableBagVRK",
    .superclass = "CFBagVRK",
    .methods = cfMutableBagMethods,
    .methodCount = countOf(cfMutableBagMethods),
};

// ==== CFBagListVRK ===============================================================================
// Plugin data, 8 bytes: Count at offset 0, one reserved word at offset 4.

#define CF_PREFIX cf_bag_list

// CFBagListVRK methods, in registration order.
#define CF_BAG_LIST_METHODS(FIXED, CLOSE)                              \
    FIXED(1, nil, "Value(index as integer) as CFObjectVRK")            \
    CLOSE(2,      "Close")

CF_BAG_LIST_METHODS(CF_DEFINE_FIXED, CF_DEFINE_CLOSE)
static const PropertyDefinition cfBagListProperties[] = {CF_LIST_PROPERTIES(CF_STANDARD_RECORD)};
static const MethodDefinition cfBagListMethods[] = {CF_BAG_LIST_METHODS(CF_FIXED_RECORD, CF_CLOSE_RECORD)};
#undef CF_BAG_LIST_METHODS
#undef CF_PREFIX

static_assert(countOf(cfBagListProperties) == 1);
static_assert(countOf(cfBagListMethods) == 2);

ClassDefinition cfBagListClass = {
    .version = RecordVersion,
    .name = "CFBagListVRK",
    .dataSize = 8,
    .destructor = VRK_FUNCTION(cf_bag_list_destructor),
    .properties = cfBagListProperties,
    .propertyCount = countOf(cfBagListProperties),
    .methods = cfBagListMethods,
    .methodCount = countOf(cfBagListMethods),
};

#undef CF_LIST_PROPERTIES
