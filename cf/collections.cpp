// The collection classes: dictionaries, arrays, sets and bags, each with a mutable subclass, and the
// list classes of dictionaries, sets and bags. Collections are empty for every query: counts 0,
// searches -1 or false, elements nil; every changing method does nothing.
//
// The list classes stand alone: no superclass, no constructor, and plugin data whose first word is
// `Count`, which only the host reads and writes. Their destructor does nothing and is also their
// method "Close".
#include "cf/cf_library.h"
#include "host/rows.h"

extern "C" {

// ---- CFDictionaryListVRK, CFSetListVRK, CFBagListVRK: destructor, also method "Close" ------------
static void cfDictionaryList_destructor(HostObject) {}
// Runs in two cases: when the host destroys a set list, and when a script calls "Close", because
// the Close row points at this function instead of having its own. One object can therefore pass
// through here twice. The empty body makes the second pass harmless; if it ever frees something,
// it must tolerate being run again on the same object.
static void cfSetList_destructor(HostObject) {}
// Has the same empty body as the set list's destructor but stays a separate function, so a change
// to how bags close leaves sets and dictionaries alone. It has to be declared ahead of the bag
// list's table and record, which both name it.
static void cfBagList_destructor(HostObject) {}

}  // extern "C"

// clang-format off
// The one property of each list class.
#define CF_LIST_PROPERTIES(PROPERTY, cls)                                \
    PROPERTY(cls, 1, standard, standard, 0, NoGroup, "Count", "Integer")
// clang-format on

// ==== CFDictionaryVRK ============================================================================

// clang-format off
// CFDictionaryVRK methods, in registration order.
#define CF_DICTIONARY_METHODS(METHOD, cls)                                        \
    METHOD(cls, 1, nil,   none, "Edit as CFMutableDictionaryVRK")                 \
    METHOD(cls, 2, nil,   none, "Clone as CFDictionaryVRK")                       \
    METHOD(cls, 3, nil,   none, "List as CFDictionaryListVRK")                    \
    METHOD(cls, 4, zero,  none, "Count as integer")                               \
    METHOD(cls, 5, zero,  none, "CountValue(value as CFObjectVRK) as integer")    \
    METHOD(cls, 6, zero,  none, "CountKey(value as CFObjectVRK) as integer")      \
    METHOD(cls, 7, false, none, "ContainsValue(value as CFObjectVRK) as boolean") \
    METHOD(cls, 8, false, none, "ContainsKey(value as CFObjectVRK) as boolean")   \
    METHOD(cls, 9, nil,   none, "Value(key as CFObjectVRK) as CFObjectVRK")
// clang-format on

CF_DICTIONARY_METHODS(VRK_METHOD_FUNCTIONS, cfDictionary)
static const MethodDefinition cfDictionaryMethods[] = {CF_DICTIONARY_METHODS(VRK_METHOD_RECORD, cfDictionary)};
// Nine rows must give nine records. The record below takes its count from the array itself, so
// this check does not keep the two in step; it stops the build when a row is lost or added by
// accident. Adding a row on purpose means raising this number too.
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

// clang-format off
// CFMutableDictionaryVRK methods, in registration order.
#define CF_MUTABLE_DICTIONARY_METHODS(METHOD, cls)                                    \
    METHOD(cls, 1, nothing, none, "Add(key as CFObjectVRK,value as CFObjectVRK)")     \
    METHOD(cls, 2, nothing, none, "Replace(key as CFObjectVRK,value as CFObjectVRK)") \
    METHOD(cls, 3, nothing, none, "Set(key as CFObjectVRK,value as CFObjectVRK)")     \
    METHOD(cls, 4, nothing, none, "Remove(key as CFObjectVRK)")                       \
    METHOD(cls, 5, nothing, none, "RemoveAll")
// clang-format on

CF_MUTABLE_DICTIONARY_METHODS(VRK_METHOD_FUNCTIONS, cfMutableDictionary)
static const MethodDefinition cfMutableDictionaryMethods[] = {
    CF_MUTABLE_DICTIONARY_METHODS(VRK_METHOD_RECORD, cfMutableDictionary)};
// None of the five rows has a return type, which is why each uses the result word nothing. A
// script gets no sign that the call had no effect: after Add(k, v), the inherited Count still
// gives 0, ContainsKey(k) gives false and Value(k) gives nil.
static_assert(countOf(cfMutableDictionaryMethods) == 5);

// Lists only the changing methods; the queries come from the superclass, which is linked by its
// name as text. The compiler does not check that text, so renaming CFDictionaryVRK means changing
// it here as well as in that class's own record.
ClassDefinition cfMutableDictionaryClass = {
    .version = RecordVersion,
    .name = "CFMutableDictionaryVRK",
    .superclass = "CFDictionaryVRK",
    .methods = cfMutableDictionaryMethods,
    .methodCount = countOf(cfMutableDictionaryMethods),
};

// ==== CFDictionaryListVRK ========================================================================
// Plugin data, 12 bytes: Count at offset 0, two reserved words at offsets 4 and 8.

// clang-format off
// CFDictionaryListVRK methods, in registration order.
#define CF_DICTIONARY_LIST_METHODS(METHOD, cls)                                                          \
    METHOD(cls, 1, nil,                                  none, "Value(index as integer) as CFObjectVRK") \
    METHOD(cls, 2, nil,                                  none, "Key(index as integer) as CFObjectVRK")   \
    METHOD(cls, 3, same_as(cfDictionaryList_destructor), none, "Close")
// clang-format on

CF_DICTIONARY_LIST_METHODS(VRK_METHOD_FUNCTIONS, cfDictionaryList)
static const PropertyDefinition cfDictionaryListProperties[] = {
    CF_LIST_PROPERTIES(VRK_PROPERTY_RECORD, cfDictionaryList)};
// Value and Key both take an index, since a dictionary entry has two halves, while the set and bag
// lists need only Value. Both give nil for whatever index is passed, so there is no range check.
// Row 3 reuses the destructor and so must keep naming the one for this class.
static const MethodDefinition cfDictionaryListMethods[] = {
    CF_DICTIONARY_LIST_METHODS(VRK_METHOD_RECORD, cfDictionaryList)};
// The property row comes from CF_LIST_PROPERTIES, which all three list classes share. A second
// property added there would trip this check and the matching ones for sets and bags, and would
// need a slot that fits in each class's data size: 12 bytes here, but only 8 in the other two.
static_assert(countOf(cfDictionaryListProperties) == 1);
// Two lookups and Close make three. Close counts as a full record although it adds no function of
// its own.
static_assert(countOf(cfDictionaryListMethods) == 3);

// The data size covers three 4-byte words: Count at 0 to 3 and the reserved words at 4 to 7 and 8
// to 11, so 3 * 4 = 12. The host reads and writes Count directly in this block, so the size must
// never drop below the end of that slot. Designated initialisers must follow the order in which
// the struct declares its members, so keep new fields in that order.
ClassDefinition cfDictionaryListClass = {
    .version = RecordVersion,
    .name = "CFDictionaryListVRK",
    .dataSize = 12,
    .destructor = VRK_FUNCTION(cfDictionaryList_destructor),
    .properties = cfDictionaryListProperties,
    .propertyCount = countOf(cfDictionaryListProperties),
    .methods = cfDictionaryListMethods,
    .methodCount = countOf(cfDictionaryListMethods),
};

// ==== CFArrayVRK =================================================================================

// clang-format off
// CFArrayVRK methods, in registration order.
#define CF_ARRAY_METHODS(METHOD, cls)                                                     \
    METHOD(cls, 1, zero,      none, "Count as integer")                                   \
    METHOD(cls, 2, zero,      none, "CountOfValue(value as CFObjectVRK) as integer")      \
    METHOD(cls, 3, minus_one, none, "FirstIndexOfValue(value as CFObjectVRK) as integer") \
    METHOD(cls, 4, minus_one, none, "LastIndexOfValue(value as CFObjectVRK) as integer")  \
    METHOD(cls, 5, false,     none, "ContainsValue(value as CFObjectVRK) as boolean")     \
    METHOD(cls, 6, nil,       none, "Item(index as integer) as CFObjectVRK")              \
    METHOD(cls, 7, nil,       none, "Edit as CFMutableArrayVRK")                          \
    METHOD(cls, 8, nil,       none, "Clone as CFArrayVRK")
// clang-format on

CF_ARRAY_METHODS(VRK_METHOD_FUNCTIONS, cfArray)
static const MethodDefinition cfArrayMethods[] = {CF_ARRAY_METHODS(VRK_METHOD_RECORD, cfArray)};
// The two searches give -1 and not 0, because 0 would read as a match at the first index. With
// Count at 0, a script loop from 0 to Count - 1 runs from 0 to -1, so its body is skipped and Item
// is not reached. A direct Item(0) gives nil, so its result needs a nil test before use.
static_assert(countOf(cfArrayMethods) == 8);

// Sets no data size, constructor or destructor, since the methods keep no state per array. The
// record holds a pointer to the method table, which works because the table is static and lives as
// long as the program.
ClassDefinition cfArrayClass = {
    .version = RecordVersion,
    .name = "CFArrayVRK",
    .superclass = "CFObjectVRK",
    .methods = cfArrayMethods,
    .methodCount = countOf(cfArrayMethods),
};

// ==== CFMutableArrayVRK ==========================================================================

// clang-format off
// CFMutableArrayVRK methods, in registration order.
#define CF_MUTABLE_ARRAY_METHODS(METHOD, cls)                                                             \
    METHOD(cls, 1, nothing, none, "Append(value as CFObjectVRK)")                                         \
    METHOD(cls, 2, nothing, none, "Insert(index as integer,value as CFObjectVRK)")                        \
    METHOD(cls, 3, nothing, none, "SetValue(index as integer,value as CFObjectVRK)")                      \
    METHOD(cls, 4, nothing, none, "Remove(index as integer)")                                             \
    METHOD(cls, 5, nothing, none, "RemoveAll")                                                            \
    METHOD(cls, 6, nothing, none, "Exchange(index1 as integer,index2 as integer)")                        \
    METHOD(cls, 7, nothing, none, "AppendArray(sourcearray as CFArrayVRK)")                               \
    METHOD(cls, 8, nothing, none, "AppendArray(sourcearray as CFArrayVRK,min as integer,max as integer)")
// clang-format on

CF_MUTABLE_ARRAY_METHODS(VRK_METHOD_FUNCTIONS, cfMutableArray)
static const MethodDefinition cfMutableArrayMethods[] = {CF_MUTABLE_ARRAY_METHODS(VRK_METHOD_RECORD, cfMutableArray)};
// Rows 7 and 8 are two overloads of AppendArray: same name, told apart by their parameter lists
// and by their own row numbers. The indexes given to Insert, SetValue, Remove and Exchange are not
// checked, so a negative or too large one has the same effect as a good one, namely none.
static_assert(countOf(cfMutableArrayMethods) == 8);

// Because it extends CFArrayVRK, an object of this class can be passed wherever that type is
// declared, such as the sourcearray of AppendArray. Count, Item and the searches are inherited, so
// they report an empty array even after Append.
ClassDefinition cfMutableArrayClass = {
    .version = RecordVersion,
    .name = "CFMutableArrayVRK",
    .superclass = "CFArrayVRK",
    .methods = cfMutableArrayMethods,
    .methodCount = countOf(cfMutableArrayMethods),
};

// ==== CFSetListVRK ===============================================================================
// Plugin data, 8 bytes: Count at offset 0, one reserved word at offset 4.

// clang-format off
// CFSetListVRK methods, in registration order.
#define CF_SET_LIST_METHODS(METHOD, cls)                                                          \
    METHOD(cls, 1, nil,                           none, "Value(index as integer) as CFObjectVRK") \
    METHOD(cls, 2, same_as(cfSetList_destructor), none, "Close")
// clang-format on

CF_SET_LIST_METHODS(VRK_METHOD_FUNCTIONS, cfSetList)
static const PropertyDefinition cfSetListProperties[] = {CF_LIST_PROPERTIES(VRK_PROPERTY_RECORD, cfSetList)};
// The same_as entry must name the set list's destructor, not that of another list class. All three
// have the same signature, so the compiler would accept a mix-up without complaint.
static const MethodDefinition cfSetListMethods[] = {CF_SET_LIST_METHODS(VRK_METHOD_RECORD, cfSetList)};
// Count is the only property; its slot is the 0 given in the shared property list, the first word
// of the plugin data.
static_assert(countOf(cfSetListProperties) == 1);
// One lookup and Close, one fewer than the dictionary list because a set has no keys.
static_assert(countOf(cfSetListMethods) == 2);

// Two 4-byte words make the 8 bytes: Count at 0 to 3 and the reserved word at 4 to 7. No
// superclass is named, so the list does not inherit from CFObjectVRK and cannot be passed where
// one is expected.
ClassDefinition cfSetListClass = {
    .version = RecordVersion,
    .name = "CFSetListVRK",
    .dataSize = 8,
    .destructor = VRK_FUNCTION(cfSetList_destructor),
    .properties = cfSetListProperties,
    .propertyCount = countOf(cfSetListProperties),
    .methods = cfSetListMethods,
    .methodCount = countOf(cfSetListMethods),
};

// ==== CFSetVRK ===================================================================================

// clang-format off
// CFSetVRK methods, in registration order.
#define CF_SET_METHODS(METHOD, cls)                                               \
    METHOD(cls, 1, nil,   none, "Edit as CFMutableSetVRK")                        \
    METHOD(cls, 2, nil,   none, "Clone as CFSetVRK")                              \
    METHOD(cls, 3, nil,   none, "List as CFSetListVRK")                           \
    METHOD(cls, 4, zero,  none, "Count as integer")                               \
    METHOD(cls, 5, zero,  none, "CountValue(value as CFObjectVRK) as integer")    \
    METHOD(cls, 6, false, none, "ContainsValue(value as CFObjectVRK) as boolean") \
    METHOD(cls, 7, nil,   none, "Value(value as CFObjectVRK) as CFObjectVRK")
// clang-format on

CF_SET_METHODS(VRK_METHOD_FUNCTIONS, cfSet)
static const MethodDefinition cfSetMethods[] = {CF_SET_METHODS(VRK_METHOD_RECORD, cfSet)};
// List gives nil and not an empty CFSetListVRK, so a script must test the result before it reads
// Count from it. Value looks up a member equal to its argument and also gives nil, even for a
// value that was just passed to Add.
static_assert(countOf(cfSetMethods) == 7);

// Names CFObjectVRK as superclass, so a set can itself be passed as a value to another collection.
// Only the methods a set adds to that base are listed here.
ClassDefinition cfSetClass = {
    .version = RecordVersion,
    .name = "CFSetVRK",
    .superclass = "CFObjectVRK",
    .methods = cfSetMethods,
    .methodCount = countOf(cfSetMethods),
};

// ==== CFMutableSetVRK ============================================================================

// clang-format off
// CFMutableSetVRK methods, in registration order.
#define CF_MUTABLE_SET_METHODS(METHOD, cls)                        \
    METHOD(cls, 1, nothing, none, "Add(value as CFObjectVRK)")     \
    METHOD(cls, 2, nothing, none, "Replace(value as CFObjectVRK)") \
    METHOD(cls, 3, nothing, none, "Set(value as CFObjectVRK)")     \
    METHOD(cls, 4, nothing, none, "Remove(value as CFObjectVRK)")  \
    METHOD(cls, 5, nothing, none, "RemoveAll")
// clang-format on

CF_MUTABLE_SET_METHODS(VRK_METHOD_FUNCTIONS, cfMutableSet)
static const MethodDefinition cfMutableSetMethods[] = {CF_MUTABLE_SET_METHODS(VRK_METHOD_RECORD, cfMutableSet)};
// The rows take one value each where the mutable dictionary takes a key and a value. RemoveAll is
// declared without parentheses because it has no parameters.
static_assert(countOf(cfMutableSetMethods) == 5);

// Inherits Edit, which is declared to give this class but gives nil, so calling Edit on a set does
// not lead to an object of this type.
ClassDefinition cfMutableSetClass = {
    .version = RecordVersion,
    .name = "CFMutableSetVRK",
    .superclass = "CFSetVRK",
    .methods = cfMutableSetMethods,
    .methodCount = countOf(cfMutableSetMethods),
};

// ==== CFBagVRK ===================================================================================

// clang-format off
// CFBagVRK methods, in registration order.
#define CF_BAG_METHODS(METHOD, cls)                                               \
    METHOD(cls, 1, nil,   none, "Edit as CFMutableBagVRK")                        \
    METHOD(cls, 2, nil,   none, "Clone as CFBagVRK")                              \
    METHOD(cls, 3, nil,   none, "List as CFBagListVRK")                           \
    METHOD(cls, 4, zero,  none, "Count as integer")                               \
    METHOD(cls, 5, zero,  none, "CountValue(value as CFObjectVRK) as integer")    \
    METHOD(cls, 6, false, none, "ContainsValue(value as CFObjectVRK) as boolean") \
    METHOD(cls, 7, nil,   none, "Value(value as CFObjectVRK) as CFObjectVRK")
// clang-format on

CF_BAG_METHODS(VRK_METHOD_FUNCTIONS, cfBag)
static const MethodDefinition cfBagMethods[] = {CF_BAG_METHODS(VRK_METHOD_RECORD, cfBag)};
// The result words match those of CFSetVRK row by row; only the class names in the declarations
// differ. CountValue is where a bag could exceed 1 for repeated members, yet here it gives 0 for
// any value, in line with Count and with ContainsValue giving false.
static_assert(countOf(cfBagMethods) == 7);

// The superclass is CFObjectVRK and not CFSetVRK, despite the equal method lists. A bag is
// therefore not accepted where a set is declared, and a change to the set's methods has to be
// repeated here if bags need it too.
ClassDefinition cfBagClass = {
    .version = RecordVersion,
    .name = "CFBagVRK",
    .superclass = "CFObjectVRK",
    .methods = cfBagMethods,
    .methodCount = countOf(cfBagMethods),
};

// ==== CFMutableBagVRK ============================================================================

// clang-format off
// CFMutableBagVRK methods, in registration order.
#define CF_MUTABLE_BAG_METHODS(METHOD, cls)                        \
    METHOD(cls, 1, nothing, none, "Add(value as CFObjectVRK)")     \
    METHOD(cls, 2, nothing, none, "Replace(value as CFObjectVRK)") \
    METHOD(cls, 3, nothing, none, "Set(value as CFObjectVRK)")     \
    METHOD(cls, 4, nothing, none, "Remove(value as CFObjectVRK)")  \
    METHOD(cls, 5, nothing, none, "RemoveAll")
// clang-format on

CF_MUTABLE_BAG_METHODS(VRK_METHOD_FUNCTIONS, cfMutableBag)
static const MethodDefinition cfMutableBagMethods[] = {CF_MUTABLE_BAG_METHODS(VRK_METHOD_RECORD, cfMutableBag)};
// Adding the same value twice leaves Count and CountValue at 0, so the usual difference between a
// bag and a set does not show.
static_assert(countOf(cfMutableBagMethods) == 5);

// Has its own method table although the rows read the same as those of CFMutableSetVRK, so the two
// classes can change separately.
ClassDefinition cfMutableBagClass = {
    .version = RecordVersion,
    .name = "CFMutableBagVRK",
    .superclass = "CFBagVRK",
    .methods = cfMutableBagMethods,
    .methodCount = countOf(cfMutableBagMethods),
};

// ==== CFBagListVRK ===============================================================================
// Plugin data, 8 bytes: Count at offset 0, one reserved word at offset 4.

// clang-format off
// CFBagListVRK methods, in registration order.
#define CF_BAG_LIST_METHODS(METHOD, cls)                                                          \
    METHOD(cls, 1, nil,                           none, "Value(index as integer) as CFObjectVRK") \
    METHOD(cls, 2, same_as(cfBagList_destructor), none, "Close")
// clang-format on

CF_BAG_LIST_METHODS(VRK_METHOD_FUNCTIONS, cfBagList)
static const PropertyDefinition cfBagListProperties[] = {CF_LIST_PROPERTIES(VRK_PROPERTY_RECORD, cfBagList)};
// Value gives nil for every index, including 0. Row 2 hands Close to the bag list's own
// destructor, which has to stay callable both from a script and from the host.
static const MethodDefinition cfBagListMethods[] = {CF_BAG_LIST_METHODS(VRK_METHOD_RECORD, cfBagList)};
// Guards the shared property row once more, since each list class builds its own copy of the table
// from it.
static_assert(countOf(cfBagListProperties) == 1);
// Like the set list, this has Value and Close only; a repeated member would not need a further
// lookup method.
static_assert(countOf(cfBagListMethods) == 2);

// Data size and Count slot must agree: the slot starts at offset 0 and is 4 bytes wide, so it ends
// well inside the 8 bytes. Both the property and method counts are taken from the arrays, so a new
// row reaches the host without an edit here.
ClassDefinition cfBagListClass = {
    .version = RecordVersion,
    .name = "CFBagListVRK",
    .dataSize = 8,
    .destructor = VRK_FUNCTION(cfBagList_destructor),
    .properties = cfBagListProperties,
    .propertyCount = countOf(cfBagListProperties),
    .methods = cfBagListMethods,
    .methodCount = countOf(cfBagListMethods),
};
