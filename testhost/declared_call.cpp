/*
 * Checks the kinds of value a test's call passes and reads against a parsed declaration, and words
 * the first disagreement. mismatchOf turns away an unreadable declaration, then asks
 * firstDifference, and builds the full sentence with callText when there is a difference to
 * report. An empty string means the call fits.
 */
#include "testhost/declared_call.h"

namespace testhost {

namespace {

// Nil is -1, which is no enumerator of ValueKind, so it gets its name here and never reaches
// kindName.
const char *valueName(ValueKind kind) { return kind == CallShape::Nil ? "nil" : kindName(kind); }

// The call as the test makes it: the declared name, the kinds it passes, the kind it reads.
std::string callText(const std::string &name, const CallShape &shape) {
    std::string text = name + "(";
    for (size_t i = 0; i < shape.arguments.size(); ++i)
        text += (i ? ", " : "") + std::string(valueName(shape.arguments[i]));
    text += ")";
    if (shape.result != ValueKind::None) text += " as " + std::string(valueName(shape.result));
    return text;
}

bool fits(ValueKind passed, ValueKind declared) {
    // A nil stands for a null String or object; for a number or Boolean it is a mismatch.
    if (passed == CallShape::Nil) return declared == ValueKind::String || declared == ValueKind::Object;
    return passed == declared;
}

std::string firstDifference(const Declaration &declared, const CallShape &shape) {
    // The counts must agree before the loop below, which uses one index for both lists.
    if (shape.arguments.size() != declared.parameters.size())
        return std::to_string(shape.arguments.size()) + " argument" + (shape.arguments.size() == 1 ? "" : "s") +
               " where " + std::to_string(declared.parameters.size()) + " are declared";
    for (size_t i = 0; i < shape.arguments.size(); ++i) {
        const Parameter &p = declared.parameters[i];
        if (!fits(shape.arguments[i], kindOfType(p.type)))
            return "argument " + std::to_string(i + 1) + " (" + p.name + ") is " + valueName(shape.arguments[i]) +
                   " where " + p.type + " is declared";
    }
    ValueKind result = kindOfType(declared.result);
    // A shape with result None accepts whatever is declared, since a void call drops the result.
    // Other kinds must be equal, without the allowance fits makes for nil.
    if (shape.result != ValueKind::None && shape.result != result)
        return "the result is read as " + std::string(valueName(shape.result)) + " where " +
               (declared.result.empty() ? std::string("none") : declared.result) + " is declared";
    return "";
}

}  // namespace

std::string mismatchOf(const std::string &text, const Declaration &declared, const CallShape &shape) {
    if (!declared.valid) return "the declaration " + text + " cannot be read, " + whereItBreaks(declared);
    std::string difference = firstDifference(declared, shape);
    if (difference.empty()) return "";
    return "the call " + callText(declared.name, shape) + " does not match the declaration " + text + ": " + difference;
}

}  // namespace testhost
