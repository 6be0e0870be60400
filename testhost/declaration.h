// Reads a method or event declaration by its grammar:
//
//     declaration := name [ "(" [ parameter { "," [" "] parameter } ] ")" ] [ " as " type ]
//     parameter   := name " as " type
//
// The word "as" and the type names are matched in any case, as the language matches them. A
// declaration that cannot be read so (unbalanced parentheses, an empty name or parameter, a
// parameter or result without a type, text after the result) is not valid, and `error` says where
// it breaks. Extra blanks between the parts read cleanly and are left alone.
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
    bool operator==(const Parameter &) const = default;
};

struct Declaration {
    std::string name;
    std::vector<Parameter> parameters;
    std::string result;  // empty: no result
    bool valid = false;
    // When not valid: what breaks, and the character (1-based) where it does.
    std::string error;
    size_t errorAt = 0;
    // The types it names, parameters first, then the result; and where each begins in the text.
    std::vector<std::string> types() const;
    std::vector<size_t> typeOffsets;
};

Declaration parseDeclaration(std::string_view text);

// "at character N: <error>"; empty for a valid declaration.
std::string whereItBreaks(const Declaration &d);

// The type names every plugin may use without defining them (the property types and the host's
// own value and object types), spelt as the documentation spells them.
inline constexpr const char *KnownTypeNames[] = {
    "Integer", "Boolean", "String", "Single", "Double", "Memoryblock", "Folderitem", "Object", "Window"};
bool isKnownTypeName(std::string_view type);

// Of `candidates`, the one nearest to `name` in edits (without regard to ASCII case), when it is
// near enough to be a likely misspelling; empty when none is.
std::string nearestName(std::string_view name, const std::vector<std::string> &candidates);

}  // namespace testhost
