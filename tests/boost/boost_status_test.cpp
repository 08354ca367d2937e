// boost_status, set_auto_boost and the setup hook's journal step, through norvik-invoke.
#include "boost_machine.hpp"

#include "../support/invoke_session.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace norvik::boost {
namespace {

using nlohmann::json;
using namespace testing_support;
namespace fs = std::filesystem;

// This is the status answer when no boost is active and FiveM is not running, compared as an exact
// string, so key order matters.
const std::string idle_status =
    R"(ok {"active":false,"applied":[],"fivem_running":false,"auto_boost":false,"session_secs":0,"windows":true,"startup_notices":[]})";

TEST(BoostStatus, WithoutABoostReportsNoSession) {
    test::TestMachine machine;
    EXPECT_EQ(machine.invoke({"boost_status", "{}"}), std::vector<std::string>{idle_status});
    // Starting a FiveM process flips only fivem_running. The unknown key in the second request's
    // args is ignored.
    machine.winsim({"proc", "start", "FiveM.exe"});
    EXPECT_EQ(machine.invoke({"boost_status", "{\"ignored\":1}"}),
              std::vector<std::string>{R"(ok {"active":false,"applied":[],"fivem_running":true,"auto_boost":false,"session_secs":0,"windows":true,"startup_notices":[]})"});
}

TEST(BoostStatus, ReportsTheSessionFromBoostOnToBoostOff) {
    test::TestMachine machine({"--demo", "--admin"});
    // The session keeps asking the same running instance, so boost_on and the following
    // boost_status share state.
    test::InvokeSession invoke(machine);
    const std::string applied = invoke.ask("boost_on {}");
    ASSERT_TRUE(applied.starts_with("ok [")) << applied;
    const json first = ok_json(invoke.ask("boost_status {}"));
    EXPECT_TRUE(first["active"]);
    EXPECT_EQ(first["applied"], ok_json(applied));
    // The session's seconds count up with the clock: asked again until they
    // have grown by two, within a generous bound.
    const std::uint64_t wanted = first["session_secs"].get<std::uint64_t>() + 2;
    // Polling every 50 ms is capped at 60 seconds. A clock that never advances then fails the
    // check below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    json later = first;
    while (later["session_secs"].get<std::uint64_t>() < wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later = ok_json(invoke.ask("boost_status {}"));
        // A non-object answer stops the test, since the loop would otherwise index into it.
        ASSERT_TRUE(later.is_object());
    }
    EXPECT_GE(later["session_secs"].get<std::uint64_t>(), wanted);
    EXPECT_TRUE(later["active"]);
    EXPECT_EQ(later["applied"], first["applied"]);
    EXPECT_EQ(invoke.ask("boost_off {}"), "ok []");
    EXPECT_EQ(invoke.ask("boost_status {}"), idle_status);
}

TEST(BoostStatus, TwoInstancesShareOneBoostAndEitherRevertsIt) {
    // Both orders run, so either instance can end the boost that A applied.
    for (const bool first_stops_first : {true, false}) {
        SCOPED_TRACE(first_stops_first ? "A stops first" : "B stops first");
        test::TestMachine machine({"--demo", "--admin"});
        set_min_cores_of(machine, high_perf_guid, 70);
        // The high performance plan's value is set to 70 first, so the final snapshot proves the
        // parking value was restored and not just reset.
        const json before = boost_snapshot(machine);
        test::InvokeSession a(machine);
        test::InvokeSession b(machine);
        ASSERT_TRUE(a.ask("boost_on {}").starts_with("ok [{"));
        const json journal = journal_json(machine);
        EXPECT_EQ(b.ask("boost_on {}"), "err \"Boost already active\"");
        EXPECT_EQ(journal_json(machine), journal);  // B changed nothing
        const json b_status = ok_json(b.ask("boost_status {}"));
        EXPECT_TRUE(b_status["active"]);
        EXPECT_EQ(b_status["applied"], json::array());  // the steps are A's
        test::InvokeSession& first = first_stops_first ? a : b;
        test::InvokeSession& second = first_stops_first ? b : a;
        EXPECT_EQ(first.ask("boost_off {}"), "ok []");
        // One boost_off ends the shared boost for the other instance too.
        EXPECT_FALSE(ok_json(second.ask("boost_status {}"))["active"]);
        // A's timer resolution ends with the boost, whoever reverted it.
        EXPECT_EQ(machine.machine().counter("timer_begin"), 1u);
        EXPECT_EQ(machine.machine().counter("timer_end"), 1u);
        // A boost_off with no active boost still answers ok [] and changes nothing.
        EXPECT_EQ(second.ask("boost_off {}"), "ok []");
        EXPECT_EQ(boost_snapshot(machine), before);
        // A full revert deletes the journal file.
        EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
    }
}

TEST(BoostStatus, TwoBoostsAtOnceApplyOneAndTheJournalKeepsTheStateFromBefore) {
    test::TestMachine machine({"--demo", "--admin"});
    const json before = boost_snapshot(machine);
    test::InvokeSession a(machine);
    test::InvokeSession b(machine);
    // Both requests are sent before either answer is read, so the two boost_on calls race. Exactly
    // one may apply, and the other must be refused.
    ASSERT_TRUE(a.send("boost_on {}\n"));
    ASSERT_TRUE(b.send("boost_on {}\n"));
    const std::string answers[] = {a.answer(), b.answer()};
    const int applied = (answers[0].starts_with("ok [{") ? 1 : 0) + (answers[1].starts_with("ok [{") ? 1 : 0);
    EXPECT_EQ(applied, 1) << answers[0] << "\n" << answers[1];
    EXPECT_TRUE(answers[0] == "err \"Boost already active\"" || answers[1] == "err \"Boost already active\"");
    // One boost's journal: the plan and the services as they were before any boost.
    const json journal = journal_json(machine);
    ASSERT_TRUE(journal.is_array());
    // The first entry holds the balanced plan from before any boost, not the high performance plan
    // the winner switched to.
    EXPECT_EQ(journal[0], (json{{"kind", "PowerPlan"}, {"old_guid", balanced_guid}}));
    // Reverting from B and then A still restores the whole starting state.
    EXPECT_EQ(b.ask("boost_off {}"), "ok []");
    EXPECT_EQ(a.ask("boost_off {}"), "ok []");
    EXPECT_EQ(boost_snapshot(machine), before);
}

TEST(SetAutoBoost, StoresTheChoiceThatBoostStatusReports) {
    test::TestMachine machine;
    const fs::path session = machine.data_dir() / "session.json";
    // set_auto_boost stores the choice in session.json as the text "1" or "0", not as a JSON
    // boolean.
    EXPECT_EQ(machine.invoke({"set_auto_boost", R"({"on":true})", "boost_status", "{}"}),
              (std::vector<std::string>{"ok null", R"(ok {"active":false,"applied":[],"fivem_running":false,"auto_boost":true,"session_secs":0,"windows":true,"startup_notices":[]})"}));
    EXPECT_EQ(json::parse(test::read_file(session))["auto_boost"], "1");

    // A null or missing on is rejected, and the stored choice stays "1".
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
        // session.json is overwritten for each case on the same machine, so each result depends
        // only on that case's content.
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
    // The first run leaves a journal behind. --setup-hook reverts it before boost_status runs, so
    // status already reports idle.
    EXPECT_EQ(machine.invoke({"--setup-hook", "boost_status", "{}"}), std::vector<std::string>{idle_status});
    EXPECT_EQ(boost_snapshot(machine), before);
    EXPECT_FALSE(fs::exists(machine.data_dir() / "journal.json"));
}

TEST(SetupHook, LeavesAJournalWithoutEntriesAlone) {
    test::TestMachine machine({"--demo", "--admin"});
    test::write_file(machine.data_dir() / "journal.json", " [] ");
    // A journal with no entries, even padded with spaces, is left byte for byte. Only
    // boost_status's tasklist runs, so no revert command was run.
    EXPECT_EQ(machine.invoke({"--setup-hook", "boost_status", "{}"}), std::vector<std::string>{idle_status});
    EXPECT_EQ(test::read_file(machine.data_dir() / "journal.json"), " [] ");
    EXPECT_EQ(machine.machine().counter("tool_runs"), 1u);  // boost_status's tasklist
}

}  // namespace
}  // namespace norvik::boost
