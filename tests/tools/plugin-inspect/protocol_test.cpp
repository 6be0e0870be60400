// What the worker sends reads back as it was sent, and bytes that are not the worker's messages
// are told apart from a report the worker could not finish.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/registration_samples.h"
#include "tools/plugin-inspect/protocol.h"

namespace {

using namespace inspect;
using namespace testhost::samples;

Registration sample() {
    Registration r;
    r.plugin = "p.dll";
    r.fileSize = 0x123456789ull;
    r.versions = {6, 6};
    r.entries = {entry("PluginRegisterClass", 3, true, ""), entry("REALUnlockString", 0, false, "Close")};
    r.undefinedTypes = {"\"Integr\" is named but not defined here"};
    r.notesFindings = {"notes.txt:4: the plugin gave 3"};
    Class c;
    c.name = "EggVRK";
    c.superclass = "Object";
    c.hasSuperclass = c.constructor = true;
    c.dataSize = 12;
    c.line = 1;
    c.note = "constructor: sets nothing";
    c.properties = {property("Size", "Integer")};
    c.properties[0].setter = "function";
    c.properties[0].param = 8;
    c.properties[0].line = 2;
    c.properties[0].note = "returns 0";
    c.methods = {method("Crack(hard as Boolean)")};
    c.methods[0].line = 3;
    c.methods[0].note = "does nothing";
    c.events = {event("Hatched(when as Integer)")};
    c.events[0].line = 4;
    c.events[0].note = "never";
    r.classes = {c, c};
    r.classes[1].extension = true;
    r.globals = {method("EggCountVRK as integer", "global")};
    r.globals[0].assignable = true;
    r.globals[0].line = 5;
    r.interfaceLines = {"version 6", "class \"EggVRK\"", "  property", "  method", "global"};
    return r;
}

// Every field crosses, each declaration as the grammar read it and the notes too (the worker's are
// empty, but a field the rows name is carried whatever its value).
void expectSame(const Registration &a, const Registration &b) { EXPECT_TRUE(a == b); }

std::string stages() { return message(StageMessage{1, 0, 0}) + message(StageMessage{2, 0x10000000, 0x5000}); }

TEST(Protocol, AReportReadsBackAsItWasSent) {
    WorkerReport r = readWorkerMessages(stages() + message(sample()));
    EXPECT_FALSE(r.garbled);
    ASSERT_TRUE(r.final);
    EXPECT_EQ(r.finalKind, MessageKind::Registration);
    EXPECT_EQ(r.stage, Stage::StartingUp);
    EXPECT_EQ(r.moduleBase, 0x10000000u);
    EXPECT_EQ(r.moduleSize, 0x5000u);
    expectSame(sample(), r.registration);
}

TEST(Protocol, EachFinalMessageReadsBack) {
    WorkerReport refusal = readWorkerMessages(message(RefusalMessage{4, 126, "no REALPluginMain export"}));
    EXPECT_EQ(refusal.finalKind, MessageKind::Refusal);
    EXPECT_EQ(refusal.refusal.exitCode, 4u);
    EXPECT_EQ(refusal.refusal.windowsError, 126u);
    EXPECT_EQ(refusal.refusal.why, "no REALPluginMain export");

    WorkerReport faults = readWorkerMessages(message(RecordFaultsMessage{{"one", "two"}}));
    EXPECT_EQ(faults.finalKind, MessageKind::RecordFaults);
    EXPECT_EQ(faults.faults, (std::vector<std::string>{"one", "two"}));

    WorkerReport hidden = readWorkerMessages(message(HiddenFaultMessage{0xC0000005, 0x1000102C, {1, 0x10}}));
    EXPECT_EQ(hidden.finalKind, MessageKind::HiddenFault);
    EXPECT_EQ(hidden.hiddenFault.ExceptionCode, 0xC0000005u);
    EXPECT_EQ(hidden.hiddenFault.ExceptionAddress, reinterpret_cast<void *>(0x1000102C));
    ASSERT_EQ(hidden.hiddenFault.NumberParameters, 2u);
    EXPECT_EQ(hidden.hiddenFault.ExceptionInformation[1], 0x10u);

    WorkerReport ended = readWorkerMessages(threadEndedMessage());
    EXPECT_TRUE(ended.final);
    EXPECT_EQ(ended.finalKind, MessageKind::ThreadEnded);
}

// Nothing after the first final message is read, but whatever follows it, even a part of a
// message, is noted.
TEST(Protocol, TheFirstFinalMessageEndsTheReport) {
    std::string first = message(RefusalMessage{3, 0, "first"});
    for (const std::string &after : {message(sample()), stages(), std::string("x")}) {
        WorkerReport r = readWorkerMessages(first + after);
        EXPECT_EQ(r.finalKind, MessageKind::Refusal);
        EXPECT_EQ(r.refusal.why, "first");
        EXPECT_TRUE(r.registration.classes.empty());
        EXPECT_TRUE(r.moreAfterFinal);
    }
    EXPECT_FALSE(readWorkerMessages(stages() + first).moreAfterFinal);
}

// A message cut off is what a worker leaves when it ends while sending: no report, but not garbled.
TEST(Protocol, AMessageCutOffIsNoMessage) {
    std::string whole = stages() + message(sample());
    for (size_t cut : {stages().size() + 3, stages().size() + 8, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        WorkerReport r = readWorkerMessages(whole.substr(0, cut));
        EXPECT_FALSE(r.final);
        EXPECT_FALSE(r.garbled);
        EXPECT_EQ(r.stage, Stage::StartingUp);
    }
}

// Bytes no worker sends: framed whole, but not a message of their kind.
TEST(Protocol, BytesThatAreNoMessageMakeTheReportGarbled) {
    auto framed = [](uint32_t kind, const std::string &payload) {
        std::string out;
        for (uint32_t v : {kind, static_cast<uint32_t>(payload.size())})
            for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
        return out + payload;
    };
    std::string word7("\x07\0\0\0", 4), word2("\x02\0\0\0", 4), word9("\x09\0\0\0", 4), zero(4, '\0');
    std::string registration = message(sample()).substr(8);
    // A registration of one empty class: its first flag (hasSuperclass) is the word at byte 32,
    // after the name, size, two empty lists, the class count and the class's two empty texts.
    Registration oneClass;
    oneClass.classes.resize(1);
    std::string badFlag = message(oneClass).substr(8);
    badFlag[32] = 2;
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"an unknown kind", framed(7, "")},
        {"a stage past the last", framed(1, word9 + zero + zero)},
        {"a stage message too short", framed(1, word2 + zero)},
        {"a registration with bytes left over", framed(2, registration + "x")},
        {"a registration cut short inside", framed(2, registration.substr(0, registration.size() - 1))},
        {"a flag that is neither 0 nor 1", framed(2, badFlag)},
        {"a count beyond the bytes", framed(4, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"a hidden fault with three details",
         framed(6, zero + zero + std::string("\x03\0\0\0", 4) + zero + zero + zero)},
        {"a thread end with a payload", framed(5, word7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkerReport r = readWorkerMessages(stages() + c.bytes);
        EXPECT_TRUE(r.garbled);
        EXPECT_FALSE(r.final);
    }
}

}  // namespace
