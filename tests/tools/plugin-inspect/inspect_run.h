// Runs plugin-inspect.exe as a user would and collects what it did: exit code, standard output
// and error, how long it took, and whether any process it started was still alive after it ended.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

namespace inspecttest {

struct Outcome {
    DWORD exitCode = ~0u;
    std::string out, err;
    DWORD milliseconds = 0;
    int leftOver = -1;  // processes of its job still alive once it had ended
};

struct RunOptions {
    std::wstring directory;     // working directory; empty: the test's own
    bool stdoutClosed = false;  // standard output is a pipe nobody reads any more
    DWORD killAfterMs = 0;      // end plugin-inspect from outside after this long (0: never)
};

// `arguments` is the command line after the program name, in UTF-8.
Outcome inspect(const std::string &arguments, const RunOptions &options = {});

// Lines in a text (its newline characters).
int lineCount(const std::string &s);

// A run's standard output read into `report` as one JSON value and nothing else, in valid UTF-8;
// when it is not one, a failure that says why and shows the output.
::testing::AssertionResult readReport(const Outcome &run, nlohmann::json &report);

std::wstring wide(const std::string &utf8);
std::string fileBytes(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

}  // namespace inspecttest

namespace nlohmann {

// GoogleTest prints a JSON value as its text; it would otherwise walk the value as a container, in
// which a number holds itself.
inline void PrintTo(const json &value, std::ostream *out) { *out << value.dump(); }

}  // namespace nlohmann
