// Row macros for the CF class and global tables.
//
// Each table is one list macro with one row per record, in registration order. A file expands the
// list twice: once with the CF_DEFINE_* macros, which define one function per row, and once with
// the CF_*_RECORD macros, which build the table. The functions a row defines are named after
// CF_PREFIX, which the file defines around the two expansions and undefines afterwards:
//
//     #define CF_PREFIX cf_array
//     CF_ARRAY_METHODS(CF_DEFINE_FIXED)                     ->  cf_array_method_1 ... _8
//     static const MethodDefinition cfArrayMethods[] = {CF_ARRAY_METHODS(CF_FIXED_RECORD)};
//     #undef CF_PREFIX
//
// Result words are those of host/fixed_results.h (nil, false, zero, minus_one, minus_two,
// double_zero, single_zero, nothing). A prefix names one class or one global table, so no two
// classes ever share a function.
#pragma once

#include "host/fixed_results.h"
#include "host/records.h"

#define CF_CAT_(a, b) a##b
#define CF_CAT(a, b) CF_CAT_(a, b)

#define CF_METHOD_FUNCTION(n) CF_CAT(CF_PREFIX, CF_CAT(_method_, n))
#define CF_GETTER_FUNCTION(n) CF_CAT(CF_PREFIX, CF_CAT(_property_, CF_CAT(n, _get)))
#define CF_GLOBAL_FUNCTION(n) CF_CAT(CF_PREFIX, CF_CAT(_global_, n))
#define CF_DESTRUCTOR CF_CAT(CF_PREFIX, _destructor)

// ---- Methods ---------------------------------------------------------------------------------
// FIXED(#, result, declaration): a function of its own giving the result; no assignment.
// CLOSE(#, declaration): the class's destructor, CF_PREFIX_destructor, written by hand.

#define CF_DEFINE_FIXED(n, result, declaration) VRK_FIXED_FUNCTION(result, CF_METHOD_FUNCTION(n))
#define CF_FIXED_RECORD(n, result, declaration) {VRK_FUNCTION_WORD(result, CF_METHOD_FUNCTION(n)), nullptr, declaration},

#define CF_DEFINE_CLOSE(n, declaration)
#define CF_CLOSE_RECORD(n, declaration) {VRK_FUNCTION(CF_DESTRUCTOR), nullptr, declaration},

// ---- Properties ------------------------------------------------------------------------------
// STANDARD(#, name, type, offset): the host reads and writes the slot at `offset` itself.
// GETTER(#, result, name, type): read only, through a getter of its own giving the result.

#define CF_DEFINE_STANDARD(n, nameText, typeText, offset)
#define CF_STANDARD_RECORD(n, nameText, typeText, offset)                                         \
    {.name = nameText, .type = typeText, .getter = VRK_STANDARD_ACCESSOR, .setter = VRK_STANDARD_ACCESSOR, \
     .param = offset},

#define CF_DEFINE_GETTER(n, result, nameText, typeText) VRK_FIXED_FUNCTION(result, CF_GETTER_FUNCTION(n))
#define CF_GETTER_RECORD(n, result, nameText, typeText) \
    {.name = nameText, .type = typeText, .getter = VRK_FUNCTION_WORD(result, CF_GETTER_FUNCTION(n))},

// ---- Global functions ------------------------------------------------------------------------
// GLOBAL(#, result, declaration): a function of its own giving the result.
// CONSTANT(#, declaration): a function of its own giving the record number itself.

#define CF_DEFINE_GLOBAL(n, result, declaration) VRK_FIXED_FUNCTION(result, CF_GLOBAL_FUNCTION(n))
#define CF_GLOBAL_RECORD(n, result, declaration) {VRK_FUNCTION_WORD(result, CF_GLOBAL_FUNCTION(n)), nullptr, declaration},

#define CF_DEFINE_CONSTANT(n, declaration) VRK_FIXED_INTEGER(n, CF_GLOBAL_FUNCTION(n))
#define CF_CONSTANT_RECORD(n, declaration) {VRK_FUNCTION(CF_GLOBAL_FUNCTION(n)), nullptr, declaration},
