// The global functions of the CF library, in four tables: character sets, URLs, objects, and the
// library itself. On Windows every one gives a fixed result or does nothing; none reads its
// arguments. No record can be assigned.
#include "cf/cf_library.h"
#include "cf/cf_rows.h"

// ==== Character-set table ========================================================================

#define CF_PREFIX cf_charset_table

// Character-set globals, in registration order. The twelve predefined character-set identifiers
// are the numbers 1 to 12, in table order.
//   CONSTANT(#, declaration): gives the record number
//   GLOBAL(#, result, declaration)
#define CF_CHARSET_GLOBALS(CONSTANT, GLOBAL)                                                              \
    CONSTANT( 1, "kCFCharacterSetControl as integer")                                                     \
    CONSTANT( 2, "kCFCharacterSetWhitespace as integer")                                                  \
    CONSTANT( 3, "kCFCharacterSetWhitespaceAndNewline as integer")                                        \
    CONSTANT( 4, "kCFCharacterSetDecimalDigit as integer")                                                \
    CONSTANT( 5, "kCFCharacterSetLetter as integer")                                                      \
    CONSTANT( 6, "kCFCharacterSetLowercaseLetter as integer")                                             \
    CONSTANT( 7, "kCFCharacterSetUppercaseLetter as integer")                                             \
    CONSTANT( 8, "kCFCharacterSetNonBase as integer")                                                     \
    CONSTANT( 9, "kCFCharacterSetDecomposable as integer")                                                \
    CONSTANT(10, "kCFCharacterSetAlphaNumeric as integer")                                                \
    CONSTANT(11, "kCFCharacterSetPunctuation as integer")                                                 \
    CONSTANT(12, "kCFCharacterSetIllegal as integer")                                                     \
    GLOBAL  (13, nil, "GetPredefinedCFCharacterSetVRK(id as integer) as CFCharacterSetVRK")               \
    GLOBAL  (14, nil, "NewCFCharacterSetVRKRange(min as integer,max as integer) as CFCharacterSetVRK")    \
    GLOBAL  (15, nil, "NewCFCharacterSetVRKCFStringVRK(str as CFStringVRK) as CFCharacterSetVRK")         \
    GLOBAL  (16, nil, "NewCFCharacterSetVRKCFBinaryDataVRK(str as CFBinaryDataVRK) as CFCharacterSetVRK")

CF_CHARSET_GLOBALS(CF_DEFINE_CONSTANT, CF_DEFINE_GLOBAL)
const MethodDefinition cfCharacterSetGlobals[] = {CF_CHARSET_GLOBALS(CF_CONSTANT_RECORD, CF_GLOBAL_RECORD)};
#undef CF_CHARSET_GLOBALS
#undef CF_PREFIX

static_assert(countOf(cfCharacterSetGlobals) == 16);

// ==== URL table ==================================================================================

#define CF_PREFIX cf_url_table

// URL globals, in registration order: GLOBAL(#, result, declaration). The URL constructor from a
// handle is record 28 of the object table.
#define CF_URL_GLOBALS(GLOBAL)                                                                                    \
    GLOBAL(1, nil, "NewCFURLVRKMem(mem as memoryblock,len as integer,encoding as integer,baseurl as CFURLVRK) as CFURLVRK") \
    GLOBAL(2, nil, "NewCFURLVRKStr(str as string, baseurl as CFURLVRK) as CFURLVRK")                            \
    GLOBAL(3, nil, "NewCFURLVRKFile(f as folderitem) as CFURLVRK")                                              \
    GLOBAL(4, nil, "NewCFURLVRKCFStringVRK(cfstr as CFStringVRK, baseurl as CFURLVRK) as CFURLVRK")             \
    GLOBAL(5, nil, "NewCFURLVRKPosixPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")               \
    GLOBAL(6, nil, "NewCFURLVRKHFSPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")                 \
    GLOBAL(7, nil, "NewCFURLVRKWindowsPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")             \
    GLOBAL(8, nil, "CreateStringByReplacingPercentEscapesVRK(original as CFStringVRK,charactersToLeaveEscaped as CFStringVRK) as CFStringVRK") \
    GLOBAL(9, nil, "CreateStringByAddingPercentEscapesVRK(original as CFStringVRK,charactersToLeaveEscaped as CFStringVRK,legalURLCharactersToBeEscaped as CFStringVRK,encoding as integer) as CFStringVRK")

CF_URL_GLOBALS(CF_DEFINE_GLOBAL)
const MethodDefinition cfURLGlobals[] = {CF_URL_GLOBALS(CF_GLOBAL_RECORD)};
#undef CF_URL_GLOBALS
#undef CF_PREFIX

static_assert(countOf(cfURLGlobals) == 9);

// ==== Object table ===============================================================================

#define CF_PREFIX cf_object_table

// Object globals, in registration order: GLOBAL(#, result, declaration).
#define CF_OBJECT_GLOBALS(GLOBAL)                                                                         \
    GLOBAL( 1, nil,  "NewCFObjectVRKHandle(handle as integer,release as boolean) as CFObjectVRK")         \
    GLOBAL( 2, nil,  "NewCFStringVRKHandle(handle as integer,release as boolean) as CFStringVRK")         \
    GLOBAL( 3, nil,  "NewCFMutableStringVRKHandle(handle as integer,release as boolean) as CFMutableStringVRK") \
    GLOBAL( 4, nil,  "NewCFStringVRK(s as string) as CFStringVRK")                                        \
    GLOBAL( 5, nil,  "NewCFBooleanVRKHandle(handle as integer,release as boolean) as CFBooleanVRK")       \
    GLOBAL( 6, nil,  "NewCFBooleanVRK(bool as boolean) as CFBooleanVRK")                                  \
    GLOBAL( 7, nil,  "NewCFNumberVRKHandle(handle as integer,release as boolean) as CFNumberVRK")         \
    GLOBAL( 8, nil,  "NewCFNumberVRKInteger(i as integer) as CFNumberVRK")                                \
    GLOBAL( 9, nil,  "NewCFNumberVRKDouble(d as double) as CFNumberVRK")                                  \
    GLOBAL(10, nil,  "NewCFNumberVRKSingle(d as single) as CFNumberVRK")                                  \
    GLOBAL(11, nil,  "NewCFArrayVRKHandle(handle as integer,release as boolean) as CFArrayVRK")           \
    GLOBAL(12, nil,  "NewCFMutableArrayVRKHandle(handle as integer,release as boolean) as CFMutableArrayVRK") \
    GLOBAL(13, nil,  "NewCFMutableArrayVRK as CFMutableArrayVRK")                                         \
    GLOBAL(14, nil,  "NewCFBinaryDataVRKHandle(handle as integer,release as boolean) as CFBinaryDataVRK") \
    GLOBAL(15, nil,  "NewCFMutableBinaryDataVRKHandle(handle as integer,release as boolean) as CFMutableBinaryDataVRK") \
    GLOBAL(16, nil,  "NewCFMutableBinaryDataVRKMem(len as integer) as CFMutableBinaryDataVRK")            \
    GLOBAL(17, nil,  "NewCFBinaryDataVRKStr(s as string) as CFBinaryDataVRK")                             \
    GLOBAL(18, nil,  "NewCFBinaryDataVRKMem(mem as memoryblock,len as integer) as CFBinaryDataVRK")       \
    GLOBAL(19, nil,  "NewCFBagVRKHandle(handle as integer,release as boolean) as CFBagVRK")               \
    GLOBAL(20, nil,  "NewCFMutableBagVRKHandle(handle as integer,release as boolean) as CFMutableBagVRK") \
    GLOBAL(21, nil,  "NewCFMutableBagVRK as CFMutableBagVRK")                                             \
    GLOBAL(22, nil,  "NewCFSetVRKHandle(handle as integer,release as boolean) as CFSetVRK")               \
    GLOBAL(23, nil,  "NewCFMutableSetVRKHandle(handle as integer,release as boolean) as CFMutableSetVRK") \
    GLOBAL(24, nil,  "NewCFMutableSetVRK as CFMutableSetVRK")                                             \
    GLOBAL(25, nil,  "NewCFDictionaryVRKHandle(handle as integer,release as boolean) as CFDictionaryVRK") \
    GLOBAL(26, nil,  "NewCFMutableDictionaryVRKHandle(handle as integer,release as boolean) as CFMutableDictionaryVRK") \
    GLOBAL(27, nil,  "NewCFMutableDictionaryVRK as CFMutableDictionaryVRK")                               \
    GLOBAL(28, nil,  "NewCFURLVRKHandle(handle as integer,release as boolean) as CFURLVRK")               \
    GLOBAL(29, nil,  "kCFNumberVRKPositiveInfinity as CFNumberVRK")                                       \
    GLOBAL(30, nil,  "kCFNumberVRKNegativeInfinity as CFNumberVRK")                                       \
    GLOBAL(31, nil,  "kCFNumberVRKNaN as CFNumberVRK")                                                    \
    GLOBAL(32, zero, "kCFArrayVRKTypeID as integer")                                                      \
    GLOBAL(33, zero, "kCFBinaryDataVRKTypeID as integer")                                                 \
    GLOBAL(34, zero, "kCFBooleanVRKTypeID as integer")                                                    \
    GLOBAL(35, zero, "kCFNumberVRKTypeID as integer")                                                     \
    GLOBAL(36, zero, "kCFStringVRKTypeID as integer")                                                     \
    GLOBAL(37, zero, "kCFSetVRKTypeID as integer")                                                        \
    GLOBAL(38, zero, "kCFBagVRKTypeID as integer")                                                        \
    GLOBAL(39, zero, "kCFDictionaryVRKTypeID as integer")                                                 \
    GLOBAL(40, zero, "kCFCharacterSetVRKTypeID as integer")                                               \
    GLOBAL(41, zero, "kCFURLVRKTypeID as integer")                                                        \
    GLOBAL(42, nil,  "TypeIDDescriptionVRK(TypeID as integer) as CFStringVRK")

CF_OBJECT_GLOBALS(CF_DEFINE_GLOBAL)
const MethodDefinition cfObjectGlobals[] = {CF_OBJECT_GLOBALS(CF_GLOBAL_RECORD)};
#undef CF_OBJECT_GLOBALS
#undef CF_PREFIX

static_assert(countOf(cfObjectGlobals) == 42);

// ==== Library table ==============================================================================

#define CF_PREFIX cf_library_table

// Library globals, in registration order: GLOBAL(#, result, declaration).
#define CF_LIBRARY_GLOBALS(GLOBAL)                                                         \
    GLOBAL(1, nothing, "UseVRKCFPlugin")                                                   \
    GLOBAL(2, nothing, "CFShowCFStringVRK(cfstring as CFStringVRK)")                       \
    GLOBAL(3, nothing, "CFShowVRK(cfobject as CFObjectVRK)")                               \
    GLOBAL(4, nil,     "NewCFObjectVRKFromXML(XMLdata as CFBinaryDataVRK) as CFObjectVRK")

CF_LIBRARY_GLOBALS(CF_DEFINE_GLOBAL)
const MethodDefinition cfLibraryGlobals[] = {CF_LIBRARY_GLOBALS(CF_GLOBAL_RECORD)};
#undef CF_LIBRARY_GLOBALS
#undef CF_PREFIX

static_assert(countOf(cfLibraryGlobals) == 4);
