// The one reader of PE32 images: the headers, sections, exports and imports of an image, read
// from wherever its bytes are: a module Windows has mapped into this process, one mapped into
// another process (read with ReadProcessMemory), or a file's bytes as they lie on disk. Every
// address inside an image is an offset (RVA) from its start; in a file the sections translate it.
// Also swaps import slots, so a test can see and steer the Windows calls a plugin makes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testhost {

// Where an image's bytes are read from. A source holds no copy: the module, the process or the
// file's bytes must outlive it.
class PeBytes {
  public:
    static PeBytes thisProcess(HMODULE module);
    static PeBytes otherProcess(HANDLE process, const void *base);
    static PeBytes file(std::string_view bytes);

    // Whether the bytes lie as Windows maps an image (at their RVAs) rather than as a file holds them.
    bool mapped() const { return kind_ != Kind::File; }
    // Where a mapped image starts, in the memory of the process that holds it.
    uintptr_t base() const { return base_; }
    // Copies `size` bytes from `offset`; false unless every one could be read.
    bool read(uint32_t offset, void *into, size_t size) const;
    // The zero-terminated text at `offset`, cut at `maxLength` or where the bytes end.
    std::string text(uint32_t offset, size_t maxLength) const;
    // The address in this process of the byte at `offset`; null unless the image is mapped here.
    void *address(uint32_t offset) const;

  private:
    enum class Kind { ThisProcess, OtherProcess, File };
    PeBytes(Kind kind, uintptr_t base, HANDLE process, std::string_view file)
        : kind_(kind), base_(base), process_(process), file_(file) {}
    Kind kind_;
    uintptr_t base_;
    HANDLE process_;
    std::string_view file_;
};

struct PeSection {
    std::string name;
    uint32_t characteristics;  // IMAGE_SCN_* flags
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;    // the bytes it takes in the file (SizeOfRawData)
    uint32_t rawOffset;  // where those bytes lie in the file (PointerToRawData)
};

struct PeImport {
    std::string dll;
    std::string function;  // "#N" for an import by ordinal
};

class PeImage {
  public:
    // Why the headers could not be read, in the order they are read.
    enum class Problem { None, NoDosHeader, NoMzSignature, HeadersCutOff, NoPeSignature };

    explicit PeImage(HMODULE module) : PeImage(PeBytes::thisProcess(module)) {}
    explicit PeImage(const PeBytes &bytes);

    // The image size of a module mapped in this process, from its headers alone (0 when they cannot
    // be read): for checks made for every byte of a record, which need no more of the image.
    static uint32_t mappedSize(HMODULE module);

    Problem problem() const { return problem_; }
    // Headers read whole, of a PE32 image (not PE32+).
    bool valid() const {
        return problem_ == Problem::None && nt_.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    }
    const IMAGE_NT_HEADERS32 &headers() const { return nt_; }
    uint16_t dllCharacteristics() const { return nt_.OptionalHeader.DllCharacteristics; }
    uint32_t timeDateStamp() const { return nt_.FileHeader.TimeDateStamp; }
    // A data directory; empty when the image has none of that number.
    IMAGE_DATA_DIRECTORY directory(int index) const;

    // The section table as the image holds it; sectionTableWhole() says whether all of it could be read.
    const std::vector<IMAGE_SECTION_HEADER> &sectionHeaders() const { return sections_; }
    bool sectionTableWhole() const { return sectionTableWhole_; }
    std::vector<PeSection> sections() const;
    // The section of a mapped image that holds `address`, or an empty name when none does.
    PeSection sectionHolding(const void *address) const;

    std::vector<std::string> exportNames() const;
    uint32_t exportCount() const;  // functions in the export directory, named or not
    std::vector<PeImport> imports() const;
    // The DLLs the import table names, in order.
    std::vector<std::string> importedDlls() const;

    // The import address slot through which an image mapped in this process calls `function` of
    // `dll`; null if none.
    void **importSlot(const char *dll, const char *function) const;

  private:
    // Reads the DOS and NT headers; `ntAt` is where the NT headers start.
    static Problem readHeaders(const PeBytes &bytes, IMAGE_NT_HEADERS32 &nt, uint32_t &ntAt);
    // Where the byte at `rva` lies in the source; false when no part of the image holds it.
    bool offsetOf(uint32_t rva, uint32_t &offset) const;
    template <typename T>
    bool readAt(uint32_t rva, T &into) const {
        uint32_t offset;
        return offsetOf(rva, offset) && bytes_.read(offset, &into, sizeof into);
    }
    bool textAt(uint32_t rva, size_t maxLength, std::string &text) const;
    // Each import descriptor with its DLL's name, until one names none or cannot be read.
    template <typename Visit>
    void forEachImportDescriptor(Visit visit) const;
    // Each imported function: its DLL, its name ("#N" by ordinal), the RVA of its address slot.
    template <typename Visit>
    void forEachImport(Visit visit) const;

    PeBytes bytes_;
    Problem problem_ = Problem::NoDosHeader;
    IMAGE_NT_HEADERS32 nt_{};
    std::vector<IMAGE_SECTION_HEADER> sections_;
    bool sectionTableWhole_ = false;
};

// Points one import slot of a module at `replacement` for the hook's lifetime.
class ImportHook {
  public:
    ImportHook(HMODULE module, const char *dll, const char *function, void *replacement);
    ~ImportHook();
    ImportHook(const ImportHook &) = delete;
    ImportHook &operator=(const ImportHook &) = delete;

    bool installed() const { return slot_ != nullptr; }
    void *original() const { return original_; }

  private:
    void **slot_ = nullptr;
    void *original_ = nullptr;
};

// One import slot to swap: the function of `dll` that `replacement` stands in for. `original`
// receives the address the slot held, so that the replacement can pass calls on.
struct ImportReplacement {
    const char *dll;
    const char *function;
    void *replacement;
    void **original;
};

// Several import slots of one module swapped at once, for the group's lifetime: the shape of a
// recorder that watches or steers the Windows calls a plugin makes.
class ImportHooks {
  public:
    ImportHooks(HMODULE module, std::initializer_list<ImportReplacement> replacements);
    // Whether every slot was found and swapped.
    bool installed() const;

  private:
    std::vector<std::unique_ptr<ImportHook>> hooks_;
};

}  // namespace testhost
