/*
 * Checks compact_json_text and json_string_text against nlohmann::json's dump and against shortest
 * round-trip number text. Floats are written as the shortest text that reads back to the same
 * double, with ".0" added to whole values and "null" for infinity or NaN. Everything else must
 * match dump byte for byte, except that ill-formed UTF-8 is replaced rather than rejected. The
 * last test checks output at great nesting depth and that key order follows whichever Json type
 * holds the object.
 */
#include "common/json_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace norvik {
namespace {

// The double a float answer carries: the value of the float's shortest text.
double float_answer_value(float value) {
    std::array<char, 32> text{};
    // to_chars on a float gives its shortest round-trip text, and parsing that as a double gives
    // the double nearest that text, not the widened float. Example: 16.7f widened directly is
    // 16.700000762939453, while this yields the double for 16.7.
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    double number = 0;
    std::from_chars(text.data(), end, number);
    return number;
}

// Rows mark the switch to exponent form: 1e20 still prints in full with ".0" while 1e21 becomes
// "1e+21"; 0.000001 stays positional while 1e-7 becomes "1e-07". Negative zero keeps its sign.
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
        {100000.0, "100000.0"},
        {float_answer_value(123456.0f), "123456.0"},
        {1234567.5, "1234567.5"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-07"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compact_json_text(Json(c.value)), c.text) << c.text;
    }
}

TEST(CompactJsonText, EveryFloatAnswerReadsAsItsShortestText) {
    // A fixed seed makes the 200000 samples the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> frame_ms(0.01f, 10000.0f);
    for (int i = 0; i < 200000; ++i) {
        const float value = frame_ms(random);
        std::array<char, 32> shortest{};
        char* end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value).ptr;
        std::string expected(shortest.data(), end);
        // Whole values from to_chars carry neither point nor exponent, e.g. "123456", and get the
        // ".0" that compact_json_text adds.
        if (expected.find_first_of(".e") == std::string::npos) expected += ".0";
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(compact_json_text(Json(float_answer_value(value))), expected);
    }
}

TEST(CompactJsonText, OtherValuesAreWrittenAsDumpWritesThem) {
    Json value = Json::object();
    value["z"] = true;
    value["a"] = Json::array({1, -2, nullptr, "t\"x\n", Json::object()});
    // The largest uint64 must print as an exact integer.
    value["n"] = std::uint64_t{18446744073709551615u};
    value["m"] = Json::array();
    EXPECT_EQ(compact_json_text(value), value.dump());
    EXPECT_EQ(compact_json_text(value),
              R"({"z":true,"a":[1,-2,null,"t\"x\n",{}],"n":18446744073709551615,"m":[]})");
}

TEST(CompactJsonText, StringsAreEscapedAsDumpEscapesThem) {
    // Control bytes, DEL, quote, backslash, slash and valid sequences of two to four bytes; each
    // must be escaped exactly as dump escapes it.
    const std::string valid[] = {
        "plain", "", "q\"b\\s/", std::string("\0\x01\x1f\x7f", 4), "\b\f\n\r\t",
        "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
    };
    for (const std::string& text : valid) {
        EXPECT_EQ(json_string_text(text), nlohmann::json(text).dump()) << text;
    }
}

TEST(CompactJsonText, InvalidUtf8IsReplacedOncePerIllFormedSequence) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"\xff", "\"\xEF\xBF\xBD\""},
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},            // overlong: each byte
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},                        // cut short: one
        {"\xE2\x82x", "\"\xEF\xBF\xBDx\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string_text(c.in), c.out) << c.out;

    // Keys are repaired the same way as values.
    Json value = Json::object();
    value["na\xFFme"] = Json::array({std::string("\xFE")});
    EXPECT_EQ(compact_json_text(value), "{\"na\xEF\xBF\xBDme\":[\"\xEF\xBF\xBD\"]}");
}

TEST(CompactJsonText, WritesAnyDepthAndKeepsTheOrderOfEitherJsonType) {
    constexpr int depth = 200000;
    Json deep = Json::array();
    // Each step wraps the previous array as first element; the innermost level gets 1.0 beside it,
    // every outer level null.
    for (int i = 0; i < depth; ++i) deep = Json::array({std::move(deep), i == 0 ? Json(1.0) : Json(nullptr)});
    const std::string text = compact_json_text(deep);
    EXPECT_TRUE(text.starts_with(std::string(depth, '[') + "[],1.0],null]")) << text.substr(depth - 2, 20);
    // Length: 2*(depth+1) brackets for depth+1 arrays, 4 characters for ",1.0", and 5 for each
    // ",null" of the other depth-1 levels.
    EXPECT_EQ(text.size(), 2u * (depth + 1) + 4 + 5u * (depth - 1));

    Json ordered = Json::object();
    ordered["z"] = 1;
    ordered["a"] = 2;
    EXPECT_EQ(compact_json_text(ordered), R"({"z":1,"a":2})");
    // Converting to nlohmann::json sorts the keys, and the writer keeps that order too.
    EXPECT_EQ(compact_json_text(nlohmann::json(ordered)), R"({"a":2,"z":1})");
}

}  // namespace
}  // namespace norvik
