// Reads and presses a real message box that this thread is about to show. A thread timer, armed
// before the box appears, is dispatched by the box's own modal loop: at the first tick that finds
// the box visible it records what the box shows, then clicks the chosen button.
//
//     MessageBoxPresser presser(IDNO);
//     int pressed = MessageBoxA(nullptr, "Save?", "Cap", MB_YESNOCANCEL);   // IDNO
//     presser.box().buttons == "Yes No Cancel"
//
// One presser at a time per process. When the box lacks the chosen button it is closed with
// MissingButton instead, so the test fails rather than waits forever.
#pragma once

#include <windows.h>

#include <string>

namespace menutest {

struct ShownBox {
    bool seen = false;
    std::string caption;
    std::string text;
    std::string buttons;        // the buttons present, by name, left to right: "OK Cancel Help"
    std::string defaultButton;  // the name of the button drawn as the default, "" if none
    std::string icon;           // "hand", "exclamation", "asterisk", "question", "" for none
};

class MessageBoxPresser {
  public:
    static constexpr int MissingButton = -99;

    explicit MessageBoxPresser(int button);
    ~MessageBoxPresser();
    MessageBoxPresser(const MessageBoxPresser &) = delete;
    MessageBoxPresser &operator=(const MessageBoxPresser &) = delete;

    const ShownBox &box() const;

  private:
    UINT_PTR timer_;
};

// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Close", "Help", ...
const char *buttonName(int id);

}  // namespace menutest
