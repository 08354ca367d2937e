// sc on the simulated machine: query, stop and start of one service, printed
// as the real tool prints them (CRLF). query needs no administrator; stop and
// start do. Failures go to standard output, the exit code is the error number.
#include "platform/sim/registry_store.hpp"
#include "sc_services.hpp"
#include "tools.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace norvik::winsim {

namespace {

using nlohmann::json;

// The exit code and full standard output text of one action, built inside the update and printed
// only after it returns.
struct Outcome {
    int exit_code = 0;
    std::string out;
};

// The error number is both the exit code and part of the text: code 5 gives "[SC] OpenService
// FAILED 5:" and then the message, set off by blank CRLF lines.
Outcome failure(const char* call, int code, const char* message) {
    return {code, "[SC] " + std::string(call) + " FAILED " + std::to_string(code) + ":\r\n\r\n" +
                      message + "\r\n\r\n"};
}

// Any state other than the three named ones, RUNNING included, prints as 4.
int state_number(const std::string& state) {
    if (state == "STOPPED") return 1;
    if (state == "START_PENDING") return 2;
    if (state == "STOP_PENDING") return 3;
    return 4;
}

std::string type_text(int type) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(type));
    // The type prints in lower-case hex: 16 gives "10  WIN32_OWN_PROCESS", anything else, such as
    // the default 32, gives "20  WIN32_SHARE_PROCESS".
    return std::string(hex) + (type == 16 ? "  WIN32_OWN_PROCESS" : "  WIN32_SHARE_PROCESS");
}

// The controls line under STATE; a stopped service has none.
std::string controls(const json& service, const std::string& state) {
    if (state == "STOPPED") return {};
    // A stop already pending still counts as stoppable, while a running service with refuses_stop
    // does not.
    const bool stoppable = state == "STOP_PENDING" ||
                           (state == "RUNNING" && !service.value("refuses_stop", false));
    return std::string("                                (") +
           (stoppable ? "STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)"
                      : "NOT_STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)") +
           "\r\n";
}

std::string status_block(const json& service, bool with_pid) {
    const std::string state = service.value("state", "STOPPED");
    std::string out = "\r\nSERVICE_NAME: " + service.value("name", "") + "\r\n" +
                      "        TYPE               : " + type_text(service.value("type", 32)) + "\r\n" +
                      "        STATE              : " + std::to_string(state_number(state)) + "  " +
                      state + "\r\n" + controls(service, state) +
                      "        WIN32_EXIT_CODE    : 0  (0x0)\r\n"
                      "        SERVICE_EXIT_CODE  : 0  (0x0)\r\n"
                      "        CHECKPOINT         : 0x0\r\n"
                      "        WAIT_HINT          : 0x0\r\n";
    // Only start asks for the PID and FLAGS lines.
    if (with_pid) {
        out += "        PID                : " + std::to_string(service.value("pid", 0)) + "\r\n" +
               "        FLAGS              :\r\n";
    }
    return out;
}

Outcome query(json& service) { return {0, status_block(service, false)}; }

Outcome stop(json& service, std::uint64_t now) {
    const std::string state = service.value("state", "STOPPED");
    // The checks run in this order, so a stopped service reports 1062 even if it refuses stops,
    // and a pending one 1061.
    if (state == "STOPPED") {
        return failure("ControlService", 1062, "The service has not been started.");
    }
    if (state != "RUNNING") {
        return failure("ControlService", 1061,
                       "The service cannot accept control messages at this time.");
    }
    if (service.value("refuses_stop", false)) {
        return failure("ControlService", 1052, "The requested control is not valid for this service.");
    }
    service["state"] = "STOP_PENDING";
    // With now 1000 and stop_ms 250 this stores 1250; without stop_ms it stores now itself.
    service["pending_until_ms"] = now + service.value("stop_ms", std::uint64_t{0});
    return {0, status_block(service, false)};
}

Outcome start(json& service, std::uint64_t now) {
    // Either pending state also counts as running and gives 1056.
    if (service.value("state", "STOPPED") != "STOPPED") {
        return failure("StartService", 1056, "An instance of the service is already running.");
    }
    service["state"] = "START_PENDING";
    service["pending_until_ms"] = now + service.value("start_ms", std::uint64_t{0});
    return {0, status_block(service, true)};
}

std::string lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Outcome run(json& config, const std::string& action, const std::string& name, bool admin) {
    json* service = services::find_service(config, name);
    // The lookup comes before the administrator check, so a missing service reports 1060 even to a
    // non-administrator; query names a different failing call.
    if (service == nullptr) {
        return failure(action == "query" ? "EnumQueryServicesStatus:OpenService" : "OpenService", 1060,
                       "The specified service does not exist as an installed service.");
    }
    const std::uint64_t now = services::now_ms();
    // Settling uses the same now that stop and start then add their delays to.
    services::settle(*service, now);
    if (action == "query") return query(*service);
    // Without administrator rights, stop and start fail with 5 only after the service was found
    // and settled.
    if (!admin) return failure("OpenService", 5, "Access is denied.");
    return action == "stop" ? stop(*service, now) : start(*service, now);
}

constexpr const char* usage =
    "DESCRIPTION:\r\n"
    "        SC is a command line program used for communicating with the\r\n"
    "        Service Control Manager and services.\r\n"
    "USAGE:\r\n"
    "        sc query|stop|start [service name]\r\n";

}  // namespace

int sc_main(const sim::Machine& machine, const Args& args) {
    // Only the action is folded to lower case; the service name goes on as typed.
    const std::string action = args.empty() ? std::string() : lower(args[0]);
    if (args.size() != 2 || (action != "query" && action != "stop" && action != "start")) {
        std::fputs(usage, stdout);
        return 1;
    }
    const bool admin = machine.is_admin();  // before the lock of the update below
    platform::Result<Outcome> outcome;
    try {
        outcome = machine.update(services::file, [&](json& config) {
            return run(config, action, args[1], admin);
        });
    } catch (const json::exception& error) {
        std::fprintf(stderr, "sc: unusable %s: %s\n", services::file, error.what());
        return 1;
    }
    if (!outcome) return state_write_failed("sc", services::file, outcome.error());
    // The text is written as built, since it already carries its CRLF endings.
    std::fwrite(outcome->out.data(), 1, outcome->out.size(), stdout);
    return outcome->exit_code;
}

}  // namespace norvik::winsim
