// cfg_get_convar and cfg_set_convar on fivem.cfg texts.
#include "setup/fivemcfg/convar.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvik::fivemcfg {
namespace {

// Checks, case by case, how cfg_get_convar finds a variable's value in a fivem.cfg text and how
// cfg_set_convar replaces or appends that variable's statement. Each parameterised suite feeds a
// table of named cases through one test body. A final round trip writes a value with one function
// and reads it back with the other. Together the tables fix the format both functions share: a
// statement counts only where a line starts, after white space, with lowercase seta, exactly one
// blank and the quoted name, and its value ends at a ';' or '//' outside quotes.
struct GetCase {
    const char* name;
    std::string text;
    std::string variable;
    // nullopt means no line matched. An empty string means a line matched but holds no value, as
    // nothing_after_prefix and empty_quoted_value show.
    std::optional<std::string> expected;
};

class CfgGetConvar : public testing::TestWithParam<GetCase> {};

TEST_P(CfgGetConvar, ReadsTheFirstMatchingLine) {
    const GetCase& c = GetParam();
    // EXPECT_EQ on the optional tells a missing variable (nullopt) apart from an empty value (""),
    // so both outcomes are pinned exactly.
    EXPECT_EQ(cfg_get_convar(c.text, c.variable), c.expected);
}

// The name lambda turns each case's name into the test's suffix, so names must be unique and made
// of letters, digits and underscores. Traced rules: longer_name_does_not_match needs the closing
// quote right after the name, so str_maxVehicleTextureRes misses ...Rgba. first_of_two_lines shows
// the first match wins. cr_only_lines shows a lone CR ends a line just as LF or CRLF do.
// all_outer_quotes_removed trims the trailing blanks and then strips every surrounding quote,
// leaving 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfgGetConvar,
    testing::Values(
        GetCase{"plain", "seta \"a\" \"1\"\nseta \"vid_budgetScale\" \"6\"\n", "vid_budgetScale", "6"},
        GetCase{"empty_text", "", "a", std::nullopt},
        GetCase{"crlf_line", "seta \"a\" \"1\"\r\n", "a", "1"},
        GetCase{"last_line_without_ending", "x\nseta \"a\" \"7\"", "a", "7"},
        GetCase{"leading_blanks_and_tabs", " \t seta \"a\" \"2\"\n", "a", "2"},
        GetCase{"leading_unicode_space", "\xE3\x80\x80seta \"a\" \"2\"\n", "a", "2"},
        GetCase{"longer_name_does_not_match", "seta \"str_maxVehicleTextureResRgba\" \"512\"\n",
                "str_maxVehicleTextureRes", std::nullopt},
        GetCase{"two_blanks_after_seta", "seta  \"a\" \"1\"\n", "a", std::nullopt},
        GetCase{"unquoted_name", "seta a \"1\"\n", "a", std::nullopt},
        GetCase{"other_word", "set \"a\" \"1\"\n", "a", std::nullopt},
        GetCase{"other_case", "SETA \"a\" \"1\"\n", "a", std::nullopt},
        GetCase{"nothing_after_prefix", "seta \"a\"\n", "a", ""},
        GetCase{"empty_quoted_value", "seta \"a\" \"\"\n", "a", ""},
        // A ';' or a "//" comment outside quotes ends the statement.
        GetCase{"comment_after_value", "seta \"a\" \"6\" // six\n", "a", "6"},
        GetCase{"statements_after_value", "seta \"a\" \"6\"; bind keyboard F7 \"e dance\" // dance\n", "a", "6"},
        GetCase{"unquoted_value_before_semicolon", "seta \"a\" 6;seta \"b\" 1\n", "a", "6"},
        GetCase{"semicolon_and_slashes_inside_quotes", "seta \"a\" \"x;y//z\" // note\n", "a", "x;y//z"},
        GetCase{"words_after_value_belong_to_it", "seta \"a\" \"6\" extra // note\n", "a", "6\" extra"},
        GetCase{"unclosed_quote_runs_to_the_end", "seta \"a\" \"6; x // y\n", "a", "6; x // y"},
        GetCase{"single_slash_is_no_comment", "seta \"a\" 1/2\n", "a", "1/2"},
        GetCase{"all_outer_quotes_removed", "seta \"a\" \"\"\"9\"\"  \n", "a", "9"},
        GetCase{"first_of_two_lines", "seta \"a\" \"1\"\nseta \"a\" \"2\"\n", "a", "1"},
        GetCase{"byte_order_mark_is_not_white_space", "\xEF\xBB\xBFseta \"a\" \"1\"\n", "a", std::nullopt},
        GetCase{"trailing_cr_run_kept_but_trimmed", "seta \"a\" \"3\"\r\r\n", "a", "3"},
        GetCase{"cr_only_lines", "seta \"x\" \"0\"\rseta \"a\" \"4\"\rbind k \"say\"\r", "a", "4"},
        GetCase{"line_ends_at_a_lone_cr", "seta \"a\" \"1\"\rbind k \"say\"", "a", "1"}),
    [](const testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

struct SetCase {
    const char* name;
    std::string text;
    std::string variable;
    std::string value;
    // expected is the whole resulting text, byte for byte, so each case also pins which line
    // endings, indentation and neighbouring statements survive.
    std::string expected;
};

class CfgSetConvar : public testing::TestWithParam<SetCase> {};

TEST_P(CfgSetConvar, ReplacesOrAppendsOneLine) {
    const SetCase& c = GetParam();
    // Only the returned text is compared; the input text is passed in and the result read from the
    // return value.
    EXPECT_EQ(cfg_set_convar(c.text, c.variable, c.value), c.expected);
}

// Traced: replace_keeps_indent_and_comment turns '  seta "a" "6"  // six' into '  seta "a" "12"
// // six', rewriting only the statement between the indentation and the blanks before '//'. An
// appended line's ending follows the text: LF for LF text, CRLF in append_with_crlf and
// mixed_endings_append_crlf, and CR for CR-only text. A missing final ending is added first. A
// seta that is not first on its line is not found, so statement_later_on_a_line_appends adds a
// line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfgSetConvar,
    testing::Values(
        SetCase{"empty_text", "", "a", "1", "seta \"a\" \"1\"\n"},
        SetCase{"replace_keeps_other_lines", "seta \"x\" \"0\"\nseta \"a\" \"1\"\nseta \"y\" \"0\"\n", "a",
                "2", "seta \"x\" \"0\"\nseta \"a\" \"2\"\nseta \"y\" \"0\"\n"},
        // Only the statement goes: indentation, what follows a ';' or a
        // comment, and the white space before them stay.
        SetCase{"replace_keeps_indent_and_comment", "  seta \"a\" \"6\"  // six\n", "a", "12",
                "  seta \"a\" \"12\"  // six\n"},
        SetCase{"replace_keeps_other_statements",
                "seta \"vid_budgetScale\" \"6\"; bind keyboard F7 \"e dance\" // dance key\r\n", "vid_budgetScale",
                "12", "seta \"vid_budgetScale\" \"12\"; bind keyboard F7 \"e dance\" // dance key\r\n"},
        SetCase{"replace_statement_without_value", "\tseta \"a\";seta \"b\" \"1\"", "a", "2",
                "\tseta \"a\" \"2\";seta \"b\" \"1\""},
        SetCase{"replace_quoted_semicolon_whole", "seta \"a\" \"x;y\" ; z\n", "a", "1", "seta \"a\" \"1\" ; z\n"},
        SetCase{"replace_trailing_blanks_kept", "seta \"a\" \"1\" \t\n", "a", "2", "seta \"a\" \"2\" \t\n"},
        SetCase{"statement_later_on_a_line_appends", "bind k \"x\"; seta \"a\" \"1\"\n", "a", "2",
                "bind k \"x\"; seta \"a\" \"1\"\nseta \"a\" \"2\"\n"},
        SetCase{"replace_keeps_crlf", "seta \"a\" \"1\"\r\nseta \"b\" \"1\"\r\n", "a", "2",
                "seta \"a\" \"2\"\r\nseta \"b\" \"1\"\r\n"},
        SetCase{"replace_last_line_without_ending", "x\nseta \"a\" \"1\"", "a", "2", "x\nseta \"a\" \"2\""},
        SetCase{"append_after_final_lf", "seta \"x\" \"0\"\n", "a", "1", "seta \"x\" \"0\"\nseta \"a\" \"1\"\n"},
        SetCase{"append_to_text_without_final_ending", "seta \"x\" \"0\"", "a", "1",
                "seta \"x\" \"0\"\nseta \"a\" \"1\"\n"},
        SetCase{"append_with_crlf", "seta \"x\" \"0\"\r\n", "a", "1", "seta \"x\" \"0\"\r\nseta \"a\" \"1\"\r\n"},
        SetCase{"mixed_endings_append_crlf", "x\ny\r\nz", "a", "1", "x\ny\r\nz\r\nseta \"a\" \"1\"\r\n"},
        SetCase{"only_first_of_two_replaced", "seta \"a\" \"1\"\nseta \"a\" \"1\"\n", "a", "5",
                "seta \"a\" \"5\"\nseta \"a\" \"1\"\n"},
        SetCase{"prefix_of_longer_name_appends", "seta \"str_maxVehicleTextureResRgba\" \"512\"\n",
                "str_maxVehicleTextureRes", "1024",
                "seta \"str_maxVehicleTextureResRgba\" \"512\"\nseta \"str_maxVehicleTextureRes\" \"1024\"\n"},
        SetCase{"other_case_appends", "SETA \"a\" \"1\"\n", "a", "1", "SETA \"a\" \"1\"\nseta \"a\" \"1\"\n"},
        SetCase{"bom_kept", "\xEF\xBB\xBFseta \"x\" \"0\"\n", "a", "1",
                "\xEF\xBB\xBFseta \"x\" \"0\"\nseta \"a\" \"1\"\n"},
        SetCase{"cr_then_crlf_kept", "seta \"a\" \"1\"\r\r\nz\n", "a", "2", "seta \"a\" \"2\"\r\r\nz\n"},
        // A CR-only file is many lines, not one: binds and name stay.
        SetCase{"cr_only_replace", "seta \"a\" \"1\"\rbind k \"say\"\rname \"me\"\r", "a", "2",
                "seta \"a\" \"2\"\rbind k \"say\"\rname \"me\"\r"},
        SetCase{"cr_only_append", "bind k \"say\"\r", "a", "1", "bind k \"say\"\rseta \"a\" \"1\"\r"},
        SetCase{"cr_only_append_without_final_ending", "x\ry", "a", "1", "x\ry\rseta \"a\" \"1\"\r"},
        SetCase{"each_line_keeps_its_ending", "x\rseta \"a\" \"1\"\ny\r\n", "a", "2",
                "x\rseta \"a\" \"2\"\ny\r\n"}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST(CfgConvarRoundTrip, SetValueReadsBack) {
    // Appending to a CRLF text, then reading both the new variable and the untouched cl_drawFPS,
    // shows the appended line parses under cfg_get_convar's own rules and leaves the old line
    // readable.
    const std::string text = cfg_set_convar("seta \"cl_drawFPS\" \"0\"\r\n", "vid_budgetScale", "10");
    EXPECT_EQ(cfg_get_convar(text, "vid_budgetScale"), "10");
    EXPECT_EQ(cfg_get_convar(text, "cl_drawFPS"), "0");
}

}  // namespace
}  // namespace norvik::fivemcfg
