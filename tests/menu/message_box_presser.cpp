#include "tests/menu/message_box_presser.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace menutest {

namespace {

int buttonToPress = IDOK;
ShownBox shown;

// The buttons a message box can have, in id order.
constexpr int FirstButton = IDOK, LastButton = IDCONTINUE;

// Returning FALSE ends the enumeration at the first visible dialog. A class name longer than the
// buffer arrives cut to 15 characters, so it cannot match by accident.
BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    char cls[16] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

std::string windowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The box's icon, by the shared system icon it shows.
std::string iconOf(HWND dialog) {
    struct Known {
        LPCSTR id;
        const char *name;
    };
    const Known known[] = {
        {IDI_HAND, "hand"}, {IDI_EXCLAMATION, "exclamation"}, {IDI_ASTERISK, "asterisk"}, {IDI_QUESTION, "question"}};
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        if (!icon) continue;
        for (const Known &k : known)
            if (icon == LoadIconA(nullptr, k.id)) return k.name;
        return "unknown";
    }
    return "";
}

void read(HWND dialog) {
    shown.seen = true;
    shown.caption = windowText(dialog);
    shown.text = windowText(GetDlgItem(dialog, 0xFFFF));
    std::vector<std::pair<LONG, int>> buttons;  // left edge, id
    for (int id = FirstButton; id <= LastButton; ++id) {
        HWND button = GetDlgItem(dialog, id);
        if (!button || !IsWindowVisible(button)) continue;
        RECT r;
        GetWindowRect(button, &r);
        buttons.push_back({r.left, id});
        if ((GetWindowLongA(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) shown.defaultButton = buttonName(id);
    }
    std::sort(buttons.begin(), buttons.end());
    for (const auto &b : buttons)
        shown.buttons += (shown.buttons.empty() ? "" : " ") + std::string(buttonName(b.second));
    shown.icon = iconOf(dialog);
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    // The timer keeps running after the click, so without this check a later tick could record and
    // press again.
    if (shown.seen) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;  // not up yet: the next tick looks again
    read(dialog);
    HWND button = GetDlgItem(dialog, buttonToPress);
    if (button && IsWindowVisible(button))
        SendMessageA(button, BM_CLICK, 0, 0);
    else
        EndDialog(dialog, MessageBoxPresser::MissingButton);
}

}  // namespace

const char *buttonName(int id) {
    static const char *const names[] = {
        "?", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Close", "Help", "TryAgain", "Continue"};
    return id >= 0 && id <= LastButton ? names[id] : "?";
}

MessageBoxPresser::MessageBoxPresser(int button) {
    buttonToPress = button;
    shown = ShownBox{};
    timer_ = SetTimer(nullptr, 0, 5, onTimer);
}

MessageBoxPresser::~MessageBoxPresser() {
    KillTimer(nullptr, timer_);
    // A tick still queued would be dispatched by a later message loop: drop it.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {}
}

const ShownBox &MessageBoxPresser::box() const { return shown; }

}  // namespace menutest
