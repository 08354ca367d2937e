// xml_set_setting: only the first matching tag's value changes; every other
// byte of the text stays.
#include "setup/gtaxml/xml_setting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace norvik::gtaxml {
namespace {

// One row of the parameterised table. It holds the input text, the key and new value passed to
// xml_set_setting, and the text and changed flag it must return. name becomes the generated test's
// name through the lambda that ends the instantiation.
struct XmlCase {
    const char* name;
    std::string text;
    std::string key;
    std::string value;
    std::string expected;
    // Across the table, changed is true exactly when expected differs from text. A key that is
    // found but already holds the new value (same_value_is_no_change) therefore reports false, so
    // the flag means "an edit was made", not "the key was found".
    bool changed;
};

class XmlSetSetting : public testing::TestWithParam<XmlCase> {};

// Both the returned text and the flag are compared, so a case where the text is left alone but
// changed claims true fails, and so does the reverse.
TEST_P(XmlSetSetting, EditsOnlyTheValue) {
    const XmlCase& c = GetParam();
    const XmlEdit edit = xml_set_setting(c.text, c.key, c.value);
    EXPECT_EQ(edit.text, c.expected);
    EXPECT_EQ(edit.changed, c.changed);
}

// Leading bytes that bom_crlf_and_tabs_kept puts ahead of the first tag, together with CRLF line
// ends and tabs, to show that everything outside the edited value passes through byte for byte.
const std::string bom = "\xEF\xBB\xBF";

// The element name must match whole and with the same case. In longer_name_is_not_the_key,
// MSAAQuality is passed over and the later MSAA's 4 becomes 0, while a / right after the name
// still ends it. The first element with the key decides even without a value attribute, so
// first_match_without_value_wins changes nothing. Attributes are read whole and quoted, so
// value="9" inside note is ignored. Any broken tag, even after the value, leaves the text
// untouched. Comments, CDATA, a DOCTYPE subset and processing instructions are skipped, and an
// unclosed one hides the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlSetSetting,
    testing::Values(
        XmlCase{"replaces", "<a>\n  <SSAO value=\"2\" />\n</a>", "SSAO", "0",
                "<a>\n  <SSAO value=\"0\" />\n</a>", true},
        XmlCase{"same_value_is_no_change", "<SSAO value=\"1\" />", "SSAO", "1", "<SSAO value=\"1\" />",
                false},
        XmlCase{"missing_element", "<Other value=\"1\" />", "SSAO", "0", "<Other value=\"1\" />", false},
        XmlCase{"longer_name_is_not_the_key", "<MSAAQuality value=\"3\" />\n<MSAA value=\"4\" />",
                "MSAA", "0", "<MSAAQuality value=\"3\" />\n<MSAA value=\"0\" />", true},
        XmlCase{"name_followed_by_slash", "<DoF/>\n<DoF value=\"true\" />", "DoF", "false",
                "<DoF/>\n<DoF value=\"false\" />", true},
        XmlCase{"first_match_without_value_wins", "<DoF enabled=\"1\">\n<DoF value=\"true\" />", "DoF",
                "false", "<DoF enabled=\"1\">\n<DoF value=\"true\" />", false},
        XmlCase{"only_first_element_changes", "<PostFX value=\"3\" /><PostFX value=\"3\" />", "PostFX",
                "1", "<PostFX value=\"1\" /><PostFX value=\"3\" />", true},
        XmlCase{"value_after_other_attributes", "<LodScale kind=\"x\" value=\"1.000000\" />", "LodScale",
                "0.500000", "<LodScale kind=\"x\" value=\"0.500000\" />", true},
        // The attribute is matched by its whole name, outside other values.
        XmlCase{"longer_attribute_name_is_not_value", "<SSAO xvalue=\"5\" value=\"2\" />", "SSAO", "0",
                "<SSAO xvalue=\"5\" value=\"0\" />", true},
        XmlCase{"value_text_inside_another_attribute", "<ShadowQuality note='old value=\"9\"' value=\"2\" />",
                "ShadowQuality", "1", "<ShadowQuality note='old value=\"9\"' value=\"1\" />", true},
        XmlCase{"only_value_text_inside_another_attribute", "<SSAO note='value=\"9\"' />", "SSAO", "0",
                "<SSAO note='value=\"9\"' />", false},
        XmlCase{"single_quotes_and_blanks_around_equals", "<SSAO value\r\n= '2'\t/>", "SSAO", "0",
                "<SSAO value\r\n= '0'\t/>", true},
        XmlCase{"greater_than_inside_another_value", "<SSAO note=\"a>b\" value=\"2\" />", "SSAO", "0",
                "<SSAO note=\"a>b\" value=\"0\" />", true},
        XmlCase{"name_without_equals_stops", "<SSAO flag value=\"2\" />", "SSAO", "0",
                "<SSAO flag value=\"2\" />", false},
        XmlCase{"tag_broken_after_the_value", "<SSAO value=\"2\" x=\"a<b\" />", "SSAO", "0",
                "<SSAO value=\"2\" x=\"a<b\" />", false},
        XmlCase{"no_greater_than", "<SSAO value=\"2\" /", "SSAO", "0", "<SSAO value=\"2\" /", false},
        XmlCase{"value_attribute_beyond_tag", "<SSAO />\n<x value=\"2\" />", "SSAO", "0",
                "<SSAO />\n<x value=\"2\" />", false},
        XmlCase{"closing_quote_beyond_tag", "<SSAO value=\"2 />\n<x a=\"b\" />", "SSAO", "0",
                "<SSAO value=\"2 />\n<x a=\"b\" />", false},
        XmlCase{"no_closing_quote_at_all", "<SSAO value=\"2>", "SSAO", "0", "<SSAO value=\"2>", false},
        XmlCase{"empty_old_value", "<SSAO value=\"\" />", "SSAO", "1", "<SSAO value=\"1\" />", true},
        XmlCase{"empty_new_value", "<SSAO value=\"2\" />", "SSAO", "", "<SSAO value=\"\" />", true},
        XmlCase{"bom_crlf_and_tabs_kept", bom + "<S>\r\n\t<SSAO value=\"2\" />\r\n</S>\r\n", "SSAO", "0",
                bom + "<S>\r\n\t<SSAO value=\"0\" />\r\n</S>\r\n", true},
        XmlCase{"key_is_case_sensitive", "<ssao value=\"2\" />", "SSAO", "0", "<ssao value=\"2\" />",
                false},
        XmlCase{"empty_text", "", "SSAO", "0", "", false},
        XmlCase{"commented_key_is_skipped", "<!-- <SSAO value=\"1\" /> -->\n<SSAO value=\"2\" />", "SSAO", "0",
                "<!-- <SSAO value=\"1\" /> -->\n<SSAO value=\"0\" />", true},
        XmlCase{"key_only_in_comments", "<!--a--><!-- <SSAO value=\"1\" /> -->", "SSAO", "0",
                "<!--a--><!-- <SSAO value=\"1\" /> -->", false},
        XmlCase{"unclosed_comment_hides_the_rest", "<!-- <x/>\n<SSAO value=\"2\" />", "SSAO", "0",
                "<!-- <x/>\n<SSAO value=\"2\" />", false},
        XmlCase{"comment_after_key", "<SSAO value=\"2\" /><!-- <SSAO value=\"1\" /> -->", "SSAO", "0",
                "<SSAO value=\"0\" /><!-- <SSAO value=\"1\" /> -->", true},
        // Markup that holds no elements is skipped as comments are.
        XmlCase{"cdata_is_skipped", "<![CDATA[ <SSAO value=\"1\" /> ]]>\n<SSAO value=\"2\" />", "SSAO", "0",
                "<![CDATA[ <SSAO value=\"1\" /> ]]>\n<SSAO value=\"0\" />", true},
        XmlCase{"key_only_in_cdata", "<a><![CDATA[<SSAO value=\"1\" />]]></a>", "SSAO", "0",
                "<a><![CDATA[<SSAO value=\"1\" />]]></a>", false},
        XmlCase{"doctype_subset_is_skipped",
                "<!DOCTYPE s [ <!ENTITY e \"<SSAO value='1' />\"> <!-- ] > --> ]>\n<SSAO value=\"2\" />", "SSAO",
                "0", "<!DOCTYPE s [ <!ENTITY e \"<SSAO value='1' />\"> <!-- ] > --> ]>\n<SSAO value=\"0\" />", true},
        XmlCase{"key_only_in_doctype", "<!DOCTYPE s [ <!ELEMENT SSAO ANY> <SSAO value=\"1\" /> ]><s/>", "SSAO",
                "0", "<!DOCTYPE s [ <!ELEMENT SSAO ANY> <SSAO value=\"1\" /> ]><s/>", false},
        XmlCase{"unclosed_cdata_hides_the_rest", "<![CDATA[\n<SSAO value=\"2\" />", "SSAO", "0",
                "<![CDATA[\n<SSAO value=\"2\" />", false},
        XmlCase{"processing_instruction_is_skipped", "<?x <SSAO value=\"1\" ?>\n<SSAO value=\"2\" />", "SSAO",
                "0", "<?x <SSAO value=\"1\" ?>\n<SSAO value=\"0\" />", true}),
    [](const testing::TestParamInfo<XmlCase>& info) { return std::string(info.param.name); });

// Many settings in one pass: each is applied as by itself, in order, whether
// every value keeps its length (edited in place) or one does not.
TEST(XmlSetSettings, AppliesEachAsOneByOne) {
    // B already holds 1. A commented-out A sits ahead of the real A. C's tag is not self-closed
    // and has no end tag, so an open tag alone is enough for a match.
    const std::string text = "<a>\n<B value=\"1\" />\n<!-- <A value=\"x\" /> -->\n<A value=\"2\" /><C value=\"3\">\n</a>";
    using Settings = std::vector<std::pair<std::string_view, std::string_view>>;
    // Expected flags, in order: A 2→9 true; Missing absent false; B already 1 false; C 3→0 true; A
    // 9→8 true; A already 8 false. Every new value has the old value's length of one character.
    const Settings same_lengths{{"A", "9"}, {"Missing", "1"}, {"B", "1"}, {"C", "0"}, {"A", "8"}, {"A", "8"}};
    // The same list, but C gets "false", five characters in place of one. The text grows, and the
    // final A edits land after the shifted offsets.
    const Settings other_lengths{{"A", "9"}, {"Missing", "1"}, {"B", "1"}, {"C", "false"}, {"A", "8"}, {"A", "8"}};
    // Each list is run twice: once chained through xml_set_setting, and once in a single
    // xml_set_settings call that must agree in text and in per-setting flags.
    for (const Settings& settings : {same_lengths, other_lengths}) {
        std::string one_by_one = text;
        std::vector<bool> changed;
        for (const auto& [key, value] : settings) {
            // Each call reads the previous call's output, so a later setting sees earlier edits.
            // Repeating A therefore edits the same first A again rather than a second one.
            XmlEdit edit = xml_set_setting(one_by_one, key, value);
            one_by_one = std::move(edit.text);
            changed.push_back(edit.changed);
        }
        // edits.changed holds one flag per setting, in the order the settings were given,
        // including settings whose key is missing.
        const XmlEdits edits = xml_set_settings(text, settings);
        EXPECT_EQ(edits.text, one_by_one);
        EXPECT_EQ(edits.changed, changed);
        EXPECT_EQ(changed, (std::vector<bool>{true, false, false, true, true, false}));
    }
    // Confirms the length-changing C edit is really in the combined result, not just equal to a
    // chained result that might share the same failure.
    EXPECT_NE(xml_set_settings(text, other_lengths).text.find("<C value=\"false\">"), std::string::npos);
}

// A key whose element comes twice, among other keys found after its first
// element: only that first element changes, whichever way the text is built.
TEST(XmlSetSettings, RepeatedElementAmongOtherKeys) {
    // A occurs twice with B between the two. C comes last, after the second A.
    const std::string text = "<A value=\"1\" />\n<B value=\"1\" />\n<A value=\"1\" />\n<C value=\"1\" />";
    using Settings = std::vector<std::pair<std::string_view, std::string_view>>;
    struct Case {
        Settings settings;
        std::string expected;
    };
    // Case one edits A, B and C in text order; the second A stays 1. Case two lists C first
    // although its element is last. It also gives A the longer "22" and gives B its current value,
    // so B is unchanged.
    const Case cases[] = {
        {{{"A", "2"}, {"B", "2"}, {"C", "2"}}, "<A value=\"2\" />\n<B value=\"2\" />\n<A value=\"1\" />\n<C value=\"2\" />"},
        {{{"C", "22"}, {"A", "22"}, {"B", "1"}},
         "<A value=\"22\" />\n<B value=\"1\" />\n<A value=\"1\" />\n<C value=\"22\" />"},
    };
    for (const Case& c : cases) {
        const XmlEdits edits = xml_set_settings(text, c.settings);
        EXPECT_EQ(edits.text, c.expected);
        // Only the third setting's flag varies. In case one B goes from 1 to 2, so the flag is
        // true. In case two B is given "1", which it already holds, so the flag is false.
        EXPECT_EQ(edits.changed, (std::vector<bool>{true, true, c.settings[2].second != "1"}));
    }
}

}  // namespace
}  // namespace norvik::gtaxml
