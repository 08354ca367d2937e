/*
 * Parses the simulated PresentMon's arguments into PresentMonOptions in one pass, stopping at the
 * first word that is not a known flag, then rejects a result without a process name or without
 * -output_stdout.
 */
#include "presentmon_options.hpp"

#include "base/ascii_case.hpp"

#include "platform/sim/registry_store.hpp"

#include <optional>
#include <string_view>

namespace norvik::winsim {

namespace {

// The flag name without its "-", "/" or "--"; nothing for a plain word.
std::optional<std::string_view> flag_name(std::string_view arg) {
    // The double dash is tested first, so "--output_stdout" yields "output_stdout" and not
    // "-output_stdout"; a lone "-" or "/" yields an empty name that matches no flag.
    if (arg.starts_with("--")) return arg.substr(2);
    if (arg.starts_with('-') || arg.starts_with('/')) return arg.substr(1);
    return std::nullopt;
}

}  // namespace

std::expected<PresentMonOptions, std::string> parse_presentmon_options(const Args& args) {
    PresentMonOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::optional<std::string_view> name = flag_name(args[i]);
        if (!name) return std::unexpected("error: unexpected argument: " + args[i]);
        if (equals_ignoring_ascii_case(*name, "process_name")) {
            if (i + 1 >= args.size()) return std::unexpected("error: -process_name needs a name");
            // The next argument is taken as the name even when it starts with a dash; a repeated
            // -process_name keeps the last one.
            options.process_name = args[++i];
        } else if (equals_ignoring_ascii_case(*name, "output_stdout")) {
            options.output_stdout = true;
        } else if (equals_ignoring_ascii_case(*name, "stop_existing_session")) {
            options.stop_existing_session = true;
        } else if (equals_ignoring_ascii_case(*name, "terminate_on_proc_exit")) {
            options.terminate_on_proc_exit = true;
        } else {
            return std::unexpected("error: unrecognized argument: " + args[i]);
        }
    }
    if (options.process_name.empty()) {
        return std::unexpected("error: the simulated PresentMon needs -process_name");
    }
    if (!options.output_stdout) {
        return std::unexpected("error: the simulated PresentMon writes only to -output_stdout");
    }
    return options;
}

}  // namespace norvik::winsim
