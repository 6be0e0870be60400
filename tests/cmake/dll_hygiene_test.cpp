// Every plugin DLL loads on any Windows machine: one undecorated export, only the Windows
// functions it needs, no runtime DLLs, no work at load, ASLR and DEP, no writable code, records
// where the host expects them (class records writable, everything else read-only).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "testhost/pe_image.h"
#include "testhost/plugin_host.h"

using namespace testhost;

namespace {

struct PluginImports {
    const char *dll;
    const char *description;           // its version resource's FileDescription
    uint32_t releaseLimit;             // largest file, in bytes, from the release compiler (clang, lld)
    uint32_t otherLimit;               // largest file from the other compiler (GCC, GNU ld)
    std::vector<std::string> imports;  // "DLL!Function", the whole import table
};

// clang-format off
const PluginImports plugins[] = {
    // DLL                         FileDescription          release  other  imports
    {"VRKWindowPlugin.dll",       "Window methods plugin", 5632,    7168,  {"USER32.dll!GetMenu", "USER32.dll!GetWindowLongA",
                                                                            "USER32.dll!IsIconic", "USER32.dll!IsZoomed",
                                                                            "USER32.dll!SetMenu", "USER32.dll!SetWindowLongA",
                                                                            "USER32.dll!ShowWindow"}},
    {"VRKMenuPlugin.dll",         "Menu and alert plugin", 8704,    9728,  {"USER32.dll!MessageBoxA",
                                                                            "KERNEL32.dll!GlobalAlloc",
                                                                            "KERNEL32.dll!GlobalFree"}},
    {"VRKCFPlugin.dll",           "CF objects plugin",     20992,   23040, {}},
    {"VRKCarbonEventsPlugin.dll", "Carbon events plugin",  13312,   14848, {}},
};
// clang-format on

// This build's compiler, and whether it is the one that builds the release DLLs.
constexpr const char *Compiler = VRK_COMPILER;
constexpr bool ReleaseBuild = VRK_RELEASE_BUILD;

class DllHygiene : public ::testing::TestWithParam<PluginImports> {
  protected:
    void SetUp() override { ASSERT_TRUE(host.loaded()) << host.loadError(); }
    PluginHost host{GetParam().dll};
    PeImage image{host.module()};
};

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST_P(DllHygiene, ExportsOnlyREALPluginMainUndecorated) {
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image.exportCount(), 1u);
    EXPECT_EQ(image.exportNames(), std::vector<std::string>{"REALPluginMain"});
}

TEST_P(DllHygiene, ImportsExactlyTheWindowsFunctionsItUses) {
    std::vector<std::string> got;
    for (const PeImport &i : image.imports()) got.push_back(upper(i.dll) + "!" + i.function);
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected;
    for (const std::string &i : GetParam().imports)
        expected.push_back(upper(i.substr(0, i.find('!'))) + i.substr(i.find('!')));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

TEST_P(DllHygiene, EntryPointDoesNothingButReturnTrue) {
    // mov eax, 1; ret 12: the library does no work of its own when Windows loads or unloads it.
    const unsigned char expected[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
    uint32_t entry = image.headers().OptionalHeader.AddressOfEntryPoint;
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(0, memcmp(reinterpret_cast<const unsigned char *>(host.module()) + entry, expected, sizeof expected));
}

TEST_P(DllHygiene, HasAslrAndDepAndNoWritableCode) {
    EXPECT_TRUE(image.dllCharacteristics() & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(image.dllCharacteristics() & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    EXPECT_NE(image.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size, 0u) << "no relocations: cannot move";
    for (const PeSection &s : image.sections()) {
        bool writable = s.characteristics & IMAGE_SCN_MEM_WRITE;
        bool executable = s.characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE);
        EXPECT_FALSE(writable && executable) << s.name << " is writable and executable";
    }
}

// Windows refuses an image that asks for a newer system than itself ("not a valid Win32
// application" on 2000 and XP for 6.0): subsystem and OS version 4.0 load on every 32-bit Windows.
TEST_P(DllHygiene, AsksForWindowsVersionFourSoEveryWin32SystemLoadsIt) {
    const IMAGE_OPTIONAL_HEADER32 &header = image.headers().OptionalHeader;
    EXPECT_EQ(header.MajorSubsystemVersion, 4) << Compiler << " build";
    EXPECT_EQ(header.MinorSubsystemVersion, 0) << Compiler << " build";
    EXPECT_EQ(header.MajorOperatingSystemVersion, 4) << Compiler << " build";
    EXPECT_EQ(header.MinorOperatingSystemVersion, 0) << Compiler << " build";
}

// No function of a plugin has an exception handler, and the image says so; there is no load
// configuration, so no Control Flow Guard table either (the hosts do not opt in to it).
TEST_P(DllHygiene, DeclaresNoExceptionHandlersAndNoLoadConfiguration) {
    EXPECT_TRUE(image.dllCharacteristics() & IMAGE_DLLCHARACTERISTICS_NO_SEH) << Compiler << " build";
    EXPECT_FALSE(image.dllCharacteristics() & IMAGE_DLLCHARACTERISTICS_GUARD_CF) << Compiler << " build";
    EXPECT_EQ(image.directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG).Size, 0u) << Compiler << " build";
    EXPECT_EQ(image.directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION).Size, 0u) << Compiler << " build";
}

// The file stays within its size: the release compiler's DLLs are held to the smaller figure.
TEST_P(DllHygiene, FileIsNoLargerThanItsCompilersLimit) {
    WIN32_FILE_ATTRIBUTE_DATA file{};
    ASSERT_TRUE(GetFileAttributesExA(GetParam().dll, GetFileExInfoStandard, &file));
    ASSERT_EQ(file.nFileSizeHigh, 0u);
    uint32_t limit = ReleaseBuild ? GetParam().releaseLimit : GetParam().otherLimit;
    EXPECT_LE(file.nFileSizeLow, limit) << Compiler << (ReleaseBuild ? " (release compiler)" : " (other compiler)");
}

// The export directory, and with lld the import and resource data too, lie in read-only sections.
// GNU ld makes its .idata and .rsrc sections writable whatever its input says, and fills the
// resource directory only from a section of that name.
TEST_P(DllHygiene, ExportImportAndResourceDataAreReadOnly) {
    struct Directory {
        int entry;
        const char *what;
        bool readOnlyWithGnuLd;
    };
    const Directory directories[] = {
        {IMAGE_DIRECTORY_ENTRY_EXPORT, "export directory", true},
        {IMAGE_DIRECTORY_ENTRY_IMPORT, "import directory", false},
        {IMAGE_DIRECTORY_ENTRY_IAT, "import address table", false},
        {IMAGE_DIRECTORY_ENTRY_RESOURCE, "resource directory", false},
    };
    bool gnuLd = std::string(Compiler) == "gcc";
    for (const Directory &d : directories) {
        IMAGE_DATA_DIRECTORY entry = image.directory(d.entry);
        if (entry.Size == 0) continue;  // no imports: nothing to hold
        if (gnuLd && !d.readOnlyWithGnuLd) continue;
        const auto *address = reinterpret_cast<const unsigned char *>(host.module()) + entry.VirtualAddress;
        PeSection s = image.sectionHolding(address);
        EXPECT_FALSE(s.characteristics & IMAGE_SCN_MEM_WRITE) << d.what << " in writable " << s.name;
    }
}

TEST_P(DllHygiene, CarriesNoTimestampSymbolsOrDebugData) {
    EXPECT_EQ(image.timeDateStamp(), 0u);
    EXPECT_EQ(image.headers().FileHeader.PointerToSymbolTable, 0u);
    EXPECT_EQ(image.directory(IMAGE_DIRECTORY_ENTRY_DEBUG).Size, 0u);
    for (const PeSection &s : image.sections()) EXPECT_NE(s.name.rfind(".debug", 0), 0u) << s.name;
}

// The texts of a version resource's string table (language 0409, code page 04B0).
std::string versionText(const std::vector<char> &info, const char *name) {
    char *value = nullptr;
    UINT size = 0;
    std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void **>(&value), &size) || !value) return "(none)";
    return std::string(value);
}

TEST_P(DllHygiene, CarriesItsVersionFromTheBuild) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(GetParam().dll, &ignored);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(GetParam().dll, 0, size, info.data()));
    EXPECT_EQ(versionText(info, "FileDescription"), GetParam().description);
    EXPECT_EQ(versionText(info, "FileVersion"), VRK_VERSION);
    EXPECT_EQ(versionText(info, "ProductVersion"), VRK_VERSION);
    EXPECT_EQ(versionText(info, "ProductName"), VRK_PRODUCT_NAME);
    EXPECT_EQ(versionText(info, "OriginalFilename"), GetParam().dll);
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &fixedSize));
    char version[32];
    snprintf(version,
             sizeof version,
             "%u.%u.%u",
             HIWORD(fixed->dwFileVersionMS),
             LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(std::string(version), VRK_VERSION);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

bool writable(const PeImage &image, const void *address) {
    PeSection s = image.sectionHolding(address);
    EXPECT_FALSE(s.name.empty()) << "address outside the module";
    return s.characteristics & IMAGE_SCN_MEM_WRITE;
}

TEST_P(DllHygiene, ClassRecordsAreWritableAndEverythingElseReadOnly) {
    host.start();
    ASSERT_FALSE(host.calls().empty());
    for (const RegisteredClass &rc : host.classes()) {
        const ClassDefinition *c = rc.record;
        SCOPED_TRACE(c->name);
        EXPECT_TRUE(writable(image, c)) << "class record";
        EXPECT_FALSE(writable(image, c->name));
        if (c->superclass) {
            EXPECT_FALSE(writable(image, c->superclass));
        }
        if (c->properties) {
            EXPECT_FALSE(writable(image, c->properties));
        }
        if (c->methods) {
            EXPECT_FALSE(writable(image, c->methods));
        }
        if (c->events) {
            EXPECT_FALSE(writable(image, c->events));
        }
        for (uint32_t i = 0; c->methods && i < c->methodCount; ++i) {
            EXPECT_FALSE(writable(image, c->methods[i].declaration));
        }
    }
    for (const MethodDefinition *m : host.globalMethods()) {
        EXPECT_FALSE(writable(image, m));
        EXPECT_FALSE(writable(image, m->declaration));
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, DllHygiene, ::testing::ValuesIn(plugins), [](const auto &info) {
    std::string name = info.param.dll;
    return name.substr(0, name.find('.'));
});

// Loaded away from its preferred base, a plugin still hands over intact records: its relocations
// cover every pointer in them.
TEST(DllRelocation, PluginWorksWhenLoadedAtAnotherBase) {
    for (const PluginImports &p : plugins) {
        SCOPED_TRACE(p.dll);
        uintptr_t preferred;
        {
            PluginHost probe(p.dll);
            ASSERT_TRUE(probe.loaded());
            preferred = PeImage(probe.module()).headers().OptionalHeader.ImageBase;
        }
        void *blocker = VirtualAlloc(reinterpret_cast<void *>(preferred), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
        ASSERT_NE(blocker, nullptr) << "could not reserve the preferred base";
        {
            PluginHost moved(p.dll);
            ASSERT_TRUE(moved.loaded());
            EXPECT_NE(reinterpret_cast<uintptr_t>(moved.module()), preferred);
            moved.start();
            PeImage image(moved.module());
            ASSERT_FALSE(moved.classes().empty() && moved.globalMethods().empty());
            for (const RegisteredClass &rc : moved.classes()) {
                EXPECT_FALSE(image.sectionHolding(rc.record->name).name.empty());
                for (uint32_t i = 0; i < rc.record->methodCount; ++i) {
                    EXPECT_FALSE(image.sectionHolding(rc.record->methods[i].declaration).name.empty());
                    if (rc.record->methods[i].function) {
                        auto fn = reinterpret_cast<const void *>(rc.record->methods[i].function);
                        EXPECT_EQ(image.sectionHolding(fn).name, ".text");
                    }
                }
            }
        }
        VirtualFree(blocker, 0, MEM_RELEASE);
    }
}

}  // namespace
