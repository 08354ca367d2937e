#include "boost/journal_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvik::boost {
namespace {

constexpr std::uint32_t u32_max = 0xFFFFFFFFu;

TEST(JournalText, WritesCompactObjectsWithKindFirst) {
    const Entries entries{PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"},
                          Ifeo{"FiveM.exe", std::nullopt},
                          Ifeo{"FiveM_b3095_GTAProcess.exe", 0},
                          Service{"wuauserv", true},
                          CoreParking{100},
                          CoreParking{std::nullopt}};
    EXPECT_EQ(journal_text(entries),
              R"([{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
              R"({"kind":"Ifeo","exe":"FiveM.exe","old":null},)"
              R"({"kind":"Ifeo","exe":"FiveM_b3095_GTAProcess.exe","old":0},)"
              R"({"kind":"Service","name":"wuauserv","was_running":true},)"
              R"({"kind":"CoreParking","old_min_percent":100},)"
              R"({"kind":"CoreParking","old_min_percent":null}])");
    EXPECT_EQ(journal_text({}), "[]");
}

TEST(JournalText, EveryVariantSurvivesWriteAndLoad) {
    const Entries entries{PowerPlan{"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
                          Ifeo{"FiveM.exe", std::nullopt},
                          Ifeo{"a.exe", 0},
                          Ifeo{"b.exe", u32_max},
                          Service{"BITS", false},
                          Service{"wuauserv", true},
                          CoreParking{std::nullopt},
                          CoreParking{0},
                          CoreParking{100}};
    EXPECT_EQ(parse_journal_text(journal_text(entries)), entries);
    EXPECT_EQ(parse_journal_text(journal_text({})), Entries{});
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::optional<Entries> expected;  // absent: the file is invalid
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class JournalReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(JournalReader, FollowsTheReaderRules) {
    EXPECT_EQ(parse_journal_text(GetParam().text), GetParam().expected) << GetParam().text;
}

const Entries ifeo_absent{Ifeo{"FiveM.exe", std::nullopt}};
const Entries power_plan{PowerPlan{"g"}};
const std::nullopt_t invalid = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, JournalReader,
    testing::Values(
        // The top level.
        ReaderCase{"empty_array", "[]", Entries{}},
        ReaderCase{"surrounding_whitespace", " \t\r\n[ {\"kind\" : \"PowerPlan\" ,\"old_guid\":\"g\"} ]\r\n ", power_plan},
        ReaderCase{"empty_text", "", invalid},
        ReaderCase{"top_level_object", R"({"kind":"PowerPlan","old_guid":"g"})", invalid},
        ReaderCase{"top_level_number", "1", invalid},
        ReaderCase{"byte_order_mark", "\xEF\xBB\xBF[]", invalid},
        ReaderCase{"trailing_text", "[] x", invalid},
        ReaderCase{"second_array", "[][]", invalid},
        ReaderCase{"syntax_error", R"([{"kind":"PowerPlan","old_guid":"g"})", invalid},
        ReaderCase{"trailing_comma", R"([{"kind":"PowerPlan","old_guid":"g"},])", invalid},
        ReaderCase{"comment", "[]/* x */", invalid},
        ReaderCase{"invalid_utf8", "[{\"kind\":\"PowerPlan\",\"old_guid\":\"\xC3\x28\"}]", invalid},
        // The object form.
        ReaderCase{"kind_last_and_extra_member", R"([{"exe":"FiveM.exe","note":1,"old":null,"kind":"Ifeo"}])", ifeo_absent},
        ReaderCase{"unknown_member_repeats_and_nests", R"([{"x":1,"x":[[{"y":[]}]],"kind":"PowerPlan","old_guid":"g","x":{}}])", power_plan},
        ReaderCase{"field_of_other_variant_ignored", R"([{"kind":"PowerPlan","old_guid":"g","exe":5,"exe":6}])", power_plan},
        ReaderCase{"ifeo_old_missing", R"([{"kind":"Ifeo","exe":"FiveM.exe"}])", ifeo_absent},
        ReaderCase{"ifeo_exe_missing", R"([{"kind":"Ifeo","old":2}])", invalid},
        ReaderCase{"power_plan_guid_missing", R"([{"kind":"PowerPlan"}])", invalid},
        ReaderCase{"service_was_running_missing", R"([{"kind":"Service","name":"BITS"}])", invalid},
        ReaderCase{"service_name_missing", R"([{"kind":"Service","was_running":true}])", invalid},
        ReaderCase{"core_parking_old_missing", R"([{"kind":"CoreParking"}])", Entries{CoreParking{std::nullopt}}},
        ReaderCase{"kind_missing", R"([{"old_guid":"g"}])", invalid},
        ReaderCase{"kind_lower_case", R"([{"kind":"powerplan","old_guid":"g"}])", invalid},
        ReaderCase{"kind_unknown", R"([{"kind":"Registry","old_guid":"g"}])", invalid},
        ReaderCase{"kind_not_a_string", R"([{"kind":1,"old_guid":"g"}])", invalid},
        ReaderCase{"second_kind", R"([{"kind":"PowerPlan","old_guid":"g","kind":"PowerPlan"}])", invalid},
        ReaderCase{"field_twice", R"([{"kind":"PowerPlan","old_guid":"g","old_guid":"h"}])", invalid},
        ReaderCase{"optional_field_twice", R"([{"kind":"Ifeo","exe":"a","old":null,"old":null}])", invalid},
        ReaderCase{"one_invalid_element_spoils_all", R"([{"kind":"PowerPlan","old_guid":"g"},{"kind":"Ifeo"}])", invalid},
        // Values.
        ReaderCase{"text_field_number", R"([{"kind":"PowerPlan","old_guid":7}])", invalid},
        ReaderCase{"text_field_null", R"([{"kind":"Service","name":null,"was_running":true}])", invalid},
        ReaderCase{"boolean_field_number", R"([{"kind":"Service","name":"BITS","was_running":1}])", invalid},
        ReaderCase{"boolean_field_text", R"([{"kind":"Service","name":"BITS","was_running":"true"}])", invalid},
        ReaderCase{"old_zero", R"([{"kind":"Ifeo","exe":"a","old":0}])", Entries{Ifeo{"a", 0}}},
        ReaderCase{"old_u32_max", R"([{"kind":"Ifeo","exe":"a","old":4294967295}])", Entries{Ifeo{"a", u32_max}}},
        ReaderCase{"old_beyond_u32", R"([{"kind":"Ifeo","exe":"a","old":4294967296}])", invalid},
        ReaderCase{"old_beyond_u64", R"([{"kind":"Ifeo","exe":"a","old":99999999999999999999999}])", invalid},
        ReaderCase{"old_negative", R"([{"kind":"Ifeo","exe":"a","old":-1}])", invalid},
        ReaderCase{"old_negative_zero", R"([{"kind":"Ifeo","exe":"a","old":-0}])", Entries{Ifeo{"a", 0}}},
        ReaderCase{"old_fraction", R"([{"kind":"Ifeo","exe":"a","old":2.0}])", invalid},
        ReaderCase{"old_exponent", R"([{"kind":"CoreParking","old_min_percent":1e2}])", invalid},
        ReaderCase{"old_text", R"([{"kind":"CoreParking","old_min_percent":"100"}])", invalid},
        ReaderCase{"old_object", R"([{"kind":"CoreParking","old_min_percent":{}}])", invalid},
        ReaderCase{"text_field_array", R"([{"kind":"PowerPlan","old_guid":["g"]}])", invalid},
        // The array form.
        ReaderCase{"array_form_every_variant",
                   R"([["PowerPlan","g"],["Ifeo","a",null],["Ifeo","b",3],["Service","BITS",false],["CoreParking",100],["CoreParking",null]])",
                   Entries{PowerPlan{"g"}, Ifeo{"a", std::nullopt}, Ifeo{"b", 3}, Service{"BITS", false},
                           CoreParking{100}, CoreParking{std::nullopt}}},
        ReaderCase{"array_and_object_forms_mixed", R"([["PowerPlan","g"],{"kind":"Service","name":"BITS","was_running":true}])",
                   Entries{PowerPlan{"g"}, Service{"BITS", true}}},
        ReaderCase{"array_ifeo_without_old", R"([["Ifeo","FiveM.exe"]])", invalid},
        ReaderCase{"array_extra_element", R"([["PowerPlan","g","h"]])", invalid},
        ReaderCase{"array_empty", "[[]]", invalid},
        ReaderCase{"array_kind_only", R"([["CoreParking"]])", invalid},
        ReaderCase{"array_kind_not_first", R"([["g","PowerPlan"]])", invalid},
        ReaderCase{"array_nested_value", R"([["PowerPlan",["g"]]])", invalid},
        // Elements that are neither objects nor arrays.
        ReaderCase{"element_string", R"(["PowerPlan"])", invalid},
        ReaderCase{"element_null", "[null]", invalid},
        ReaderCase{"element_number", "[1]", invalid}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvik::boost
