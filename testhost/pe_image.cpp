#include "testhost/pe_image.h"

namespace testhost {

PeImage::PeImage(HMODULE module) : base_(reinterpret_cast<const unsigned char *>(module)) {
    if (!module) return;
    const auto *dos = at<IMAGE_DOS_HEADER>(0);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto *nt = at<IMAGE_NT_HEADERS32>(static_cast<uint32_t>(dos->e_lfanew));
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return;
    nt_ = nt;
}

uint32_t PeImage::exportCount() const {
    const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!dir.VirtualAddress) return 0;
    return at<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress)->NumberOfFunctions;
}

std::vector<std::string> PeImage::exportNames() const {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!dir.VirtualAddress) return names;
    const auto *exports = at<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    const auto *nameRvas = at<uint32_t>(exports->AddressOfNames);
    for (uint32_t i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(at<char>(nameRvas[i]));
    return names;
}

std::vector<PeImport> PeImage::imports() const {
    std::vector<PeImport> out;
    const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir.VirtualAddress) return out;
    for (const auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name; ++d) {
        std::string dll = at<char>(d->Name);
        uint32_t names = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        for (const auto *t = at<IMAGE_THUNK_DATA32>(names); t->u1.AddressOfData; ++t) {
            if (t->u1.Ordinal & IMAGE_ORDINAL_FLAG32)
                out.push_back({dll, "#" + std::to_string(t->u1.Ordinal & 0xFFFF)});
            else
                out.push_back({dll, at<IMAGE_IMPORT_BY_NAME>(t->u1.AddressOfData)->Name});
        }
    }
    return out;
}

std::vector<PeSection> PeImage::sections() const {
    std::vector<PeSection> out;
    const IMAGE_SECTION_HEADER *s = IMAGE_FIRST_SECTION(nt_);
    for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++s) {
        std::string name(reinterpret_cast<const char *>(s->Name), strnlen(reinterpret_cast<const char *>(s->Name), 8));
        out.push_back({name, s->Characteristics, s->VirtualAddress, s->Misc.VirtualSize, s->SizeOfRawData});
    }
    return out;
}

PeSection PeImage::sectionHolding(const void *address) const {
    uintptr_t rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base_);
    for (const PeSection &s : sections())
        if (rva >= s.virtualAddress && rva < s.virtualAddress + s.virtualSize) return s;
    return {};
}

void **PeImage::importSlot(const char *dll, const char *function) const {
    const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir.VirtualAddress) return nullptr;
    for (const auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(at<char>(d->Name), dll) != 0) continue;
        const auto *names = at<IMAGE_THUNK_DATA32>(d->OriginalFirstThunk);
        auto *slots = const_cast<IMAGE_THUNK_DATA32 *>(at<IMAGE_THUNK_DATA32>(d->FirstThunk));
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
            if (lstrcmpA(at<IMAGE_IMPORT_BY_NAME>(names->u1.AddressOfData)->Name, function) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

ImportHook::ImportHook(HMODULE module, const char *dll, const char *function, void *replacement) {
    void **slot = PeImage(module).importSlot(dll, function);
    if (!slot) return;
    DWORD old;
    if (!VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old)) return;
    original_ = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(void *), old, &old);
    slot_ = slot;
}

ImportHook::~ImportHook() {
    if (!slot_) return;
    DWORD old;
    VirtualProtect(slot_, sizeof(void *), PAGE_READWRITE, &old);
    *slot_ = original_;
    VirtualProtect(slot_, sizeof(void *), old, &old);
}

ImportHooks::ImportHooks(HMODULE module, std::initializer_list<ImportReplacement> replacements) {
    for (const ImportReplacement &r : replacements) {
        hooks_.push_back(std::make_unique<ImportHook>(module, r.dll, r.function, r.replacement));
        *r.original = hooks_.back()->original();
    }
}

bool ImportHooks::installed() const {
    for (const auto &hook : hooks_)
        if (!hook->installed()) return false;
    return !hooks_.empty();
}

}  // namespace testhost
