/*
 * Starts the program. It registers the plugins, a setup hook that runs startup recovery, and the
 * command handler. It then builds the context on a large-stack thread and builds and runs the
 * shell. A failure before the event loop prints to standard error and returns the start-up failure
 * code.
 */
#include "shell/app_main.hpp"

#include "main/dispatcher.hpp"
#include "main/startup_recovery.hpp"
#include "shell/plugins/test_switches.hpp"
#include "shell/program_plugins.hpp"
#include "shell/shell_app.hpp"

#include <cstdio>
#include <string_view>

namespace norvik {

namespace {

constexpr int startup_failure = 101;

int fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return startup_failure;
}

shell::ShellOptions options_from(int argc, char** argv, bool report_first_load) {
    shell::ShellOptions options;
    options.report_first_load = report_first_load;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        // argv[0] is copied but never taken as a flag. --automation counts only when
        // plugins::test_build() is true; otherwise it stays a plain argument.
        if (i > 0 && std::string_view(argv[i]) == "--automation" && plugins::test_build()) options.automation = true;
    }
    return options;
}

}  // namespace

int app_main(int argc, char** argv, bool report_first_load) {
    shell::AppBuilder builder;
    builder.plugin(shell::updater_plugin()).plugin(shell::process_plugin()).plugin(shell::opener_plugin());
    builder.setup([] { recover_at_startup(); });
    builder.invoke_handler(invoke_handler);

    // The context is built and checked before builder.build runs, so a bad configuration stops
    // start-up first.
    auto context = shell::context_on_thread(shell::context_stack_bytes, shell::build_app_context);
    if (!context) return fail(context.error());

    auto app = builder.build(std::move(*context), options_from(argc, argv, report_first_load));
    if (!app) return fail("error while running Norvik: " + app.error());
    return (*app)->run();
}

}  // namespace norvik
