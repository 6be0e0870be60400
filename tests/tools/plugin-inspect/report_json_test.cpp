// The JSON report as its rows make it, its one printer and reader, the schema the kit ships, and
// the upgrade of a report written before the report named its format.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "testhost/record_check.h"
#include "testhost/registration_rows.h"
#include "tests/support/registration_samples.h"
#include "tools/plugin-inspect/json.h"
#include "tools/plugin-inspect/report_json.h"

namespace {

using namespace inspect;
using namespace std::string_literals;
using namespace testhost::samples;

// A text that does not read fails the running test without stopping it, and the caller gets
// whatever the reader left in the value.
Json read(const std::string &text) {
    Json v;
    std::string error;
    EXPECT_TRUE(readJson(text, v, error)) << text << ": " << error;
    return v;
}

TEST(Json, TextsAreEscapedAsTheReportsEscapeThem) {
    struct Case {
        std::string text, written;
    } cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
        {"two\nlines\tand a tab", R"("two\nlines\tand a tab")"},
        {"nul \0 bell \a esc \x1b del \x7f cr \r"s, R"("nul \u0000 bell \u0007 esc \u001b del \u007f cr \u000d")"},
        {"next line \xC2\x85 and \xC2\x9F", R"("next line \u0085 and \u009f")"},
        {"no-break \xC2\xA0 \xC3\xA9t\xC3\xA9 \xE2\x80\xA8", "\"no-break \xC2\xA0 \xC3\xA9t\xC3\xA9 \xE2\x80\xA8\""},
    };
    // Each row is checked both ways. printJson ends what it prints with a newline, which the
    // written form in the table leaves out.
    for (const Case &c : cases) {
        EXPECT_EQ(printJson(Json::of(c.text)), c.written + "\n") << c.text;
        EXPECT_EQ(read(c.written).text, c.text) << c.written;
    }
}

// The expected text fixes four layouts: numbers share one line, texts in a list take a line each,
// an empty list stays [], and an object is spread out when one of its own fields is a list with
// something in it. The method stays on one line although "declared" holds "params", because that
// list lies one object further down.
TEST(Json, AnObjectHoldingAListIsLaidOutOneFieldALine) {
    Json inner = Json::object();
    Json declared = Json::object();
    declared.add("params", Json::list());
    // add puts the key in keys and its value at the end of items, so items.back() is the value
    // just added. Filling it this way works only directly after its own add.
    declared.items.back().items.push_back(Json::of(1));
    inner.add("name", Json::of("Run"));
    inner.add("declared", declared);
    Json methods = Json::list();
    methods.items.push_back(inner);
    Json cls = Json::object();
    cls.add("name", Json::of("EggVRK"));
    cls.add("methods", methods);
    cls.add("events", Json::list());
    Json top = Json::object();
    top.add("versions", Json::list());
    top.items.back().items = {Json::of(6), Json::of(7)};
    top.add("texts", Json::list());
    top.items.back().items = {Json::of("a"), Json::of("b")};
    top.add("classes", Json::list());
    top.items.back().items.push_back(cls);
    top.add("none", Json::null());
    EXPECT_EQ(printJson(top),
              "{\n"
              "  \"versions\": [6, 7],\n"
              "  \"texts\": [\n"
              "    \"a\",\n"
              "    \"b\"\n"
              "  ],\n"
              "  \"classes\": [\n"
              "    {\n"
              "      \"name\": \"EggVRK\",\n"
              "      \"methods\": [\n"
              "        {\"name\": \"Run\", \"declared\": {\"params\": [1]}}\n"
              "      ],\n"
              "      \"events\": []\n"
              "    }\n"
              "  ],\n"
              "  \"none\": null\n"
              "}\n");
    // The layout must survive a round trip. The printed texts are compared, so a lost field, a
    // changed order or a number spelled otherwise would show.
    EXPECT_EQ(printJson(read(printJson(top))), printJson(top));
}

TEST(Json, EscapesBeyondTheWritersAreRead) {
    EXPECT_EQ(read(R"("\u00e9\/\b\f\r")").text, "\xC3\xA9/\b\f\r");
    EXPECT_EQ(read(R"("\ud83d\ude00")").text, "\xF0\x9F\x98\x80");
    // A number keeps the spelling it was read with, sign and exponent included, and spaces around
    // values are skipped.
    EXPECT_EQ(read(" [ -1.5e+3 , true , false ] ").items[0].text, "-1.5e+3");
}

// Places are counted in bytes from 1, so the stray bracket of [1,] is at byte 4. An unknown escape
// is placed just after its letter. In 01 the 0 is already a whole value, which is why the
// complaint is about the text after it.
TEST(Json, WhatIsNotOneValueIsRefusedSayingWhere) {
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "at byte 1: the text ends where a value should be"},
        {"{", "at byte 2: a key should be here"},
        {"[1,]", "at byte 4: not a JSON value"},
        {R"({"a" 1})", "at byte 6: ':' should follow the key"},
        {"\"a\x01\"", "at byte 3: a control character inside a string"},
        {R"("\x")", "at byte 4: an unknown escape"},
        {R"("\udc00")", "a low surrogate without a high one"},
        {R"("\ud800x")", "a high surrogate without a low one"},
        {"1 2", "at byte 3: text after the value"},
        {"\"open", "the text ends inside a string"},
        {"01", "at byte 2: text after the value"},
        {"-", "not a JSON value"},
    };
    for (const Case &c : cases) {
        Json v;
        std::string error;
        EXPECT_FALSE(readJson(c.text, v, error)) << c.text;
        // The expected error need only occur somewhere in the message, so a row may leave out the
        // place.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

TEST(Json, NestingIsReadToItsBoundAndNoDeeper) {
    // The texts grow with MaxJsonDepth, but the message expected below spells out 16, so changing
    // the bound means changing that text too.
    std::string deepest = std::string(MaxJsonDepth, '[') + std::string(MaxJsonDepth, ']');
    std::string deeper = "[" + deepest + "]";
    Json v;
    std::string error;
    EXPECT_TRUE(readJson(deepest, v, error)) << error;
    EXPECT_FALSE(readJson(deeper, v, error));
    EXPECT_NE(error.find("nested deeper than 16"), std::string::npos) << error;
    // Far past the bound, the reader still stops at it rather than running out of stack.
    EXPECT_FALSE(readJson(std::string(1 << 20, '['), v, error));
}

// ---- The report ----------------------------------------------------------------------------

Registration sample() {
    // The extension is handed over before the class, so the tests see the two sorted into lists of
    // their own. It is given a superclass to show that an extension's report leaves that field
    // out. "Hatched(" is broken off on purpose, as a declaration the grammar cannot read.
    Registration r;
    r.plugin = "Egg.dll";
    r.versions = {6};
    Class c;
    c.name = "EggVRK";
    c.dataSize = 4;
    c.note = "constructor: sets Size to 0";
    c.properties = {property("Size", "Integer")};
    c.methods = {method("Crack(hard as Boolean) as Integer")};
    c.methods[0].note = "returns 0";
    c.events = {event("Hatched(")};
    Class e;
    e.name = "window";
    e.extension = true;
    e.superclass = "Object";
    e.hasSuperclass = true;
    e.methods = {method("HideVRK")};
    r.classes = {e, c};
    return r;
}

// A missing key fails the test but still returns a reference, to one static empty value, so
// chained lookups go on. Otherwise the result points into v, which must outlive it: keep the
// report in a variable before taking parts of it.
const Json &at(const Json &v, const std::string &key) {
    const Json *found = v.find(key);
    EXPECT_NE(found, nullptr) << key;
    static const Json none;
    return found ? *found : none;
}

TEST(ReportJson, EachRowsRuleShowsItsField) {
    Json report = reportJson(sample());
    EXPECT_EQ(report.keys.front(), "reportFormat");
    EXPECT_EQ(at(report, "reportFormat").text, std::to_string(testhost::rows::ReportFormat));
    EXPECT_EQ(at(report, "recordVersion").text, "6");
    EXPECT_EQ(report.find("recordVersionsAnnounced"), nullptr) << "announced exactly once";
    EXPECT_EQ(report.find("findings"), nullptr) << "no findings";
    // This is EggVRK, second in the registration but first here, since the extension before it
    // went to "extensions".
    const Json &cls = at(report, "classes").items.at(0);
    // Without hasSuperclass the field is written as null, not as an empty text or left out; a
    // missing group or note below is null as well.
    EXPECT_EQ(at(cls, "superclass").kind, Json::Null);
    EXPECT_EQ(at(cls, "onWindows").text, "constructor: sets Size to 0");
    const Json &size = at(cls, "properties").items.at(0);
    EXPECT_EQ(at(size, "group").kind, Json::Null);
    EXPECT_EQ(at(size, "onWindows").kind, Json::Null);
    // A property comes as a name and a type, not as one declaration text, so its type is the
    // result and there is no place to list in typesAt.
    EXPECT_EQ(printJsonLine(at(size, "declared")),
              R"({"kind": "property", "name": "Size", "parameters": [], "result": "Integer", "typesAt": []})");
    const Json &crack = at(cls, "methods").items.at(0);
    // Places count from 0: in "Crack(hard as Boolean) as Integer" Boolean starts at 14 and Integer
    // at 26. The parameter's type comes first, the result's last.
    EXPECT_EQ(printJsonLine(at(crack, "declared")),
              R"({"kind": "method", "name": "Crack", "parameters": [{"name": "hard", "type": "Boolean"}], )"
              R"("result": "Integer", "typesAt": [14, 26]})");
    EXPECT_EQ(at(at(cls, "events").items.at(0), "declared").kind, Json::Null) << "does not read by the grammar";
    const Json &window = at(report, "extensions").items.at(0);
    EXPECT_EQ(window.keys, (std::vector<std::string>{"name", "methods", "onWindows"}));
    EXPECT_EQ(at(at(at(window, "methods").items.at(0), "declared"), "result").kind, Json::Null);
    EXPECT_EQ(report.find("fileSize"), nullptr) << "pipe only";
}

// A page links each type where it stands, so its place is counted in characters, not bytes.
TEST(ReportJson, EachTypeIsPlacedInCharacters) {
    // The two-byte letters before each type make the difference: T stands at character 10 but byte
    // 12, Z at character 19 but byte 22.
    Registration::Declared d = testhost::declaredAs("method", "Gr\xC3\xBC\xC3\x9F(t as T\xC3\xA9xt) as Zahl");
    EXPECT_EQ(d.typesAt, (std::vector<uint32_t>{10, 19}));
    EXPECT_EQ(d.parameters.at(0).type, "T\xC3\xA9xt");
}

TEST(ReportJson, TheVersionsAnnouncedAreListedUnlessThereIsExactlyOne) {
    // With nothing announced the version is null and the list is empty but present. With 5 and
    // then 6 the version is the last one, 6, and the list keeps both in order.
    for (auto [versions, last, listed] :
         {std::tuple{std::vector<uint32_t>{}, "null", "[]"}, std::tuple{std::vector<uint32_t>{5, 6}, "6", "[5, 6]"}}) {
        Registration r = sample();
        r.versions = versions;
        Json report = reportJson(r);
        EXPECT_EQ(printJson(at(report, "recordVersion")), std::string(last) + "\n");
        EXPECT_EQ(printJson(at(report, "recordVersionsAnnounced")), std::string(listed) + "\n");
    }
}

// ---- The schema ----------------------------------------------------------------------------

TEST(ReportSchema, NamesEveryRecordItRefersTo) {
    // Under "records" each key names a record and its value lists that record's fields. A field's
    // "items" is either "text", "integer" or the name of another record, and a name without a
    // record would leave a reader of the schema with nothing to follow.
    Json schema = reportSchema();
    const Json &records = at(schema, "records");
    std::set<std::string> defined(records.keys.begin(), records.keys.end());
    for (const Json &fields : records.items)
        for (const Json &f : fields.items)
            if (const Json *items = f.find("items"); items && items->text != "text" && items->text != "integer") {
                EXPECT_TRUE(defined.count(items->text)) << items->text;
            }
    // These are the same three fields that the report gives the window extension above, so the
    // schema and the report must change together. A set is compared, so their order is not checked
    // here.
    std::set<std::string> extension;
    for (const Json &f : at(records, "extension").items) extension.insert(at(f, "name").text);
    EXPECT_EQ(extension, (std::set<std::string>{"name", "methods", "onWindows"}));
}

TEST(ReportSchema, TheKitsCopyIsCurrent) {
    // The comparison covers the whole text, the last newline included. A file that cannot be
    // opened leaves the kept text empty and so fails here too.
    std::ifstream file(VRK_REPORT_SCHEMA);
    std::stringstream kept;
    kept << file.rdbuf();
    EXPECT_EQ(kept.str(), printJson(reportSchema()))
        << VRK_REPORT_SCHEMA << " is not what plugin-inspect --report-schema prints: run script/docs";
}

// ---- Upgrading -----------------------------------------------------------------------------

const char *formatOne = R"json({
  "plugin": "Old.dll",
  "recordVersion": 6,
  "entryPointsRequested": [{"name": "RegisterPluginVersion", "requests": 1}],
  "classes": [{"name": "OldVRK", "superclass": null, "dataSize": 0, "constructor": false, "destructor": false,
               "properties": [{"name": "Count", "type": "Integer", "group": null, "assignable": true,
                               "getter": "standard", "setter": "standard", "param": 0}],
               "methods": [{"declaration": "Add(a as Integer, b As String) as Boolean", "callable": true,
                            "assignable": false}],
               "events": [{"declaration": "Changed()"}, {"declaration": "Broken(x)"}]}],
  "extensions": [{"name": "window", "methods": [{"declaration": "HideVRK", "callable": true, "assignable": false}]}],
  "globalMethods": [{"declaration": "OldCount as Integer", "callable": true, "assignable": false}]
})json";

// Format 1 kept a method, event or global as one declaration text and a property as a name and a
// type; the upgrade reads both into "declared". In the Add declaration the types start at 9, 23
// and 34, and the "As" with a capital reads like any other.
TEST(UpgradeReport, AFormatOneReportGetsEachDeclarationAsTheGrammarReadsIt) {
    Json report;
    std::string error;
    ASSERT_TRUE(upgradeReport(formatOne, report, error)) << error;
    EXPECT_EQ(report.keys.front(), "reportFormat");
    EXPECT_EQ(at(report, "reportFormat").text, "2");
    const Json &cls = at(report, "classes").items.at(0);
    auto declared = [&](const Json &member) { return printJsonLine(at(member, "declared")); };
    EXPECT_EQ(declared(at(cls, "methods").items.at(0)),
              R"({"kind": "method", "name": "Add", "parameters": [{"name": "a", "type": "Integer"}, )"
              R"({"name": "b", "type": "String"}], "result": "Boolean", "typesAt": [9, 23, 34]})");
    EXPECT_EQ(declared(at(cls, "properties").items.at(0)),
              R"({"kind": "property", "name": "Count", "parameters": [], "result": "Integer", "typesAt": []})");
    EXPECT_EQ(declared(at(cls, "events").items.at(0)),
              R"({"kind": "event", "name": "Changed", "parameters": [], "result": null, "typesAt": []})");
    // Broken(x) names no type for its parameter, so it does not read by the grammar. That gives
    // null for this one event and does not stop the upgrade.
    EXPECT_EQ(declared(at(cls, "events").items.at(1)), "null");
    EXPECT_EQ(declared(at(at(report, "extensions").items.at(0), "methods").items.at(0)),
              R"({"kind": "method", "name": "HideVRK", "parameters": [], "result": null, "typesAt": []})");
    EXPECT_EQ(declared(at(report, "globalMethods").items.at(0)),
              R"({"kind": "global", "name": "OldCount", "parameters": [], "result": "Integer", "typesAt": [12]})");
    // What a format 1 report never recorded stays out: no guessed notes, no guessed start-up.
    EXPECT_EQ(cls.find("onWindows"), nullptr);
    EXPECT_EQ(at(report, "entryPointsRequested").items.at(0).find("startUp"), nullptr);

    // The upgraded report is printed and upgraded once more; now that it names format 2, nothing
    // in it may change.
    Json again;
    ASSERT_TRUE(upgradeReport(printJson(report), again, error)) << error;
    EXPECT_EQ(printJson(again), printJson(report)) << "a report of this format is given back as it is";
}

// Format 10 is there because the number must be compared as a number: as text, "10" would sort
// before "2". A quoted "2" is refused although its digits are right. A report that names no format
// gets past that check, and is then refused for the first part that lacks what the upgrade needs.
TEST(UpgradeReport, RefusesWhatItCannotUpgrade) {
    struct Case {
        std::string text, error;
    } cases[] = {
        {R"({"reportFormat": 3, "plugin": "New.dll"})",
         "a report of format 3: this plugin-inspect writes format 2 and reads none newer"},
        {R"({"reportFormat": 10, "plugin": "New.dll"})", "a report of format 10: this plugin-inspect writes format 2"},
        {R"({"reportFormat": "2", "plugin": "x"})", "its \"reportFormat\" is not a number"},
        {"[1]", "not a plugin-inspect --json report: no \"plugin\""},
        {"{", "not a plugin-inspect --json report: not JSON (at byte 2"},
        {R"({"plugin": "x", "globalMethods": [{"callable": true}]})", "a global without a text \"declaration\""},
        {R"({"plugin": "x", "classes": [{"properties": [{"name": "P"}]}]})", "a property without a text \"type\""},
        {R"({"plugin": "x", "classes": {}})", "its classes are not a list"},
    };
    for (const Case &c : cases) {
        Json report;
        std::string error;
        EXPECT_FALSE(upgradeReport(c.text, report, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
