/*
 * Runs the simulated sc.exe as a separate process and checks its status blocks and exit codes.
 * block rebuilds the text that sc prints for a service's status, and set_service edits a service's
 * entry in the machine's services.json between runs. expect_runs carries out a list of runs in
 * order. It checks each exit code twice: as the process returns it and in the tool log. The tests
 * cover the need for administrator rights on stop and start, unknown services, the pending states,
 * and stop times and stop refusals set per service.
 */
#include "sim_tool_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace norvik::boost {
namespace {

using nlohmann::json;
using testing_support::run_machine_tool;

// controls set to null leaves out the controls line, as for a stopped service. with_pid adds the
// PID and FLAGS lines that the start output shows.
std::string block(const char* name, const char* state, const char* controls, bool with_pid = false,
                  int pid = 0) {
    std::string out = std::string("\r\nSERVICE_NAME: ") + name + "\r\n" +
                      "        TYPE               : 20  WIN32_SHARE_PROCESS\r\n" +
                      "        STATE              : " + state + "\r\n";
    if (controls != nullptr) out += std::string("                                (") + controls + ")\r\n";
    out += "        WIN32_EXIT_CODE    : 0  (0x0)\r\n"
           "        SERVICE_EXIT_CODE  : 0  (0x0)\r\n"
           "        CHECKPOINT         : 0x0\r\n"
           "        WAIT_HINT          : 0x0\r\n";
    if (with_pid) {
        out += "        PID                : " + std::to_string(pid) + "\r\n" + "        FLAGS              :\r\n";
    }
    return out;
}

constexpr const char* accepts = "STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN";
constexpr const char* refuses = "NOT_STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN";

// Changes one service of services.json.
void set_service(const test::TestMachine& machine, const std::string& name, const json& changes) {
    // nlohmann's update merges the changes into each service whose name matches exactly,
    // overwriting the given keys and keeping the others.
    machine.machine().update("services.json", [&](json& config) {
        for (json& service : config["services"]) {
            if (service["name"] == name) service.update(changes);
        }
    });
}

// One sc run: its arguments, the full exit code and the exact output.
struct Expected {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
};

// The exit code is checked in tools.log: a Linux process passes on only its
// low 8 bits.
void expect_runs(const test::TestMachine& machine, const std::vector<Expected>& runs) {
    for (const Expected& e : runs) {
        const auto run = run_machine_tool(machine, "sc", e.args);
        // Only the low byte reaches the test process. For example, 1060 is 0x424, so the process
        // returns 0x24, which is 36.
        EXPECT_EQ(run.exit_code, e.exit_code & 0xFF) << e.args[0] << " " << e.args[1];
        // The newest log entry is this run's, and it keeps the full code, such as 1060.
        EXPECT_EQ(machine.tool_log().back()["exit_code"], e.exit_code) << e.args[0] << " " << e.args[1];
        EXPECT_EQ(run.out, e.out) << e.args[0] << " " << e.args[1];
    }
}

TEST(SimSc, StopAndStartNeedAnAdministratorButQueryDoesNot) {
    test::TestMachine machine;
    const std::string denied = "[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.\r\n\r\n";
    // Query works without administrator rights, while stop and start fail with code 5. The
    // repeated query shows the refused stop left wuauserv running.
    expect_runs(machine, {
        {{"query", "wuauserv"}, 0, block("wuauserv", "4  RUNNING", accepts)},
        {{"stop", "wuauserv"}, 5, denied},
        {{"start", "BITS"}, 5, denied},
        {{"query", "wuauserv"}, 0, block("wuauserv", "4  RUNNING", accepts)},
    });
}

TEST(SimSc, ServicesThatDoNotExist) {
    test::TestMachine machine({"--demo", "--admin"});
    const std::string missing = "FAILED 1060:\r\n\r\nThe specified service does not exist as an installed service.\r\n\r\n";
    // An unknown name fails with 1060 for all three commands; only the query's message carries the
    // EnumQueryServicesStatus prefix.
    expect_runs(machine, {
        {{"query", "nosuch"}, 1060, "[SC] EnumQueryServicesStatus:OpenService " + missing},
        {{"stop", "nosuch"}, 1060, "[SC] OpenService " + missing},
        {{"start", "nosuch"}, 1060, "[SC] OpenService " + missing},
    });
}

TEST(SimSc, AStopGoesThroughStopPendingAndAStartThroughStartPending) {
    test::TestMachine machine({"--demo", "--admin"});
    // With the default stop time, the next query already shows STOPPED. Stopping again gives 1062.
    // Start reports START_PENDING with a PID and no accepted controls, and then the service runs.
    // The query matches WUAUSERV in any case but prints the stored name, and a second start gives
    // 1056.
    expect_runs(machine, {
        {{"stop", "wuauserv"}, 0, block("wuauserv", "3  STOP_PENDING", accepts)},
        {{"query", "wuauserv"}, 0, block("wuauserv", "1  STOPPED", nullptr)},
        {{"stop", "wuauserv"}, 1062, "[SC] ControlService FAILED 1062:\r\n\r\nThe service has not been started.\r\n\r\n"},
        {{"start", "wuauserv"}, 0, block("wuauserv", "2  START_PENDING", refuses, true, 1204)},
        {{"query", "WUAUSERV"}, 0, block("wuauserv", "4  RUNNING", accepts)},
        {{"start", "wuauserv"}, 1056,
         "[SC] StartService FAILED 1056:\r\n\r\nAn instance of the service is already running.\r\n\r\n"},
        {{"query", "BITS"}, 0, block("BITS", "4  RUNNING", accepts)},
    });
}

TEST(SimSc, TheMachineSetsHowLongAStopTakesAndWhetherItIsRefused) {
    test::TestMachine machine({"--demo", "--admin"});
    // A 600000 ms stop keeps wuauserv in STOP_PENDING for the whole test. While it is pending,
    // another stop gives 1061 and a start gives 1056. With refuses_stop, BITS lists NOT_STOPPABLE,
    // fails with 1052 and stays running.
    set_service(machine, "wuauserv", {{"stop_ms", 600000}});
    set_service(machine, "BITS", {{"refuses_stop", true}});
    expect_runs(machine, {
        {{"stop", "wuauserv"}, 0, block("wuauserv", "3  STOP_PENDING", accepts)},
        {{"query", "wuauserv"}, 0, block("wuauserv", "3  STOP_PENDING", accepts)},
        {{"stop", "wuauserv"}, 1061,
         "[SC] ControlService FAILED 1061:\r\n\r\nThe service cannot accept control messages at this time.\r\n\r\n"},
        {{"start", "wuauserv"}, 1056,
         "[SC] StartService FAILED 1056:\r\n\r\nAn instance of the service is already running.\r\n\r\n"},
        {{"query", "BITS"}, 0, block("BITS", "4  RUNNING", refuses)},
        {{"stop", "BITS"}, 1052,
         "[SC] ControlService FAILED 1052:\r\n\r\nThe requested control is not valid for this service.\r\n\r\n"},
        {{"query", "BITS"}, 0, block("BITS", "4  RUNNING", refuses)},
    });

    // The service is set back to RUNNING with a 50 ms stop. The 100 ms sleep outlasts that, so the
    // following query sees STOPPED; the stop time is measured in real time.
    set_service(machine, "wuauserv", {{"stop_ms", 50}, {"state", "RUNNING"}});
    expect_runs(machine, {{{"stop", "wuauserv"}, 0, block("wuauserv", "3  STOP_PENDING", accepts)}});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    expect_runs(machine, {{{"query", "wuauserv"}, 0, block("wuauserv", "1  STOPPED", nullptr)}});
}

}  // namespace
}  // namespace norvik::boost
