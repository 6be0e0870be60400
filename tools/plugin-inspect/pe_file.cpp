#include "tools/plugin-inspect/pe_file.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace inspect {

std::string checkPluginFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open the file";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fits = [&](size_t offset, size_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };

    IMAGE_DOS_HEADER dos;
    if (!fits(0, sizeof dos)) return "not a PE32 DLL (too short for a DOS header)";
    std::memcpy(&dos, bytes.data(), sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) return "not a PE32 DLL (no MZ signature)";
    size_t ntAt = static_cast<uint32_t>(dos.e_lfanew);
    IMAGE_NT_HEADERS32 nt;
    if (!fits(ntAt, sizeof nt)) return "not a PE32 DLL (truncated headers)";
    std::memcpy(&nt, bytes.data() + ntAt, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) return "not a PE32 DLL (no PE signature)";
    if (nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386) return "not a 32-bit x86 image";
    if (nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return "not a PE32 image (PE32+ or unknown)";
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL)) return "not a DLL";

    size_t sectionsAt = ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    size_t count = nt.FileHeader.NumberOfSections;
    if (!fits(sectionsAt, count * sizeof(IMAGE_SECTION_HEADER))) return "truncated (section table cut off)";
    for (size_t i = 0; i < count; ++i) {
        IMAGE_SECTION_HEADER s;
        std::memcpy(&s, bytes.data() + sectionsAt + i * sizeof s, sizeof s);
        if (s.SizeOfRawData && !fits(s.PointerToRawData, s.SizeOfRawData))
            return "truncated (section " + std::string(reinterpret_cast<const char *>(s.Name), strnlen(reinterpret_cast<const char *>(s.Name), 8)) + " cut off)";
    }
    return "";
}

}  // namespace inspect
