// Reads the facts of a PE32 image that Windows has mapped (LoadLibraryA): exports, imports,
// header flags, sections. Every address in the image is an offset (RVA) from the module handle.
// Also swaps import slots, so a test can see and steer the Windows calls a plugin makes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace testhost {

struct PeSection {
    std::string name;
    uint32_t characteristics;  // IMAGE_SCN_* flags
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;  // the bytes it takes in the file (SizeOfRawData)
};

struct PeImport {
    std::string dll;
    std::string function;  // "#N" for an import by ordinal
};

class PeImage {
public:
    explicit PeImage(HMODULE module);

    bool valid() const { return nt_ != nullptr; }
    const IMAGE_NT_HEADERS32 &headers() const { return *nt_; }
    uint16_t dllCharacteristics() const { return nt_->OptionalHeader.DllCharacteristics; }
    uint32_t timeDateStamp() const { return nt_->FileHeader.TimeDateStamp; }
    const IMAGE_DATA_DIRECTORY &directory(int index) const { return nt_->OptionalHeader.DataDirectory[index]; }

    std::vector<std::string> exportNames() const;
    uint32_t exportCount() const;  // functions in the export directory, named or not
    std::vector<PeImport> imports() const;
    std::vector<PeSection> sections() const;
    // The section that holds `address`, or an empty name when none does.
    PeSection sectionHolding(const void *address) const;

    // The import address slot through which the image calls `function` of `dll`; null if none.
    void **importSlot(const char *dll, const char *function) const;

private:
    template <typename T> const T *at(uint32_t rva) const {
        return reinterpret_cast<const T *>(base_ + rva);
    }
    const unsigned char *base_;
    const IMAGE_NT_HEADERS32 *nt_ = nullptr;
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
