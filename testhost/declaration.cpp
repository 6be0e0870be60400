/*
 * Turns the text of a method or event declaration into a Declaration, and type names into a
 * ValueKind. parseDeclaration() cuts the text at its parentheses and leaves each "name as type"
 * pair to splitAs(). Matching is done on lowercased copies, while the pieces kept are cut from the
 * text as written. Text that cannot be read comes back with `valid` false rather than as an
 * exception.
 */
#include "testhost/declaration.h"

#include <cctype>

namespace testhost {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values.
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Splits "x as T" at its last " as " (any case) into name and type.
bool splitAs(std::string_view text, std::string &name, std::string &type) {
    std::string l = lower(text);
    // Lowercasing keeps the length, so a position found in `l` also fits `text`.
    size_t at = l.rfind(" as ");
    if (at == std::string::npos) return false;
    name = std::string(trim(text.substr(0, at)));
    type = std::string(trim(text.substr(at + 4)));
    return !name.empty() && !type.empty();
}

}  // namespace

ValueKind kindOfType(std::string_view type) {
    std::string t = lower(type);
    // Only an empty type gives None; an unknown word falls through to Object.
    if (t.empty()) return ValueKind::None;
    if (t == "integer") return ValueKind::Integer;
    if (t == "boolean") return ValueKind::Boolean;
    if (t == "single") return ValueKind::Single;
    if (t == "double") return ValueKind::Double;
    if (t == "string") return ValueKind::String;
    return ValueKind::Object;
}

const char *kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::Integer: return "integer";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Single: return "single";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::Object: return "object";
    }
    return "?";
}

Declaration parseDeclaration(std::string_view text) {
    Declaration d;
    size_t open = text.find('(');
    std::string_view head = text, tail;
    if (open != std::string_view::npos) {
        size_t close = text.find(')', open);
        // Early returns leave `valid` false, though `parameters` may already hold the items read
        // so far.
        if (close == std::string_view::npos) return d;
        head = text.substr(0, open);
        std::string_view list = text.substr(open + 1, close - open - 1);
        tail = text.substr(close + 1);
        while (!trim(list).empty()) {
            size_t comma = list.find(',');
            std::string_view item = list.substr(0, comma);
            Parameter p;
            if (!splitAs(item, p.name, p.type)) return d;
            d.parameters.push_back(p);
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
        std::string t = lower(tail);
        if (!trim(tail).empty()) {
            // What follows the parenthesis must start with " as ": the tail " as Boolean" gives
            // the result "Boolean".
            if (t.rfind(" as ", 0) != 0) return d;
            d.result = std::string(trim(tail.substr(4)));
        }
        d.name = std::string(trim(head));
    } else {
        std::string name, type;
        if (splitAs(text, name, type)) {
            d.name = name;
            d.result = type;
        } else {
            d.name = std::string(trim(text));
        }
    }
    // A space left in the name marks text that did not split: " as Boolean" has no name before its
    // " as ", so the whole text becomes the name and is refused.
    d.valid = !d.name.empty() && d.name.find(' ') == std::string::npos;
    return d;
}

}  // namespace testhost
