// CFCharacterSetVRK with its subclass CFMutableCharacterSetVRK, and CFURLVRK. All derive from
// CFObjectVRK and add no plugin data; every query gives a fixed result and every changing method
// does nothing.
#include "cf/cf_library.h"
#include "host/rows.h"

// ==== CFCharacterSetVRK ==========================================================================

// clang-format off
// CFCharacterSetVRK methods, in registration order.
#define CF_CHARACTER_SET_METHODS(METHOD, cls)                               \
    METHOD(cls, 1, nil,   none, "Edit as CFMutableCharacterSetVRK")         \
    METHOD(cls, 2, nil,   none, "Binary as CFBinaryDataVRK")                \
    METHOD(cls, 3, false, none, "IsMember(charcode as integer) as Boolean")
// clang-format on

CF_CHARACTER_SET_METHODS(VRK_METHOD_FUNCTIONS, cfCharacterSet)
static const MethodDefinition cfCharacterSetMethods[] = {CF_CHARACTER_SET_METHODS(VRK_METHOD_RECORD, cfCharacterSet)};
// The three rows are the whole query side, which the mutable subclass inherits. IsMember gives
// false for any charcode, negative or very large ones included, since no range test is made. Edit
// and Binary give nil, so a caller has to test their results before calling anything on them. The
// number must be changed together with the list: dropping a row without touching it stops the
// build, while a wrong result word or a changed declaration string passes unnoticed.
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

// clang-format off
// CFMutableCharacterSetVRK methods, in registration order.
#define CF_MUTABLE_CHARACTER_SET_METHODS(METHOD, cls)                           \
    METHOD(cls, 1, nothing, none, "AddRange(min as integer,max as integer)")    \
    METHOD(cls, 2, nothing, none, "RemoveRange(min as integer,max as integer)") \
    METHOD(cls, 3, nothing, none, "AddCFStringVRK(s as CFStringVRK)")           \
    METHOD(cls, 4, nothing, none, "RemoveCFStringVRK(s as CFStringVRK)")        \
    METHOD(cls, 5, nothing, none, "Union(value as CFCharacterSetVRK)")          \
    METHOD(cls, 6, nothing, none, "Intersect(value as CFCharacterSetVRK)")      \
    METHOD(cls, 7, nothing, none, "Invert")
// clang-format on

CF_MUTABLE_CHARACTER_SET_METHODS(VRK_METHOD_FUNCTIONS, cfMutableCharacterSet)
static const MethodDefinition cfMutableCharacterSetMethods[] = {
    CF_MUTABLE_CHARACTER_SET_METHODS(VRK_METHOD_RECORD, cfMutableCharacterSet)};
// All seven rows do nothing, so the order in which a caller makes the changes has no effect. After
// AddRange(65, 90) the inherited IsMember(65) gives false, and after a further Invert it still
// gives false, although inverting a real set would turn one of those answers round. The bounds are
// not compared either: AddRange(90, 65) is accepted in the same way. Union and Intersect leave
// both the instance and the set passed to them as they were.
static_assert(countOf(cfMutableCharacterSetMethods) == 7);

// The superclass is CFCharacterSetVRK, not CFObjectVRK, so pluginStartUp has to register
// cfCharacterSetClass first; it does so directly before this one. No data size or constructor is
// given, because the state of an instance is only the plugin data of CFObjectVRK, two levels up,
// whose constructor sets the tag word. If this class were to store members, it would need a data
// size of its own, and IsMember in the superclass would need a way to reach them.
ClassDefinition cfMutableCharacterSetClass = {
    .version = RecordVersion,
    .name = "CFMutableCharacterSetVRK",
    .superclass = "CFCharacterSetVRK",
    .methods = cfMutableCharacterSetMethods,
    .methodCount = countOf(cfMutableCharacterSetMethods),
};

// ==== CFURLVRK ===================================================================================

// clang-format off
// CFURLVRK methods, in registration order. Two records are named Path: record 3 takes a Boolean and
// gives a host string, record 13 takes nothing and gives a CFStringVRK.
#define CF_URL_METHODS(METHOD, cls)                                                                                          \
    METHOD(cls,  1, nil,       none, "file as folderitem")                                                                   \
    METHOD(cls,  2, nil,       none, "Data(encoding as integer, escapeWhitespace as boolean) as CFBinaryDataVRK")            \
    METHOD(cls,  3, nil,       none, "Path(resolveAgainstBase as boolean) as string")                                        \
    METHOD(cls,  4, nil,       none, "AbsoluteURL as CFURLVRK")                                                              \
    METHOD(cls,  5, nil,       none, "BaseURL as CFURLVRK")                                                                  \
    METHOD(cls,  6, nil,       none, "Str as CFStringVRK")                                                                   \
    METHOD(cls,  7, false,     none, "CanBeDecomposed as Boolean")                                                           \
    METHOD(cls,  8, nil,       none, "Scheme as CFStringVRK")                                                                \
    METHOD(cls,  9, nil,       none, "DisplayName as CFStringVRK")                                                           \
    METHOD(cls, 10, nil,       none, "Kind as CFStringVRK")                                                                  \
    METHOD(cls, 11, minus_one, none, "Launch as integer")                                                                    \
    METHOD(cls, 12, nil,       none, "NetLocation as CFStringVRK")                                                           \
    METHOD(cls, 13, nil,       none, "Path as CFStringVRK")                                                                  \
    METHOD(cls, 14, nil,       none, "StrictPath as CFStringVRK")                                                            \
    METHOD(cls, 15, false,     none, "isAbsolutePath as Boolean")                                                            \
    METHOD(cls, 16, false,     none, "HasDirectoryPath as Boolean")                                                          \
    METHOD(cls, 17, nil,       none, "PosixFileSystemPath as CFStringVRK")                                                   \
    METHOD(cls, 18, nil,       none, "HFSFileSystemPath as CFStringVRK")                                                     \
    METHOD(cls, 19, nil,       none, "WindowsFileSystemPath as CFStringVRK")                                                 \
    METHOD(cls, 20, nil,       none, "ResourceSpecifier as CFStringVRK")                                                     \
    METHOD(cls, 21, nil,       none, "HostName as CFStringVRK")                                                              \
    METHOD(cls, 22, minus_two, none, "PortNumber as integer")                                                                \
    METHOD(cls, 23, nil,       none, "UserName as CFStringVRK")                                                              \
    METHOD(cls, 24, nil,       none, "Password as CFStringVRK")                                                              \
    METHOD(cls, 25, nil,       none, "ParameterString(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")              \
    METHOD(cls, 26, nil,       none, "QueryString(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")                  \
    METHOD(cls, 27, nil,       none, "Fragment(charactersToLeaveEscaped as CFStringVRK) as CFStringVRK")                     \
    METHOD(cls, 28, nil,       none, "PathExtension as CFStringVRK")                                                         \
    METHOD(cls, 29, nil,       none, "LastPathComponent as CFStringVRK")                                                     \
    METHOD(cls, 30, nil,       none, "AppendPathComponent(pathcomponent as CFStringVRK,isDirectory as boolean) as CFURLVRK") \
    METHOD(cls, 31, nil,       none, "AppendPathExtension(extension as CFStringVRK) as CFURLVRK")                            \
    METHOD(cls, 32, nil,       none, "DeleteLastPathComponent as CFURLVRK")                                                  \
    METHOD(cls, 33, nil,       none, "DeletePathExtension as CFURLVRK")
// clang-format on

CF_URL_METHODS(VRK_METHOD_FUNCTIONS, cfURL)
static const MethodDefinition cfURLMethods[] = {CF_URL_METHODS(VRK_METHOD_RECORD, cfURL)};
// The 33 rows split into 28 that give nil, three that give false, Launch with -1 and PortNumber
// with -2. The two negative numbers differ, so a shared test for -1 would miss the port. The
// methods that derive a new URL, such as DeleteLastPathComponent and AppendPathExtension, give nil
// as well, so calls can't be chained: the second call would start from nil. The two Path records
// have to keep different parameters, since their names are the same.
static_assert(countOf(cfURLMethods) == 33);

// This is the last of the 21 classes to be registered, and only then do the global methods follow.
// The records in cfURLGlobals are not part of this table: pluginStartUp hands them over one by
// one, whereas the 33 here go with the class record. CFObjectVRK, registered first, already names
// CFURLVRK as the type of its 12th property. The host writes into this record, so it can't be made
// const, while the method table it points to can be and is.
ClassDefinition cfURLClass = {
    .version = RecordVersion,
    .name = "CFURLVRK",
    .superclass = "CFObjectVRK",
    .methods = cfURLMethods,
    .methodCount = countOf(cfURLMethods),
};
