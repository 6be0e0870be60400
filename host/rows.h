// The vocabulary every record table of a plugin is written in: four row kinds, the words
// their function columns use, and the rule that names each function a row owns.
//
// A table is one list macro with one row per record, in registration order, under a one-line
// title. The list takes the row kind it is written in and a stem (its class's, or a global
// table's: below), and hands the stem to every row. A file expands the list twice: once with the
// kind's _FUNCTIONS macro, which defines the functions the rows own, and once with its _RECORD
// macro, which builds the table.
//
//     // ShelfBook methods, in registration order.
//     #define SHELF_BOOK_METHODS(METHOD, cls)                                (each line ends in \)
//         METHOD(cls, 1, nil,  none,    "Page(index as integer) as ShelfPage")
//         METHOD(cls, 2, true, nothing, "Visible as boolean")
//
//     SHELF_BOOK_METHODS(VRK_METHOD_FUNCTIONS, shelfBook)
//     static const MethodDefinition shelfBookMethods[] = {SHELF_BOOK_METHODS(VRK_METHOD_RECORD, shelfBook)};
//
// defines shelfBook_method_1, shelfBook_method_2 and shelfBook_method_2_assign, then the two records. Every
// kind has both macros here, those with nothing to define included, so a file never defines a kind
// of its own and no list is ever undefined.
//
// ---- Row kinds -------------------------------------------------------------------------------
//
//     METHOD  (cls, #, reading, assignment, declaration)         a method of a class or an extension
//     PROPERTY(cls, #, getter, setter, param, group, name, type)  a property
//     EVENT   (cls, #, declaration)                               an event
//     GLOBAL  (cls, #, function, declaration)                     a global method; never assignable
//
// `#` is the record's number in its table, counted from 1. Texts come last, so the short columns
// stay aligned. `group` is a text or NoGroup (null, which is not the empty text); `param` is the
// property's param word: for StandardAccessor, the slot's offset in the class's plugin data.
//
// ---- Names -----------------------------------------------------------------------------------
//
// The stem is the registered name in lower camel case, without a suffix the plugin's names share
// ("VRK": shelfBook for ShelfBookVRK; window for the extension of "window"); a global table, whose
// records register under no name, takes a stem no other global table of the plugin has, by custom
// the stem of the class its methods go with (window, cfURL; a new project's, its class's). Every
// plugin function is named after its stem and its record:
//
//     <stem>_method_<#>          <stem>_method_<#>_assign     a METHOD row's two functions
//     <stem>_property_<#>_get    <stem>_property_<#>_set      a PROPERTY row's two functions
//     <stem>_global_<#>                                       a GLOBAL row's function
//     <stem>_constructor         <stem>_destructor            a class's own two
//
// and every record after its stem: <stem>Class, <stem>Extension; its tables <stem>Properties,
// <stem>Methods, <stem>Events; a global table <stem>Globals. The stem in a name keeps two classes
// from ever sharing a function.
//
// ---- Function words --------------------------------------------------------------------------
//
//     false true nil zero minus_one minus_two double_zero single_zero nothing
//                     a function of the row's own giving that fixed result (see below)
//     record_number   (GLOBAL) a function of its own giving the record's number
//     written         the function written by hand under the row's own name, above the table
//     same_as(fn)     a function handed over already, by its name: an earlier row's
//                     ("same function as record n") or the class's destructor ("Close")
//     none            no function: the word is null (no assignment, a read-only property)
//     standard        (PROPERTY) StandardAccessor: the host reads or writes the slot itself
//     single_slot     (PROPERTY) a function of its own that reads or writes the Single at `param`
//                     of the class's plugin data bit for bit: the value never passes through a
//                     floating-point register on its way in. Needs the class record <stem>Class.
//
// A fixed function reads none of its arguments. Under cdecl the caller removes the arguments, so
// the host may call it with the instance, the declared parameters and an assigned value alike. A
// Boolean result is `bool`, 0 or 1 in AL, the 8 bits the host reads; 0.0 comes back in the
// floating-point register, in the declared precision.
#pragma once

#include <cstdint>

#include "host/records.h"

// A property's group word when it has none.
constexpr const char *NoGroup = nullptr;

// clang-format off

// ---- Fixed results ---------------------------------------------------------------------------

#define VRK_FIXED_false(fn)       extern "C" { static bool fn() { return false; } }
#define VRK_FIXED_true(fn)        extern "C" { static bool fn() { return true; } }
#define VRK_FIXED_nil(fn)         extern "C" { static void *fn() { return nullptr; } }
#define VRK_FIXED_zero(fn)        extern "C" { static int32_t fn() { return 0; } }
#define VRK_FIXED_minus_one(fn)   extern "C" { static int32_t fn() { return -1; } }
#define VRK_FIXED_minus_two(fn)   extern "C" { static int32_t fn() { return -2; } }
#define VRK_FIXED_double_zero(fn) extern "C" { static double fn() { return 0.0; } }
#define VRK_FIXED_single_zero(fn) extern "C" { static float fn() { return 0.0f; } }
#define VRK_FIXED_nothing(fn)     extern "C" { static void fn() {} }

// A function of its own giving a fixed result, for the functions a class record names directly:
//
//     VRK_FIXED_FUNCTION(nothing, menu_destructor)  ->  void menu_destructor() {}
#define VRK_FIXED_FUNCTION(result, fn) VRK_FIXED_##result(fn)

// ---- Function words, one column at a time -----------------------------------------------------
// VRK_COLUMN_FUNCTIONS defines what a column's word owns; VRK_COLUMN_WORD gives the record word.
// Both take the word, then the row's own function name, the stem, the record number, the param
// word and the role (get or set in a property, call or assign elsewhere).

#define VRK_COLUMN_FUNCTIONS(word, ...) VRK_COLUMN_FUNCTIONS_##word(__VA_ARGS__)
#define VRK_COLUMN_WORD(word, ...)      VRK_COLUMN_WORD_##word(__VA_ARGS__)

#define VRK_COLUMN_FUNCTIONS_false(fn, ...)       VRK_FIXED_false(fn)
#define VRK_COLUMN_FUNCTIONS_true(fn, ...)        VRK_FIXED_true(fn)
#define VRK_COLUMN_FUNCTIONS_nil(fn, ...)         VRK_FIXED_nil(fn)
#define VRK_COLUMN_FUNCTIONS_zero(fn, ...)        VRK_FIXED_zero(fn)
#define VRK_COLUMN_FUNCTIONS_minus_one(fn, ...)   VRK_FIXED_minus_one(fn)
#define VRK_COLUMN_FUNCTIONS_minus_two(fn, ...)   VRK_FIXED_minus_two(fn)
#define VRK_COLUMN_FUNCTIONS_double_zero(fn, ...) VRK_FIXED_double_zero(fn)
#define VRK_COLUMN_FUNCTIONS_single_zero(fn, ...) VRK_FIXED_single_zero(fn)
#define VRK_COLUMN_FUNCTIONS_nothing(fn, ...)     VRK_FIXED_nothing(fn)
#define VRK_COLUMN_FUNCTIONS_record_number(fn, cls, n, ...) \
    extern "C" { static int32_t fn() { return n; } }
#define VRK_COLUMN_FUNCTIONS_single_slot(fn, cls, n, offset, role) VRK_SINGLE_SLOT_##role(fn, cls, offset)
#define VRK_COLUMN_FUNCTIONS_written(...)
#define VRK_COLUMN_FUNCTIONS_same_as(other) VRK_ROW_NAME_UNUSED
#define VRK_COLUMN_FUNCTIONS_none(...)
#define VRK_COLUMN_FUNCTIONS_standard(...)

#define VRK_COLUMN_WORD_false(fn, ...)         VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_true(fn, ...)          VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_nil(fn, ...)           VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_zero(fn, ...)          VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_minus_one(fn, ...)     VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_minus_two(fn, ...)     VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_double_zero(fn, ...)   VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_single_zero(fn, ...)   VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_nothing(fn, ...)       VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_record_number(fn, ...) VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_single_slot(fn, ...)   VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_written(fn, ...)       VRK_FUNCTION(fn)
#define VRK_COLUMN_WORD_same_as(other)         VRK_FUNCTION(other) VRK_ROW_NAME_UNUSED
#define VRK_COLUMN_WORD_none(...)              nullptr
#define VRK_COLUMN_WORD_standard(...)          VRK_STANDARD_ACCESSOR

// same_as(fn) names its function itself: the row's own name and the rest, which follow it in
// parentheses, are dropped.
#define VRK_ROW_NAME_UNUSED(...)

// The Single accessors. The getter hands the stored single back as the floating-point result;
// the setter takes the value's bits as an integer word. Neither reads the param word.
#define VRK_SINGLE_SLOT_get(fn, cls, offset) \
    extern "C" { static float fn(HostObject instance, uint32_t) { return field<float>(instance, cls##Class, offset); } }
#define VRK_SINGLE_SLOT_set(fn, cls, offset)                                  \
    extern "C" {                                                              \
    static void fn(HostObject instance, uint32_t, uint32_t bits) {            \
        field<uint32_t>(instance, cls##Class, offset) = bits;                 \
    }                                                                         \
    }

// ---- Row kinds ---------------------------------------------------------------------------------

#define VRK_METHOD_FUNCTIONS(cls, n, reading, assignment, declarationText)     \
    VRK_COLUMN_FUNCTIONS(reading, cls##_method_##n, cls, n, 0, call)           \
    VRK_COLUMN_FUNCTIONS(assignment, cls##_method_##n##_assign, cls, n, 0, assign)
#define VRK_METHOD_RECORD(cls, n, reading, assignment, declarationText)                          \
    {.function = VRK_COLUMN_WORD(reading, cls##_method_##n, cls, n, 0, call),                    \
     .assignFunction = VRK_COLUMN_WORD(assignment, cls##_method_##n##_assign, cls, n, 0, assign), \
     .declaration = declarationText},

#define VRK_PROPERTY_FUNCTIONS(cls, n, getterWord, setterWord, paramWord, groupText, nameText, typeText) \
    VRK_COLUMN_FUNCTIONS(getterWord, cls##_property_##n##_get, cls, n, paramWord, get)                 \
    VRK_COLUMN_FUNCTIONS(setterWord, cls##_property_##n##_set, cls, n, paramWord, set)
#define VRK_PROPERTY_RECORD(cls, n, getterWord, setterWord, paramWord, groupText, nameText, typeText) \
    {.group = groupText,                                                                           \
     .name = nameText,                                                                             \
     .type = typeText,                                                                             \
     .getter = VRK_COLUMN_WORD(getterWord, cls##_property_##n##_get, cls, n, paramWord, get),      \
     .setter = VRK_COLUMN_WORD(setterWord, cls##_property_##n##_set, cls, n, paramWord, set),      \
     .param = paramWord},

#define VRK_EVENT_FUNCTIONS(cls, n, declarationText)
#define VRK_EVENT_RECORD(cls, n, declarationText) {.declaration = declarationText},

#define VRK_GLOBAL_FUNCTIONS(cls, n, functionWord, declarationText) \
    VRK_COLUMN_FUNCTIONS(functionWord, cls##_global_##n, cls, n, 0, call)
#define VRK_GLOBAL_RECORD(cls, n, functionWord, declarationText) \
    {.function = VRK_COLUMN_WORD(functionWord, cls##_global_##n, cls, n, 0, call), .declaration = declarationText},

// clang-format on
