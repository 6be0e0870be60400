/*
 * Reads a plugin file into memory and checks it as a PE image before the loader sees it, then
 * helps tell whether a loaded module or another path is that same file. readPluginFile makes the
 * path full, loads the bytes through readWholeFile and tests headers and sections from the outside
 * in, stopping at the first fault with a one-line problem. On success it keeps the headers and
 * section table, which mappedFrom later compares with those of a mapped module. The identityOf
 * pair and modulePath stand apart and ask Windows about open files and loaded modules.
 */
#include "tools/plugin-inspect/pe_file.h"

#include <cstring>

#include "testhost/pe_image.h"

namespace inspect {

// The size is compared with maxBytes before any memory is taken. One ReadFile fetches everything
// and its length is a DWORD, so maxBytes must stay below 4 GiB.
bool readWholeFile(const std::wstring &path, unsigned long long maxBytes, std::string &bytes, std::string &problem) {
    HANDLE file = CreateFileW(path.c_str(),
                              GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened either, so the attributes
        // tell that case from other failures.
        DWORD attributes = GetFileAttributesW(path.c_str());
        problem = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? "is a folder, not a file"
                      : "cannot open the file";
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        CloseHandle(file);
        problem = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file succeeds without a read; a read that returns fewer bytes than the size
        // counts as a failure.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(file);
    if (!ok) problem = "cannot read the file";
    return ok;
}

PluginFile readPluginFile(const std::wstring &path) {
    using testhost::PeImage;
    PluginFile result;
    auto fail = [&](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    result.fullPath.resize(32768);
    // GetFullPathNameW returns the length without the terminator when the path fits, and the size
    // it needs when it does not, so n >= room means nothing usable was written.
    auto room = static_cast<DWORD>(result.fullPath.size());
    DWORD n = GetFullPathNameW(path.c_str(), room, result.fullPath.data(), nullptr);
    if (n == 0 || n >= room) return fail("cannot make a full path of it");
    result.fullPath.resize(n);
    std::string bytes;
    // A plugin is a few hundred kilobytes at most; anything past 256 MiB is not one.
    if (!readWholeFile(result.fullPath, 256ull << 20, bytes, result.problem)) {
        // Only the size message is reworded, to "not a PE32 DLL (larger than 256 MiB)"; this
        // relies on readWholeFile starting it with "larger".
        if (result.problem.rfind("larger", 0) == 0) result.problem = "not a PE32 DLL (" + result.problem + ")";
        return result;
    }
    result.size = bytes.size();

    PeImage image(testhost::PeBytes::file({bytes.data(), bytes.size()}));
    switch (image.problem()) {
    case PeImage::Problem::None: break;
    case PeImage::Problem::NoDosHeader: return fail("not a PE32 DLL (too short for a DOS header)");
    case PeImage::Problem::NoMzSignature: return fail("not a PE32 DLL (no MZ signature)");
    case PeImage::Problem::HeadersCutOff: return fail("not a PE32 DLL (truncated headers)");
    case PeImage::Problem::NoPeSignature: return fail("not a PE32 DLL (no PE signature)");
    }
    const IMAGE_NT_HEADERS32 &nt = image.headers();
    // The machine is tested before the optional header's magic, so an x64 DLL is reported as not
    // 32-bit x86 rather than as PE32+.
    if (nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386) return fail("not a 32-bit x86 image");
    if (nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return fail("not a PE32 image (PE32+ or unknown)");
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL)) return fail("not a DLL");
    if (!image.sectionTableWhole()) return fail("truncated (section table cut off)");
    // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes, a
    // section at 600 with 500 raw bytes fails, as 500 > 400. Sections without raw data need
    // nothing from the file.
    for (const testhost::PeSection &s : image.sections())
        if (s.rawSize && (s.rawOffset > bytes.size() || s.rawSize > bytes.size() - s.rawOffset))
            return fail("truncated (section " + s.name + " cut off)");

    result.headers = nt;
    result.sections = image.sectionHeaders();
    // A table that cannot be followed is left to the loader to refuse.
    result.imports = image.importedDlls();
    return result;
}

// ImageBase is not compared, because the loader may change it when it relocates the module. `file`
// must have passed readPluginFile, or its headers are all zero.
bool mappedFrom(HMODULE module, const PluginFile &file) {
    testhost::PeImage image(module);
    if (!image.valid()) return false;
    const IMAGE_NT_HEADERS32 &nt = image.headers(), &f = file.headers;
    if (nt.Signature != f.Signature || std::memcmp(&nt.FileHeader, &f.FileHeader, sizeof f.FileHeader) != 0)
        return false;
    const IMAGE_OPTIONAL_HEADER32 &a = nt.OptionalHeader, &b = f.OptionalHeader;
    if (a.Magic != b.Magic || a.AddressOfEntryPoint != b.AddressOfEntryPoint || a.SizeOfImage != b.SizeOfImage ||
        a.SizeOfHeaders != b.SizeOfHeaders || a.SizeOfCode != b.SizeOfCode || a.CheckSum != b.CheckSum ||
        a.SectionAlignment != b.SectionAlignment || a.FileAlignment != b.FileAlignment)
        return false;
    const std::vector<IMAGE_SECTION_HEADER> &sections = image.sectionHeaders();
    // Equal counts come first, so that memcmp stays inside both tables.
    return sections.size() == file.sections.size() &&
           std::memcmp(sections.data(), file.sections.data(), sections.size() * sizeof(IMAGE_SECTION_HEADER)) == 0;
}

// A null, invalid or unanswered handle gives an identity with known false, which equals nothing,
// not even itself. The handle stays open and remains the caller's.
FileIdentity identityOf(HANDLE file) {
    FileIdentity id;
    BY_HANDLE_FILE_INFORMATION info;
    if (file != INVALID_HANDLE_VALUE && file && GetFileInformationByHandle(file, &info)) {
        id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
    }
    return id;
}

FileIdentity identityOf(const std::wstring &path) {
    // Reading attributes is all the query needs, and backup semantics lets the path be a folder
    // too.
    HANDLE file = CreateFileW(path.c_str(),
                              FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
    FileIdentity id = identityOf(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return id;
}

std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW fills the buffer and returns its full size when the path is cut off, so
    // only n < size proves it whole. The buffer doubles from 260 up to 33280 characters; if that
    // is still too small, the result is empty.
    for (;;) {
        DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() > 32768) return L"";
        path.resize(path.size() * 2);
    }
}

}  // namespace inspect
