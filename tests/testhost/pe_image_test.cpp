// The one PE reader reads an image alike from each of its sources: the module Windows mapped into
// this process, that module read as another process's memory, and the file's bytes on disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testhost/pe_image.h"

namespace {

using testhost::PeBytes;
using testhost::PeImage;
using testhost::PeImport;
using testhost::PeSection;

// Binary mode matters: text mode on Windows would alter line-end bytes and could stop early at
// byte 0x1A. A file that cannot be opened gives an empty string, which SetUp rejects.
std::string fileBytes(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Flattens each section to one line of text, so that two tables compare with EXPECT_EQ and a
// mismatch prints readably.
std::vector<std::string> described(const std::vector<PeSection> &sections) {
    std::vector<std::string> out;
    for (const PeSection &s : sections)
        out.push_back(s.name + " " + std::to_string(s.virtualAddress) + "+" + std::to_string(s.virtualSize) + " raw " +
                      std::to_string(s.rawOffset) + "+" + std::to_string(s.rawSize) + " flags " +
                      std::to_string(s.characteristics));
    return out;
}

// Only the names enter the comparison, in the form "user32.dll!MessageBoxA", and their order
// counts.
std::vector<std::string> described(const std::vector<PeImport> &imports) {
    std::vector<std::string> out;
    for (const PeImport &i : imports) out.push_back(i.dll + "!" + i.function);
    return out;
}

class PeReader : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(module, nullptr);
        ASSERT_FALSE(bytes.empty());
    }
    void TearDown() override { FreeLibrary(module); }

    // Both members are initialised before SetUp checks them. The loader searches for the DLL, but
    // the file is opened relative to the current directory, so the tests must run where the DLL
    // lies.
    HMODULE module = LoadLibraryA("VRKMenuPlugin.dll");
    std::string bytes = fileBytes("VRKMenuPlugin.dll");
};

TEST_F(PeReader, EverySourceReadsTheSameImage) {
    PeImage mapped(module);
    // This process's own handle stands in for another process, so the remote path is tried without
    // starting one.
    PeImage remote(PeBytes::otherProcess(GetCurrentProcess(), module));
    PeImage file(PeBytes::file(bytes));
    // The mapped image is the yardstick for the other two. Its own pass compares it with itself in
    // places, but still tests validity and the export list.
    for (const PeImage *image : {&mapped, &remote, &file}) {
        SCOPED_TRACE(image == &mapped ? "mapped" : image == &remote ? "other process" : "file");
        ASSERT_TRUE(image->valid());
        EXPECT_TRUE(image->sectionTableWhole());
        EXPECT_EQ(image->headers().OptionalHeader.SizeOfImage, mapped.headers().OptionalHeader.SizeOfImage);
        EXPECT_EQ(described(image->sections()), described(mapped.sections()));
        EXPECT_EQ(image->exportNames(), std::vector<std::string>{"REALPluginMain"});
        EXPECT_EQ(image->importedDlls(), mapped.importedDlls());
        EXPECT_EQ(described(image->imports()), described(mapped.imports()));
    }
    // Without this, three readers that all found no imports would agree and pass.
    EXPECT_FALSE(mapped.imports().empty());
    EXPECT_EQ(PeImage::mappedSize(module), mapped.headers().OptionalHeader.SizeOfImage);
    EXPECT_EQ(PeImage::mappedSize(nullptr), 0u);
    // Only an image mapped in this process hands out its import slots.
    EXPECT_NE(mapped.importSlot("user32.dll", "MessageBoxA"), nullptr);
    EXPECT_EQ(file.importSlot("user32.dll", "MessageBoxA"), nullptr);
}

// A file's headers cut short at each place they are read says where.
TEST_F(PeReader, AFileCutShortSaysWhere) {
    // The explicit length 4 keeps the two zero bytes in the search text; a plain literal would end
    // at "PE" and could match earlier bytes.
    size_t ntAt = bytes.find(std::string("PE\0\0", 4));
    ASSERT_NE(ntAt, std::string::npos);
    std::string notMz = bytes;
    notMz[0] = 'X';
    std::string notPe = bytes;
    notPe[ntAt] = 'X';
    // Each cut falls just short of, or just past, a boundary. A DOS header is 64 bytes, so 63 is
    // one too few. With the signature at 128 and 248 bytes of NT headers, 375 bytes cut the
    // headers off, while 377 hold them whole plus one byte of the section table, which is why that
    // case expects no problem.
    struct Case {
        const char *what;
        std::string bytes;
        PeImage::Problem problem;
    } cases[] = {
        {"empty", "", PeImage::Problem::NoDosHeader},
        {"part of a DOS header", bytes.substr(0, 63), PeImage::Problem::NoDosHeader},
        {"no MZ", notMz, PeImage::Problem::NoMzSignature},
        {"headers cut off", bytes.substr(0, ntAt + sizeof(IMAGE_NT_HEADERS32) - 1), PeImage::Problem::HeadersCutOff},
        {"no PE signature", notPe, PeImage::Problem::NoPeSignature},
        {"section table cut off", bytes.substr(0, ntAt + sizeof(IMAGE_NT_HEADERS32) + 1), PeImage::Problem::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PeImage image(PeBytes::file(c.bytes));
        EXPECT_EQ(image.problem(), c.problem);
        // Covers both kinds of failure: the last case may be valid, but its section table must
        // then be reported as not whole.
        EXPECT_FALSE(image.valid() && image.sectionTableWhole());
        EXPECT_TRUE(image.sections().empty());
    }
}

}  // namespace
