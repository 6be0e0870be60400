// "Run" end to end under Wine: a real message box appears, shows what the alert's properties say,
// and the button pressed in it lands in ResultButton.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/menu/alert_fixture.h"
#include "tests/menu/message_box_presser.h"

using namespace menutest;

namespace {

// The caption Wine gives a box that has none of its own.
constexpr const char *DefaultCaption = "Error";

// Each test starts with one fresh alert, and rows of a table reuse it. A property set for one row
// stays set for the next, so a loop sets every property that its rows vary.
class RealMessageBox : public AlertTest {
  protected:
    // Runs the alert, presses `button` in the box it shows, and returns what the box showed.
    ShownBox runAndPress(int button) {
        // The presser has to exist before run(), because MessageBoxA returns only once the box is
        // closed and nothing after run() could press a button in it.
        MessageBoxPresser presser(button);
        run();
        return presser.box();
    }
};

TEST_F(RealMessageBox, AnAlertWithEveryPropertyUnsetShowsStopIconOkAndCrLf) {
    ShownBox box = runAndPress(IDOK);
    ASSERT_TRUE(box.seen) << "no message box appeared";
    EXPECT_EQ(box.icon, "hand");
    EXPECT_EQ(box.buttons, "OK");
    EXPECT_EQ(box.defaultButton, "OK");
    // With both strings nil the block holds only CR LF and its zero bytes, and the text ends at
    // the first zero.
    EXPECT_EQ(box.text, "\r\n");
    EXPECT_EQ(box.caption, DefaultCaption);
    EXPECT_EQ(get("ResultButton"), IDOK);
    EXPECT_EQ(get("ResultError"), 0);
}

TEST_F(RealMessageBox, ShowsErrorAndExplanationOnLinesOfTheirOwnAndTheTitle) {
    setText("Error", "The disk is full.");
    setText("Explanation", "Free some space and try again.");
    setText("WindowsTitle", "Saving");
    ShownBox box = runAndPress(IDOK);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "The disk is full.\r\nFree some space and try again.");
    EXPECT_EQ(box.caption, "Saving");
}

TEST_F(RealMessageBox, EachButtonSetShowsItsButtonsAndReportsTheOnePressed) {
    struct Case {
        // The alert's own numbering: 2 is Retry Cancel and 5 is Abort Retry Ignore, while
        // MB_RETRYCANCEL is 5 and MB_ABORTRETRYIGNORE is 2. Numbers outside 1 to 5 give OK alone.
        int32_t windowsButtons;
        const char *buttons;
        int press;
    };
    const Case cases[] = {
        {0, "OK", IDOK},
        {1, "OK Cancel", IDCANCEL},
        {2, "Retry Cancel", IDRETRY},
        {3, "Yes No", IDYES},
        {3, "Yes No", IDNO},
        {4, "Yes No Cancel", IDNO},
        {4, "Yes No Cancel", IDCANCEL},
        {5, "Abort Retry Ignore", IDABORT},
        {5, "Abort Retry Ignore", IDIGNORE},
        {6, "OK", IDOK},
        {-1, "OK", IDOK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "WindowsButtons " << c.windowsButtons << ", pressing "
                                        << buttonName(c.press));
        set("WindowsButtons", static_cast<uint32_t>(c.windowsButtons));
        ShownBox box = runAndPress(c.press);
        // A box that never appeared ends the whole test here, so later rows do not run.
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.buttons, c.buttons);
        // Run sets ResultButton to 0 before the box appears, so a match cannot be left over from
        // the row before.
        EXPECT_EQ(get("ResultButton"), c.press);
        EXPECT_EQ(get("ResultError"), 0);
    }
}

TEST_F(RealMessageBox, DefaultButtonAndHelpButton) {
    struct Case {
        // whichIsDefault counts buttons from 1; 0 and 5 fall back to the first. Help comes after
        // the set's own buttons, so 4 reaches it in "Yes No Cancel Help".
        int32_t windowsButtons, whichIsDefault;
        bool help;
        const char *buttons, *defaultButton;
    };
    const Case cases[] = {
        {4, 2, false, "Yes No Cancel", "No"},
        {4, 3, false, "Yes No Cancel", "Cancel"},
        {4, 1, false, "Yes No Cancel", "Yes"},
        {4, 0, false, "Yes No Cancel", "Yes"},
        {4, 5, false, "Yes No Cancel", "Yes"},
        {0, 0, true, "OK Help", "OK"},
        {5, 2, true, "Abort Retry Ignore Help", "Retry"},
        {4, 4, true, "Yes No Cancel Help", "Help"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "WindowsButtons " << c.windowsButtons << ", WhichisDefaultButton "
                                        << c.whichIsDefault << (c.help ? ", HelpButton" : ""));
        set("WindowsButtons", static_cast<uint32_t>(c.windowsButtons));
        set("WhichisDefaultButton", static_cast<uint32_t>(c.whichIsDefault));
        set("HelpButton", c.help);
        // Help keeps the box open: press a button that closes it.
        int press = c.windowsButtons == 5 ? IDABORT : c.windowsButtons == 4 ? IDYES : IDOK;
        ShownBox box = runAndPress(press);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.defaultButton, c.defaultButton);
        // Where the default is another button, as in the row with Retry as default and Abort
        // pressed, this shows that the press decides the result and not the default.
        EXPECT_EQ(get("ResultButton"), press);
    }
}

TEST_F(RealMessageBox, TypeChoosesTheIcon) {
    struct Case {
        int32_t type;
        const char *icon;
    };
    // Types other than 0, 1 and 2 add no icon bits, and the box then has an empty icon name.
    const Case cases[] = {{0, "hand"}, {1, "exclamation"}, {2, "asterisk"}, {3, ""}, {-1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Type " << c.type);
        set("Type", static_cast<uint32_t>(c.type));
        ShownBox box = runAndPress(IDOK);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.icon, c.icon);
    }
}

TEST_F(RealMessageBox, NilTitleGivesTheDefaultCaptionAndAnEmptyTitleAnEmptyOne) {
    // This run must come before setText, while the title slot is still nil and MessageBoxA gets a
    // null caption. An empty title passes a pointer to a zero byte instead, which counts as a
    // caption.
    ShownBox nilTitle = runAndPress(IDOK);
    ASSERT_TRUE(nilTitle.seen);
    EXPECT_EQ(nilTitle.caption, DefaultCaption);

    setText("WindowsTitle", "");
    ShownBox emptyTitle = runAndPress(IDOK);
    ASSERT_TRUE(emptyTitle.seen);
    EXPECT_EQ(emptyTitle.caption, "");
}

TEST_F(RealMessageBox, AZeroByteInErrorEndsTheText) {
    // The length 12 is 6 + 1 + 5 bytes; without it the view would stop at the zero and hold only
    // "Before". The block still carries "After", CR LF and the explanation, but MessageBoxA reads
    // up to the first zero.
    setText("Error", std::string_view("Before\0After", 12));
    setText("Explanation", "Never shown");
    ShownBox box = runAndPress(IDOK);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "Before");
}

TEST_F(RealMessageBox, AZeroByteInTheTitleEndsIt) {
    // The title does not pass through the text block: the caption points into the string's own
    // buffer, and the same first-zero rule cuts it there.
    setText("WindowsTitle", std::string_view("Before\0After", 12));
    ShownBox box = runAndPress(IDOK);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.caption, "Before");
}

}  // namespace
