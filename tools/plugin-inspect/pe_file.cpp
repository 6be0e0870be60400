#include "tools/plugin-inspect/pe_file.h"

#include <cstddef>
#include <cstring>

namespace inspect {

namespace {

bool readWholeFile(const std::wstring &path, std::vector<char> &bytes, std::string &problem) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        problem = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? "is a folder, not a file"
                      : "cannot open the file";
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    // A plugin is a few hundred kilobytes at most; anything past 256 MiB is not one.
    if (ok && size.QuadPart > (256ll << 20)) {
        CloseHandle(file);
        problem = "not a PE32 DLL (larger than 256 MiB)";
        return false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                               got == bytes.size());
    }
    CloseHandle(file);
    if (!ok) problem = "cannot read the file";
    return ok;
}

}  // namespace

PluginFile readPluginFile(const std::wstring &path) {
    PluginFile result;
    std::vector<char> bytes;
    if (!readWholeFile(path, bytes, result.problem)) return result;
    result.size = bytes.size();
    auto fits = [&](size_t offset, size_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
    auto fail = [&](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };

    IMAGE_DOS_HEADER dos;
    if (!fits(0, sizeof dos)) return fail("not a PE32 DLL (too short for a DOS header)");
    std::memcpy(&dos, bytes.data(), sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) return fail("not a PE32 DLL (no MZ signature)");
    size_t ntAt = static_cast<uint32_t>(dos.e_lfanew);
    IMAGE_NT_HEADERS32 nt;
    if (!fits(ntAt, sizeof nt)) return fail("not a PE32 DLL (truncated headers)");
    std::memcpy(&nt, bytes.data() + ntAt, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) return fail("not a PE32 DLL (no PE signature)");
    if (nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386) return fail("not a 32-bit x86 image");
    if (nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return fail("not a PE32 image (PE32+ or unknown)");
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL)) return fail("not a DLL");

    size_t sectionsAt = ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    size_t count = nt.FileHeader.NumberOfSections;
    if (!fits(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER))) return fail("truncated (section table cut off)");
    std::vector<IMAGE_SECTION_HEADER> sections(count);
    for (size_t i = 0; i < count; ++i) {
        IMAGE_SECTION_HEADER &s = sections[i];
        std::memcpy(&s, bytes.data() + sectionsAt + i * sizeof s, sizeof s);
        if (s.SizeOfRawData && !fits(s.PointerToRawData, s.SizeOfRawData))
            return fail("truncated (section " +
                        std::string(reinterpret_cast<const char *>(s.Name), strnlen(reinterpret_cast<const char *>(s.Name), 8)) +
                        " cut off)");
    }

    result.headers = nt;
    result.sections = sections;

    // The import table's DLL names, read through the section that holds each address. A table
    // that cannot be followed is left to the loader to refuse.
    auto fileOffset = [&](uint32_t rva, size_t &offset) {
        for (const IMAGE_SECTION_HEADER &s : sections)
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData) {
                offset = s.PointerToRawData + (rva - s.VirtualAddress);
                return true;
            }
        return false;
    };
    const IMAGE_DATA_DIRECTORY &dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t at;
    if (nt.OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_IMPORT && dir.Size && fileOffset(dir.VirtualAddress, at)) {
        for (int i = 0; i < 1024 && fits(at, sizeof(IMAGE_IMPORT_DESCRIPTOR)); ++i, at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR d;
            std::memcpy(&d, bytes.data() + at, sizeof d);
            size_t nameAt;
            if (!d.Name || !fileOffset(d.Name, nameAt)) break;
            size_t end = nameAt;
            while (end < bytes.size() && bytes[end] && end - nameAt < 260) ++end;
            result.imports.emplace_back(bytes.data() + nameAt, end - nameAt);
        }
    }
    return result;
}

bool mappedFrom(HMODULE module, const PluginFile &file) {
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    const IMAGE_NT_HEADERS32 &f = file.headers;
    if (nt->Signature != f.Signature || std::memcmp(&nt->FileHeader, &f.FileHeader, sizeof f.FileHeader) != 0) return false;
    const IMAGE_OPTIONAL_HEADER32 &a = nt->OptionalHeader, &b = f.OptionalHeader;
    if (a.Magic != b.Magic || a.AddressOfEntryPoint != b.AddressOfEntryPoint || a.SizeOfImage != b.SizeOfImage ||
        a.SizeOfHeaders != b.SizeOfHeaders || a.SizeOfCode != b.SizeOfCode || a.CheckSum != b.CheckSum ||
        a.SectionAlignment != b.SectionAlignment || a.FileAlignment != b.FileAlignment)
        return false;
    const auto *sections = reinterpret_cast<const unsigned char *>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
    return std::memcmp(sections, file.sections.data(), file.sections.size() * sizeof(IMAGE_SECTION_HEADER)) == 0;
}

FileIdentity identityOf(HANDLE file) {
    FileIdentity id;
    BY_HANDLE_FILE_INFORMATION info;
    if (file != INVALID_HANDLE_VALUE && file && GetFileInformationByHandle(file, &info)) {
        id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
    }
    return id;
}

FileIdentity identityOf(const std::wstring &path) {
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileIdentity id = identityOf(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return id;
}

std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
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
