// Reads a method or event declaration: a name, an optional parameter list of "name as type"
// separated by commas, and an optional " as type" result. The word "as" is matched in any case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testhost {

enum class ValueKind { None, Integer, Boolean, Single, Double, String, Object };

// The representation of a declared type (case-insensitive): Integer, Boolean, Single, Double and
// String by name, every other type (class names, "object", "memoryblock", ...) an object.
ValueKind kindOfType(std::string_view type);
const char *kindName(ValueKind kind);

struct Parameter {
    std::string name, type;
};

struct Declaration {
    std::string name;
    std::vector<Parameter> parameters;
    std::string result;  // empty: no result
    bool valid = false;
};

Declaration parseDeclaration(std::string_view text);

}  // namespace testhost
