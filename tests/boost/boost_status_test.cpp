// boost_status, set_auto_boost and the setup hook's journal step, through norvik-invoke.
#include "boost_machine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

const std::string idle_status =
    R"(ok {"active":false,"applied":[],"fivem_running":false,"auto_boost":false,"session_secs":0,"windows":true})";

TEST(BoostStatus, WithoutABoostReportsNoSession) {
    test::TestMachine machine;
    EXPECT_EQ(machine.invoke({"boost_status", "{}"}), std::vector<std::string>{idle_status});
    machine.winsim({"proc", "start", "FiveM.exe"});
    EXPECT_EQ(machine.invoke({"boost_status", "{\"ignored\":1}"}),
              std::vector<std::string>{R"(ok {"active":false,"applied":[],"fivem_running":true,"auto_boost":false,"session_secs":0,"windows":true})"});
}

TEST(BoostStatus, ReportsTheSessionFromBoostOnToBoostOff) {
    test::TestMachine machine({"--demo", "--admin"});
    PacedInvoke invoke(machine);
    const std::string applied = invoke.ask("boost_on {}");
    ASSERT_TRUE(applied.starts_with("ok [")) << applied;
    const json first = ok_json(invoke.ask("boost_status {}"));
    EXPECT_TRUE(first["active"]);
    EXPECT_EQ(first["applied"], ok_json(applied));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const json later = ok_json(invoke.ask("boost_status {}"));
    EXPECT_GE(later["session_secs"].get<std::uint64_t>(), first["session_secs"].get<std::uint64_t>() + 2);
    EXPECT_EQ(invoke.ask("boost_off {}"), "ok []");
    EXPECT_EQ(invoke.ask("boost_status {}"), idle_status);
}

TEST(SetAutoBoost, StoresTheChoiceThatBoostStatusReports) {
    test::TestMachine machine;
    const fs::path session = machine.data_dir() / "session.json";
    EXPECT_EQ(machine.invoke({"set_auto_boost", R"({"on":true})", "boost_status", "{}"}),
              (std::vector<std::string>{"ok null", R"(ok {"active":false,"applied":[],"fivem_running":false,"auto_boost":true,"session_secs":0,"windows":true})"}));
    EXPECT_EQ(json::parse(test::read_file(session))["auto_boost"], "1");

    const auto refused = machine.invoke({"set_auto_boost", R"({"on":null})", "set_auto_boost", "{}"});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_TRUE(refused[0].starts_with("err \"invalid args `on` for command `set_auto_boost`")) << refused[0];
    EXPECT_TRUE(refused[1].starts_with("err \"invalid args `on` for command `set_auto_boost`")) << refused[1];
    EXPECT_EQ(json::parse(test::read_file(session))["auto_boost"], "1");

    EXPECT_EQ(machine.invoke({"set_auto_boost", R"({"on":false})"}), std::vector<std::string>{"ok null"});
    EXPECT_EQ(json::parse(test::read_file(session))["auto_boost"], "0");
}

TEST(SetAutoBoost, OnlyTheTextOneReadsAsOn) {
    test::TestMachine machine;
    const struct {
        const char* session;
        bool on;
    } cases[] = {
        {R"({"auto_boost":"1"})", true},   {R"({"auto_boost":"0"})", false},
        {R"({"auto_boost":"true"})", false}, {R"({"auto_boost":true})", false},
        {R"({"auto_boost":" 1"})", false}, {R"({"preset":"1"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        test::write_file(machine.data_dir() / "session.json", c.session);
        const auto lines = machine.invoke({"boost_status", "{}"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ok_json(lines[0])["auto_boost"], c.on) << c.session;
    }
}

TEST(SetupHook, RevertsAJournalLeftByAnEarlierRunBeforeTheFirstCommand) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    ASSERT_EQ(machine.invoke({"boost_on", "{}"}).size(), 1u);
    ASSERT_NE(boost_snapshot(machine), before);
    EXPECT_EQ(machine.invoke({"--setup-hook", "boost_status", "{}"}), std::vector<std::string>{idle_status});
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
}

TEST(SetupHook, LeavesAnEmptyOrUnreadableJournalAlone) {
    for (const char* text : {"[]", "{", R"([{"kind":"Ifeo"}])"}) {
        test::TestMachine machine({"--demo", "--admin"});
        test::write_file(machine.data_dir() / "journal.json", text);
        EXPECT_EQ(machine.invoke({"--setup-hook"}), std::vector<std::string>{});
        EXPECT_EQ(test::read_file(machine.data_dir() / "journal.json"), text);
        EXPECT_EQ(machine.machine().counter("tool_runs"), 0u) << text;
    }
}

}  // namespace
}  // namespace norvik::boost
