/*
 * Reads a notes file, puts its notes on a registration, and checks the classes it uses from other
 * plugins. readNotes() must come first, as the other two work from the content it fills.
 * attachNotes() finds notes through the line indexes held in the registration, while usesBeside()
 * runs a worker on plugins in the given folder and weighs them with judge().
 */
#include "tools/plugin-inspect/notes.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "testhost/record_check.h"
#include "tools/plugin-inspect/judge.h"
#include "tools/plugin-inspect/supervisor.h"
#include "tools/plugin-inspect/text_encoding.h"

namespace inspect {

namespace {

// The test for c >= 0 matters where char is signed, since bytes from 0x80 up are negative there.
// Empty text counts as ASCII.
template <typename Text>
bool ascii(const Text &name) {
    return std::all_of(name.begin(), name.end(), [](auto c) { return c >= 0 && c < 0x80; });
}

}  // namespace

// The reader takes an 8-bit path, which holds any file name only in ASCII: a file elsewhere is
// read through a copy of it under an ASCII name.
bool readNotes(const std::wstring &path, Notes &notes, std::string &error) {
    notes.fileName = utf8FromWide(path);
    WIN32_FILE_ATTRIBUTE_DATA facts;
    // If the attributes cannot be read, the size test is passed over and the failure is left to
    // the reading below.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts) &&
        ((static_cast<unsigned long long>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow) > MaxNotesBytes) {
        error =
            notes.fileName + " is larger than the " + std::to_string(MaxNotesBytes >> 20) + " MiB a notes file may be";
        return false;
    }
    if (ascii(path)) {
        notes.content = testhost::readNotesFile(notes.fileName, error);
        notes.content.file = notes.fileName;
        // Success is judged by `error` alone, so the caller should pass it in empty.
        return error.empty();
    }
    wchar_t folder[MAX_PATH + 1], copy[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempFileNameW with 0 creates the file itself, so CopyFileW must be allowed to overwrite
    // (FALSE) or it would fail.
    bool copied =
        n && n <= MAX_PATH && GetTempFileNameW(folder, L"pin", 0, copy) && CopyFileW(path.c_str(), copy, FALSE);
    // The temporary folder's own path may not be ASCII, and then the copy is no help either.
    if (copied && ascii(std::wstring(copy))) notes.content = testhost::readNotesFile(utf8FromWide(copy), error);
    // Puts the name the user gave in place of the temporary copy's.
    notes.content.file = notes.fileName;
    if (n && n <= MAX_PATH) DeleteFileW(copy);
    if (copied && ascii(std::wstring(copy)) && error.empty()) return true;
    error = "cannot read " + notes.fileName;
    return false;
}

void attachNotes(const Notes &notes, Registration &r) {
    const std::vector<testhost::NotesLine> &expected = notes.content.lines;
    // Notes read "returns nil", "does nothing; assignment does nothing", "acts: what it does"; the
    // report shows the last kind without its "acts: ".
    auto readable = [&](int line) {
        // A negative or too large index means no note and gives an empty text.
        std::string n = line >= 0 && static_cast<size_t>(line) < expected.size() ? expected[line].note : "";
        return n.rfind("acts: ", 0) == 0 ? n.substr(6) : n;
    };
    for (Class &c : r.classes) {
        c.note = readable(c.line);
        for (Property &p : c.properties) p.note = readable(p.line);
        for (Method &m : c.methods) m.note = readable(m.line);
        for (Event &e : c.events) e.note = readable(e.line);
    }
    for (Method &m : r.globals) m.note = readable(m.line);
}

std::vector<std::string> usesBeside(const Notes &notes, const std::wstring &folder, DWORD timeoutMs) {
    std::vector<std::string> out;
    std::map<std::string, Verdict> inspected;                 // by plugin, each inspected once
    std::map<std::string, std::vector<std::string>> classes;  // its classes' folded names
    for (const testhost::NotesUse &use : notes.content.uses) {
        std::wstring path = folder + wideFromUtf8(use.plugin) + L".dll";
        // A plugin that is not in the folder is passed over without a line.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        if (!inspected.count(use.plugin)) {
            // Runs without notes. Each different plugin may take up to the whole time-out, one
            // after another.
            WorkerOutcome w = superviseWorker(path, L"", timeoutMs);
            inspected[use.plugin] = judge(w, timeoutMs, use.plugin + ".dll");
            // Extensions add to host classes, so they do not count as classes this plugin
            // registers.
            for (const Class &c : w.report.registration.classes)
                if (!c.extension) classes[use.plugin].push_back(testhost::foldedClassName(c.name));
        }
        const Verdict &v = inspected[use.plugin];
        // A plugin with no classes gets an empty list here, so the search below finds nothing.
        const std::vector<std::string> &names = classes[use.plugin];
        std::string at = notes.fileName + ":" + std::to_string(use.lineNumber) + ": uses \"" + use.type + "\" from " +
                         use.plugin + ", but " + use.plugin + ".dll beside it ";
        if (!v.report)
            out.push_back(at + "could not be inspected (exit " + std::to_string(v.code) + ")");
        else if (std::find(names.begin(), names.end(), testhost::foldedClassName(use.type)) == names.end())
            out.push_back(at + "registers no class \"" + use.type + "\"");
    }
    return out;
}

}  // namespace inspect
