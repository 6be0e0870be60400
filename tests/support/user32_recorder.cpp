#include "tests/support/user32_recorder.h"

namespace testsupport {

namespace {

std::vector<User32Call> recorded;

void *originalGetWindowLongA, *originalSetWindowLongA, *originalShowWindow, *originalIsIconic,
    *originalIsZoomed, *originalGetMenu, *originalSetMenu;

template <typename F> F original(void *address) { return reinterpret_cast<F>(address); }

LONG WINAPI recordGetWindowLongA(HWND w, int index) {
    recorded.push_back({"GetWindowLongA", w, index});
    return original<decltype(&GetWindowLongA)>(originalGetWindowLongA)(w, index);
}
LONG WINAPI recordSetWindowLongA(HWND w, int index, LONG value) {
    recorded.push_back({"SetWindowLongA", w, index});
    return original<decltype(&SetWindowLongA)>(originalSetWindowLongA)(w, index, value);
}
BOOL WINAPI recordShowWindow(HWND w, int command) {
    recorded.push_back({"ShowWindow", w, command});
    return original<decltype(&ShowWindow)>(originalShowWindow)(w, command);
}
BOOL WINAPI recordIsIconic(HWND w) {
    recorded.push_back({"IsIconic", w, 0});
    return original<decltype(&IsIconic)>(originalIsIconic)(w);
}
BOOL WINAPI recordIsZoomed(HWND w) {
    recorded.push_back({"IsZoomed", w, 0});
    return original<decltype(&IsZoomed)>(originalIsZoomed)(w);
}
HMENU WINAPI recordGetMenu(HWND w) {
    recorded.push_back({"GetMenu", w, 0});
    return original<decltype(&GetMenu)>(originalGetMenu)(w);
}
BOOL WINAPI recordSetMenu(HWND w, HMENU menu) {
    recorded.push_back({"SetMenu", w, reinterpret_cast<intptr_t>(menu)});
    return original<decltype(&SetMenu)>(originalSetMenu)(w, menu);
}

struct Row {
    const char *name;
    void *recorder;
    void **original;
};
const Row rows[] = {
    {"GetWindowLongA", reinterpret_cast<void *>(&recordGetWindowLongA), &originalGetWindowLongA},
    {"SetWindowLongA", reinterpret_cast<void *>(&recordSetWindowLongA), &originalSetWindowLongA},
    {"ShowWindow", reinterpret_cast<void *>(&recordShowWindow), &originalShowWindow},
    {"IsIconic", reinterpret_cast<void *>(&recordIsIconic), &originalIsIconic},
    {"IsZoomed", reinterpret_cast<void *>(&recordIsZoomed), &originalIsZoomed},
    {"GetMenu", reinterpret_cast<void *>(&recordGetMenu), &originalGetMenu},
    {"SetMenu", reinterpret_cast<void *>(&recordSetMenu), &originalSetMenu},
};

}  // namespace

User32Recorder::User32Recorder(HMODULE plugin) {
    recorded.clear();
    for (const Row &row : rows) {
        hooks_.push_back(std::make_unique<testhost::ImportHook>(plugin, "user32.dll", row.name, row.recorder));
        *row.original = hooks_.back()->original();
    }
}

User32Recorder::~User32Recorder() { hooks_.clear(); }

bool User32Recorder::installed() const {
    for (const auto &hook : hooks_)
        if (!hook->installed()) return false;
    return true;
}

const std::vector<User32Call> &User32Recorder::calls() const { return recorded; }
void User32Recorder::clear() { recorded.clear(); }

}  // namespace testsupport
