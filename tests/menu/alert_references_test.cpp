// The strings an alert holds: "Close" and the destructor give each one back exactly once, in slot
// order, and leave the alert usable.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include "tests/menu/alert_fixture.h"
#include "tests/menu/alert_windows_calls.h"

using namespace menutest;
using testhost::HostCall;

namespace {

// The String properties, in the order "Close" gives them back.
const char *const stringProperties[] = {
    "Error", "Explanation", "DefaultButtonCaption", "CancelButtonCaption", "OtherButtonCaption", "WindowsTitle"};

class AlertReferences : public AlertTest {
  protected:
    // A string in every String slot; the returned strings are in release order.
    std::vector<HostString> fillStrings() {
        std::vector<HostString> held;
        for (const char *name : stringProperties) held.push_back(setText(name, name));
        return held;
    }
    std::vector<HostString> released() {
        std::vector<HostString> out;
        for (const HostCall &c : host.callsOf(HostCall::REALUnlockString))
            out.push_back(reinterpret_cast<HostString>(c.arguments[0]));
        return out;
    }
    // Every slot that is not a String, set to a value of its own.
    void fillOthers() {
        const char *others[] = {"Moveable",
                                "Type",
                                "HelpButton",
                                "UseDefaultDefaultButtonCaption",
                                "UseDefaultCancelButtonCaption",
                                "UseDefaultOtherButtonCaption",
                                "WhichisDefaultButton",
                                "WhichisCancelButton",
                                "Position",
                                "ResultButton",
                                "ResultError",
                                "WindowsButtons"};
        uint32_t value = 0x01010101;
        for (const char *name : others) set(name, value++);
    }
};

TEST_F(AlertReferences, CloseGivesBackEveryStringInSlotOrderAndChangesNothingElse) {
    std::vector<HostString> held = fillStrings();
    fillOthers();
    auto before = host.dataBytes(alert, alertClass());
    host.clearCalls();
    close();
    EXPECT_EQ(released(), held);
    EXPECT_EQ(host.calls().size(), held.size()) << "Close called the host for more than the releases";
    for (const char *name : stringProperties) EXPECT_EQ(getString(name), nullptr) << name;
    for (HostString s : held) EXPECT_EQ(host.references(s), 0);
    // The String slots are now nil; every other byte is as it was.
    for (const char *name : stringProperties) std::memset(&before[property(name).param], 0, 4);
    EXPECT_EQ(host.dataBytes(alert, alertClass()), before);
    EXPECT_TRUE(host.guardsIntact(alert));
}

TEST_F(AlertReferences, CloseTwiceThenDestructionGivesEachStringBackExactlyOnce) {
    std::vector<HostString> held = fillStrings();
    host.clearCalls();
    close();
    close();
    host.destroyInstance(alert);
    EXPECT_EQ(released(), held);
    for (HostString s : held) EXPECT_EQ(host.references(s), 0);
    // A release too many shows in the host's problems (checked at tear-down).
}

TEST_F(AlertReferences, DestructorGivesBackOnlyTheSlotsThatHoldAString) {
    HostString explanation = setText("Explanation", "x");
    HostString title = setText("WindowsTitle", "t");
    host.clearCalls();
    host.destroyInstance(alert);
    EXPECT_EQ(released(), (std::vector<HostString>{explanation, title}));
}

TEST_F(AlertReferences, CloseClearsTheSlotsEvenWhenTheHostCannotTakeStringsBack) {
    host.resolver().withhold("REALUnlockString");
    std::vector<HostString> held = fillStrings();
    host.clearCalls();
    close();
    EXPECT_TRUE(host.calls().empty());
    for (const char *name : stringProperties) EXPECT_EQ(getString(name), nullptr) << name;
    for (HostString s : held) EXPECT_EQ(host.references(s), 1) << "released without REALUnlockString";
    // Each is lost: no slot holds it any more, and the test gave its reference to the slot.
    std::vector<std::string> lost = host.unheldReferences();
    ASSERT_EQ(lost.size(), held.size());
    EXPECT_NE(std::find(lost.begin(),
                        lost.end(),
                        "the string \"Error\" has 1 reference that no instance, slot or test holds; it was last "
                        "held in StandardAlertVRK.Error of a live StandardAlertVRK instance (written to "
                        "StandardAlertVRK.Error by the test): the plugin gives it back with REALUnlockString where it "
                        "lets go of it"),
              lost.end());
    for (HostString s : held) host.holdInTest(s);
}

TEST_F(AlertReferences, RunAfterCloseShowsCrLfAloneWithTheOtherSettingsKept) {
    fillStrings();
    set("Type", 1);
    set("WindowsButtons", 3);
    set("WhichisDefaultButton", 2);
    set("HelpButton", 1);
    close();
    AlertWindowsCalls windows(host.module());
    ASSERT_TRUE(windows.installed());
    windows.answer(IDNO);
    run();
    auto boxes = windows.callsOf(WindowsCall::MessageBoxA);
    ASSERT_EQ(boxes.size(), 1u) << windows.sequence();
    EXPECT_EQ(boxes[0].blockBytes, std::string("\r\n\0\0\0", 5));
    EXPECT_EQ(boxes[0].caption, nullptr);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2 | MB_HELP));
    EXPECT_EQ(get("ResultButton"), IDNO);
    EXPECT_EQ(get("ResultError"), 0);
}

TEST_F(AlertReferences, RunTakesNoReferenceAndGivesNoneBack) {
    std::vector<HostString> held = fillStrings();
    AlertWindowsCalls windows(host.module());
    host.clearCalls();
    run();
    EXPECT_TRUE(host.calls().empty());
    for (HostString s : held) EXPECT_EQ(host.references(s), 1);
}

}  // namespace
