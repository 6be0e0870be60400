// What a plugin registered at start-up, as plugin-inspect prints it: plain text, JSON or a one-line
// summary; all UTF-8, all made from the recorded registration. Pages are refdocs' (vrk-docs).
#pragma once

#include <string>
#include <vector>

#include "tools/plugin-inspect/model_names.h"

namespace inspect {

enum class Format { Text, Json, Summary };

// The consistency findings (inconsistencies) appear in the JSON when there are any.
std::string report(const Registration &r, Format format);

}  // namespace inspect
