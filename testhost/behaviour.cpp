/*
 * Turns a note into a Behaviour: the assignment suffix comes off first, then the rest is matched
 * against fixed phrases and last against a whole number.
 */
#include "testhost/behaviour.h"

#include <cstdlib>

namespace testhost {

Behaviour parseBehaviour(const std::string &note, std::string &error) {
    Behaviour b;
    std::string reading = note;
    const std::string assignment = "; assignment does nothing";
    // The exact comparisons below must see the reading alone: "returns nil; assignment does
    // nothing" is compared as "returns nil". The size test keeps the subtraction from wrapping on
    // a shorter note.
    if (reading.size() >= assignment.size() &&
        reading.compare(reading.size() - assignment.size(), assignment.size(), assignment) == 0) {
        b.assignmentDoesNothing = true;
        reading.erase(reading.size() - assignment.size());
    }
    if (reading.rfind("acts: ", 0) == 0)
        b.reading = Behaviour::Acts;
    else if (reading == "returns false")
        b.reading = Behaviour::ReturnsFalse;
    else if (reading == "returns true")
        b.reading = Behaviour::ReturnsTrue;
    else if (reading == "returns nil")
        b.reading = Behaviour::ReturnsNil;
    else if (reading == "returns 0.0")
        b.reading = Behaviour::ReturnsZeroPoint;
    else if (reading == "does nothing")
        b.reading = Behaviour::DoesNothing;
    else if (reading == "no function")
        b.reading = Behaviour::NoFunction;
    else if (reading.rfind("returns ", 0) == 0) {
        std::string number = reading.substr(8);
        char *end = nullptr;
        long value = std::strtol(number.c_str(), &end, 10);
        // strtol must use up the text: "returns -1" gives -1, while "returns 0.5" stops at the
        // point and is an error, leaving the reading Unknown.
        if (number.empty() || *end)
            error = "unreadable behaviour: " + note;
        else {
            b.reading = Behaviour::ReturnsInteger;
            b.integer = static_cast<int32_t>(value);
        }
    } else {
        error = "unreadable behaviour: " + note;
    }
    return b;
}

}  // namespace testhost
