// The registry backend against Wine's real registry: values byte for byte
// in every type, and the Windows codes of the failures.
#include "platform/platform.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace platform = norvik::platform;
using platform::Hive;
using platform::RegValue;
namespace access = platform::key_access;
namespace types = platform::reg_type;

// Builds a byte vector from int literals, narrowing each to its low eight bits, so the tables can
// mix characters and hex values.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Gives each test its own fresh key under HKEY_CURRENT_USER, opened with full access, and removes
// that key with all its contents afterwards.
class Win32Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and tests apart, e.g.
        // Software\NorvikTests\4242\LargeValuesAreReadWhole.
        subkey = "Software\\NorvikTests\\" + std::to_string(::GetCurrentProcessId()) + "\\" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        auto created = platform::reg_create(Hive::current_user, subkey, access::all_access);
        ASSERT_TRUE(created) << created.error().text;
        key.emplace(std::move(*created));
    }
    void TearDown() override {
        // The open handle is released before the tree is deleted.
        key.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::to_path(subkey).c_str());
    }
    std::string subkey;
    // Empty until SetUp succeeds; the tests dereference it only after that.
    std::optional<platform::RegKey> key;
};

TEST_F(Win32Registry, ValuesComeBackByteForByteInEveryType) {
    // Covers zeros inside the data, a string without its terminator, big-endian order, an empty
    // value, the key's default value and a name with non-ASCII and shell characters.
    const std::vector<std::pair<std::string, RegValue>> cases{
        // "Bjø" in UTF-16LE with its NUL
        {"sz", {types::sz, bytes({'B', 0, 'j', 0, 0xF8, 0, 0, 0})}},
        {"sz without NUL", {types::sz, bytes({'A', 0})}},
        {"expand", {types::expand_sz, bytes({'%', 0, 'X', 0, '%', 0, 0, 0})}},
        {"binary with zeros", {types::binary, bytes({0, 1, 0, 0xFF, 0})}},
        {"dword", {types::dword, bytes({0x78, 0x56, 0x34, 0x12})}},
        {"big endian", {types::dword_big_endian, bytes({0x12, 0x34, 0x56, 0x78})}},
        {"qword", {types::qword, bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
        {"multi", {types::multi_sz, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})}},
        {"none, empty", {types::none, {}}},
        {"", {types::sz, bytes({'d', 0, 0, 0})}},  // the key's default value
        {"Gr\xc3\xb6\xc3\x9f" "e & ^ %", {types::dword, bytes({1, 0, 0, 0})}},
    };
    // Each value is written and then read back at once, so a failure names the case that broke.
    for (const auto& [name, value] : cases) {
        ASSERT_TRUE(platform::reg_set(*key, name, value)) << name;
        const auto read = platform::reg_query(*key, name);
        ASSERT_TRUE(read) << name << ": " << read.error().text;
        EXPECT_EQ(read->type, value.type) << name;
        EXPECT_EQ(read->data, value.data) << name;
    }
    const auto info = platform::reg_query_info(Hive::current_user, subkey);
    ASSERT_TRUE(info);
    // All names differ, the empty default name included, so the key holds one value per case:
    // eleven.
    EXPECT_EQ(info->values, cases.size());
    EXPECT_EQ(info->subkeys, 0u);
}

TEST_F(Win32Registry, LargeValuesAreReadWhole) {
    std::vector<std::uint8_t> large(100000);
    // The low byte of i*7 varies along the buffer, e.g. i=37 gives 259, stored as 3, so a shifted
    // or truncated read shows up.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(platform::reg_set(*key, "large", {types::binary, large}));
    const auto read = platform::reg_query(*key, "large");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data, large);
}

TEST_F(Win32Registry, FailuresCarryTheSystemsCodes) {
    const auto missing_value = platform::reg_query(*key, "absent");
    ASSERT_FALSE(missing_value);
    // 2 is the Windows code for a missing file, here a missing value, and the text carries it in
    // its os error suffix.
    EXPECT_EQ(missing_value.error().code, 2u);
    EXPECT_TRUE(missing_value.error().text.ends_with(" (os error 2)")) << missing_value.error().text;

    const auto missing_key = platform::reg_open(Hive::current_user, subkey + "\\absent", access::read);
    ASSERT_FALSE(missing_key);
    EXPECT_EQ(missing_key.error().code, 2u);
    EXPECT_EQ(platform::reg_delete_value(*key, "absent").error().code, 2u);

    // Writing through a key opened for reading only is denied.
    auto read_only = platform::reg_open(Hive::current_user, subkey, access::read);
    ASSERT_TRUE(read_only);
    const auto denied = platform::reg_set(*read_only, "x", {types::dword, bytes({1, 0, 0, 0})});
    ASSERT_FALSE(denied);
    // 5 is the Windows access-denied code.
    EXPECT_EQ(denied.error().code, 5u);
    EXPECT_TRUE(denied.error().text.ends_with(" (os error 5)")) << denied.error().text;
}

TEST_F(Win32Registry, SubkeysAreEnumeratedUntilNoMoreItems) {
    std::vector<std::string> names{"alpha", "B\xc3\xa6ta & co"};
    for (const std::string& name : names) ASSERT_TRUE(platform::reg_create(*key, name, access::all_access));
    std::vector<std::string> found;
    std::uint32_t index = 0;
    // Indexes rise from zero until the first failure, which must be no_more_items rather than any
    // other error.
    for (;; ++index) {
        auto name = platform::reg_enum_key(*key, index);
        if (!name) {
            EXPECT_EQ(name.error().code, platform::win_error::no_more_items);
            break;
        }
        found.push_back(*name);
    }
    // Both lists are sorted so the check does not depend on enumeration order.
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);

    auto child = platform::reg_open(*key, "alpha", access::all_access);
    ASSERT_TRUE(child);
    ASSERT_TRUE(platform::reg_create(*child, "inner", access::all_access));
    // reg_delete_key leaves a key that still has subkeys, so inner is removed first.
    EXPECT_FALSE(platform::reg_delete_key(*key, "alpha")) << "a key with subkeys stays";
    ASSERT_TRUE(platform::reg_delete_key(*child, "inner"));
    EXPECT_TRUE(platform::reg_delete_key(*key, "alpha"));
    // Only the second name's key remains.
    EXPECT_EQ(platform::reg_query_info(Hive::current_user, subkey)->subkeys, 1u);
}

}  // namespace
