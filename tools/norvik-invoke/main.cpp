// norvik-invoke: serves page commands in one process, as page requests reach
// the dispatcher.
//
//   norvik-invoke [--setup-hook] NAME JSON [NAME JSON ...]
//   norvik-invoke [--setup-hook]          (reads "NAME JSON" lines from stdin)
//
// Prints one line per command: "ok <compact JSON>" or "err <JSON string>";
// --setup-hook first prints "warn <JSON string>" for each warning of the hook.
// The JSON argument is read as the command channel reads a request body (an
// empty one stands for {}). Exits 0.
#include "main/dispatcher.hpp"
#include "common/json_text.hpp"
#include "main/startup_recovery.hpp"
#include "common/text.hpp"
#include "platform/platform.hpp"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::expected<std::filesystem::path, std::string> resource_dir() {
    auto dir = norvik::platform::executable_dir();
    if (!dir) return std::unexpected(dir.error().text);
    return *dir;
}

// The answer line of one command.
std::string serve(const std::string& name, std::string_view args_text) {
    const norvik::PageRequest request{name, norvik::page_args(args_text), resource_dir};
    const auto answer = norvik::invoke_handler(request);
    if (!answer) return "err " + norvik::json_string_text(norvik::not_found_text(name));
    return (answer->ok ? "ok " : "err ") + answer->json;
}

void print(const std::string& line) { std::cout << line << '\n' << std::flush; }

void serve_arguments(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string_view json_text = i + 1 < args.size() ? args[i + 1] : std::string_view();
        print(serve(args[i], json_text));
    }
}

// One "NAME JSON" line at a time; each is answered before the next is read.
void serve_stdin() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.ends_with('\r')) line.pop_back();
        const std::string_view text = norvik::trim_space(line);
        if (text.empty()) continue;
        const std::size_t space = text.find_first_of(" \t");
        const std::string name(text.substr(0, space));
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        print(serve(name, rest));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--setup-hook") {
        args.erase(args.begin());
        // The hook's warning lines, each as "warn " and a JSON string.
        for (const std::string& line : norvik::recover_at_startup()) print("warn " + norvik::json_string_text(line));
    }
    if (args.empty()) {
        serve_stdin();
    } else {
        serve_arguments(args);
    }
    return 0;
}
