#pragma once
// norvik-invoke as a running process fed one line at a time, so that a test
// can pace its commands (start, wait, poll, two instances at once, ...).

#include "test_machine.hpp"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::test {

class InvokeSession {
public:
    // Starts norvik-invoke with `args` on `machine`.
    explicit InvokeSession(const TestMachine& machine, const std::vector<std::string>& args = {});
    InvokeSession(const InvokeSession&) = delete;
    InvokeSession& operator=(const InvokeSession&) = delete;
    // Closes its input and waits for it.
    ~InvokeSession();

    // Writes `text` as it is to the program's input; false when it could
    // not all be written.
    bool send(std::string_view text);
    // The next line of output; absent at its end or when none came within a minute.
    std::optional<std::string> read_line();
    // The next line, or "no answer".
    std::string answer();
    // Sends `line` with a line feed and returns the answer line ("ok ..." or
    // "err ..."), or "no answer".
    std::string ask(std::string_view line);

    void close_input();
    pid_t pid() const { return pid_; }
    // Closes the input, waits for the program and returns its exit code (-1
    // when it did not exit normally).
    int finish();

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;  // read but not yet returned
};

}  // namespace norvik::test
