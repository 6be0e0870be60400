// The Shelf plugin in the test host: what it registers, against its notes file; its methods
// called by their declarations, with the two made-up entry points it reaches (HostMakeText,
// HostRaiseEvent) provided here; the title it gives back; its window method on real windows.
// Every test ends with the host's reference check: a String that no instance, slot or test holds
// fails it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "testhost/notes_judgement.h"
#include "testhost/plugin_host.h"

namespace {

constexpr const char *Book = "ShelfBookVRK";

class ShelfPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        // Made-up entry points, played as the example's notes describe them.
        host.provide<HostString(const char *, int32_t)>("HostMakeText", [this](const char *bytes, int32_t length) {
            return host.newString({bytes, size_t(length)});
        });
        host.provide<void(HostObject, const char *, int32_t)>(
            "HostRaiseEvent",
            [this](HostObject, const char *name, int32_t value) { events.emplace_back(name, value); });
        host.start();
    }
    void TearDown() override {
        host.checkReferences();
        for (const std::string &problem : host.problems()) ADD_FAILURE() << "host: " << problem;
    }
    void setTitle(HostObject book, HostString title) {
        host.writeSlot(book,
                       host.classNamed(Book),
                       host.property(Book, "Title"),
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(title)));
    }
    static std::string text(HostString s) { return s ? std::string(s->buffer + 1, s->length) : "(nil)"; }

    testhost::PluginHost host{"ShelfPlugin.dll"};
    std::vector<std::pair<std::string, int32_t>> events;
};

// Every record in order, as interface/ShelfPlugin.txt lists it, each type it names defined.
TEST_F(ShelfPlugin, RegistersWhatItsNotesFileSays) {
    std::string error;
    testhost::NotesFile notes = testhost::readNotesFile(NOTES_FILE, error);
    ASSERT_EQ(error, "");
    testhost::NotesJudgement judged = testhost::judgeAgainstNotes(host, notes);
    for (const std::string &line : judged.lines()) ADD_FAILURE() << line;
}

TEST_F(ShelfPlugin, ReadAddsThePagesToItsDataAndRaisesChangedWithTheTotal) {
    HostObject book = host.newInstance(Book);
    EXPECT_EQ(host.callMethod<int32_t>(Book, "Read", book, 30), 30);
    EXPECT_EQ(host.callMethod<int32_t>(Book, "Read", book, 12), 42);
    EXPECT_EQ(host.readSlot(book, host.classNamed(Book), host.property(Book, "PagesRead")), 42);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int32_t>>{{"Changed", 30}, {"Changed", 42}}));
    host.destroyInstance(book);
}

// The String Label gives is the caller's: the test holds it, so the reference check is content.
TEST_F(ShelfPlugin, LabelGivesANewStringOfTheTitleAndThePagesRead) {
    HostObject book = host.newInstance(Book);
    EXPECT_EQ(text(host.callMethod<HostString>(Book, "Label", book)), "untitled, 0 pages");
    setTitle(book, host.newString("Dune"));
    host.callMethod<int32_t>(Book, "Read", book, 412);
    EXPECT_EQ(text(host.callMethod<HostString>(Book, "Label", book)), "Dune, 412 pages");
    host.destroyInstance(book);
}

TEST_F(ShelfPlugin, WithoutHostMakeTextLabelIsNil) {
    host.resolver().withhold("HostMakeText");
    HostObject book = host.newInstance(Book);
    EXPECT_EQ(host.callMethod<HostString>(Book, "Label", book), nullptr);
    host.destroyInstance(book);
}

// A title written twice: the host gives back the first; the destructor gives back the second.
TEST_F(ShelfPlugin, TheDestructorGivesBackTheTitleItHolds) {
    HostObject book = host.newInstance(Book);
    HostString first = host.newString("First"), second = host.newString("Second");
    setTitle(book, first);
    setTitle(book, second);
    EXPECT_EQ(host.references(first), 0);
    host.destroyInstance(book);
    EXPECT_EQ(host.references(second), 0);
    EXPECT_EQ(host.callsOf(testhost::HostCall::REALUnlockString).size(), 1u);
}

// A real window, shown or hidden, behind a host window; a host window without one is not visible.
TEST_F(ShelfPlugin, ShelfVisibleAsksWindowsAboutTheWindowBehindTheHostWindow) {
    HWND window =
        CreateWindowExA(0, "STATIC", "shelf", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HostObject w = host.newWindow(window);
    EXPECT_FALSE(host.callMethod<bool>("window", "ShelfVisible", w));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(host.callMethod<bool>("window", "ShelfVisible", w));
    EXPECT_FALSE(host.callMethod<bool>("window", "ShelfVisible", host.newWindowWithoutHandle()));
    DestroyWindow(window);
}

}  // namespace
