// The global functions of the CF library, in four tables: character sets, URLs, objects, and the
// library itself. On Windows every one gives a fixed result or does nothing; none reads its
// arguments. No record can be assigned.
#include "cf/cf_library.h"
#include "host/rows.h"

// ==== Character-set table ========================================================================

// clang-format off
// Character-set globals, in registration order. The twelve predefined character-set identifiers
// are the numbers 1 to 12, in table order: each gives its own record number.
#define CF_CHARACTER_SET_GLOBALS(GLOBAL, cls)                                                                          \
    GLOBAL(cls,  1, record_number, "kCFCharacterSetControl as integer")                                                \
    GLOBAL(cls,  2, record_number, "kCFCharacterSetWhitespace as integer")                                             \
    GLOBAL(cls,  3, record_number, "kCFCharacterSetWhitespaceAndNewline as integer")                                   \
    GLOBAL(cls,  4, record_number, "kCFCharacterSetDecimalDigit as integer")                                           \
    GLOBAL(cls,  5, record_number, "kCFCharacterSetLetter as integer")                                                 \
    GLOBAL(cls,  6, record_number, "kCFCharacterSetLowercaseLetter as integer")                                        \
    GLOBAL(cls,  7, record_number, "kCFCharacterSetUppercaseLetter as integer")                                        \
    GLOBAL(cls,  8, record_number, "kCFCharacterSetNonBase as integer")                                                \
    GLOBAL(cls,  9, record_number, "kCFCharacterSetDecomposable as integer")                                           \
    GLOBAL(cls, 10, record_number, "kCFCharacterSetAlphaNumeric as integer")                                           \
    GLOBAL(cls, 11, record_number, "kCFCharacterSetPunctuation as integer")                                            \
    GLOBAL(cls, 12, record_number, "kCFCharacterSetIllegal as integer")                                                \
    GLOBAL(cls, 13, nil,           "GetPredefinedCFCharacterSetVRK(id as integer) as CFCharacterSetVRK")               \
    GLOBAL(cls, 14, nil,           "NewCFCharacterSetVRKRange(min as integer,max as integer) as CFCharacterSetVRK")    \
    GLOBAL(cls, 15, nil,           "NewCFCharacterSetVRKCFStringVRK(str as CFStringVRK) as CFCharacterSetVRK")         \
    GLOBAL(cls, 16, nil,           "NewCFCharacterSetVRKCFBinaryDataVRK(str as CFBinaryDataVRK) as CFCharacterSetVRK")
// clang-format on

CF_CHARACTER_SET_GLOBALS(VRK_GLOBAL_FUNCTIONS, cfCharacterSet)
const MethodDefinition cfCharacterSetGlobals[] = {CF_CHARACTER_SET_GLOBALS(VRK_GLOBAL_RECORD, cfCharacterSet)};
// The row number does double duty in rows 1 to 12: it is the record's place and the value a script
// receives, so kCFCharacterSetUppercaseLetter, row 7, gives 7. Inserting a row among them and
// renumbering would change the identifiers that follow. Rows 13 to 16 give nil instead.
// GetPredefinedCFCharacterSetVRK gives nil for 7 just as it does for 99, so a valid identifier
// does not promise an object. The size must also equal the 16 declared in cf/cf_library.h, since
// two declarations of one array may not differ in their bounds.
static_assert(countOf(cfCharacterSetGlobals) == 16);

// ==== URL table ==================================================================================

// clang-format off
// URL globals, in registration order. The URL constructor from a handle is record 28 of the
// object table.
#define CF_URL_GLOBALS(GLOBAL, cls)                                                                                                                 \
    GLOBAL(cls, 1, nil, "NewCFURLVRKMem(mem as memoryblock,len as integer,encoding as integer,baseurl as CFURLVRK) as CFURLVRK")                    \
    GLOBAL(cls, 2, nil, "NewCFURLVRKStr(str as string, baseurl as CFURLVRK) as CFURLVRK")                                                           \
    GLOBAL(cls, 3, nil, "NewCFURLVRKFile(f as folderitem) as CFURLVRK")                                                                             \
    GLOBAL(cls, 4, nil, "NewCFURLVRKCFStringVRK(cfstr as CFStringVRK, baseurl as CFURLVRK) as CFURLVRK")                                            \
    GLOBAL(cls, 5, nil, "NewCFURLVRKPosixPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")                                              \
    GLOBAL(cls, 6, nil, "NewCFURLVRKHFSPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")                                                \
    GLOBAL(cls, 7, nil, "NewCFURLVRKWindowsPath(cfstr as CFStringVRK,directory as boolean) as CFURLVRK")                                            \
    GLOBAL(cls, 8, nil, "CreateStringByReplacingPercentEscapesVRK(original as CFStringVRK,charactersToLeaveEscaped as CFStringVRK) as CFStringVRK") \
    GLOBAL(cls, 9, nil, "CreateStringByAddingPercentEscapesVRK(original as CFStringVRK,charactersToLeaveEscaped as CFStringVRK,legalURLCharactersToBeEscaped as CFStringVRK,encoding as integer) as CFStringVRK")
// clang-format on

CF_URL_GLOBALS(VRK_GLOBAL_FUNCTIONS, cfURL)
const MethodDefinition cfURLGlobals[] = {CF_URL_GLOBALS(VRK_GLOBAL_RECORD, cfURL)};
// All nine rows give nil, whatever they are passed. Rows 8 and 9 are declared to give a
// CFStringVRK object, so a script that escapes "a b" receives nil, not the unchanged text and not
// an empty string, and must test for it. The len of row 1 is not compared with the size of the
// memory block, because neither is looked at. The table is const, which would normally make it
// private to this source file in C++; the extern declaration in the included header is what lets
// other sources link to it.
static_assert(countOf(cfURLGlobals) == 9);

// ==== Object table ===============================================================================

// clang-format off
// Object globals, in registration order.
#define CF_OBJECT_GLOBALS(GLOBAL, cls)                                                                                       \
    GLOBAL(cls,  1, nil,  "NewCFObjectVRKHandle(handle as integer,release as boolean) as CFObjectVRK")                       \
    GLOBAL(cls,  2, nil,  "NewCFStringVRKHandle(handle as integer,release as boolean) as CFStringVRK")                       \
    GLOBAL(cls,  3, nil,  "NewCFMutableStringVRKHandle(handle as integer,release as boolean) as CFMutableStringVRK")         \
    GLOBAL(cls,  4, nil,  "NewCFStringVRK(s as string) as CFStringVRK")                                                      \
    GLOBAL(cls,  5, nil,  "NewCFBooleanVRKHandle(handle as integer,release as boolean) as CFBooleanVRK")                     \
    GLOBAL(cls,  6, nil,  "NewCFBooleanVRK(bool as boolean) as CFBooleanVRK")                                                \
    GLOBAL(cls,  7, nil,  "NewCFNumberVRKHandle(handle as integer,release as boolean) as CFNumberVRK")                       \
    GLOBAL(cls,  8, nil,  "NewCFNumberVRKInteger(i as integer) as CFNumberVRK")                                              \
    GLOBAL(cls,  9, nil,  "NewCFNumberVRKDouble(d as double) as CFNumberVRK")                                                \
    GLOBAL(cls, 10, nil,  "NewCFNumberVRKSingle(d as single) as CFNumberVRK")                                                \
    GLOBAL(cls, 11, nil,  "NewCFArrayVRKHandle(handle as integer,release as boolean) as CFArrayVRK")                         \
    GLOBAL(cls, 12, nil,  "NewCFMutableArrayVRKHandle(handle as integer,release as boolean) as CFMutableArrayVRK")           \
    GLOBAL(cls, 13, nil,  "NewCFMutableArrayVRK as CFMutableArrayVRK")                                                       \
    GLOBAL(cls, 14, nil,  "NewCFBinaryDataVRKHandle(handle as integer,release as boolean) as CFBinaryDataVRK")               \
    GLOBAL(cls, 15, nil,  "NewCFMutableBinaryDataVRKHandle(handle as integer,release as boolean) as CFMutableBinaryDataVRK") \
    GLOBAL(cls, 16, nil,  "NewCFMutableBinaryDataVRKMem(len as integer) as CFMutableBinaryDataVRK")                          \
    GLOBAL(cls, 17, nil,  "NewCFBinaryDataVRKStr(s as string) as CFBinaryDataVRK")                                           \
    GLOBAL(cls, 18, nil,  "NewCFBinaryDataVRKMem(mem as memoryblock,len as integer) as CFBinaryDataVRK")                     \
    GLOBAL(cls, 19, nil,  "NewCFBagVRKHandle(handle as integer,release as boolean) as CFBagVRK")                             \
    GLOBAL(cls, 20, nil,  "NewCFMutableBagVRKHandle(handle as integer,release as boolean) as CFMutableBagVRK")               \
    GLOBAL(cls, 21, nil,  "NewCFMutableBagVRK as CFMutableBagVRK")                                                           \
    GLOBAL(cls, 22, nil,  "NewCFSetVRKHandle(handle as integer,release as boolean) as CFSetVRK")                             \
    GLOBAL(cls, 23, nil,  "NewCFMutableSetVRKHandle(handle as integer,release as boolean) as CFMutableSetVRK")               \
    GLOBAL(cls, 24, nil,  "NewCFMutableSetVRK as CFMutableSetVRK")                                                           \
    GLOBAL(cls, 25, nil,  "NewCFDictionaryVRKHandle(handle as integer,release as boolean) as CFDictionaryVRK")               \
    GLOBAL(cls, 26, nil,  "NewCFMutableDictionaryVRKHandle(handle as integer,release as boolean) as CFMutableDictionaryVRK") \
    GLOBAL(cls, 27, nil,  "NewCFMutableDictionaryVRK as CFMutableDictionaryVRK")                                             \
    GLOBAL(cls, 28, nil,  "NewCFURLVRKHandle(handle as integer,release as boolean) as CFURLVRK")                             \
    GLOBAL(cls, 29, nil,  "kCFNumberVRKPositiveInfinity as CFNumberVRK")                                                     \
    GLOBAL(cls, 30, nil,  "kCFNumberVRKNegativeInfinity as CFNumberVRK")                                                     \
    GLOBAL(cls, 31, nil,  "kCFNumberVRKNaN as CFNumberVRK")                                                                  \
    GLOBAL(cls, 32, zero, "kCFArrayVRKTypeID as integer")                                                                    \
    GLOBAL(cls, 33, zero, "kCFBinaryDataVRKTypeID as integer")                                                               \
    GLOBAL(cls, 34, zero, "kCFBooleanVRKTypeID as integer")                                                                  \
    GLOBAL(cls, 35, zero, "kCFNumberVRKTypeID as integer")                                                                   \
    GLOBAL(cls, 36, zero, "kCFStringVRKTypeID as integer")                                                                   \
    GLOBAL(cls, 37, zero, "kCFSetVRKTypeID as integer")                                                                      \
    GLOBAL(cls, 38, zero, "kCFBagVRKTypeID as integer")                                                                      \
    GLOBAL(cls, 39, zero, "kCFDictionaryVRKTypeID as integer")                                                               \
    GLOBAL(cls, 40, zero, "kCFCharacterSetVRKTypeID as integer")                                                             \
    GLOBAL(cls, 41, zero, "kCFURLVRKTypeID as integer")                                                                      \
    GLOBAL(cls, 42, nil,  "TypeIDDescriptionVRK(TypeID as integer) as CFStringVRK")
// clang-format on

CF_OBJECT_GLOBALS(VRK_GLOBAL_FUNCTIONS, cfObject)
const MethodDefinition cfObjectGlobals[] = {CF_OBJECT_GLOBALS(VRK_GLOBAL_RECORD, cfObject)};
// The rows fall into three runs: 1 to 31 give nil, 32 to 41 give zero and 42 gives nil, so 31 + 10
// + 1 = 42. Rows 29 to 31 read like constants but are objects, hence nil and not a number. The ten
// type identifiers are all 0, so comparing them cannot tell one class from another: the array's
// equals the string's. The handle constructors ignore their release flag too. Passing true does
// not release the handle or take it over, so it stays with the caller.
static_assert(countOf(cfObjectGlobals) == 42);

// ==== Library table ==============================================================================

// clang-format off
// Library globals, in registration order.
#define CF_LIBRARY_GLOBALS(GLOBAL, cls)                                                         \
    GLOBAL(cls, 1, nothing, "UseVRKCFPlugin")                                                   \
    GLOBAL(cls, 2, nothing, "CFShowCFStringVRK(cfstring as CFStringVRK)")                       \
    GLOBAL(cls, 3, nothing, "CFShowVRK(cfobject as CFObjectVRK)")                               \
    GLOBAL(cls, 4, nil,     "NewCFObjectVRKFromXML(XMLdata as CFBinaryDataVRK) as CFObjectVRK")
// clang-format on

CF_LIBRARY_GLOBALS(VRK_GLOBAL_FUNCTIONS, cfLibrary)
const MethodDefinition cfLibraryGlobals[] = {CF_LIBRARY_GLOBALS(VRK_GLOBAL_RECORD, cfLibrary)};
// Rows 1 to 3 declare no return type and so use nothing; row 4 declares an object and gives nil.
// The word has to suit the declaration, because a script reads a result exactly when the
// declaration promises one. The two CFShow functions print nothing, even for a nil argument, so
// they cannot be used to check what an object holds. NewCFObjectVRKFromXML gives nil for
// well-formed and malformed data alike, so nil from it says nothing about the XML. A fifth row
// needs the bound changed here and in the header.
static_assert(countOf(cfLibraryGlobals) == 4);
