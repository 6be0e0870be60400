// Reads the notes files of the test tree (tests/interface/<Plugin>.txt).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testhost/notes_file.h"

namespace testsupport {

// The path of a notes file of the test tree, or of the directory that the
// environment's VRK_INTERFACE_DIR names (script/docs checks the files of its own checkout).
inline std::string notesFilePath(const std::string &name) {
    const char *dir = std::getenv("VRK_INTERFACE_DIR");
    return std::string(dir && *dir ? dir : VRK_INTERFACE_DIR) + "/" + name;
}

// The lines of a notes file; a file that cannot be read fails the test.
inline std::vector<testhost::NotesLine> notesLines(const std::string &name) {
    std::string error;
    auto expected = testhost::readNotesLines(notesFilePath(name), error);
    EXPECT_EQ(error, "");
    return expected;
}

}  // namespace testsupport
