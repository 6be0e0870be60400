// Functions that give a fixed result, one per table row, defined from the row's result word:
//
//     VRK_FIXED_FUNCTION(false, window_method_1)   ->  bool window_method_1() { return false; }
//     VRK_FUNCTION_WORD(false, window_method_1)    ->  the function, for the record word
//     VRK_FUNCTION_WORD(none, window_method_1)     ->  null: the record has no such function
//
// A fixed function reads none of its arguments. Under cdecl the caller removes the arguments, so
// the host may call it with the instance, the declared parameters and an assigned value alike.
// Each row gets a function of its own: rows never share one unless a table says they do.
#pragma once

#include <cstdint>

#include "host/records.h"

#define VRK_FIXED_false(fn)       extern "C" { static bool fn() { return false; } }
#define VRK_FIXED_true(fn)        extern "C" { static bool fn() { return true; } }
#define VRK_FIXED_nil(fn)         extern "C" { static void *fn() { return nullptr; } }
#define VRK_FIXED_zero(fn)        extern "C" { static int32_t fn() { return 0; } }
#define VRK_FIXED_minus_one(fn)   extern "C" { static int32_t fn() { return -1; } }
#define VRK_FIXED_double_zero(fn) extern "C" { static double fn() { return 0.0; } }
#define VRK_FIXED_single_zero(fn) extern "C" { static float fn() { return 0.0f; } }
#define VRK_FIXED_nothing(fn)     extern "C" { static void fn() {} }
#define VRK_FIXED_none(fn)

#define VRK_FIXED_FUNCTION(result, fn) VRK_FIXED_##result(fn)

#define VRK_WORD_false(fn)       VRK_FUNCTION(fn)
#define VRK_WORD_true(fn)        VRK_FUNCTION(fn)
#define VRK_WORD_nil(fn)         VRK_FUNCTION(fn)
#define VRK_WORD_zero(fn)        VRK_FUNCTION(fn)
#define VRK_WORD_minus_one(fn)   VRK_FUNCTION(fn)
#define VRK_WORD_double_zero(fn) VRK_FUNCTION(fn)
#define VRK_WORD_single_zero(fn) VRK_FUNCTION(fn)
#define VRK_WORD_nothing(fn)     VRK_FUNCTION(fn)
#define VRK_WORD_none(fn)        nullptr

#define VRK_FUNCTION_WORD(result, fn) VRK_WORD_##result(fn)
