// What a record's functions do on Windows, as the note after " -- " on its line of an
// notes file (notes_file.h) says it.
#pragma once

#include <cstdint>
#include <string>

namespace testhost {

// What a record's functions do on Windows, from a note:
//   "returns false", "returns true", "returns nil", "returns 0.0", "returns N", "does nothing",
//   or "no function" (a method record whose function word is null),
//   optionally followed by "; assignment does nothing" (for a record with an assignment function),
//   or "acts: <text>" for real Windows behaviour that the fixed-result sweep leaves alone.
struct Behaviour {
    enum Reading {
        Unknown,
        Acts,
        ReturnsFalse,
        ReturnsTrue,
        ReturnsNil,
        ReturnsZeroPoint,
        ReturnsInteger,
        DoesNothing,
        NoFunction
    } reading = Unknown;
    int32_t integer = 0;  // for ReturnsInteger
    bool assignmentDoesNothing = false;
};
// Parses a note; `error` names what could not be read.
Behaviour parseBehaviour(const std::string &note, std::string &error);

}  // namespace testhost
