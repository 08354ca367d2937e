#pragma once
// The webview application shell on GTK 3 and WebKitGTK: builder, window,
// embedded page, command channel and plugins.

#include "shell/app_context.hpp"
#include "shell/command_channel.hpp"
#include "shell/plugin.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvik::shell {

struct ShellOptions {
    bool automation = false;          // allow WebKit automation (WebDriver)
    bool report_first_load = false;   // the launch benchmark's report on standard error
    std::vector<std::string> argv;    // the program's command line, for a restart
};

struct ShellState;

class App {
public:
    explicit App(std::unique_ptr<ShellState> state);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();
    // Runs the event loop until the window closes; the process's exit code.
    int run();

private:
    std::unique_ptr<ShellState> state_;
};

class AppBuilder {
public:
    AppBuilder();
    AppBuilder& plugin(Plugin plugin);
    AppBuilder& setup(std::function<void()> hook);
    AppBuilder& invoke_handler(CommandHandler handler);
    // Opens the display and prepares the window's web context.
    std::expected<std::unique_ptr<App>, std::string> build(AppContext context, ShellOptions options);

private:
    PluginRegistry plugins_;
    std::vector<std::string> errors_;
    std::function<void()> setup_;
    CommandHandler handler_;
};

}  // namespace norvik::shell
