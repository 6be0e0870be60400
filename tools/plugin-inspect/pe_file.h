// Checks a file before Windows maps it: a whole, loadable 32-bit x86 DLL; and the facts about it
// that explain a failed load or identify the file once it is loaded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

struct PluginFile {
    std::string problem;    // empty when the file holds a complete PE32 x86 DLL
    std::wstring fullPath;  // the file named, by its full path
    uint64_t size = 0;
    std::vector<std::string> imports;  // the DLLs its import table names, in order
    IMAGE_NT_HEADERS32 headers{};      // as the file has them (valid when problem is empty)
    std::vector<IMAGE_SECTION_HEADER> sections;
};

// `path` as named; the file is then known by its full path, so that nothing the DLL search order
// finds stands in for it.
PluginFile readPluginFile(const std::wstring &path);

// Whether a mapped module was made from this file: the headers that the loader leaves as they
// are, and the section table, are the file's. (A path alone does not tell: Wine may map its own
// DLL of the same name and still report the path it was asked to load.)
bool mappedFrom(HMODULE module, const PluginFile &file);

// The whole file at `path`; false, with `problem` saying why ("cannot open the file", "larger than
// N MiB", ...), when it cannot be read or holds more than maxBytes.
bool readWholeFile(const std::wstring &path, unsigned long long maxBytes, std::string &bytes, std::string &problem);

// What tells one file from another on this machine, whatever path leads to it.
struct FileIdentity {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    bool known = false;
    bool operator==(const FileIdentity &o) const {
        return known && o.known && volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
    }
};
FileIdentity identityOf(HANDLE file);
FileIdentity identityOf(const std::wstring &path);

// The full path of a loaded module (no length limit).
std::wstring modulePath(HMODULE module);

}  // namespace inspect
