// Registrations whose records are each readable but do not hold together as a whole: a superclass
// loop or a superclass nobody has, a class registered twice, an absurd dataSize, an empty name or
// declaration, a record version announced other than once or other than 6.
#pragma once

#include <string>
#include <vector>

#include "tools/plugin-inspect/registration.h"

namespace inspect {

// The record version plugins of this host announce.
inline constexpr uint32_t ExpectedRecordVersion = 6;
// More plugin data per instance than any class of this host could sensibly want.
inline constexpr uint32_t MaxDataSize = 1u << 20;
// Host classes a plugin class may name as its superclass besides its own classes; the host
// classes a plugin extends count as well.
inline constexpr const char *KnownHostClasses[] = {"Object", "window", "application", "PopupMenu"};

// One line per finding, in registration order; empty when all holds together.
std::vector<std::string> findings(const Registration &r);

}  // namespace inspect
