// The simulated registry through the platform interface: names without
// letter case, values byte for byte, the administrator rule of
// HKEY_LOCAL_MACHINE, handle rights, deletion and enumeration.
#include "../support/test_machine.hpp"

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace platform = norvik::platform;
namespace access = platform::key_access;
namespace reg_type = platform::reg_type;
using norvik::test::TestMachine;

// Short names for the two hives these tests use.
constexpr auto hkcu = platform::Hive::current_user;
constexpr auto hklm = platform::Hive::local_machine;

// Gives 0 for success, or else the error's code. One EXPECT_EQ can then check success and each
// failure alike: 2 for a missing key or value, 5 for access denied, 259 for no more data, 1018 for
// a key deleted under an open handle.
template <class R>
std::uint32_t error_code_of(const R& result) {
    return result ? 0 : result.error().code;
}

// Builds a REG_DWORD in little-endian order. For example, 258 becomes {2, 1, 0, 0} and 0x26
// becomes {0x26, 0, 0, 0}.
platform::RegValue dword(std::uint32_t n) {
    return {reg_type::dword, {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
}

// Asks for index 0, 1, 2 and so on until a call fails. Only error 259 with its exact text may end
// the list; any other error still ends the loop but fails the test.
std::vector<std::string> subkeys(const platform::RegKey& key) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
        auto name = platform::reg_enum_key(key, i);
        if (!name) {
            EXPECT_EQ(name.error().code, 259u);
            EXPECT_EQ(name.error().text, "No more data is available. (os error 259)");
            break;
        }
        names.push_back(*name);
    }
    return names;
}

TEST(Registry, NamesIgnoreLetterCaseAndKeepTheCaseTheyWereCreatedWith) {
    TestMachine machine({});
    // The first create fixes the stored spelling of each key piece.
    auto created = platform::reg_create(hkcu, "Software\\Microsoft\\GameBar", access::all_access);
    ASSERT_TRUE(created);
    ASSERT_TRUE(platform::reg_set(*created, "AllowAutoGameMode", dword(1)));

    // Another spelling reaches the same key and value, and overwrites it.
    auto upper = platform::reg_create(hkcu, "SOFTWARE\\MICROSOFT\\gamebar", access::all_access);
    ASSERT_TRUE(upper);
    // A differently cased value name overwrites the existing value instead of adding a second one.
    ASSERT_TRUE(platform::reg_set(*upper, "allowautogamemode", dword(0)));
    auto read = platform::reg_open(hkcu, "software\\microsoft\\GAMEBAR", access::read);
    ASSERT_TRUE(read);
    auto value = platform::reg_query(*read, "ALLOWAUTOGAMEMODE");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, dword(0).data);

    auto parent = platform::reg_open(hkcu, "SOFTWARE\\microsoft", access::read);
    ASSERT_TRUE(parent);
    // Enumeration returns GameBar, the spelling from the first create, not the upper-case one used
    // later.
    EXPECT_EQ(subkeys(*parent), std::vector<std::string>{"GameBar"});
    const std::string shown = machine.winsim({"reg", "get", "HKCU\\Software\\Microsoft\\GameBar", "allowautogamemode"});
    EXPECT_EQ(shown, "REG_DWORD 0\n00000000\n");
    // registry.json keeps the value name as first written, even after the overwrite through a
    // lower-case name.
    EXPECT_NE(norvik::test::read_file(machine.root() / "registry.json").find("\"AllowAutoGameMode\""),
              std::string::npos);
}

TEST(Registry, ValuesKeepTheirTypeAndBytesExactly) {
    TestMachine machine({});
    auto key = platform::reg_create(hkcu, "Software\\Types", access::all_access);
    ASSERT_TRUE(key);
    // The cases cover data Windows would call malformed: a string without NUL, an odd byte count,
    // a three-byte DWORD, type 42 and the default value with an empty name. Each must come back
    // unchanged.
    const std::vector<std::pair<std::string, platform::RegValue>> cases{
        {"sz", {reg_type::sz, {'h', 0, 'i', 0, 0, 0}}},
        {"sz without NUL", {reg_type::sz, {'h', 0, 'i', 0}}},
        {"sz odd length", {reg_type::sz, {'h', 0, 'i'}}},
        {"expand", {reg_type::expand_sz, {'%', 0, 'X', 0, '%', 0, 0, 0}}},
        {"multi", {reg_type::multi_sz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
        {"dword", dword(0x26)},
        {"dword of 3 bytes", {reg_type::dword, {1, 2, 3}}},
        {"big endian", {reg_type::dword_big_endian, {0, 0, 0, 1}}},
        {"qword", {reg_type::qword, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"binary empty", {reg_type::binary, {}}},
        {"binary", {reg_type::binary, {0x00, 0xFF, 0x7F}}},
        {"none", {reg_type::none, {9}}},
        {"unnamed type", {42, {1}}},
        {"", {reg_type::sz, {'d', 0, 0, 0}}},  // the default value
    };
    // All values are set before any is read, so a later set must not disturb an earlier one in the
    // same key.
    for (const auto& [name, value] : cases) ASSERT_TRUE(platform::reg_set(*key, name, value)) << name;
    for (const auto& [name, value] : cases) {
        auto read = platform::reg_query(*key, name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->type, value.type) << name;
        EXPECT_EQ(read->data, value.data) << name;
    }
}

// What the test's hand (winsim reg set) stores is what the program reads.
TEST(Registry, WinsimValuesReadBackAsWindowsEncodesThem) {
    TestMachine machine({});
    struct Case {
        std::vector<std::string> value_args;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
    };
    // Text arguments are UTF-8 and are stored as UTF-16LE with a terminating NUL. A two-byte UTF-8
    // character becomes one 16-bit unit, a four-byte one becomes a surrogate pair, and
    // REG_MULTI_SZ adds a final empty string.
    const std::vector<Case> cases{
        {{"REG_SZ", "h\xC3\xA9"}, reg_type::sz, {'h', 0, 0xE9, 0, 0, 0}},
        {{"REG_SZ", "\xF0\x9F\x98\x80"}, reg_type::sz, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {{"REG_EXPAND_SZ", "%A%"}, reg_type::expand_sz, {'%', 0, 'A', 0, '%', 0, 0, 0}},
        {{"REG_MULTI_SZ", "a", "b"}, reg_type::multi_sz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {{"REG_DWORD", "0x26"}, reg_type::dword, {0x26, 0, 0, 0}},
        {{"REG_DWORD", "4294967295"}, reg_type::dword, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"REG_DWORD_BIG_ENDIAN", "258"}, reg_type::dword_big_endian, {0, 0, 1, 2}},
        {{"REG_QWORD", "0x100000000"}, reg_type::qword, {0, 0, 0, 0, 1, 0, 0, 0}},
        {{"REG_BINARY", "00ff10"}, reg_type::binary, {0x00, 0xFF, 0x10}},
        {{"REG_DWORD", "--hex", "0102"}, reg_type::dword, {1, 2}},
        {{"REG_SZ", "--hex", "41"}, reg_type::sz, {0x41}},
        {{"REG_NONE", "--hex", ""}, reg_type::none, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Values are named v0, v1 and so on by case index, so each case reads back its own value.
        std::vector<std::string> args{"reg", "set", "HKCU\\Software\\FromTest", "v" + std::to_string(i)};
        args.insert(args.end(), cases[i].value_args.begin(), cases[i].value_args.end());
        machine.winsim(args);
    }
    auto key = platform::reg_open(hkcu, "Software\\FromTest", access::read);
    ASSERT_TRUE(key);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto value = platform::reg_query(*key, "v" + std::to_string(i));
        ASSERT_TRUE(value) << cases[i].value_args[0];
        EXPECT_EQ(value->type, cases[i].type) << cases[i].value_args[1];
        EXPECT_EQ(value->data, cases[i].bytes) << cases[i].value_args[1];
    }
}

TEST(Registry, LocalMachineNeedsAnAdministratorToWrite) {
    struct Case {
        const char* what;
        bool admin;
        bool create;
        const char* subkey;
        std::uint32_t access;
        std::uint32_t expected;
    };
    // Without --admin, reading HKLM works but asking for any write right is denied with 5. A
    // missing key gives 2 even when write rights are asked. Creating a new key is denied even for
    // read access, while create on an existing key acts like an open.
    const std::vector<Case> cases{
        {"read an existing key", false, false, "SOFTWARE\\Test", access::read, 0},
        {"open for set_value", false, false, "SOFTWARE\\Test", access::set_value, 5},
        {"open for create_sub_key", false, false, "SOFTWARE\\Test", access::create_sub_key, 5},
        {"open for write", false, false, "SOFTWARE\\Test", access::write, 5},
        {"open for all_access", false, false, "SOFTWARE\\Test", access::all_access, 5},
        {"open a missing key for write", false, false, "SOFTWARE\\Missing", access::write, 2},
        {"open a missing key to read", false, false, "SOFTWARE\\Missing", access::read, 2},
        {"create a new key", false, true, "SOFTWARE\\New", access::read, 5},
        {"create an existing key to read", false, true, "SOFTWARE\\Test", access::read, 0},
        {"create an existing key to write", false, true, "SOFTWARE\\Test", access::all_access, 5},
        {"admin opens for all_access", true, false, "SOFTWARE\\Test", access::all_access, 0},
        {"admin creates a new key", true, true, "SOFTWARE\\New", access::all_access, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh machine, so a key created in one case cannot reach the next.
        TestMachine machine(c.admin ? std::vector<std::string>{"--admin"} : std::vector<std::string>{});
        // winsim writes the HKLM key even on a non-administrator machine; the administrator rule
        // is checked on the platform calls below.
        machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\Test", "X", "REG_DWORD", "1"});
        auto key = c.create ? platform::reg_create(hklm, c.subkey, c.access)
                            : platform::reg_open(hklm, c.subkey, c.access);
        EXPECT_EQ(error_code_of(key), c.expected) << c.what;
        if (!key && c.expected == 5) {
            EXPECT_EQ(key.error().text, "Access is denied. (os error 5)");
        }
        if (!c.admin) {
            // A refused create must not leave SOFTWARE\New behind in part.
            auto missing = platform::reg_open(hklm, "SOFTWARE\\New", access::read);
            EXPECT_EQ(error_code_of(missing), 2u) << c.what << ": a refused create made the key";
        }
    }
}

TEST(Registry, LocalMachineKeysCannotBeDeletedWithoutAnAdministrator) {
    TestMachine machine({});
    machine.winsim({"reg", "set", "HKLM\\SOFTWARE\\Test\\Leaf", "X", "REG_DWORD", "1"});
    auto parent = platform::reg_open(hklm, "SOFTWARE\\Test", access::read);
    ASSERT_TRUE(parent);
    // Deleting a key under HKLM needs an administrator even though the leaf has no subkeys, and
    // the leaf stays.
    EXPECT_EQ(error_code_of(platform::reg_delete_key(*parent, "Leaf")), 5u);
    EXPECT_TRUE(platform::reg_open(hklm, "SOFTWARE\\Test\\Leaf", access::read));

    // The admin setting is read again on each call, so it applies to the next platform calls at
    // once.
    machine.winsim({"set", "admin", "true"});
    auto admin_parent = platform::reg_open(hklm, "SOFTWARE\\Test", access::all_access);
    ASSERT_TRUE(admin_parent);
    EXPECT_TRUE(platform::reg_delete_key(*admin_parent, "Leaf"));
}

TEST(Registry, HandleRightsLimitWhatAKeyCanDo) {
    TestMachine machine({});
    machine.winsim({"reg", "set", "HKCU\\Software\\Rights\\Sub", "X", "REG_DWORD", "1"});
    machine.winsim({"reg", "set", "HKCU\\Software\\Rights", "V", "REG_DWORD", "7"});
    auto read_only = platform::reg_open(hkcu, "Software\\Rights", access::read);
    auto set_only = platform::reg_open(hkcu, "Software\\Rights", access::set_value);
    ASSERT_TRUE(read_only);
    ASSERT_TRUE(set_only);

    // A read handle may not set or delete values, and a set_value handle may neither read values
    // nor enumerate subkeys.
    EXPECT_EQ(error_code_of(platform::reg_set(*read_only, "V", dword(8))), 5u);
    EXPECT_EQ(error_code_of(platform::reg_delete_value(*read_only, "V")), 5u);
    EXPECT_EQ(error_code_of(platform::reg_query(*set_only, "V")), 5u);
    EXPECT_EQ(error_code_of(platform::reg_enum_key(*set_only, 0)), 5u);
    // A new subkey through a parent handle needs create_sub_key; an existing one only opens.
    EXPECT_EQ(error_code_of(platform::reg_create(*read_only, "Other", access::all_access)), 5u);
    // Opening an existing subkey through a parent handle, by create or open, does not depend on
    // the parent's rights, even for all_access.
    EXPECT_EQ(error_code_of(platform::reg_create(*read_only, "Sub", access::read)), 0u);
    EXPECT_EQ(error_code_of(platform::reg_open(*read_only, "Sub", access::all_access)), 0u);
    EXPECT_EQ(error_code_of(platform::reg_open(*read_only, "Missing", access::read)), 2u);

    auto value = platform::reg_query(*read_only, "V");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, dword(7).data);
    // The refused set left 7 in place; the set_value handle can write.
    EXPECT_TRUE(platform::reg_set(*set_only, "V", dword(8)));
}

TEST(Registry, CreatingThroughAParentMakesEveryMissingPiece) {
    TestMachine machine({});
    auto parent = platform::reg_create(hkcu, "Software", access::all_access);
    ASSERT_TRUE(parent);
    // A path with several pieces under a parent handle creates each missing level, here A, B and
    // C.
    auto child = platform::reg_create(*parent, "A\\B\\C", access::all_access);
    ASSERT_TRUE(child);
    ASSERT_TRUE(platform::reg_set(*child, "N", dword(3)));
    // The lower-case path shows the new pieces are found without regard to letter case.
    auto again = platform::reg_open(hkcu, "Software\\a\\b\\c", access::read);
    ASSERT_TRUE(again);
    EXPECT_EQ(platform::reg_query(*again, "N")->data, dword(3).data);
}

TEST(Registry, OnlyKeysWithoutSubkeysCanBeDeleted) {
    TestMachine machine({});
    machine.winsim({"reg", "set", "HKCU\\Software\\Tree\\Branch\\Leaf", "X", "REG_DWORD", "1"});
    auto root = platform::reg_open(hkcu, "Software", access::all_access);
    ASSERT_TRUE(root);

    // A key that still has subkeys is refused with 5, while a missing last piece or missing middle
    // piece gives 2.
    EXPECT_EQ(error_code_of(platform::reg_delete_key(*root, "Tree\\Branch")), 5u);
    EXPECT_EQ(error_code_of(platform::reg_delete_key(*root, "Tree\\Missing")), 2u);
    EXPECT_EQ(error_code_of(platform::reg_delete_key(*root, "Missing\\Leaf")), 2u);
    EXPECT_TRUE(platform::reg_open(hkcu, "Software\\Tree\\Branch\\Leaf", access::read));

    // Names are relative to the handle and ignore letter case. Once Leaf is gone, Branch has no
    // subkeys left and can be deleted, while Tree remains.
    EXPECT_TRUE(platform::reg_delete_key(*root, "TREE\\branch\\LEAF"));
    EXPECT_EQ(error_code_of(platform::reg_open(hkcu, "Software\\Tree\\Branch\\Leaf", access::read)), 2u);
    EXPECT_TRUE(platform::reg_delete_key(*root, "Tree\\Branch"));
    EXPECT_TRUE(platform::reg_open(hkcu, "Software\\Tree", access::read));
}

TEST(Registry, DeletingValues) {
    TestMachine machine({});
    machine.winsim({"reg", "set", "HKCU\\Software\\Vals", "Keep", "REG_DWORD", "1"});
    machine.winsim({"reg", "set", "HKCU\\Software\\Vals", "Gone", "REG_DWORD", "2"});
    auto key = platform::reg_open(hkcu, "Software\\Vals", access::all_access);
    ASSERT_TRUE(key);
    // Deleting a value ignores letter case. A second delete or a query of the gone value gives 2,
    // and the sibling Keep stays.
    EXPECT_TRUE(platform::reg_delete_value(*key, "GONE"));
    EXPECT_EQ(error_code_of(platform::reg_query(*key, "Gone")), 2u);
    EXPECT_EQ(error_code_of(platform::reg_delete_value(*key, "Gone")), 2u);
    EXPECT_EQ(platform::reg_query(*key, "Keep")->data, dword(1).data);
}

TEST(Registry, SubkeysEnumerateInWindowsOrderWhateverTheOrderOfCreation) {
    TestMachine machine({});
    auto parent = platform::reg_create(hkcu, "Software\\Order", access::all_access);
    ASSERT_TRUE(parent);
    // A key with no subkeys answers 259 at index 0.
    EXPECT_EQ(error_code_of(platform::reg_enum_key(*parent, 0)), 259u);
    for (const char* name : {"b", "C", "A", "a_2", "B1"}) {
        ASSERT_TRUE(platform::reg_create(*parent, name, access::read)) << name;
    }
    // Enumeration follows names compared without letter case, so a < a_2 < b < B1 < C whatever the
    // order of creation. An index past the end answers 259.
    EXPECT_EQ(subkeys(*parent), (std::vector<std::string>{"A", "a_2", "b", "B1", "C"}));
    EXPECT_EQ(error_code_of(platform::reg_enum_key(*parent, 99)), 259u);
}

TEST(Registry, AKeyRemovedBehindAnOpenHandleAnswers1018) {
    TestMachine machine({});
    machine.winsim({"reg", "set", "HKCU\\Software\\Doomed", "X", "REG_DWORD", "1"});
    auto key = platform::reg_open(hkcu, "Software\\Doomed", access::all_access);
    ASSERT_TRUE(key);
    // winsim removes the key while the handle is still open. Later use of that handle gives 1018,
    // but a fresh open reports the key missing with 2.
    machine.winsim({"reg", "delete", "HKCU\\Software\\Doomed"});
    EXPECT_EQ(error_code_of(platform::reg_query(*key, "X")), 1018u);
    EXPECT_EQ(error_code_of(platform::reg_set(*key, "X", dword(2))), 1018u);
    EXPECT_EQ(error_code_of(platform::reg_create(*key, "Sub", access::all_access)), 1018u);
    EXPECT_EQ(error_code_of(platform::reg_open(hkcu, "Software\\Doomed", access::read)), 2u);
}

TEST(Registry, WithoutAMachineNoKeyOpens) {
    const char* saved = std::getenv("NORVIK_MACHINE");
    // The old value is copied before unsetenv, because the pointer from getenv may not stay valid
    // after the variable changes.
    const std::string previous = saved ? saved : "";
    ::unsetenv("NORVIK_MACHINE");
    // With no machine, even create fails with 2 instead of making a key anywhere.
    EXPECT_EQ(error_code_of(platform::reg_open(hkcu, "Software", access::read)), 2u);
    EXPECT_EQ(error_code_of(platform::reg_create(hkcu, "Software\\X", access::all_access)), 2u);
    // Puts the variable back so later tests in the same process still find their machine.
    if (saved) ::setenv("NORVIK_MACHINE", previous.c_str(), 1);
}

TEST(Registry, ABrokenRegistryFileReadsAsEmpty) {
    TestMachine machine({});
    // The registry file is cut off mid-JSON. It must read as an empty registry rather than fail
    // every call, so Software is missing and a new key can still be created and used.
    norvik::test::write_file(machine.root() / "registry.json", "{\"HKEY_CURRENT_USER\": [");
    EXPECT_EQ(error_code_of(platform::reg_open(hkcu, "Software", access::read)), 2u);
    auto key = platform::reg_create(hkcu, "Software\\Fresh", access::all_access);
    ASSERT_TRUE(key);
    EXPECT_TRUE(platform::reg_set(*key, "V", dword(1)));
    EXPECT_EQ(platform::reg_query(*key, "V")->data, dword(1).data);
}

}  // namespace
