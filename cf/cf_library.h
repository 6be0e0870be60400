// What the CF object library hands to the host at start-up: 21 class records and 4 tables of
// global functions.
#pragma once

#include "host/records.h"

// The base class (object.cpp).
extern ClassDefinition cfObjectClass;

// Strings, booleans, numbers and binary data (string_number.cpp).
extern ClassDefinition cfStringClass;
extern ClassDefinition cfMutableStringClass;
extern ClassDefinition cfBooleanClass;
extern ClassDefinition cfNumberClass;
extern ClassDefinition cfBinaryDataClass;
extern ClassDefinition cfMutableBinaryDataClass;

// Dictionaries, arrays, sets and bags, with the list classes (collections.cpp).
extern ClassDefinition cfDictionaryClass;
extern ClassDefinition cfMutableDictionaryClass;
extern ClassDefinition cfDictionaryListClass;
extern ClassDefinition cfArrayClass;
extern ClassDefinition cfMutableArrayClass;
extern ClassDefinition cfSetListClass;
extern ClassDefinition cfSetClass;
extern ClassDefinition cfMutableSetClass;
extern ClassDefinition cfBagClass;
extern ClassDefinition cfMutableBagClass;
extern ClassDefinition cfBagListClass;

// Character sets and URLs (url_charset.cpp).
extern ClassDefinition cfCharacterSetClass;
extern ClassDefinition cfMutableCharacterSetClass;
extern ClassDefinition cfURLClass;

// The global functions, one table per group, each in registration order (globals.cpp).
extern const MethodDefinition cfCharacterSetGlobals[16];
extern const MethodDefinition cfURLGlobals[9];
extern const MethodDefinition cfObjectGlobals[42];
extern const MethodDefinition cfLibraryGlobals[4];
