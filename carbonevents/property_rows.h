// Property records of the Carbon events library, one row each, for its property tables.
//
//     SLOT_PROPERTY(group, name, type, offset)            the host reads and writes the slot itself
//     READ_ONLY_SLOT_PROPERTY(group, name, type, offset)  the host reads the slot; no assignment
//     SLOT_PROPERTY_WITH_SETTER(group, name, type, setter, offset)  the host reads the slot itself
//     FUNCTION_PROPERTY(group, name, type, getter, setter, param)
//
// `group` is a text or NoGroup (null, which is not the same as the empty text). With
// StandardAccessor the offset is the param word: the slot's place in the class's plugin data.
#pragma once

#include "host/records.h"

constexpr const char *NoGroup = nullptr;

#define SLOT_PROPERTY(group, name, type, offset) \
    {group, name, type, 0, VRK_STANDARD_ACCESSOR, VRK_STANDARD_ACCESSOR, offset}
#define READ_ONLY_SLOT_PROPERTY(group, name, type, offset) \
    {group, name, type, 0, VRK_STANDARD_ACCESSOR, nullptr, offset}
#define SLOT_PROPERTY_WITH_SETTER(group, name, type, setter, offset) \
    {group, name, type, 0, VRK_STANDARD_ACCESSOR, VRK_FUNCTION(setter), offset}
#define FUNCTION_PROPERTY(group, name, type, getter, setter, param) \
    {group, name, type, 0, VRK_FUNCTION(getter), VRK_FUNCTION(setter), param}
