#include "testhost/pe_image.h"

#include <cstddef>
#include <cstring>

namespace testhost {

namespace {

// Import and export names: no DLL name is longer than a path may be, and no function name is
// anywhere near the longer limit.
constexpr size_t MaxDllNameLength = MAX_PATH;
constexpr size_t MaxFunctionNameLength = 4096;
// An import table longer than this is not followed: the loader is left to refuse it.
constexpr uint32_t MaxImportDescriptors = 1024;

}  // namespace

// ---- Byte sources --------------------------------------------------------------------------------

PeBytes PeBytes::thisProcess(HMODULE module) {
    // A module handle is the address its image is mapped at, so offsets count from there.
    return {Kind::ThisProcess, reinterpret_cast<uintptr_t>(module), nullptr, {}};
}

// The handle is used again at each read, so it must stay open for as long as the image is read.
PeBytes PeBytes::otherProcess(HANDLE process, const void *base) {
    return {Kind::OtherProcess, reinterpret_cast<uintptr_t>(base), process, {}};
}

PeBytes PeBytes::file(std::string_view bytes) { return {Kind::File, 0, nullptr, bytes}; }

// Gives all `size` bytes or returns false; after a failure the contents of `into` must not be
// used.
bool PeBytes::read(uint32_t offset, void *into, size_t size) const {
    switch (kind_) {
    case Kind::ThisProcess:
        // The loader checked the image it mapped: its headers and tables are there to be read.
        if (!base_) return false;
        std::memcpy(into, reinterpret_cast<const void *>(base_ + offset), size);
        return true;
    case Kind::OtherProcess: {
        SIZE_T got = 0;
        auto from = reinterpret_cast<const void *>(base_ + offset);
        // A partial copy counts as a failure, which is why the byte count is compared as well.
        return ReadProcessMemory(process_, from, into, size, &got) && got == size;
    }
    case Kind::File:
        // Subtracting instead of adding keeps a large offset from wrapping round. In a file of 100
        // bytes, 8 bytes at offset 96 are refused, because only 4 remain.
        if (offset > file_.size() || size > file_.size() - offset) return false;
        std::memcpy(into, file_.data() + offset, size);
        return true;
    }
    return false;
}

// Reads one byte at a time, so a string that ends just before unreadable memory is still found. It
// stops at the terminator, at maxLength or at the first unreadable byte, and the caller cannot
// tell which.
std::string PeBytes::text(uint32_t offset, size_t maxLength) const {
    std::string out;
    char c;
    while (out.size() < maxLength && read(offset + static_cast<uint32_t>(out.size()), &c, 1) && c) out += c;
    return out;
}

// Only an image in this process has addresses that can be used as pointers here; the other sources
// give null.
void *PeBytes::address(uint32_t offset) const {
    return kind_ == Kind::ThisProcess && base_ ? reinterpret_cast<void *>(base_ + offset) : nullptr;
}

// ---- Headers and sections ------------------------------------------------------------------------

PeImage::Problem PeImage::readHeaders(const PeBytes &bytes, IMAGE_NT_HEADERS32 &nt, uint32_t &ntAt) {
    IMAGE_DOS_HEADER dos;
    if (!bytes.read(0, &dos, sizeof dos)) return Problem::NoDosHeader;
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) return Problem::NoMzSignature;
    ntAt = static_cast<uint32_t>(dos.e_lfanew);
    if (!bytes.read(ntAt, &nt, sizeof nt)) {
        // A failed read may have filled in part of the headers. Clearing them leaves a directory
        // count of 0, so directory() returns empty entries.
        nt = {};
        return Problem::HeadersCutOff;
    }
    return nt.Signature == IMAGE_NT_SIGNATURE ? Problem::None : Problem::NoPeSignature;
}

PeImage::PeImage(const PeBytes &bytes) : bytes_(bytes) {
    uint32_t ntAt = 0;
    problem_ = readHeaders(bytes_, nt_, ntAt);
    if (problem_ != Problem::None) return;
    // The section table follows the optional header, whose size the file header gives.
    uint32_t tableAt = ntAt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt_.FileHeader.SizeOfOptionalHeader;
    // With the NT headers at 0x80 and an optional header of 0xE0 bytes, the table starts at 0x80 +
    // 0x18 + 0xE0 = 0x178.
    sections_.resize(nt_.FileHeader.NumberOfSections);
    sectionTableWhole_ =
        sections_.empty() || bytes_.read(tableAt, sections_.data(), sections_.size() * sizeof(IMAGE_SECTION_HEADER));
    // The table is kept whole or not at all, so zeroed or partly read headers are not taken for
    // sections.
    if (!sectionTableWhole_) sections_.clear();
}

// Gives 0 for a null module or unreadable headers.
uint32_t PeImage::mappedSize(HMODULE module) {
    IMAGE_NT_HEADERS32 nt;
    uint32_t ntAt;
    return readHeaders(PeBytes::thisProcess(module), nt, ntAt) == Problem::None ? nt.OptionalHeader.SizeOfImage : 0;
}

// The image's own count may be larger than the array in the header, so the index is checked
// against both. A refused index gives a zero VirtualAddress, which the callers take to mean there
// is no such table.
IMAGE_DATA_DIRECTORY PeImage::directory(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= nt_.OptionalHeader.NumberOfRvaAndSizes ||
        index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES)
        return {};
    return nt_.OptionalHeader.DataDirectory[index];
}

std::vector<PeSection> PeImage::sections() const {
    std::vector<PeSection> out;
    for (const IMAGE_SECTION_HEADER &s : sections_) {
        std::string name(reinterpret_cast<const char *>(s.Name), strnlen(reinterpret_cast<const char *>(s.Name), 8));
        out.push_back(
            {name, s.Characteristics, s.VirtualAddress, s.Misc.VirtualSize, s.SizeOfRawData, s.PointerToRawData});
    }
    return out;
}

// Expects an address in the image's own address space. A section at 0x1000 with virtual size 0x200
// holds offsets 0x1000 to 0x11FF; when none matches, an empty PeSection is returned.
PeSection PeImage::sectionHolding(const void *address) const {
    uintptr_t rva = reinterpret_cast<uintptr_t>(address) - bytes_.base();
    for (const PeSection &s : sections())
        if (rva >= s.virtualAddress && rva < s.virtualAddress + s.virtualSize) return s;
    return {};
}

bool PeImage::offsetOf(uint32_t rva, uint32_t &offset) const {
    if (bytes_.mapped()) {
        offset = rva;
        return true;
    }
    // In a file, an address lies in the stored bytes of the section that holds it.
    for (const IMAGE_SECTION_HEADER &s : sections_)
        if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData) {
            // For a section at 0x2000 stored at 0x600 in the file, address 0x2010 gives offset
            // 0x610.
            offset = s.PointerToRawData + (rva - s.VirtualAddress);
            return true;
        }
    // Reached also for the part of a section that exists only in memory, beyond its stored bytes.
    return false;
}

bool PeImage::textAt(uint32_t rva, size_t maxLength, std::string &text) const {
    uint32_t offset;
    if (!offsetOf(rva, offset)) return false;
    text = bytes_.text(offset, maxLength);
    return true;
}

// ---- Exports and imports -------------------------------------------------------------------------

uint32_t PeImage::exportCount() const {
    IMAGE_EXPORT_DIRECTORY exports;
    IMAGE_DATA_DIRECTORY dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    // Counts the entries of the address table, including functions exported by ordinal alone, so
    // it can exceed the number of names.
    return dir.VirtualAddress && readAt(dir.VirtualAddress, exports) ? exports.NumberOfFunctions : 0;
}

std::vector<std::string> PeImage::exportNames() const {
    std::vector<std::string> names;
    IMAGE_EXPORT_DIRECTORY exports;
    IMAGE_DATA_DIRECTORY dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!dir.VirtualAddress || !readAt(dir.VirtualAddress, exports)) return names;
    for (uint32_t i = 0; i < exports.NumberOfNames; ++i) {
        uint32_t nameRva;
        std::string name;
        // Stops at the first unreadable entry and keeps the names found before it.
        if (!readAt(exports.AddressOfNames + 4 * i, nameRva) || !textAt(nameRva, MaxFunctionNameLength, name)) break;
        names.push_back(name);
    }
    return names;
}

template <typename Visit>
void PeImage::forEachImportDescriptor(Visit visit) const {
    IMAGE_DATA_DIRECTORY dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir.VirtualAddress || !dir.Size) return;
    for (uint32_t i = 0; i < MaxImportDescriptors; ++i) {
        IMAGE_IMPORT_DESCRIPTOR d;
        std::string dll;
        if (!readAt(dir.VirtualAddress + i * sizeof d, d) || !d.Name || !textAt(d.Name, MaxDllNameLength, dll)) return;
        visit(d, dll);
    }
}

std::vector<std::string> PeImage::importedDlls() const {
    std::vector<std::string> dlls;
    forEachImportDescriptor([&](const IMAGE_IMPORT_DESCRIPTOR &, const std::string &dll) { dlls.push_back(dll); });
    return dlls;
}

template <typename Visit>
void PeImage::forEachImport(Visit visit) const {
    forEachImportDescriptor([&](const IMAGE_IMPORT_DESCRIPTOR &d, const std::string &dll) {
        // The names stay in the original thunks; the loader writes addresses over the first ones.
        uint32_t names = d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
        for (uint32_t k = 0;; ++k) {
            IMAGE_THUNK_DATA32 thunk;
            if (!readAt(names + k * sizeof thunk, thunk) || !thunk.u1.AddressOfData) return;
            std::string function;
            if (thunk.u1.Ordinal & IMAGE_ORDINAL_FLAG32)
                function = "#" + std::to_string(thunk.u1.Ordinal & 0xFFFF);
            else if (!textAt(thunk.u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name),
                             MaxFunctionNameLength,
                             function))
                return;
            visit(dll, function, d.FirstThunk + k * static_cast<uint32_t>(sizeof thunk));
        }
    });
}

std::vector<PeImport> PeImage::imports() const {
    std::vector<PeImport> out;
    forEachImport([&](const std::string &dll, const std::string &f, uint32_t) { out.push_back({dll, f}); });
    return out;
}

// DLL names are compared without regard to case and function names exactly. The first match wins,
// and 0 can stand for "not found" because the image's headers lie there. The result is null for an
// image outside this process.
void **PeImage::importSlot(const char *dll, const char *function) const {
    uint32_t found = 0;
    forEachImport([&](const std::string &d, const std::string &f, uint32_t slot) {
        if (!found && lstrcmpiA(d.c_str(), dll) == 0 && f == function) found = slot;
    });
    return found ? static_cast<void **>(bytes_.address(found)) : nullptr;
}

// ---- Import hooks --------------------------------------------------------------------------------

ImportHook::ImportHook(HMODULE module, const char *dll, const char *function, void *replacement) {
    void **slot = PeImage(module).importSlot(dll, function);
    if (!slot) return;
    DWORD old;
    // The page holding the import table may be read-only, so it is made writable for the change
    // and then given its former protection.
    if (!VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old)) return;
    original_ = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(void *), old, &old);
    // Set last, because the destructor touches the import table only when slot_ is set.
    slot_ = slot;
}

// Writes back the pointer this hook found, so the module must still be loaded, and a later hook on
// the same slot must be removed first.
ImportHook::~ImportHook() {
    if (!slot_) return;
    DWORD old;
    VirtualProtect(slot_, sizeof(void *), PAGE_READWRITE, &old);
    *slot_ = original_;
    VirtualProtect(slot_, sizeof(void *), old, &old);
}

ImportHooks::ImportHooks(HMODULE module, std::initializer_list<ImportReplacement> replacements) {
    for (const ImportReplacement &r : replacements) {
        // Held by pointer, so a growing vector moves only the pointers and runs no hook's
        // destructor, which would undo the replacement.
        hooks_.push_back(std::make_unique<ImportHook>(module, r.dll, r.function, r.replacement));
        *r.original = hooks_.back()->original();
    }
}

bool ImportHooks::installed() const {
    for (const auto &hook : hooks_)
        if (!hook->installed()) return false;
    // A group without hooks counts as not installed, although no hook in it failed.
    return !hooks_.empty();
}

}  // namespace testhost
