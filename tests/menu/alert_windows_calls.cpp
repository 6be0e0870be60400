#include "tests/menu/alert_windows_calls.h"

namespace menutest {

namespace {

// The largest block the stand-in GlobalAlloc really allocates; bigger requests fail, as they would
// on a machine short of memory.
constexpr SIZE_T LargestServedBlock = 16 << 20;

std::vector<WindowsCall> recorded;
bool failing = false;
int answerButton = IDOK;
std::function<void()> duringBox;

void *originalGlobalAlloc, *originalMessageBoxA, *originalGlobalFree;

template <typename F>
F original(void *address) {
    return reinterpret_cast<F>(address);
}

HGLOBAL WINAPI recordGlobalAlloc(UINT flags, SIZE_T size) {
    HGLOBAL block = nullptr;
    // A refused request gives null but is still logged with its size. Exactly 16,777,216 bytes is
    // still served.
    if (!failing && size <= LargestServedBlock)
        block = original<decltype(&::GlobalAlloc)>(originalGlobalAlloc)(flags, size);
    WindowsCall call{WindowsCall::GlobalAlloc};
    call.block = block;
    call.flags = flags;
    call.size = size;
    recorded.push_back(call);
    return block;
}

// The text arrives without a length, so its size comes from the logged GlobalAlloc with the same
// address; if an address was given out twice, the later entry wins. The bytes are copied here
// because the block may be freed once the box returns.
int WINAPI recordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    WindowsCall call{WindowsCall::MessageBoxA};
    call.block = const_cast<char *>(text);
    call.owner = owner;
    call.caption = caption;
    call.style = style;
    // The block's bytes, as long as the allocation that gave it.
    for (const WindowsCall &c : recorded)
        if (c.function == WindowsCall::GlobalAlloc && c.block == text && text) call.blockBytes.assign(text, c.size);
    if (caption) call.captionText = caption;
    // Logged before the action runs, so the action already finds this box in calls().
    recorded.push_back(call);
    if (duringBox) duringBox();
    return answerButton;
}

HGLOBAL WINAPI recordGlobalFree(HGLOBAL block) {
    WindowsCall call{WindowsCall::GlobalFree};
    call.block = block;
    recorded.push_back(call);
    return original<decltype(&::GlobalFree)>(originalGlobalFree)(block);
}

}  // namespace

const char *functionName(WindowsCall::Function f) {
    switch (f) {
    case WindowsCall::GlobalAlloc: return "GlobalAlloc";
    case WindowsCall::MessageBoxA: return "MessageBoxA";
    case WindowsCall::GlobalFree: return "GlobalFree";
    }
    return "?";
}

AlertWindowsCalls::AlertWindowsCalls(HMODULE plugin)
    : hooks_(plugin,
             {
                 {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void *>(&recordGlobalAlloc), &originalGlobalAlloc},
                 {"user32.dll", "MessageBoxA", reinterpret_cast<void *>(&recordMessageBoxA), &originalMessageBoxA},
                 {"kernel32.dll", "GlobalFree", reinterpret_cast<void *>(&recordGlobalFree), &originalGlobalFree},
             }) {
    recorded.clear();
    failing = false;
    answerButton = IDOK;
    duringBox = nullptr;
}

// Drops the action, whose captures may refer to the test's locals. The log itself stays until the
// next construction.
AlertWindowsCalls::~AlertWindowsCalls() { duringBox = nullptr; }

bool AlertWindowsCalls::installed() const { return hooks_.installed(); }

// The reference shows the live log, so later calls appear in it; callsOf returns a copy that stays
// as it was.
const std::vector<WindowsCall> &AlertWindowsCalls::calls() const { return recorded; }

std::vector<WindowsCall> AlertWindowsCalls::callsOf(WindowsCall::Function f) const {
    std::vector<WindowsCall> out;
    for (const WindowsCall &c : recorded)
        if (c.function == f) out.push_back(c);
    return out;
}

std::string AlertWindowsCalls::sequence() const {
    std::string out;
    for (const WindowsCall &c : recorded) out += (out.empty() ? "" : " ") + std::string(functionName(c.function));
    return out.empty() ? "(none)" : out;
}

void AlertWindowsCalls::failAllocations(bool fail) { failing = fail; }
void AlertWindowsCalls::answer(int button) { answerButton = button; }
void AlertWindowsCalls::whileBoxIsUp(std::function<void()> action) { duringBox = std::move(action); }

}  // namespace menutest
