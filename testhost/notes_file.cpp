#include "testhost/notes_file.h"

#include <algorithm>
#include <fstream>

namespace testhost {

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string joinLines(const std::vector<NotesLine> &lines) {
    std::string out;
    for (const NotesLine &l : lines) out += l.text + "\n";
    return out;
}

namespace {

// Beyond this many pairs of lines the two sides are paired in order, not aligned.
constexpr size_t MostAlignedPairs = 4000000;

// For each file line, the registered line it stays paired with when as many lines as possible
// are kept (a longest common subsequence), or NoLine; in order on both sides.
constexpr size_t NoLine = static_cast<size_t>(-1);
std::vector<size_t> keptLines(const std::vector<NotesLine> &expected, const std::vector<DescribedLine> &described) {
    size_t n = expected.size(), m = described.size();
    std::vector<size_t> kept(n, NoLine);
    if (n * m > MostAlignedPairs) return kept;
    // longest[i][j]: how many lines the rest of both sides from i and j keep.
    std::vector<uint32_t> longest((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t & { return longest[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) =
                expected[i].text == described[j].text ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (expected[i].text == described[j].text)
            kept[i++] = j++;
        else if (at(i + 1, j) >= at(i, j + 1))
            ++i;
        else
            ++j;
    }
    return kept;
}

}  // namespace

std::vector<std::string> interfaceDifferences(const std::string &file, const std::vector<NotesLine> &expected,
                                              const std::vector<DescribedLine> &described) {
    std::vector<std::string> out;
    auto says = [](const std::string &line) { return "\"" + line + "\""; };
    std::vector<size_t> kept = keptLines(expected, described);
    bool aligned = std::any_of(kept.begin(), kept.end(), [](size_t k) { return k != NoLine; });
    // Between two kept lines (or the ends), the lines of each side that differ: paired in order
    // as far as both sides have lines, then the rest of the longer side.
    size_t i = 0, j = 0;
    while (i < expected.size() || j < described.size()) {
        size_t fileEnd = i, pluginEnd = j;
        if (aligned) {
            while (fileEnd < expected.size() && kept[fileEnd] == NoLine) ++fileEnd;
            pluginEnd = fileEnd < expected.size() ? kept[fileEnd] : described.size();
        } else {
            fileEnd = expected.size();
            pluginEnd = described.size();
        }
        for (; i < fileEnd || j < pluginEnd; ++i, ++j) {
            std::string line = i < expected.size() ? file + ":" + std::to_string(expected[i].lineNumber) : file;
            if (i < fileEnd && j < pluginEnd) {
                if (expected[i].text != described[j].text)
                    out.push_back(line + ": the file says " + says(expected[i].text) + "; the plugin registered " +
                                  says(described[j].text));
            } else if (i < fileEnd) {
                out.push_back(line + ": the file says " + says(expected[i].text) + "; the plugin registered " +
                              (j >= described.size() ? "nothing more" : "no such line"));
                --j;
            } else {
                out.push_back(line +
                              (i < expected.size() ? ": before this line, the plugin registered "
                                                   : ": the file ends; the plugin registered ") +
                              says(described[j].text));
                --i;
            }
        }
        // The kept line itself.
        if (i < expected.size() && j < described.size()) ++i, ++j;
    }
    return out;
}

namespace {

// `keyword "name" rest`: the quoted name and what follows it; false when the line is not so.
bool quotedAfter(const std::string &line, const std::string &keyword, std::string &name, std::string &rest) {
    if (line.rfind(keyword + " \"", 0) != 0) return false;
    size_t open = keyword.size() + 1, close = line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1) return false;
    name = line.substr(open + 1, close - open - 1);
    rest = line.substr(close + 1);
    return true;
}

}  // namespace

NotesFile readNotesFile(const std::string &path, std::string &error) {
    NotesFile out;
    out.file = path;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return out;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimRight(line);
        size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#') continue;
        std::string note;
        size_t dashes = line.find(" -- ");
        if (dashes != std::string::npos) {
            note = line.substr(dashes + 4);
            line = trimRight(line.substr(0, dashes));
        }
        std::string at = path + ":" + std::to_string(number) + ": ", name, rest;
        if (line.rfind("entry", 0) == 0) {
            if (!quotedAfter(line, "entry", name, rest) || !rest.empty() || note.empty()) {
                error = at + "an entry line reads: entry \"NAME\" -- where the plugin asks for it";
                return out;
            }
            out.entries.push_back({name, note, number});
        } else if (line.rfind("uses", 0) == 0) {
            if (!quotedAfter(line, "uses", name, rest) || rest.rfind(" from ", 0) != 0 || rest.size() <= 6 ||
                rest.find(' ', 6) != std::string::npos) {
                error = at + "a uses line reads: uses \"TYPE\" from PLUGIN";
                return out;
            }
            out.uses.push_back({name, rest.substr(6), number});
        } else {
            out.lines.push_back({line, note, number});
        }
    }
    return out;
}

std::vector<NotesLine> readNotesLines(const std::string &path, std::string &error) {
    return readNotesFile(path, error).lines;
}

}  // namespace testhost
