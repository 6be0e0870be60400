// CFCharacterSetVRK with its subclass CFMutableCharacterSetVRK, and CFURLVRK. All derive from
// CFObjectVRK and add no plugin data; every query gives a fixed result and every changing method
// does nothing.
#include "cf/cf_library.h"
#include "cf/cf_rows.h"

// ==== CFCharacterSetVRK ==========================================================================

#define CF_PREFIX cf_character_set

// CFCharacterSetVRK methods, in registration order.
#define CF_CHARACTER_SET_METHODS(FIXED)                                \
    FIXED(1, nil,   "Edit as CFMutableCharacterSetVRK")                \
    FIXED(2, nil,   "Binary as CFBinaryDataVRK")                       \
    FIXED(3, false, "IsMember(charcode as integer) as Boolean")

CF_CHARACTER_SET_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfCharacterSetMethods[] = {CF_CHARACTER_SET_METHODS(CF_FIXED_RECORD)};
#undef CF_CHARACTER_SET_METHODS
#undef CF_PREFIX

static_assert(countOf(cfCharacterSetMethods) == 3);

// Writable: the host writes dataOffset into the record when it takes it (so for every class below).
ClassDefinition cfCharacterSetClass = {
    .version = RecordVersion,
    .name = "CFCharacterSetVRK",
    .superclass = "CFObjectVRK",
    .methods = cfCharacterSetMethods,
    .methodCount = countOf(cfCharacterSetMethods),
};

// ==== CFMutableCharacterSetVRK ===================================================================

#define CF_PREFIX cf_mutable_character_set

// CFMutableCharacterSetVRK methods, in registration order.
#define CF_MUTABLE_CHARACTER_SET_METHODS(FIXED)                        \
    FIXED(1, nothing, "AddRange(min as integer,max as integer)")       \
    FIXED(2, nothing, "RemoveRange(min as integer,max as integer)")    \
    FIXED(3, nothing, "AddCFStringVRK(s as CFStringVRK)")              \
    FIXED(4, nothing, "RemoveCFStringVRK(s as CFStringVRK)")           \
    FIXED(5, nothing, "Union(value as CFCharacterSetVRK)")             \
    FIXED(6, nothing, "Intersect(value as CFCharacterSetVRK)")         \
    FIXED(7, nothing, "Invert")

CF_MUTABLE_CHARACTER_SET_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfMutableCharacterSetMethods[] = {CF_MUTABLE_CHARACTER_SET_METHODS(CF_FIXED_RECORD)};
#undef CF_MUTABLE_CHARACTER_SET_METHODS
#undef CF_PREFIX

static_assert(countOf(cfMutableCharacterSetMethods) == 7);

ClassDefinition cfMutableCharacterSetClass = {
    .version = RecordVersion,
    .name = "CFMutableCharacterSetVRK",
    .superclass = "CFCharacterSetVRK",
    .methods = cfMutableCharacterSetMethods,
    .methodCount = countOf(cfMutableCharacterSetMethods),
};

// ==== CFURLVRK ===================================================================================

#define CF_PREFIX cf_url

// CFURLVRK methods, in registration order. Two records are named Path: record 3 takes a Boolean and
// gives a host string, record 13 takes nothing and gives a CFStringVRK.
#define CF_URL_METHODS(FIXED)                                                                                  \
    FIXED( 1, nil,       "file as folderitem")                                                                 \
    FIXED( 2, nil,       "Data(encoding as integer, escapeWhitespace as boolean) as CFBinaryDataVRK")          \
    FIXED( 3, nil,       "Path(resolveAgainstBase as boolean) as string")                                      \
    FIXED( 4, nil,       "AbsoluteURL as CFURLVRK")                                                            \
    FIXED( 5, nil,       "BaseURL as CFURLVRK")                                                                \
    FIXED( 6, nil,       "Str as CFStringVRK")                                                                 \
    FIXED( 7, false,     "CanBeDecomposed as Boolean")                                                         \
    FIXED( 8, nil,       "Scheme as CFStringVRK")                                                              \
    FIXED( 9, nil,       "DisplayName as CFStringVRK")                                                         \
    FIXED(10, nil,       "Kind as CFStringVRK")                                                                \
    FIXED(11, minus_one, "Launch as integer")                                                                  \
    FIXED(12, nil,       "NetLocation as CFStringVRK")                                                         \
    FIXED(13, nil,       "Path as CFStringVRK")                                                                \
    FIXED(14, nil,       "StrictPath as CFStringVRK")                                                          \
    FIXED(15, false,     "isAbsolutePath as Boolean")                                                          \
    FIXED(16, false,     "HasDirectoryPath as Boolean")                                                        \
    FIXED(17, nil,       "PosixFileSystemPath as CFStringVRK")                                                 \
    FIXED(18, nil,       "HFSFileSystemPath as CFStringVRK")                                                   \
    FIXED(19, nil,       "WindowsFileSystemPath as CFStringVRK")                                               \
    FIXED(20, nil,       "ResourceSpecifier as CFStringVRK")                                                   \
    FIXED(21, nil,       "HostName as CFStringVRK")                                                            \
    FIXED(22, minus_two, "PortNumber as integer")                                                              \
    FIXED(23, nil,       "UserName as CFStringVRK")                                                            \
    FIXED(24, nil,       "Password as CFStringVRK")                                                            \
    FIXED(25, nil,       "ParameterString(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")            \
    FIXED(26, nil,       "QueryString(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")                \
    FIXED(27, nil,       "Fragment(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")                   \
    FIXED(28, nil,       "PathExtension as CFStringVRK")                                                       \
    FIXED(29, nil,       "LastPathComponent as CFStringVRK")                                                   \
    FIXED(30, nil,       "AppendPathComponent(pathcomponent as CFStringVRK,isDirectory as boolean) as CFURLVRK") \
    FIXED(31, nil,       "AppendPathExtension(extension as CFStringVRK) as CFURLVRK")                          \
    FIXED(32, nil,       "DeleteLastPathComponent as CFURLVRK")                                                \
    FIXED(33, nil,       "DeletePathExtension as CFURLVRK")

CF_URL_METHODS(CF_DEFINE_FIXED)
static const MethodDefinition cfURLMethods[] = {CF_URL_METHODS(CF_FIXED_RECORD)};
#undef CF_URL_METHODS
#undef CF_PREFIX

static_assert(countOf(cfURLMethods) == 33);

ClassDefinition cfURLClass = {
    .version = RecordVersion,
    .name = "CFURLVRK",
    .superclass = "CFObjectVRK",
    .methods = cfURLMethods,
    .methodCount = countOf(cfURLMethods),
};
