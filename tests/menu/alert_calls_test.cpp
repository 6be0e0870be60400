// "Run" as Windows sees it: the GlobalAlloc, MessageBoxA and GlobalFree calls it makes, with the
// text block's bytes, the style word and the caption; and what it does when Windows fails it.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "tests/menu/alert_fixture.h"
#include "tests/menu/alert_windows_calls.h"

using namespace menutest;

namespace {

class AlertCalls : public AlertTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AlertTest::SetUp());
        windows = std::make_unique<AlertWindowsCalls>(host.module());
        ASSERT_TRUE(windows->installed());
    }
    void TearDown() override {
        windows.reset();
        AlertTest::TearDown();
    }
    // A fresh alert for each row of a table.
    void freshAlert() {
        alert = host.newInstance("StandardAlertVRK");
        windows.reset();  // gives the import slots back before they are swapped again
        windows = std::make_unique<AlertWindowsCalls>(host.module());
    }
    // The one MessageBoxA call of a run that showed a box, checked to come between the block's
    // allocation and its release.
    WindowsCall shownBox() {
        EXPECT_EQ(windows->sequence(), "GlobalAlloc MessageBoxA GlobalFree");
        auto boxes = windows->callsOf(WindowsCall::MessageBoxA);
        return boxes.empty() ? WindowsCall{WindowsCall::MessageBoxA} : boxes[0];
    }

    std::unique_ptr<AlertWindowsCalls> windows;
};

TEST_F(AlertCalls, StyleWordFollowsTypeButtonsDefaultButtonAndHelp) {
    constexpr uint32_t NoIcon = 3;
    struct Case {
        int32_t type, windowsButtons, whichIsDefault;
        uint32_t helpButton;
        UINT style;
    };
    const Case cases[] = {
        // Type: the icon.
        {0, 0, 0, 0, MB_ICONHAND},
        {1, 0, 0, 0, MB_ICONEXCLAMATION},
        {2, 0, 0, 0, MB_ICONASTERISK},
        {3, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0},
        {0x7FFFFFFF, 0, 0, 0, 0},
        // WindowsButtons: the alert's own numbering, not Windows'.
        {NoIcon, 1, 0, 0, MB_OKCANCEL},
        {NoIcon, 2, 0, 0, MB_RETRYCANCEL},
        {NoIcon, 3, 0, 0, MB_YESNO},
        {NoIcon, 4, 0, 0, MB_YESNOCANCEL},
        {NoIcon, 5, 0, 0, MB_ABORTRETRYIGNORE},
        {NoIcon, 6, 0, 0, MB_OK},
        {NoIcon, -1, 0, 0, MB_OK},
        // WhichisDefaultButton.
        {NoIcon, 0, 1, 0, MB_DEFBUTTON1},
        {NoIcon, 0, 2, 0, MB_DEFBUTTON2},
        {NoIcon, 0, 3, 0, MB_DEFBUTTON3},
        {NoIcon, 0, 4, 0, MB_DEFBUTTON4},
        {NoIcon, 0, 5, 0, MB_DEFBUTTON1},
        {NoIcon, 0, -1, 0, MB_DEFBUTTON1},
        // HelpButton: only the slot's first byte counts.
        {NoIcon, 0, 0, 1, MB_HELP},
        {NoIcon, 0, 0, 0x80, MB_HELP},
        {NoIcon, 0, 0, 0xFFFFFF01, MB_HELP},
        {NoIcon, 0, 0, 0x00000100, 0},
        {NoIcon, 0, 0, 0xFFFFFF00, 0},
        // Together.
        {2, 4, 4, 1, MB_ICONASTERISK | MB_YESNOCANCEL | MB_DEFBUTTON4 | MB_HELP},
        {1, 5, 3, 1, MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_HELP},
        {0, 2, 2, 0, MB_ICONHAND | MB_RETRYCANCEL | MB_DEFBUTTON2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Type " << c.type << ", WindowsButtons " << c.windowsButtons
                                        << ", WhichisDefaultButton " << c.whichIsDefault << ", HelpButton 0x"
                                        << std::hex << c.helpButton);
        freshAlert();
        set("Type", static_cast<uint32_t>(c.type));
        set("WindowsButtons", static_cast<uint32_t>(c.windowsButtons));
        set("WhichisDefaultButton", static_cast<uint32_t>(c.whichIsDefault));
        set("HelpButton", c.helpButton);
        run();
        WindowsCall box = shownBox();
        EXPECT_EQ(box.style, c.style) << std::hex << "got 0x" << box.style << ", expected 0x" << c.style;
        EXPECT_EQ(box.owner, nullptr);
    }
}

TEST_F(AlertCalls, TextBlockIsErrorCrLfExplanationAndThreeZeroBytes) {
    using Text = std::optional<std::string>;  // nullopt: a nil string
    struct Case {
        const char *name;
        Text error, explanation;
        std::string block;
    };
    const std::string ten = "0123456789", twenty = "abcdefghijklmnopqrst";
    const Case cases[] = {
        {"both nil", std::nullopt, std::nullopt, std::string("\r\n\0\0\0", 5)},
        {"both empty", "", "", std::string("\r\n\0\0\0", 5)},
        {"error alone", "T", std::nullopt, std::string("T\r\n\0\0\0", 6)},
        {"explanation alone", std::nullopt, "T", std::string("\r\nT\0\0\0", 6)},
        {"10 and 20 bytes", ten, twenty, ten + "\r\n" + twenty + std::string(3, '\0')},
        {"zero byte inside error", std::string("ab\0cd", 5), "xyz", std::string("ab\0cd\r\nxyz\0\0\0", 13)},
        {"bytes unconverted", "caf\xE9", "\x80\xFF", std::string("caf\xE9\r\n\x80\xFF\0\0\0", 11)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshAlert();
        if (c.error) setText("Error", *c.error);
        if (c.explanation) setText("Explanation", *c.explanation);
        run();
        WindowsCall box = shownBox();
        auto allocations = windows->callsOf(WindowsCall::GlobalAlloc);
        auto frees = windows->callsOf(WindowsCall::GlobalFree);
        ASSERT_EQ(allocations.size(), 1u);
        ASSERT_EQ(frees.size(), 1u);
        EXPECT_EQ(allocations[0].flags, static_cast<UINT>(GMEM_ZEROINIT));
        EXPECT_EQ(allocations[0].size, c.block.size());
        EXPECT_EQ(box.block, allocations[0].block) << "the text is not the allocated block";
        EXPECT_EQ(box.blockBytes, c.block);
        EXPECT_EQ(frees[0].block, allocations[0].block);
    }
}

TEST_F(AlertCalls, CaptionIsTheTitlesOwnBufferOrNoneForNil) {
    run();
    EXPECT_EQ(shownBox().caption, nullptr) << "a nil title gives no caption";

    freshAlert();
    HostString title = setText("WindowsTitle", "Saving");
    run();
    WindowsCall box = shownBox();
    EXPECT_EQ(box.caption, title->buffer + 1) << "the caption is not taken from the string's buffer";
    EXPECT_EQ(box.captionText, "Saving");

    freshAlert();
    HostString empty = setText("WindowsTitle", "");
    run();
    box = shownBox();
    EXPECT_EQ(box.caption, empty->buffer + 1);
    EXPECT_EQ(box.captionText, "");
}

// The title's bytes go to Windows as they are, from its own buffer: none is converted, and what
// Windows reads as the caption ends at the first zero byte.
TEST_F(AlertCalls, TitleBytesGoToWindowsUnconverted) {
    struct Case {
        const char *name;
        std::string title, caption;
    };
    const Case cases[] = {
        {"bytes of the upper half", "caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},
        {"a zero byte inside", std::string("Before\0After", 12), "Before"},
        {"a zero byte first", std::string("\0After", 6), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshAlert();
        HostString title = setText("WindowsTitle", c.title);
        run();
        WindowsCall box = shownBox();
        EXPECT_EQ(box.caption, title->buffer + 1);
        EXPECT_EQ(std::string(title->buffer + 1, c.title.size()), c.title) << "Run changed the title's bytes";
        EXPECT_EQ(box.captionText, c.caption);
    }
}

TEST_F(AlertCalls, ResultButtonTakesWhatMessageBoxAReturnsAndTheBlockIsFreedOnce) {
    // 0 is a MessageBoxA that failed: ResultError reads 0 all the same.
    for (int answer : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, 0}) {
        SCOPED_TRACE(testing::Message() << "MessageBoxA returns " << answer);
        freshAlert();
        windows->answer(answer);
        run();
        shownBox();
        EXPECT_EQ(get("ResultButton"), answer);
        EXPECT_EQ(get("ResultError"), 0);
    }
}

TEST_F(AlertCalls, ResultsReadZeroAndMinusOneWhileTheBoxIsUpReplacingTheProgramsValues) {
    set("ResultButton", 55);
    set("ResultError", 77);
    int32_t buttonDuringBox = 1234, errorDuringBox = 1234;
    windows->whileBoxIsUp([&] {
        buttonDuringBox = get("ResultButton");
        errorDuringBox = get("ResultError");
    });
    windows->answer(IDRETRY);
    run();
    EXPECT_EQ(buttonDuringBox, 0);
    EXPECT_EQ(errorDuringBox, -1);
    EXPECT_EQ(get("ResultButton"), IDRETRY);
    EXPECT_EQ(get("ResultError"), 0);
}

// Setting every property "Run" ignores leaves the box exactly as it was.
TEST_F(AlertCalls, PropertiesThatWindowsCannotShowChangeNothingInTheBox) {
    auto fillShown = [this] {
        setText("Error", "Error text");
        setText("Explanation", "Explanation text");
        setText("WindowsTitle", "Title");
        set("Type", 1);
        set("WindowsButtons", 4);
        set("WhichisDefaultButton", 2);
        set("HelpButton", 1);
    };
    fillShown();
    run();
    WindowsCall plain = shownBox();

    freshAlert();
    fillShown();
    set("Moveable", 1);
    set("Position", 3);
    set("WhichisCancelButton", 2);
    setText("DefaultButtonCaption", "Go");
    setText("CancelButtonCaption", "Stop");
    setText("OtherButtonCaption", "Other");
    set("UseDefaultDefaultButtonCaption", 1);
    set("UseDefaultCancelButtonCaption", 1);
    set("UseDefaultOtherButtonCaption", 1);
    run();
    WindowsCall withIgnored = shownBox();
    EXPECT_EQ(withIgnored.style, plain.style);
    EXPECT_EQ(withIgnored.blockBytes, plain.blockBytes);
    EXPECT_EQ(withIgnored.captionText, plain.captionText);
}

// ---- Failures ------------------------------------------------------------------------------------

// Every property set, and the results set by the program, to see what a failed run changes.
class AlertFailures : public AlertCalls {
  protected:
    void fillEverything() {
        setText("Error", "Error text");
        setText("Explanation", "Explanation text");
        setText("WindowsTitle", "Title");
        setText("DefaultButtonCaption", "Go");
        for (const char *name : {"Type", "WindowsButtons", "WhichisDefaultButton", "Position"}) set(name, 2);
        set("HelpButton", 1);
        set("ResultButton", 55);
        set("ResultError", 77);
    }
    // The alert's data with the results of a run that showed nothing: ResultButton 0, ResultError -1.
    std::vector<unsigned char> afterFailedRun(std::vector<unsigned char> data) {
        auto put = [&](const char *name, int32_t value) { std::memcpy(&data[property(name).param], &value, 4); };
        put("ResultButton", 0);
        put("ResultError", -1);
        return data;
    }
};

TEST_F(AlertFailures, FailedAllocationShowsNothingAndLeavesTheRestOfTheAlertAlone) {
    fillEverything();
    auto before = host.dataBytes(alert, alertClass());
    host.clearCalls();
    windows->failAllocations(true);
    run();
    EXPECT_EQ(windows->sequence(), "GlobalAlloc");
    EXPECT_EQ(get("ResultButton"), 0);
    EXPECT_EQ(get("ResultError"), -1);
    EXPECT_EQ(host.dataBytes(alert, alertClass()), afterFailedRun(before));
    EXPECT_TRUE(host.guardsIntact(alert));
    EXPECT_TRUE(host.calls().empty()) << "a failed run called the host";
}

// Host string lengths are 32-bit words: their sum plus five may not fit in 32 bits. A size that
// does not fit must not wrap around into a short block that the copies then overrun; it fails like
// an allocation, and GlobalAlloc is not asked at all. The strings here claim huge lengths over a
// few real bytes, and every allocation is refused, so a wrapped size shows as a request for a
// small block instead of an overrun.
TEST_F(AlertFailures, TextTooLongForAnyBlockFailsLikeAFailedAllocation) {
    struct Case {
        uint32_t errorLength, explanationLength;
        bool asksForBlock;  // the size fits in 32 bits, so GlobalAlloc is asked (and refuses)
    };
    const Case cases[] = {
        {0xFFFFFFF0u, 0x20u, false},        // sum wraps to 0x15
        {0x80000000u, 0x80000000u, false},  // wraps to 5
        {0xFFFFFFFBu, 0u, false},           // exactly 2^32: wraps to 0
        {0u, 0xFFFFFFFFu, false},
        {0xFFFFFFFAu, 0u, true},  // 0xFFFFFFFF: the largest size there is
        {0x7FFFFFFDu, 0x7FFFFFFDu, true},
    };
    std::string bytes =
        "\x7F"
        "abcd";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "Error 0x" << c.errorLength << " bytes, Explanation 0x"
                                        << c.explanationLength << " bytes");
        freshAlert();
        HostStringRecord error{0, bytes.data(), 0, c.errorLength};
        HostStringRecord explanation{0, bytes.data(), 0, c.explanationLength};
        setString("Error", &error);
        setString("Explanation", &explanation);
        set("ResultButton", 55);
        set("ResultError", 77);
        windows->failAllocations(true);
        run();
        if (c.asksForBlock) {
            ASSERT_EQ(windows->sequence(), "GlobalAlloc");
            uint64_t size = uint64_t{c.errorLength} + c.explanationLength + 5;
            EXPECT_EQ(windows->calls()[0].size, size);
        } else {
            EXPECT_EQ(windows->sequence(), "(none)");
        }
        EXPECT_EQ(get("ResultButton"), 0);
        EXPECT_EQ(get("ResultError"), -1);
        // Not host strings: they must never reach REALUnlockString.
        set("Error", 0);
        set("Explanation", 0);
    }
}

}  // namespace
