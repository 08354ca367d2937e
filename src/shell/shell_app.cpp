#include "shell/shell_app.hpp"

#include "shell/bridge_script.hpp"
#include "shell/invoke_key.hpp"
#include "shell/plugins/process_plugin.hpp"
#include "shell/plugins/test_switches.hpp"
#include "platform/platform.hpp"
#include "shell/automation.hpp"
#include "shell/scheme_handlers.hpp"
#include "shell/shell_facilities.hpp"
#include "shell/shell_state.hpp"
#include "shell/webview_window.hpp"

#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace norvik::shell {

namespace {

// How long a closed window waits for the running command once its tools
// are ended (one blocked on another instance's journal lock does not end).
constexpr std::chrono::milliseconds command_end_wait{3000};

std::expected<std::filesystem::path, std::string> program_folder() {
    auto dir = platform::executable_dir();
    if (!dir) return std::unexpected(dir.error().text);
    return *dir;
}

// The page loads while the setup hook runs on the command thread: the page
// can show that the hook runs (plugin:app|setup_running, answered on the main
// thread), and its commands are served after the hook, which was posted first.
gboolean on_loop_started(gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    create_main_window(state);
    state.setup_running = true;
    state.commands.post([&state] {
        if (state.setup) state.setup();
        state.setup_running = false;
    });
    webkit_web_view_load_uri(state.view, start_page_uri(state).c_str());
    return G_SOURCE_REMOVE;
}

}  // namespace

App::App(std::unique_ptr<ShellState> state) : state_(std::move(state)) {}

App::~App() = default;

int App::run() {
    // Taken before the loop: an update installed while it runs replaces the program's file.
    const auto command_line = plugins::capture_command_line(state_->options.argv);
    g_idle_add_full(G_PRIORITY_HIGH, on_loop_started, state_.get(), nullptr);
    gtk_main();
    // The window is closed: the tool a command (or the setup hook) waits on is
    // ended and later ones fail at once, so the command ends soon; queued
    // ones are dropped. What it writes is replaced whole (the journal too),
    // so ending the process in the middle of it loses nothing.
    platform::cancel_tool_runs();
    const bool stopped = state_->commands.stop_within(command_end_wait);
    if (state_->restart) {
        const auto failed = plugins::exec_program(command_line);  // returns only on failure
        if (!failed) std::fprintf(stderr, "%s\n", failed.error().c_str());
    }
    if (!stopped) {
        std::fflush(nullptr);
        std::_Exit(state_->exit_code);  // the command thread still runs: no destructors
    }
    return state_->exit_code;
}

AppBuilder::AppBuilder() : handler_([](const PageRequest&) { return std::optional<PageAnswer>(); }) {}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
    if (auto added = plugins_.add(std::move(plugin)); !added) errors_.push_back(added.error());
    return *this;
}

AppBuilder& AppBuilder::setup(std::function<void()> hook) {
    setup_ = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

std::expected<std::unique_ptr<App>, std::string> AppBuilder::build(AppContext context, ShellOptions options) {
    if (!errors_.empty()) return std::unexpected(errors_.front());
    if (sodium_init() < 0) return std::unexpected("the random source is not available");
    if (!gtk_init_check(nullptr, nullptr)) {
        return std::unexpected(
            "no display is available (DISPLAY and WAYLAND_DISPLAY name none that opens); run it under Xvfb: "
            "xvfb-run -a dbus-run-session -- " +
            (options.argv.empty() ? std::string("norvik") : options.argv[0]));
    }
    auto state = std::make_unique<ShellState>();
    state->context = std::move(context);
    state->options = std::move(options);
    state->plugins = std::move(plugins_);
    state->setup = std::move(setup_);
    state->invoke_key = plugins::test_switch(plugins::invoke_key_switch).value_or(make_invoke_key());
    ShellState* raw = state.get();
    state->plugin_context.exit = [raw](int code) {
        raw->exit_code = code;
        if (raw->window != nullptr) gtk_widget_destroy(raw->window);
    };
    state->plugin_context.restart = [raw] {
        raw->restart = true;
        if (raw->window != nullptr) gtk_widget_destroy(raw->window);
    };
    state->facilities = shell_facilities(*state);
    state->channel = Channel{
        .key = state->invoke_key,
        .grant = state->context.grant,
        .facilities = &state->facilities,
        .plugins = &state->plugins,
        .plugin_context = &state->plugin_context,
        .commands = std::move(handler_),
        .resource_dir = program_folder,
    };
    create_web_context(*state);
    register_schemes(*state);
    if (state->options.automation) enable_automation(*state);
    return std::make_unique<App>(std::move(state));
}

}  // namespace norvik::shell
