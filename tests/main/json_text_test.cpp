/*
 * Checks compact_json_text against nlohmann dump. Doubles are written in their shortest round-trip
 * form, with .0 added to whole values. Every other value, and the type_error thrown on invalid
 * UTF-8, matches dump exactly.
 */
#include "main/json_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstring>
#include <random>

namespace norvik {
namespace {

// The double a float answer carries: the value of the float's shortest text.
double float_answer_value(float value) {
    // to_chars on a float gives the shortest text that reads back as that float. Parsing that text
    // as a double gives, for 31.452318f, exactly 31.452318 rather than the float's wider binary
    // value.
    std::array<char, 32> text{};
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    double number = 0;
    std::from_chars(text.data(), end, number);
    return number;
}

TEST(CompactJsonText, FloatsAreShortestWithPointZeroOnWholeValues) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {16.7, "16.7"},
        {60.0, "60.0"},
        {0.0, "0.0"},
        {-2.5, "-2.5"},
        {float_answer_value(31.452318f), "31.452318"},
        {float_answer_value(2.4605572f), "2.4605572"},
        {float_answer_value(0.18685475f), "0.18685475"},
        {1e21, "1e+21"},
    };
    // 1e21 keeps its exponent form, so .0 is added only to texts with neither a point nor an
    // exponent.
    for (const auto& c : cases) {
        EXPECT_EQ(compact_json_text(Json(c.value)), c.text) << c.text;
    }
}

TEST(CompactJsonText, EveryFloatAnswerReadsAsItsShortestText) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> frame_ms(0.01f, 10000.0f);
    // For 200000 random frame times, the double built from each float must print as the float's
    // own shortest text, plus .0 when that text is whole.
    for (int i = 0; i < 200000; ++i) {
        const float value = frame_ms(random);
        std::array<char, 32> shortest{};
        char* end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value).ptr;
        std::string expected(shortest.data(), end);
        if (expected.find_first_of(".e") == std::string::npos) expected += ".0";
        ASSERT_EQ(compact_json_text(Json(float_answer_value(value))), expected);
    }
}

TEST(CompactJsonText, OtherValuesAreWrittenAsDumpWritesThem) {
    Json value = Json::object();
    value["z"] = true;
    value["a"] = Json::array({1, -2, nullptr, "t\"x\n", Json::object()});
    value["n"] = std::uint64_t{18446744073709551615u};
    value["m"] = Json::array();
    // Keys stay in insertion order and the largest uint64 prints without rounding, exactly as dump
    // writes them.
    EXPECT_EQ(compact_json_text(value), value.dump());
    EXPECT_EQ(compact_json_text(value),
              R"({"z":true,"a":[1,-2,null,"t\"x\n",{}],"n":18446744073709551615,"m":[]})");
}

TEST(CompactJsonText, InvalidUtf8InAStringThrowsAsDumpDoes) {
    EXPECT_THROW(compact_json_text(Json(std::string("\xff"))), nlohmann::json::type_error);
}

}  // namespace
}  // namespace norvik
