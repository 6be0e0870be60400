// The value classes: CFStringVRK and CFMutableStringVRK, CFBooleanVRK, CFNumberVRK, CFBinaryDataVRK
// and CFMutableBinaryDataVRK. All derive from CFObjectVRK and add no plugin data; every getter and
// method gives a fixed result or does nothing.
#include "cf/cf_library.h"
#include "cf/cf_rows.h"
#include "host/optimizer.h"

// ==== CFStringVRK ================================================================================

extern "C" {

// ---- CFStringVRK methods 11-13: Compare ----------------------------------------------------------
// Record 13 is the one working Compare: it reads none of its arguments and answers -2. The two
// shorter forms pass their arguments on, with false for the flags they lack, and return its answer.
// Kept out of line, with its arguments counted as read and its answer hidden from its callers, so
// that the shorter forms really call it and pass every argument on.
VRK_SEPARATE_FUNCTION static int32_t cf_string_compare(HostObject self, HostObject other, BooleanArgument caseInsensitive,
                                                       BooleanArgument numerically) {
    host::markRead(self, other, caseInsensitive, numerically);
    return host::opaque(-2);
}

static int32_t cf_string_compare_other(HostObject self, HostObject other) {
    return cf_string_compare(self, other, false, false);
}

static int32_t cf_string_compare_other_case(HostObject self, HostObject other, BooleanArgument caseInsensitive) {
    return cf_string_compare(self, other, caseInsensitive, false);
}

}  // extern "C"

#define CF_PREFIX cf_string

// CFStringVRK properties, in registration order.
#define CF_STRING_PROPERTIES(GETTER)                                       \
    GETTER(1, zero,      "Len",              "Integer")                    \
    GETTER(2, minus_one, "SmallestEncoding", "Integer")                    \
    GETTER(3, minus_one, "FastestEncoding",  "Integer")

// CFStringVRK methods, in registration order. The assignment column is "none" or "same_as_17":
// records 1 to 10 may be assigned, through the do-nothing function of record 17.
//   FIXED(#, reading, assignment, declaration): a reading function of its own from the result word
//   SAME(#, reading, assignment, declaration):  "same_as_9", the reading function of record 9
//   REAL(#, reading, assignment, declaration):  a hand-written function above
#define CF_STRING_METHODS(FIXED, SAME, REAL)                                                                      \
    FIXED( 1, nil,         same_as_17, "Mid(pos as integer,len as integer) as CFStringVRK")                      \
    FIXED( 2, nil,         same_as_17, "Edit as CFMutableStringVRK")                                             \
    FIXED( 3, nil,         same_as_17, "Character(index as integer) as string")                                  \
    FIXED( 4, nil,         same_as_17, "Characters(pos as integer,len as integer) as string")                    \
    FIXED( 5, false,       same_as_17, "HasPrefix(s as CFStringVRK) as boolean")                                 \
    FIXED( 6, false,       same_as_17, "HasSuffix(s as CFStringVRK) as boolean")                                 \
    FIXED( 7, zero,        same_as_17, "IntegerValue as integer")                                                \
    FIXED( 8, double_zero, same_as_17, "DoubleValue as double")                                                  \
    FIXED( 9, nil,         same_as_17, "Str as String")                                                          \
    FIXED(10, nil,         same_as_17, "UStr as String")                                                         \
    REAL (11, cf_string_compare_other,      none, "Compare(other as CFStringVRK) as integer")                    \
    REAL (12, cf_string_compare_other_case, none, "Compare(other as CFStringVRK, CaseInsensitive as boolean) as integer") \
    REAL (13, cf_string_compare,            none,                                                                \
          "Compare(other as CFStringVRK, CaseInsensitive as boolean, Numerically as boolean) as integer")        \
    FIXED(14, minus_one,   none,       "Find(stringtofind as CFStringVRK) as integer")                           \
    FIXED(15, minus_one,   none,       "ExactFind(stringtofind as CFStringVRK) as integer")                      \
    SAME (16, same_as_9,   none,       "Operator_Convert as String")                                             \
    FIXED(17, nothing,     none,       "Operator_Convert(v As String)")

#define CF_STRING_WORD_none nullptr
#define CF_STRING_WORD_same_as_9 VRK_FUNCTION(cf_string_method_9)
#define CF_STRING_WORD_same_as_17 VRK_FUNCTION(cf_string_method_17)

#define CF_STRING_DEFINE_FIXED(n, reading, assignment, declaration) CF_DEFINE_FIXED(n, reading, declaration)
#define CF_STRING_DEFINE_OTHER(n, reading, assignment, declaration)
#define CF_STRING_FIXED_RECORD(n, reading, assignment, declaration) \
    {VRK_FUNCTION_WORD(reading, CF_METHOD_FUNCTION(n)), CF_STRING_WORD_##assignment, declaration},
#define CF_STRING_SAME_RECORD(n, reading, assignment, declaration) \
    {CF_STRING_WORD_##reading, CF_STRING_WORD_##assignment, declaration},
#define CF_STRING_REAL_RECORD(n, reading, assignment, declaration) \
    {VRK_FUNCTION(reading), CF_STRING_WORD_##assignment, declaration},

CF_STRING_PROPERTIES(CF_DEFINE_GETTER)
CF_STRING_METHODS(CF_STRING_DEFINE_FIXED, CF_STRING_DEFINE_OTHER, CF_STRING_DEFINE_OTHER)

static const PropertyDefinition cfStringProperties[] = {CF_STRING_PROPERTIES(CF_GETTER_RECORD)};
static const MethodDefinition cfStringMethods[] = {
    CF_STRING_METHODS(CF_STRING_FIXED_RECORD, CF_STRING_SAME_RECORD, CF_STRING_REAL_RECORD)};

#undef CF_STRING_PROPERTIES
#undef CF_STRING_METHODS
#undef CF_STRING_WORD_none
#undef CF_STRING_WORD_same_as_9
#undef CF_STRING_WORD_same_as_17
#undef CF_STRING_DEFINE_FIXED
#undef CF_STRING_DEFINE_OTHER
#undef CF_STRING_FIXED_RECORD
#undef CF_STRING_SAME_RECORD
#undef CF_STRING_REAL_RECORD
#undef CF_PREFIX

static_assert(countOf(cfStringProperties) == 3);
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

#define CF_PREFIX cf_mutable_string

// CFMutableStringVRK methods, in registration order.
#define CF_MUTABLE_STRING_METHODS(FIXED)                                                   \
    FIXED( 1, nothing, "AppendCFStringVRK(s as CFStringVRK)")                              \
    FIXED( 2, nothing, "AppendString(s as string)")                                        \
    FIXED( 3, nothing, "Insert(index as integer,s as CFStringVRK)")                        \
    FIXED( 4, nothing, "Delete(pos as integer,len as integer)")                            \
    FIXED( 5, nothing, "Replace(pos as integer,len as integer,newstr as CFStringVRK)")     \
    FIXED( 6, nothing, "Replace(newstr as CFStringVRK)")                                   \
    FIXED( 7, nothing, "Pad(padstr as CFStringVRK,len as integer,indexIntoPad as integer)") \
    FIXED( 8, nothing, "Trim(trimchar as CFStringVRK)")                                    \
    FIXED( 9, nothing, "Trim")                                                             \
    FIXED(10, nothing, "Lowercase")                                                        \
    FIXED(11, nothing, "Uppercase")                                                        \
    FIXED(12, nothing, "Capitalize")                                                       \
    FIXED(13, nothing, "Truncate(len as integer)")

CF_MUTABLE_STRING_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableStringMethods[] = {CF_MUTABLE_STRING_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_STRING_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableStringMethods) == 13);

ClassDefinition cfMutableStringClass = {
    .version = RecordVersion,
    .name = "CFMutableStringVRK",
    .superclass = "CFStringVRK",
    .methods = cfMutableStringMethods,
    .methodCount = countOf(cfMutableStringMethods),
};

// ==== CFBooleanVRK ===============================================================================

#define CF_PREFIX cf_boolean

// CFBooleanVRK properties, in registration order. The class has no methods.
#define CF_BOOLEAN_PROPERTIES(GETTER) \
    GETTER(1, false, "Value", "Boolean")

CF_BOOLEAN_PROPERTIES(CF_DEFINE_GETTER)
static const PropertyDefinition cfBooleanProperties[] = {CF_BOOLEAN_PROPERTIES(CF_GETTER_RECORD)};
#undef CF_BOOLEAN_PROPERTIES
#undef CF_PREFIX

static_assert(countOf(cfBooleanProperties) == 1);

ClassDefinition cfBooleanClass = {
    .version = RecordVersion,
    .name = "CFBooleanVRK",
    .superclass = "CFObjectVRK",
    .properties = cfBooleanProperties,
    .propertyCount = countOf(cfBooleanProperties),
};

// ==== CFNumberVRK ================================================================================

#define CF_PREFIX cf_number

// CFNumberVRK methods, in registration order. Record 7 is a Compare of its own, unrelated to the
// Compare family of CFStringVRK.
#define CF_NUMBER_METHODS(FIXED)                                       \
    FIXED(1, zero,        "NumberType as integer")                     \
    FIXED(2, zero,        "ByteSize as integer")                       \
    FIXED(3, false,       "isFloat as boolean")                        \
    FIXED(4, zero,        "integerValue as integer")                   \
    FIXED(5, double_zero, "doubleValue as double")                     \
    FIXED(6, single_zero, "singleValue as single")                     \
    FIXED(7, zero,        "Compare(other as CFNumberVRK) as integer")

CF_NUMBER_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfNumberMethods[] = {CF_NUMBER_METHODS(CF_FIXED_RECORD)};
#undef CF_NUMBER_METHODS
#undef CF_PREFIX

static_assert(countOf(cfNumberMethods) == 7);

ClassDefinition cfNumberClass = {
    .version = RecordVersion,
    .name = "CFNumberVRK",
    .superclass = "CFObjectVRK",
    .methods = cfNumberMethods,
    .methodCount = countOf(cfNumberMethods),
};

// ==== CFBinaryDataVRK ============================================================================

#define CF_PREFIX cf_binary_data

// CFBinaryDataVRK methods, in registration order.
#define CF_BINARY_DATA_METHODS(FIXED)                                          \
    FIXED(1, zero, "Len as integer")                                           \
    FIXED(2, nil,  "Str as String")                                            \
    FIXED(3, nil,  "Mem as Memoryblock")                                       \
    FIXED(4, nil,  "Str(pos as integer,len as integer) as String")             \
    FIXED(5, nil,  "Mem(pos as integer,len as integer) as Memoryblock")        \
    FIXED(6, nil,  "Clone as CFBinaryDataVRK")                                 \
    FIXED(7, nil,  "Edit as CFMutableBinaryDataVRK")

CF_BINARY_DATA_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfBinaryDataMethods[] = {CF_BINARY_DATA_METHODS(CF_FIXED_RECORD)};
#undef CF_BINARY_DATA_METHODS
#undef CF_PREFIX

static_assert(countOf(cfBinaryDataMethods) == 7);

ClassDefinition cfBinaryDataClass = {
    .version = RecordVersion,
    .name = "CFBinaryDataVRK",
    .superclass = "CFObjectVRK",
    .methods = cfBinaryDataMethods,
    .methodCount = countOf(cfBinaryDataMethods),
};

// ==== CFMutableBinaryDataVRK =====================================================================

#define CF_PREFIX cf_mutable_binary_data

// CFMutableBinaryDataVRK methods, in registration order.
#define CF_MUTABLE_BINARY_DATA_METHODS(FIXED)                                                             \
    FIXED( 1, nothing, "IncreaseLength(extralen as integer)")                                             \
    FIXED( 2, nothing, "Delete(pos as integer,len as integer)")                                           \
    FIXED( 3, nothing, "AppendStr(s as string)")                                                          \
    FIXED( 4, nothing, "AppendMem(m as memoryblock)")                                                     \
    FIXED( 5, nothing, "AppendStr(s as string,len as integer)")                                           \
    FIXED( 6, nothing, "AppendMem(m as memoryblock,len as integer)")                                      \
    FIXED( 7, nothing, "AppendCFBinaryDataVRK(m as CFBinaryDataVRK)")                                     \
    FIXED( 8, nothing, "AppendCFBinaryDataVRK(m as CFBinaryDataVRK,len as integer)")                      \
    FIXED( 9, nothing, "ReplaceStr(s as string,pos as integer,len as integer)")                           \
    FIXED(10, nothing, "ReplaceMem(m as memoryblock,pos as integer,len as integer)")                      \
    FIXED(11, nothing, "ReplaceCFBinaryDataVRK(m as CFBinaryDataVRK,pos as integer,len as integer)")      \
    FIXED(12, nothing, "ReplaceStr(s as string,pos as integer,len as integer,newlen as integer)")         \
    FIXED(13, nothing, "ReplaceMem(m as memoryblock,pos as integer,len as integer,newlen as integer)")    \
    FIXED(14, nothing, "ReplaceCFBinaryDataVRK(m as CFBinaryDataVRK,pos as integer,len as integer,newlen as integer)")

CF_MUTABLE_BINARY_DATA_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableBinaryDataMethods[] = {CF_MUTABLE_BINARY_DATA_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_BINARY_DATA_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableBinaryDataMethods) == 14);

ClassDefinition cfMutableBinaryDataClass = {
    .version = RecordVersion,
    .name = "CFMutableBinaryDataVRK",
    .superclass = "CFBinaryDataVRK",
    .methods = cfMutableBinaryDataMethods,
    .methodCount = countOf(cfMutableBinaryDataMethods),
};
