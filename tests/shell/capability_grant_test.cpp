// The page's permission grant and its decisions.

#include "shell/app_origin.hpp"
#include "shell/capability_grant.hpp"
#include "shell/plugins/glob_match.hpp"
#include "shell/program_plugins.hpp"
#include "shell/shell_facilities.hpp"
#include "shell/shell_state.hpp"

#include <gtest/gtest.h>

#include <set>

namespace norvik::shell {
namespace {

// The grant admits what this shell serves and nothing it lacks: every
// admitted operation is one of its facilities or of the program's plugins.
TEST(CapabilityGrant, AdmitsOnlyWhatTheShellProvides) {
    // The grant is checked against the facilities of a fresh ShellState and the three program
    // plugins. Each plugin must register, or the test stops.
    const auto& grant = capability_grant();
    ShellState state;
    const PluginRegistry facilities = shell_facilities(state);
    PluginRegistry plugins;
    for (Plugin p : {updater_plugin(), process_plugin(), opener_plugin()}) ASSERT_TRUE(plugins.add(std::move(p)));
    // Counting distinct (group, operation) pairs proves that no allowed entry is listed twice.
    std::set<std::pair<std::string_view, std::string_view>> unique;
    for (const auto& e : grant.allowed) {
        unique.insert({e.group, e.operation});
        // Each admitted operation must resolve in at least one of the two registries.
        EXPECT_TRUE(facilities.find(e.group, e.operation) != nullptr || plugins.find(e.group, e.operation) != nullptr)
            << e.group << "|" << e.operation << " is admitted but not provided";
    }
    EXPECT_EQ(unique.size(), grant.allowed.size());
    // The grant has no deny list and no web view patterns. It binds to the window label "main" and
    // to app_origin.
    EXPECT_TRUE(grant.denied.empty());
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_EQ(grant.window_pattern, "main");
    EXPECT_EQ(grant.origin, app_origin);
}

TEST(CapabilityGrant, Decisions) {
    struct Case {
        std::string group, op, window, origin;
        nlohmann::json args;
        bool admitted;
    };
    const std::string app(app_origin);
    const nlohmann::json none = nlohmann::json::object();
    auto url = [](const char* u) { return nlohmann::json{{"url", u}}; };
    const Case cases[] = {
        {"updater", "check", "main", app, none, true},
        {"updater", "download_and_install", "main", app, none, true},
        {"process", "restart", "main", app, none, true},
        {"process", "exit", "main", app, none, false},
        {"window", "toggle_maximize", "main", app, none, true},
        {"window", "inner_size", "main", app, none, true},
        {"window", "close", "main", app, none, false},
        {"window", "set_size", "main", app, none, false},
        {"window", "set_position", "main", app, none, false},
        {"app", "version", "main", app, none, true},
        {"app", "version", "other", app, none, false},
        {"app", "version", "mainx", app, none, false},
        {"app", "version", "", app, none, false},
        {"app", "version", "main", "https://evil.example", none, false},
        {"app", "version", "main", "null", none, false},
        {"app", "version", "main", "", none, false},
        {"app", "version", "main", "norvik://localhost:1", none, false},
        {"opener", "open_url", "main", app, url("https://sourceforge.net/projects/imdisk-toolkit/"), true},
        {"opener", "open_url", "main", app, url("https://x"), true},
        {"opener", "open_url", "main", app, url("http://example.com/"), false},
        {"opener", "open_url", "main", app, url("mailto:a@b.c"), false},
        {"opener", "open_url", "main", app, url("tel:+123"), false},
        {"opener", "open_url", "main", app, url("HTTPS://example.com/"), false},
        {"opener", "open_url", "main", app, url("https://"), false},
        {"opener", "open_url", "main", app, url("https://a b"), false},
        {"opener", "open_url", "main", app, url("https://a\n"), false},
        {"opener", "open_url", "main", app, url("javascript:https://x"), false},
        {"opener", "open_url", "main", app, none, false},
        {"opener", "open_url", "main", app, nlohmann::json{{"url", 5}}, false},
        {"opener", "open_url", "main", "https://evil.example", url("https://x"), false},
        {"nosuch", "thing", "main", app, none, false},
    };
    for (const auto& c : cases) {
        // An OperationCall is built from group, operation, window, origin and arguments, in that
        // order.
        const OperationCall call{c.group, c.op, c.window, c.origin, c.args};
        const auto decision = admit(capability_grant(), call);
        EXPECT_EQ(decision.has_value(), c.admitted) << c.group << "|" << c.op << " " << c.window << " " << c.origin
                                                    << " " << c.args.dump();
        // Every refusal must carry a non-empty reason.
        if (!decision) {
            EXPECT_FALSE(decision.error().empty());
        }
    }
}

TEST(CapabilityGrant, GlobMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"https://*", "https://a", true},   {"https://*", "https://", true},  {"https://*", "http://a", false},
        {"main", "main", true},             {"main", "main2", false},        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},         {"*", "", true},                 {"", "", true},
        {"", "a", false},                   {"*.js", "x.js.map", false},     {"**x", "abx", true},
    };
    for (const auto& c : cases) EXPECT_EQ(plugins::glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace norvik::shell
