#include "tools/plugin-inspect/notes.h"

#include <windows.h>

#include <algorithm>

#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

template <typename Text>
bool ascii(const Text &name) {
    return std::all_of(name.begin(), name.end(), [](auto c) { return c >= 0 && c < 0x80; });
}

}  // namespace

// The reader takes an 8-bit path, which holds any file name only in ASCII: a file elsewhere is
// read through a copy of it under an ASCII name.
bool readNotes(const std::wstring &path, Notes &notes, std::string &error) {
    notes.fileName = utf8FromWide(path);
    if (ascii(path)) {
        notes.lines = testhost::readExpectedInterface(notes.fileName, error);
        return error.empty();
    }
    wchar_t folder[MAX_PATH + 1], copy[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    bool copied =
        n && n <= MAX_PATH && GetTempFileNameW(folder, L"pin", 0, copy) && CopyFileW(path.c_str(), copy, FALSE);
    if (copied && ascii(std::wstring(copy))) notes.lines = testhost::readExpectedInterface(utf8FromWide(copy), error);
    if (n && n <= MAX_PATH) DeleteFileW(copy);
    if (copied && ascii(std::wstring(copy)) && error.empty()) return true;
    error = "cannot read " + notes.fileName;
    return false;
}

bool attachNotes(const Notes &notes, Registration &r, std::string &error) {
    const std::vector<testhost::ExpectedLine> &expected = notes.lines;
    const std::vector<std::string> &lines = r.interfaceLines;
    std::string file = "the notes file " + notes.fileName;
    for (size_t i = 0; i < lines.size() || i < expected.size(); ++i) {
        std::string line = i < expected.size() ? "(line " + std::to_string(expected[i].lineNumber) + ")" : "";
        if (i >= expected.size())
            error = file + " ends before what the plugin registered does (missing: " + lines[i] + ")";
        else if (i >= lines.size())
            error = file + " has lines beyond what the plugin registered " + line + ": \"" + expected[i].text + "\"";
        else if (expected[i].text != lines[i])
            error = file + " does not match what the plugin registered " + line + ": the file says \"" +
                    expected[i].text + "\", the plugin registered \"" + lines[i] + "\"";
        if (!error.empty()) return false;
    }
    // Notes read "returns nil", "does nothing; assignment does nothing", "acts: what it does"; the
    // report shows the last kind without its "acts: ".
    auto readable = [&](int line) {
        std::string n = line >= 0 && static_cast<size_t>(line) < expected.size() ? expected[line].note : "";
        return n.rfind("acts: ", 0) == 0 ? n.substr(6) : n;
    };
    for (Class &c : r.classes) {
        c.note = readable(c.line);
        for (Property &p : c.properties) p.note = readable(p.line);
        for (Method &m : c.methods) m.note = readable(m.line);
    }
    for (Method &m : r.globals) m.note = readable(m.line);
    return true;
}

}  // namespace inspect
