#pragma once
// norvik-invoke as a running process that answers one command at a time, so
// that a test can pace its commands (start, wait, poll, ...).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace norvik::test {

class InvokeSession {
public:
    // Starts the program (norvik-invoke or a copy of it) on the machine that
    // NORVIK_MACHINE names in this process.
    explicit InvokeSession(const std::filesystem::path& program);
    InvokeSession(const InvokeSession&) = delete;
    InvokeSession& operator=(const InvokeSession&) = delete;
    // Closes its input and waits for it.
    ~InvokeSession();

    // Sends "NAME ARGS" and returns the answer line ("ok ..." or "err ..."),
    // or "no answer" when none came within a few seconds.
    std::string call(const std::string& name, const std::string& args = "{}");

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;  // read but not yet returned
};

// Calls `probe` every 50 ms until it returns true or `limit` has passed;
// false when it never did.
template <class Probe>
bool eventually(Probe&& probe, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (probe()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace norvik::test
