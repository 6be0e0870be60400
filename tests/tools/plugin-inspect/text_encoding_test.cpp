// The one-line form of a text for a report line or standard error: every character that could
// break a line or hide what follows is an escape. The cases are one_line_cases.json's, which the
// kit's Python (kit/one_line.py) is tested on too.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/plugin-inspect/text_encoding.h"

namespace {

// "41 ff" as the bytes it names.
std::string bytesOfHex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        ++i;
    }
    return out;
}

// A case's text, or the line it is written as: a JSON string's UTF-8, or hexadecimal bytes.
std::string caseText(const nlohmann::json &c, const std::string &key) {
    return c.contains(key) ? c.at(key).get<std::string>() : bytesOfHex(c.at(key + " bytes").get<std::string>());
}

TEST(TextEncoding, OneLineWritesEachCaseOfTheTable) {
    std::ifstream in(VRK_ONE_LINE_CASES, std::ios::binary);
    ASSERT_TRUE(in) << VRK_ONE_LINE_CASES;
    auto cases = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {})).at("cases");
    ASSERT_FALSE(cases.empty());
    for (const auto &c : cases)
        EXPECT_EQ(inspect::oneLine(caseText(c, "text")), caseText(c, "line")) << c.at("what").get<std::string>();
}

}  // namespace
