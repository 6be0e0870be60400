// The Compare family of CFStringVRK: methods 11 and 12 pass their arguments on to method 13, with
// false for the flags they lack, and give back its answer. Seen by pointing method 13's function at
// a stand-in for the length of one test: a jump written over its first bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "testhost/plugin_host.h"
#include "tests/support/started_plugin.h"

using namespace testhost;

namespace {

// CFStringVRK method records, by their place in the table (1-based).
enum StringMethod { CompareOther = 11, CompareOtherCase = 12, CompareFull = 13 };

struct CompareCall {
    int calls = 0;
    uintptr_t instance = 0, other = 0;
    uint32_t caseInsensitive = 0, numerically = 0;
};
CompareCall seen;
constexpr int32_t StandInAnswer = 12345;

extern "C" int32_t __cdecl standInCompare(uintptr_t instance, uintptr_t other, uint32_t caseInsensitive,
                                          uint32_t numerically) {
    seen.calls++;
    seen.instance = instance;
    seen.other = other;
    seen.caseInsensitive = caseInsensitive;
    seen.numerically = numerically;
    return StandInAnswer;
}

// Writes "jmp replacement" over the first five bytes of `target` for its lifetime.
class CodeDetour {
  public:
    CodeDetour(PluginFunction target, void *replacement) : code_(reinterpret_cast<unsigned char *>(target)) {
        std::memcpy(saved_, code_, sizeof saved_);
        unsigned char jump[5] = {0xE9};
        int32_t distance = static_cast<int32_t>(reinterpret_cast<intptr_t>(replacement) -
                                                reinterpret_cast<intptr_t>(code_ + sizeof jump));
        std::memcpy(jump + 1, &distance, 4);
        write(jump);
    }
    ~CodeDetour() { write(saved_); }
    CodeDetour(const CodeDetour &) = delete;
    CodeDetour &operator=(const CodeDetour &) = delete;

  private:
    void write(const unsigned char (&bytes)[5]) {
        DWORD old;
        VirtualProtect(code_, sizeof bytes, PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(code_, bytes, sizeof bytes);
        VirtualProtect(code_, sizeof bytes, old, &old);
        FlushInstructionCache(GetCurrentProcess(), code_, sizeof bytes);
    }
    unsigned char *code_;
    unsigned char saved_[5];
};

class CFStringCompare : public testsupport::StartedPlugin {
  protected:
    CFStringCompare() : StartedPlugin("VRKCFPlugin.dll") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedPlugin::SetUp());
        self = host.newInstance("CFStringVRK");
        other = host.newInstance("CFStringVRK");
        seen = {};
    }
    PluginFunction method(int n) { return host.method("CFStringVRK", n).function; }
    uintptr_t address(HostObject o) { return reinterpret_cast<uintptr_t>(o); }

    HostObject self = nullptr, other = nullptr;
};

TEST_F(CFStringCompare, ShorterFormsPassTheirArgumentsToTheFullFormAndGiveItsAnswer) {
    CodeDetour detour(method(CompareFull), reinterpret_cast<void *>(&standInCompare));

    EXPECT_EQ(call<int32_t>(method(CompareOther), self, other), StandInAnswer);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.instance, address(self));
    EXPECT_EQ(seen.other, address(other));
    EXPECT_EQ(seen.caseInsensitive & 0xFF, 0u);
    EXPECT_EQ(seen.numerically & 0xFF, 0u);

    // The flag it has goes on as given, the whole word: only its lowest byte carries the value, and
    // a form that made its own Boolean of it (0x80 and 0x02 are true) would change that byte.
    for (uint32_t caseInsensitive : {1u, 0xFFFFFF01u, 0u, 0xFFFFFF00u, 0x80u, 0x02u, 0xFFu, 0x12345680u}) {
        SCOPED_TRACE(testing::Message() << "CaseInsensitive 0x" << std::hex << caseInsensitive);
        seen = {};
        EXPECT_EQ(call<int32_t>(method(CompareOtherCase), self, other, caseInsensitive), StandInAnswer);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.instance, address(self));
        EXPECT_EQ(seen.other, address(other));
        EXPECT_EQ(seen.caseInsensitive, caseInsensitive);
        EXPECT_EQ(seen.numerically & 0xFF, 0u);
    }
}

}  // namespace
