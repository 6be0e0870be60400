// Checks a file before Windows maps it: a whole, loadable 32-bit x86 DLL.
#pragma once

#include <string>

namespace inspect {

// Empty when `path` holds a complete PE32 x86 DLL; otherwise what is wrong, in a few words.
std::string checkPluginFile(const std::string &path);

}  // namespace inspect
