/*
 * Checks the journal's text form. journal_text writes entries as a compact JSON array,
 * parse_journal_text reads it back under strict rules and gives nothing for any invalid file, and
 * salvage_journal_text recovers what it can from a damaged one. Each entry is a PowerPlan, Ifeo,
 * Service or CoreParking, and writing entries and then reading them strictly must give the same
 * entries back. The reader table is a parameterized gtest whose rows each hold a text and either
 * the expected entries or none for a file that must be rejected.
 */
#include "boost/journal_reader.hpp"
#include "boost/journal_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvik::boost {
namespace {

constexpr std::uint32_t u32_max = 0xFFFFFFFFu;

// Entries as journals written before the exact old value, the keys' and the
// scheme's record read.
Ifeo ifeo(const std::string& exe, std::optional<std::uint32_t> old) {
    // Builds an Ifeo whose old value, when given, is the DWORD made by dword_value, with both key
    // records left absent.
    return Ifeo{exe, old ? std::optional(dword_value(*old)) : std::nullopt, std::nullopt, std::nullopt};
}

// An empty scheme and an absent hidden record, which the writer leaves out of the object entirely.
CoreParking parking(std::optional<std::uint32_t> old) { return CoreParking{old, "", std::nullopt}; }

const std::string high_perf = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

TEST(JournalText, WritesCompactObjectsWithKindFirst) {
    const Entries entries{PowerPlan{"381b4222-f694-41f0-9685-ff5bb260df2e"},
                          ifeo("FiveM.exe", std::nullopt),
                          ifeo("FiveM_b3095_GTAProcess.exe", 0),
                          Service{"wuauserv", true},
                          parking(100),
                          parking(std::nullopt)};
    // Members keep a fixed order with kind first. An Ifeo with an old number also writes old_type
    // 4 and its bytes as hex, so 0 becomes "00000000"; an absent old value is null with no type or
    // data.
    EXPECT_EQ(journal_text(entries),
              R"([{"kind":"PowerPlan","old_guid":"381b4222-f694-41f0-9685-ff5bb260df2e"},)"
              R"({"kind":"Ifeo","exe":"FiveM.exe","old":null},)"
              R"({"kind":"Ifeo","exe":"FiveM_b3095_GTAProcess.exe","old":0,"old_type":4,"old_data":"00000000"},)"
              R"({"kind":"Service","name":"wuauserv","was_running":true},)"
              R"({"kind":"CoreParking","old_min_percent":100},)"
              R"({"kind":"CoreParking","old_min_percent":null}])");
    // No entries give just the two brackets.
    EXPECT_EQ(journal_text({}), "[]");
}

// Covers each variant in each state it can hold: an Ifeo with and without an old value, a Service
// running or not, and a CoreParking with null, 0 and 100.
TEST(JournalText, EveryVariantSurvivesWriteAndLoad) {
    const Entries entries{PowerPlan{"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
                          ifeo("FiveM.exe", std::nullopt),
                          ifeo("a.exe", 0),
                          ifeo("b.exe", u32_max),
                          Service{"BITS", false},
                          Service{"wuauserv", true},
                          parking(std::nullopt),
                          parking(0),
                          parking(100)};
    // The Ifeo values include 0 and 4294967295, the two ends of the 32-bit range.
    EXPECT_EQ(parse_journal_text(journal_text(entries)), entries);
    EXPECT_EQ(parse_journal_text(journal_text({})), Entries{});
}

TEST(JournalText, KeepsOldValuesExactlyAndTheRecordsOfKeysSchemeAndAttribute) {
    const Entries entries{
        Ifeo{"sz.exe", OldValue{1, {'3', 0, 0, 0}}, true, true},
        Ifeo{"qword.exe", OldValue{11, {3, 0, 0, 0, 0, 0, 0, 0}}, true, false},
        Ifeo{"long.exe", OldValue{4, {3, 0, 0, 0, 0, 0, 0, 0}}, false, false},
        Ifeo{"big.exe", OldValue{5, {0, 0, 0, 2}}, true, true},
        Ifeo{"empty.exe", OldValue{4, {}}, true, true},
        Ifeo{"none.exe", std::nullopt, true, true},
        CoreParking{40, high_perf, true},
        CoreParking{std::nullopt, high_perf, false}};
    const std::string text = journal_text(entries);
    // Old values of other types and lengths, an empty byte list among them, and the records of an
    // Ifeo key and of a CoreParking scheme all read back unchanged.
    EXPECT_EQ(parse_journal_text(text), entries);
    // Readers that know "old" only read what it always meant: the number of a
    // 4-byte DWORD, null for any other value.
    EXPECT_NE(text.find(R"({"kind":"Ifeo","exe":"sz.exe","old":null,"old_type":1,"old_data":"33000000",)"
                        R"("key_existed":true,"perf_options_existed":true})"),
              std::string::npos)
        << text;
    // Type 5 still gives a number for "old": its four bytes 00 00 00 02 give 2, read with the last
    // byte lowest.
    EXPECT_NE(text.find(R"({"kind":"Ifeo","exe":"big.exe","old":2,"old_type":5,"old_data":"00000002",)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"({"kind":"CoreParking","old_min_percent":40,"scheme":")" + high_perf +
                        R"(","was_hidden":true})"),
              std::string::npos)
        << text;
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::optional<Entries> expected;  // absent: the file is invalid
};

// Lets gtest print a failing row by its name in place of its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture, so each table row runs as its own test.
class JournalReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(JournalReader, FollowsTheReaderRules) {
    // Comparing optionals means an invalid row passes only when the reader gives none, and a valid
    // one only when every entry matches.
    EXPECT_EQ(parse_journal_text(GetParam().text), GetParam().expected) << GetParam().text;
}

// Shorthands for the expected results that many rows share.
const Entries ifeo_absent{ifeo("FiveM.exe", std::nullopt)};
const Entries power_plan{PowerPlan{"g"}};
const std::nullopt_t invalid = std::nullopt;

// The text must be one array with only whitespace around it: no byte-order mark, comment, second
// value or trailing comma, and a NUL anywhere fails it. Members may come in any order; unknown
// ones are skipped even when repeated or nested, but kind and each known field may appear only
// once. Numbers must be whole and within 0 to 4294967295, with -0 read as 0. old_type and old_data
// come together, as even-length hex in either case, and win over old. The array form takes only
// the first fields. One bad element rejects the whole file.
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
        ReaderCase{"nul_then_a_journal", std::string("[]\0", 3) + R"([{"kind":"PowerPlan","old_guid":"g"}])", invalid},
        ReaderCase{"nul_after_the_array", std::string(R"([{"kind":"PowerPlan","old_guid":"g"}] )") + '\0', invalid},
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
        ReaderCase{"core_parking_old_missing", R"([{"kind":"CoreParking"}])", Entries{parking(std::nullopt)}},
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
        ReaderCase{"old_zero", R"([{"kind":"Ifeo","exe":"a","old":0}])", Entries{ifeo("a", 0)}},
        ReaderCase{"old_u32_max", R"([{"kind":"Ifeo","exe":"a","old":4294967295}])", Entries{ifeo("a", u32_max)}},
        ReaderCase{"old_beyond_u32", R"([{"kind":"Ifeo","exe":"a","old":4294967296}])", invalid},
        ReaderCase{"old_beyond_u64", R"([{"kind":"Ifeo","exe":"a","old":99999999999999999999999}])", invalid},
        ReaderCase{"old_negative", R"([{"kind":"Ifeo","exe":"a","old":-1}])", invalid},
        ReaderCase{"old_negative_zero", R"([{"kind":"Ifeo","exe":"a","old":-0}])", Entries{ifeo("a", 0)}},
        ReaderCase{"old_fraction", R"([{"kind":"Ifeo","exe":"a","old":2.0}])", invalid},
        ReaderCase{"old_exponent", R"([{"kind":"CoreParking","old_min_percent":1e2}])", invalid},
        ReaderCase{"old_text", R"([{"kind":"CoreParking","old_min_percent":"100"}])", invalid},
        ReaderCase{"old_object", R"([{"kind":"CoreParking","old_min_percent":{}}])", invalid},
        ReaderCase{"text_field_array", R"([{"kind":"PowerPlan","old_guid":["g"]}])", invalid},
        // Old values by type and bytes, and the added records.
        ReaderCase{"old_type_and_data_win_over_old", R"([{"kind":"Ifeo","exe":"a","old":7,"old_type":11,"old_data":"0300000000000000"}])",
                   Entries{Ifeo{"a", OldValue{11, {3, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt, std::nullopt}}},
        ReaderCase{"old_data_upper_case", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":3,"old_data":"FF0a"}])",
                   Entries{Ifeo{"a", OldValue{3, {0xFF, 0x0A}}, std::nullopt, std::nullopt}}},
        ReaderCase{"old_type_without_data", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":4}])", invalid},
        ReaderCase{"old_data_without_type", R"([{"kind":"Ifeo","exe":"a","old":null,"old_data":"00"}])", invalid},
        ReaderCase{"old_data_odd_length", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":4,"old_data":"000"}])", invalid},
        ReaderCase{"old_data_not_hex", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":4,"old_data":"0g"}])", invalid},
        ReaderCase{"old_type_null", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":null,"old_data":""}])", invalid},
        ReaderCase{"old_type_text", R"([{"kind":"Ifeo","exe":"a","old":null,"old_type":"4","old_data":""}])", invalid},
        ReaderCase{"key_flags", R"([{"kind":"Ifeo","exe":"a","old":null,"perf_options_existed":false,"key_existed":true}])",
                   Entries{Ifeo{"a", std::nullopt, true, false}}},
        ReaderCase{"key_flag_not_boolean", R"([{"kind":"Ifeo","exe":"a","old":null,"key_existed":1}])", invalid},
        ReaderCase{"key_flag_twice", R"([{"kind":"Ifeo","exe":"a","key_existed":true,"key_existed":true}])", invalid},
        ReaderCase{"core_parking_scheme_and_hidden", R"([{"kind":"CoreParking","was_hidden":false,"scheme":"s","old_min_percent":5}])",
                   Entries{CoreParking{5, "s", false}}},
        ReaderCase{"core_parking_scheme_number", R"([{"kind":"CoreParking","old_min_percent":5,"scheme":5}])", invalid},
        ReaderCase{"core_parking_hidden_null", R"([{"kind":"CoreParking","old_min_percent":5,"was_hidden":null}])", invalid},
        // The array form.
        ReaderCase{"array_form_every_variant",
                   R"([["PowerPlan","g"],["Ifeo","a",null],["Ifeo","b",3],["Service","BITS",false],["CoreParking",100],["CoreParking",null]])",
                   Entries{PowerPlan{"g"}, ifeo("a", std::nullopt), ifeo("b", 3), Service{"BITS", false},
                           parking(100), parking(std::nullopt)}},
        ReaderCase{"array_and_object_forms_mixed", R"([["PowerPlan","g"],{"kind":"Service","name":"BITS","was_running":true}])",
                   Entries{PowerPlan{"g"}, Service{"BITS", true}}},
        ReaderCase{"array_ifeo_without_old", R"([["Ifeo","FiveM.exe"]])", invalid},
        ReaderCase{"array_extra_element", R"([["PowerPlan","g","h"]])", invalid},
        ReaderCase{"array_ifeo_with_added_fields", R"([["Ifeo","a",null,4,"00000000"]])", invalid},
        ReaderCase{"array_empty", "[[]]", invalid},
        ReaderCase{"array_kind_only", R"([["CoreParking"]])", invalid},
        ReaderCase{"array_kind_not_first", R"([["g","PowerPlan"]])", invalid},
        ReaderCase{"array_nested_value", R"([["PowerPlan",["g"]]])", invalid},
        // Elements that are neither objects nor arrays.
        ReaderCase{"element_string", R"(["PowerPlan"])", invalid},
        ReaderCase{"element_null", "[null]", invalid},
        ReaderCase{"element_number", "[1]", invalid}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// Unlike the strict reader, salvage keeps elements up to the first point where the text stops
// being well-formed JSON. An element that parses but is invalid, or a bare value such as 7, is
// skipped and reading goes on, while a cut or a stray byte ends it. A byte-order mark is passed
// over, and text with no array gives no entries.
TEST(SalvageJournalText, KeepsTheValidElementsUpToTheFirstBreak) {
    const std::string plan = R"({"kind":"PowerPlan","old_guid":"g"})";
    const std::string service = R"({"kind":"Service","name":"BITS","was_running":true})";
    const Entries both{PowerPlan{"g"}, Service{"BITS", true}};
    const struct {
        const char* case_name;
        std::string text;
        Entries expected;
    } cases[] = {
        {"cut after the last element", "[" + plan + "," + service, both},
        {"cut inside the last element", "[" + plan + "," + service.substr(0, 20), {PowerPlan{"g"}}},
        {"an invalid element between", "[" + plan + R"(,{"kind":"Ifeo","exe":5},)" + service + "]", both},
        {"a bare value between", "[" + plan + ",7," + service + "]", both},
        {"a byte-order mark", "\xEF\xBB\xBF[" + plan + "]", {PowerPlan{"g"}}},
        {"stray bytes after the array", "[" + plan + "]x", {PowerPlan{"g"}}},
        {"stray bytes inside", "[" + plan + ",@" + service + "]", {PowerPlan{"g"}}},
        {"no array", plan, {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(salvage_journal_text(c.text), c.expected) << c.case_name;
    }
}

}  // namespace
}  // namespace norvik::boost
