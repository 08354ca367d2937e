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

#include <climits>
#include <cstdio>
#include <filesystem>

namespace norvik::shell {

namespace {

std::expected<std::filesystem::path, std::string> program_folder() {
    auto dir = platform::executable_dir();
    if (!dir) return std::unexpected(dir.error().text);
    return *dir;
}

gboolean load_page(gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    if (state.view == nullptr) return G_SOURCE_REMOVE;  // closed during the hook
    webkit_web_view_load_uri(state.view, (std::string(app_origin) + "/" + state.context.config.windows[0].start_page).c_str());
    return G_SOURCE_REMOVE;
}

// The window paints while the setup hook runs on the command thread. The page
// loads only after the hook, so it runs before any command is served.
gboolean on_loop_started(gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    create_main_window(state);
    state.commands.post([&state] {
        if (state.setup) state.setup();
        g_idle_add_full(G_PRIORITY_DEFAULT, load_page, &state, nullptr);
    });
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
    // A command still running finishes; queued ones are dropped.
    state_->commands.stop();
    if (state_->restart) {
        const auto failed = plugins::exec_program(command_line);  // returns only on failure
        if (!failed) std::fprintf(stderr, "%s\n", failed.error().c_str());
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
