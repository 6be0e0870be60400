/*
 * Judges what a plugin registered and did against its notes file and returns messages that name a
 * place in that file. judgeAgainstNotes compares the registered lines first and goes on only if
 * they agree, because the type check and the sweep then pair records with notes lines. Names asked
 * of the host's resolver are checked last, once the sweep has added its own.
 * entryPointsOfTheProgram checks the entry lines both ways against the names asked for in a set of
 * tests.
 */
#include "testhost/notes_judgement.h"

#include <algorithm>
#include <regex>

#include "testhost/record_check.h"
#include "testhost/sweep.h"

namespace testhost {

namespace {

bool listed(const NotesFile &notes, const std::string &entry) {
    return std::any_of(
        notes.entries.begin(), notes.entries.end(), [&](const NotesEntry &e) { return e.name == entry; });
}

// Both names are folded before comparing, while listed matches entry names exactly.
bool used(const NotesFile &notes, const std::string &type) {
    return std::any_of(notes.uses.begin(), notes.uses.end(), [&](const NotesUse &u) {
        return foldedClassName(u.type) == foldedClassName(type);
    });
}

std::string notListed(const NotesFile &notes, const std::string &entry, const std::string &when) {
    return notes.file + ": the plugin asked for the host entry point \"" + entry + "\" " + when +
           ", which no entry line lists (entry \"" + entry + "\" -- where it asks for it)";
}

}  // namespace

std::vector<std::string> NotesJudgement::lines() const {
    std::vector<std::string> out = differences;
    out.insert(out.end(), findings.begin(), findings.end());
    return out;
}

std::string locatedSweepFinding(const std::string &finding, const NotesFile &notes) {
    static const std::regex lineWord(R"(^line (\d+) +(.*?)(: gave |: )(.*)$)");
    std::smatch m;
    if (!std::regex_match(finding, m, lineWord)) return notes.file + ": " + finding;
    int number = std::stoi(m[1].str());
    auto line = std::find_if(
        notes.lines.begin(), notes.lines.end(), [&](const NotesLine &e) { return e.lineNumber == number; });
    std::string note = line == notes.lines.end() ? "" : "; the note says \"" + line->note + "\"";
    std::string what = m[3].str() == ": gave " ? "the plugin gave " + m[4].str() : m[4].str();
    return notes.file + ":" + m[1].str() + ": " + m[2].str() + ": " + what + note;
}

std::vector<std::string> typesNotAccountedFor(const Registration &registration, const NotesFile &notes) {
    std::vector<std::string> out;
    for (const UndefinedType &u : undefinedTypes(registration)) {
        if (used(notes, u.type)) continue;
        // u.line is an index from 0, not a file line number, and fits notes.lines only when both
        // sides agree line for line; a negative or too large one leaves the number out.
        std::string at = u.line >= 0 && static_cast<size_t>(u.line) < notes.lines.size()
                             ? ":" + std::to_string(notes.lines[u.line].lineNumber)
                             : "";
        std::string named = describeUndefinedType(u);
        named += named.back() == '?' ? " " : ". ";
        out.push_back(notes.file + at + ": " + named + "If another plugin defines it, a line uses \"" + u.type +
                      "\" from THAT_PLUGIN says so");
    }
    return out;
}

NotesJudgement judgeAgainstNotes(PluginHost &host, const NotesFile &notes) {
    NotesJudgement j;
    std::vector<DescribedLine> described = describeInterface(host);
    j.differences = interfaceDifferences(notes.file, notes.lines, described);
    if (!j.differences.empty()) return j;

    j.findings = typesNotAccountedFor(host.registration(), notes);

    // Taken before the sweep, so log places below it belong to the start: with 3 here, place 2
    // reads "at start-up" and place 3 "in the sweep".
    size_t atStart = host.resolver().requestLog().size();
    SweepResult sweep = sweepFixedResults(host, described, notes.lines);
    for (const std::string &f : sweep.findings) j.findings.push_back(locatedSweepFinding(f, notes));
    j.functionsCalled = sweep.functionsCalled;

    const std::vector<std::string> &asked = host.resolver().requestLog();
    // Keeps a name that is asked for repeatedly to one finding, worded by its first request.
    std::set<std::string> named;
    for (size_t i = 0; i < asked.size(); ++i)
        if (!listed(notes, asked[i]) && named.insert(asked[i]).second)
            j.findings.push_back(notListed(notes, asked[i], i < atStart ? "at start-up" : "in the sweep"));
    return j;
}

std::vector<std::string> entryPointsOfTheProgram(const NotesFile &notes, const std::set<std::string> &asked,
                                                 bool testsFailed) {
    std::vector<std::string> out;
    for (const std::string &name : asked)
        if (!listed(notes, name)) out.push_back(notListed(notes, name, "in these tests"));
    // A failed test only adds a hint to the message; the finding is still reported.
    for (const NotesEntry &e : notes.entries)
        if (!asked.count(e.name))
            out.push_back(notes.file + ":" + std::to_string(e.lineNumber) + ": entry \"" + e.name +
                          "\" is listed, but none of these tests asked for it" +
                          (testsFailed ? "; this may follow from the tests that failed, if one of them stopped "
                                         "before it asked"
                                       : ""));
    return out;
}

}  // namespace testhost
