// The value classes: CFStringVRK and CFMutableStringVRK, CFBooleanVRK, CFNumberVRK, CFBinaryDataVRK
// and CFMutableBinaryDataVRK. All derive from CFObjectVRK and add no plugin data; every getter and
// method gives a fixed result or does nothing.
#include "cf/cf_library.h"
#include "host/optimizer.h"
#include "host/rows.h"

// ==== CFStringVRK ================================================================================

extern "C" {

// ---- CFStringVRK methods 11 to 13: Compare ----------------------------------------------------
// Record 13 is the one working Compare: it reads none of its arguments and answers -2. The two
// shorter forms pass their arguments on, with false for the flags they lack, and return its answer.
// Kept out of line, with its arguments counted as read and its answer hidden from its callers, so
// that the shorter forms really call it and pass every argument on.
VRK_SEPARATE_FUNCTION static int32_t cfString_method_13(HostObject self, HostObject other,
                                                        BooleanArgument caseInsensitive, BooleanArgument numerically) {
    // All four parameters belong in this list. One left out could be treated as unused, and the
    // compiler would then be free to drop the work of passing it in the shorter forms. A parameter
    // added to this function has to be added here too.
    host::markRead(self, other, caseInsensitive, numerically);
    // The answer is the same for every pair, even for an object compared with itself, and it is
    // none of the -1, 0 and 1 that Core Foundation's own comparisons give. With a bare constant
    // here the compiler could learn the result, use -2 directly in methods 11 and 12 and discard
    // their calls, even though this function stays out of line.
    return host::opaque(-2);
}

// Reached through record 11, whose declaration takes one argument, so the C++ signature is the
// instance followed by that argument. The record holds only a function address beside a text: the
// compiler cannot check one against the other, and a change to either must be made in both.
static int32_t cfString_method_11(HostObject self, HostObject other) {
    // By the declaration of record 13 the two flags stand for CaseInsensitive and Numerically, so
    // the short form asks for a case-sensitive, non-numeric comparison. Compare(other) thus
    // becomes method 13 with (self, other, false, false) and returns -2.
    return cfString_method_13(self, other, false, false);
}

// Goes straight to method 13 and not by way of method 11, which has no parameter to carry the
// flag. The three overloads share the name Compare in their declarations, and only the record
// number keeps their C++ functions apart.
static int32_t cfString_method_12(HostObject self, HostObject other, BooleanArgument caseInsensitive) {
    // The order of the last two arguments matters: both have the same type, so swapping them would
    // still compile but would hand the caller's case flag over as Numerically. With
    // CaseInsensitive true, method 13 receives (self, other, true, false).
    return cfString_method_13(self, other, caseInsensitive, false);
}

}  // extern "C"

// clang-format off
// CFStringVRK properties, in registration order.
#define CF_STRING_PROPERTIES(PROPERTY, cls)                                      \
    PROPERTY(cls, 1, zero,      none, 0, NoGroup, "Len",              "Integer") \
    PROPERTY(cls, 2, minus_one, none, 0, NoGroup, "SmallestEncoding", "Integer") \
    PROPERTY(cls, 3, minus_one, none, 0, NoGroup, "FastestEncoding",  "Integer")

// CFStringVRK methods, in registration order. Records 1 to 10 may be assigned, all through one
// function that does nothing, which record 17 also calls.
#define CF_STRING_METHODS(METHOD, cls)                                                                                                                            \
    METHOD(cls,  1, nil,                               nothing,                           "Mid(pos as integer,len as integer) as CFStringVRK")                    \
    METHOD(cls,  2, nil,                               same_as(cfString_method_1_assign), "Edit as CFMutableStringVRK")                                           \
    METHOD(cls,  3, nil,                               same_as(cfString_method_1_assign), "Character(index as integer) as string")                                \
    METHOD(cls,  4, nil,                               same_as(cfString_method_1_assign), "Characters(pos as integer,len as integer) as string")                  \
    METHOD(cls,  5, false,                             same_as(cfString_method_1_assign), "HasPrefix(s as CFStringVRK) as boolean")                               \
    METHOD(cls,  6, false,                             same_as(cfString_method_1_assign), "HasSuffix(s as CFStringVRK) as boolean")                               \
    METHOD(cls,  7, zero,                              same_as(cfString_method_1_assign), "IntegerValue as integer")                                              \
    METHOD(cls,  8, double_zero,                       same_as(cfString_method_1_assign), "DoubleValue as double")                                                \
    METHOD(cls,  9, nil,                               same_as(cfString_method_1_assign), "Str as String")                                                        \
    METHOD(cls, 10, nil,                               same_as(cfString_method_1_assign), "UStr as String")                                                       \
    METHOD(cls, 11, written,                           none,                              "Compare(other as CFStringVRK) as integer")                             \
    METHOD(cls, 12, written,                           none,                              "Compare(other as CFStringVRK, CaseInsensitive as boolean) as integer") \
    METHOD(cls, 13, written,                           none,                              "Compare(other as CFStringVRK, CaseInsensitive as boolean, Numerically as boolean) as integer") \
    METHOD(cls, 14, minus_one,                         none,                              "Find(stringtofind as CFStringVRK) as integer")                         \
    METHOD(cls, 15, minus_one,                         none,                              "ExactFind(stringtofind as CFStringVRK) as integer")                    \
    METHOD(cls, 16, same_as(cfString_method_9),        none,                              "Operator_Convert as String")                                           \
    METHOD(cls, 17, same_as(cfString_method_1_assign), none,                              "Operator_Convert(v As String)")
// clang-format on

CF_STRING_PROPERTIES(VRK_PROPERTY_FUNCTIONS, cfString)
CF_STRING_METHODS(VRK_METHOD_FUNCTIONS, cfString)
static const PropertyDefinition cfStringProperties[] = {CF_STRING_PROPERTIES(VRK_PROPERTY_RECORD, cfString)};
// This second expansion of the list must follow the one that defines the functions, because the
// records name them. Row 1 matters beyond itself: its assign column brings in
// cfString_method_1_assign, which rows 2 to 10 and row 17 borrow. Likewise row 16 borrows the
// function of row 9, so Operator_Convert gives the same nil as Str. Changing the result of row 1's
// assignment or of row 9 changes the borrowing rows as well.
static const MethodDefinition cfStringMethods[] = {CF_STRING_METHODS(VRK_METHOD_RECORD, cfString)};
// A row added or lost stops the build here. The check covers the number of rows only: two rows
// exchanged, or a wrong row number, would pass it.
static_assert(countOf(cfStringProperties) == 3);
// There are more records than functions: rows 1 to 15 each have a method function of their own,
// rows 16 and 17 borrow theirs, and the ten assignable rows share one assign function. So 17
// records rest on 15 method functions and 1 assign function.
static_assert(countOf(cfStringMethods) == 17);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
ClassDefinition cfStringClass = {
    .version = RecordVersion,
    .name = "CFStringVRK",
    .superclass = "CFObjectVRK",
    .properties = cfStringProperties,
    .propertyCount = countOf(cfStringProperties),
    .methods = cfStringMethods,
    .methodCount = countOf(cfStringMethods),
};

// ==== CFMutableStringVRK =========================================================================

// clang-format off
// CFMutableStringVRK methods, in registration order.
#define CF_MUTABLE_STRING_METHODS(METHOD, cls)                                                          \
    METHOD(cls,  1, nothing, none, "AppendCFStringVRK(s as CFStringVRK)")                               \
    METHOD(cls,  2, nothing, none, "AppendString(s as string)")                                         \
    METHOD(cls,  3, nothing, none, "Insert(index as integer,s as CFStringVRK)")                         \
    METHOD(cls,  4, nothing, none, "Delete(pos as integer,len as integer)")                             \
    METHOD(cls,  5, nothing, none, "Replace(pos as integer,len as integer,newstr as CFStringVRK)")      \
    METHOD(cls,  6, nothing, none, "Replace(newstr as CFStringVRK)")                                    \
    METHOD(cls,  7, nothing, none, "Pad(padstr as CFStringVRK,len as integer,indexIntoPad as integer)") \
    METHOD(cls,  8, nothing, none, "Trim(trimchar as CFStringVRK)")                                     \
    METHOD(cls,  9, nothing, none, "Trim")                                                              \
    METHOD(cls, 10, nothing, none, "Lowercase")                                                         \
    METHOD(cls, 11, nothing, none, "Uppercase")                                                         \
    METHOD(cls, 12, nothing, none, "Capitalize")                                                        \
    METHOD(cls, 13, nothing, none, "Truncate(len as integer)")
// clang-format on

CF_MUTABLE_STRING_METHODS(VRK_METHOD_FUNCTIONS, cfMutableString)
static const MethodDefinition cfMutableStringMethods[] = {
    CF_MUTABLE_STRING_METHODS(VRK_METHOD_RECORD, cfMutableString)};
// The 13 records carry 11 different names, since Replace and Trim each appear twice with different
// parameters. The function names come from the row numbers, so the overloads do not collide in
// C++.
static_assert(countOf(cfMutableStringMethods) == 13);

// The superclass is given as text, so the compiler cannot notice a misspelling; it has to equal
// the name in cfStringClass, which the start-up registers just before this record. The fields not
// set here, such as the property table and its count, are zero by the rules of aggregate
// initialization. Len, Compare and the rest come from CFStringVRK, and since every method here
// does nothing, Len still gives 0 after AppendString.
ClassDefinition cfMutableStringClass = {
    .version = RecordVersion,
    .name = "CFMutableStringVRK",
    .superclass = "CFStringVRK",
    .methods = cfMutableStringMethods,
    .methodCount = countOf(cfMutableStringMethods),
};

// ==== CFBooleanVRK ===============================================================================

// clang-format off
// CFBooleanVRK properties, in registration order. The class has no methods.
#define CF_BOOLEAN_PROPERTIES(PROPERTY, cls)                      \
    PROPERTY(cls, 1, false, none, 0, NoGroup, "Value", "Boolean")
// clang-format on

CF_BOOLEAN_PROPERTIES(VRK_PROPERTY_FUNCTIONS, cfBoolean)
static const PropertyDefinition cfBooleanProperties[] = {CF_BOOLEAN_PROPERTIES(VRK_PROPERTY_RECORD, cfBoolean)};
// A second property would need this number raised, while propertyCount in the record below follows
// the table by itself.
static_assert(countOf(cfBooleanProperties) == 1);

// Value has no setter and its getter gives false for every instance, whatever Handle holds. The
// method table is left null with a count of 0, so the methods an instance offers are those of
// CFObjectVRK.
ClassDefinition cfBooleanClass = {
    .version = RecordVersion,
    .name = "CFBooleanVRK",
    .superclass = "CFObjectVRK",
    .properties = cfBooleanProperties,
    .propertyCount = countOf(cfBooleanProperties),
};

// ==== CFNumberVRK ================================================================================

// clang-format off
// CFNumberVRK methods, in registration order. Record 7 is a Compare of its own, unrelated to the
// Compare family of CFStringVRK.
#define CF_NUMBER_METHODS(METHOD, cls)                                            \
    METHOD(cls, 1, zero,        none, "NumberType as integer")                    \
    METHOD(cls, 2, zero,        none, "ByteSize as integer")                      \
    METHOD(cls, 3, false,       none, "isFloat as boolean")                       \
    METHOD(cls, 4, zero,        none, "integerValue as integer")                  \
    METHOD(cls, 5, double_zero, none, "doubleValue as double")                    \
    METHOD(cls, 6, single_zero, none, "singleValue as single")                    \
    METHOD(cls, 7, zero,        none, "Compare(other as CFNumberVRK) as integer")
// clang-format on

CF_NUMBER_METHODS(VRK_METHOD_FUNCTIONS, cfNumber)
static const MethodDefinition cfNumberMethods[] = {CF_NUMBER_METHODS(VRK_METHOD_RECORD, cfNumber)};
// Rows 4, 5 and 6 all give a zero but need three result words: integer and floating-point results
// are returned in different registers, and a single differs from a double in width, so a row's
// word must agree with the type in its declaration. Row 7 answers 0 where the Compare of
// CFStringVRK answers -2.
static_assert(countOf(cfNumberMethods) == 7);

// Has methods but no properties of its own. Because none of those methods writes to the instance,
// calling them leaves the inherited Lasterror as it was.
ClassDefinition cfNumberClass = {
    .version = RecordVersion,
    .name = "CFNumberVRK",
    .superclass = "CFObjectVRK",
    .methods = cfNumberMethods,
    .methodCount = countOf(cfNumberMethods),
};

// ==== CFBinaryDataVRK ============================================================================

// clang-format off
// CFBinaryDataVRK methods, in registration order.
#define CF_BINARY_DATA_METHODS(METHOD, cls)                                         \
    METHOD(cls, 1, zero, none, "Len as integer")                                    \
    METHOD(cls, 2, nil,  none, "Str as String")                                     \
    METHOD(cls, 3, nil,  none, "Mem as Memoryblock")                                \
    METHOD(cls, 4, nil,  none, "Str(pos as integer,len as integer) as String")      \
    METHOD(cls, 5, nil,  none, "Mem(pos as integer,len as integer) as Memoryblock") \
    METHOD(cls, 6, nil,  none, "Clone as CFBinaryDataVRK")                          \
    METHOD(cls, 7, nil,  none, "Edit as CFMutableBinaryDataVRK")
// clang-format on

CF_BINARY_DATA_METHODS(VRK_METHOD_FUNCTIONS, cfBinaryData)
static const MethodDefinition cfBinaryDataMethods[] = {CF_BINARY_DATA_METHODS(VRK_METHOD_RECORD, cfBinaryData)};
// Str and Mem appear twice, whole and by range, so 7 records carry 5 names. The range forms give
// nil for any pos and len, negative ones included. Clone and Edit give nil as well, so a caller
// has to test the result before using it.
static_assert(countOf(cfBinaryDataMethods) == 7);

// The name is repeated as text elsewhere: as the superclass of CFMutableBinaryDataVRK, as a
// property type in CFObjectVRK and inside method declarations. Renaming the class means changing
// all of those, and the compiler will not point out one that was missed.
ClassDefinition cfBinaryDataClass = {
    .version = RecordVersion,
    .name = "CFBinaryDataVRK",
    .superclass = "CFObjectVRK",
    .methods = cfBinaryDataMethods,
    .methodCount = countOf(cfBinaryDataMethods),
};

// ==== CFMutableBinaryDataVRK =====================================================================

// clang-format off
// CFMutableBinaryDataVRK methods, in registration order.
#define CF_MUTABLE_BINARY_DATA_METHODS(METHOD, cls)                                                                                \
    METHOD(cls,  1, nothing, none, "IncreaseLength(extralen as integer)")                                                          \
    METHOD(cls,  2, nothing, none, "Delete(pos as integer,len as integer)")                                                        \
    METHOD(cls,  3, nothing, none, "AppendStr(s as string)")                                                                       \
    METHOD(cls,  4, nothing, none, "AppendMem(m as memoryblock)")                                                                  \
    METHOD(cls,  5, nothing, none, "AppendStr(s as string,len as integer)")                                                        \
    METHOD(cls,  6, nothing, none, "AppendMem(m as memoryblock,len as integer)")                                                   \
    METHOD(cls,  7, nothing, none, "AppendCFBinaryDataVRK(m as CFBinaryDataVRK)")                                                  \
    METHOD(cls,  8, nothing, none, "AppendCFBinaryDataVRK(m as CFBinaryDataVRK,len as integer)")                                   \
    METHOD(cls,  9, nothing, none, "ReplaceStr(s as string,pos as integer,len as integer)")                                        \
    METHOD(cls, 10, nothing, none, "ReplaceMem(m as memoryblock,pos as integer,len as integer)")                                   \
    METHOD(cls, 11, nothing, none, "ReplaceCFBinaryDataVRK(m as CFBinaryDataVRK,pos as integer,len as integer)")                   \
    METHOD(cls, 12, nothing, none, "ReplaceStr(s as string,pos as integer,len as integer,newlen as integer)")                      \
    METHOD(cls, 13, nothing, none, "ReplaceMem(m as memoryblock,pos as integer,len as integer,newlen as integer)")                 \
    METHOD(cls, 14, nothing, none, "ReplaceCFBinaryDataVRK(m as CFBinaryDataVRK,pos as integer,len as integer,newlen as integer)")
// clang-format on

CF_MUTABLE_BINARY_DATA_METHODS(VRK_METHOD_FUNCTIONS, cfMutableBinaryData)
static const MethodDefinition cfMutableBinaryDataMethods[] = {
    CF_MUTABLE_BINARY_DATA_METHODS(VRK_METHOD_RECORD, cfMutableBinaryData)};
// Six names, three Append and three Replace, come in two forms each, the second with one more
// length; with IncreaseLength and Delete that makes 6 * 2 + 2 = 14.
static_assert(countOf(cfMutableBinaryDataMethods) == 14);

// Sits two levels below CFObjectVRK, so the start-up must register CFObjectVRK, then
// CFBinaryDataVRK, then this record. Reading methods are inherited unchanged: after AppendStr with
// three bytes, Len still gives 0 and Str still gives nil, because the append keeps nothing.
ClassDefinition cfMutableBinaryDataClass = {
    .version = RecordVersion,
    .name = "CFMutableBinaryDataVRK",
    .superclass = "CFBinaryDataVRK",
    .methods = cfMutableBinaryDataMethods,
    .methodCount = countOf(cfMutableBinaryDataMethods),
};
