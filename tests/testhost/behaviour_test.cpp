// The notes on what a record's functions do on Windows, read (testhost/behaviour.h).
#include <gtest/gtest.h>

#include <string>

#include "testhost/behaviour.h"

using namespace testhost;

namespace {

TEST(Behaviours, ReadTheNotesOfRecordLines) {
    struct Case {
        const char *note;
        Behaviour::Reading reading;
        int32_t integer;
        bool assignmentDoesNothing;
    };
    // The integer column matters for ReturnsInteger; the other readings leave it at 0. "returns
    // 0.0" is told from an integer by its decimal point, and the part after the semicolon sets its
    // flag without changing the reading.
    const Case cases[] = {
        {"returns false", Behaviour::ReturnsFalse, 0, false},
        {"returns true", Behaviour::ReturnsTrue, 0, false},
        {"returns nil; assignment does nothing", Behaviour::ReturnsNil, 0, true},
        {"returns 0.0", Behaviour::ReturnsZeroPoint, 0, false},
        {"returns -2", Behaviour::ReturnsInteger, -2, false},
        {"returns 12", Behaviour::ReturnsInteger, 12, false},
        {"does nothing", Behaviour::DoesNothing, 0, false},
        {"acts: shows a message box", Behaviour::Acts, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        // A fresh string for each note, so that a message from one cannot be blamed on the next.
        std::string error;
        Behaviour b = parseBehaviour(c.note, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(b.reading, c.reading);
        EXPECT_EQ(b.integer, c.integer);
        EXPECT_EQ(b.assignmentDoesNothing, c.assignmentDoesNothing);
    }
    // A number must be read to its end: "returns 1x" is refused rather than taken as 1.
    for (const char *bad : {"returns", "returns 1x", "gives false", ""}) {
        std::string error;
        parseBehaviour(bad, error);
        EXPECT_NE(error, "") << bad;
    }
}

}  // namespace
