// The CPU priority step in this process, on a simulated machine.
#include "boost/journal.hpp"
#include "boost/priority_revert.hpp"
#include "boost/priority_step.hpp"

#include "boost_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::boost {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing_support;

// Builds the FiveM.app folder from the LOCALAPPDATA value in the simulated machine's settings, so
// that the tests below can place game executables where boost_executables finds them.
fs::path app_dir(const test::TestMachine& machine) {
    return fs::path(machine.machine().settings()["env"]["LOCALAPPDATA"].get<std::string>()) / "FiveM" / "FiveM.app";
}

// The scan is expected to add only names of the exact-case form FiveM_…_GTAProcess.exe. fivem_b6,
// …_gtaprocess.exe and the .exe.bak file are left out, and so is the folder whose name fits.
TEST(ScanGtaProcesses, FindsGameExecutablesUpToTheDepthWithLinksFollowed) {
    test::TempDir temp;
    const fs::path app = temp.path() / "app";
    for (const char* file : {"FiveM_b1_GTAProcess.exe", "a/FiveM_b2_GTAProcess.exe", "a/b/c/FiveM_b4_GTAProcess.exe",
                             "a/b/c/d/FiveM_b5_GTAProcess.exe", "a/fivem_b6_GTAProcess.exe", "a/FiveM_b7_GTAProcess.exe.bak",
                             "a/FiveM_b8_gtaprocess.exe", "other/x/FiveM_b9_GTAProcess.exe"}) {
        test::write_file(app / file, "MZ");
    }
    fs::create_directories(app / "FiveM_dir_GTAProcess.exe");  // a folder: entered, not listed
    fs::create_symlink(temp.path() / "other", app / "link");    // followed
    fs::create_symlink(temp.path() / "nowhere", app / "FiveM_dangling_GTAProcess.exe");  // counts as a file

    // The set starts with FiveM.exe to show that the scan adds to the caller's names and does not
    // replace them.
    std::set<std::string> names{"FiveM.exe"};
    // Depth 4 covers app and three folder levels below it. a/b/c/FiveM_b4 is found, but
    // a/b/c/d/FiveM_b5 is one level too deep. FiveM_b9 is reached as app/link/x through the
    // symlink.
    scan_gta_processes(app, 4, names);
    EXPECT_EQ(names, (std::set<std::string>{"FiveM.exe", "FiveM_b1_GTAProcess.exe", "FiveM_b2_GTAProcess.exe",
                                            "FiveM_b4_GTAProcess.exe", "FiveM_b9_GTAProcess.exe",
                                            "FiveM_dangling_GTAProcess.exe"}));

    std::set<std::string> none;
    // Depth 0 finds nothing, not even the top-level FiveM_b1. A folder that does not exist adds
    // nothing and does not throw.
    scan_gta_processes(app, 0, none);
    scan_gta_processes(temp.path() / "missing", 4, none);
    EXPECT_TRUE(none.empty());
}

// Expected order: FiveM.exe, then the installed names from the sorted scan (b1604 before b2699,
// though b2699 was written first), then running names not yet listed. FiveM_Helper.exe comes last
// even though it would sort before the b names, and the running b2699 is not repeated.
TEST(BoostExecutables, ScannedNamesInOrderThenRunningOnesOnce) {
    test::TestMachine machine;
    test::write_file(app_dir(machine) / "FiveM_b2699_GTAProcess.exe", "MZ");
    test::write_file(app_dir(machine) / "FiveM_b1604_GTAProcess.exe", "MZ");
    machine.winsim({"proc", "start", "FiveM_b2699_GTAProcess.exe"});
    machine.winsim({"proc", "start", "FiveM_Helper.exe"});
    EXPECT_EQ(boost_executables(), (std::vector<std::string>{"FiveM.exe", "FiveM_b1604_GTAProcess.exe",
                                                             "FiveM_b2699_GTAProcess.exe", "FiveM_Helper.exe"}));

    // The call takes no arguments and follows the machine built last: once bare exists, the first
    // machine's files no longer show up.
    test::TestMachine bare({"--admin"});  // no FiveM installed, nothing running
    EXPECT_EQ(boost_executables(), std::vector<std::string>{"FiveM.exe"});
    JournalList journal{bare.data_dir(), {}};
    // With administrator rights but no GTAProcess builds installed, the step still reports
    // success, with a detail asking to start FiveM first.
    EXPECT_EQ(apply_priority_step(journal),
              (AppliedStep{"priority", "High CPU priority for FiveM", true, "start FiveM once, then re-boost"}));
}

TEST(PriorityStep, JournalsTheOldValuesAndSetsHighPriority) {
    test::TestMachine machine({"--demo", "--admin"});
    test::write_file(app_dir(machine) / "FiveM_b3095_GTAProcess.exe", "MZ");
    test::write_file(app_dir(machine) / "FiveM_b2944_GTAProcess.exe", "MZ");
    test::write_file(app_dir(machine) / "FiveM_b2060_GTAProcess.exe", "MZ");
    set_priority_value(machine, "FiveM.exe", "REG_DWORD", "2");
    set_priority_value(machine, "FiveM_b3095_GTAProcess.exe", "REG_SZ", "2");
    set_priority_value(machine, "FiveM_b2944_GTAProcess.exe", "REG_DWORD_BIG_ENDIAN", "5");
    JournalList journal{machine.data_dir(), {PowerPlan{"g"}}};
    EXPECT_EQ(apply_priority_step(journal),
              (AppliedStep{"priority", "High CPU priority for FiveM", true, "applies when FiveM starts"}));
    // The old values with their types and bytes; FiveM_b2060's keys did not exist.
    const Entries expected{PowerPlan{"g"},
                           Ifeo{"FiveM.exe", dword_value(2), true, true},
                           Ifeo{"FiveM_b2060_GTAProcess.exe", std::nullopt, false, false},
                           Ifeo{"FiveM_b2944_GTAProcess.exe", OldValue{5, {0, 0, 0, 5}}, true, true},
                           Ifeo{"FiveM_b3095_GTAProcess.exe", OldValue{1, {'2', 0, 0, 0}}, true, true}};
    EXPECT_EQ(journal.entries, expected);
    // The journal is also written to the data directory, so loading it gives the same entries as
    // the in-memory list.
    EXPECT_EQ(journal_load(machine.data_dir()), expected);
    // Each target ends up with CpuPriorityClass as REG_DWORD 3, whatever its earlier type or
    // absence; the little-endian bytes print as 03000000.
    for (const char* exe : {"FiveM.exe", "FiveM_b2060_GTAProcess.exe", "FiveM_b2944_GTAProcess.exe"}) {
        EXPECT_EQ(machine.winsim({"reg", "get", std::string(ifeo_key) + "\\" + exe + "\\PerfOptions", "CpuPriorityClass"}),
                  "REG_DWORD 3\n03000000\n")
            << exe;
    }

    // Once a target process is running, a fresh run of the step only changes the detail text,
    // telling the user to restart FiveM.
    machine.winsim({"proc", "start", "FiveM_b3095_GTAProcess.exe"});
    JournalList again{machine.data_dir(), {}};
    EXPECT_EQ(apply_priority_step(again).detail, "restart FiveM to take effect");
}

// Without --admin the step fails with the rights message. The journal keeps only its earlier
// entry, both in memory and on disk, and no keys are created under the IFEO tree.
TEST(PriorityStep, WithoutAdministratorChangesNothingAndJournalsNoEntry) {
    test::TestMachine machine;
    JournalList journal{machine.data_dir(), {PowerPlan{"g"}}};
    EXPECT_EQ(apply_priority_step(journal),
              (AppliedStep{"priority", "High CPU priority for FiveM", false, "administrator rights required"}));
    EXPECT_EQ(journal.entries, Entries{PowerPlan{"g"}});
    EXPECT_EQ(journal_load(machine.data_dir()), Entries{PowerPlan{"g"}});
    EXPECT_EQ(ifeo_tree(machine)["keys"], json::array());
}

// A failed open that is not access denied is no missing administrator: the
// system's text is answered, both when boosting and when restoring.
TEST(PriorityStep, AnOpenFailureOtherThanAccessDeniedKeepsTheSystemText) {
    test::TestMachine machine({"--demo", "--admin"});
    // Deleting the IFEO parent key makes opening it fail with os error 2 instead of access denied.
    machine.winsim({"reg", "delete", ifeo_key});
    const std::string missing = "The system cannot find the file specified. (os error 2)";

    JournalList journal{machine.data_dir(), {PowerPlan{"g"}}};
    EXPECT_EQ(apply_priority_step(journal), (AppliedStep{"priority", "High CPU priority for FiveM", false, missing}));

    // One entry whose key never existed is restored directly. done holds one flag per entry, in
    // the same order as the entries.
    const Entries entries{Ifeo{"FiveM.exe", std::nullopt, false, false}};
    std::vector<bool> done(entries.size(), false);
    RestoreWarnings warnings;
    restore_priorities(entries, done, warnings);
    // The restore failure becomes a single warning with the "priority: " prefix. The entry's done
    // flag stays false, so it is not counted as restored.
    EXPECT_EQ(warnings, RestoreWarnings{"priority: " + missing});
    EXPECT_EQ(done, std::vector<bool>{false});
}

}  // namespace
}  // namespace norvik::boost
