// The command channel's checks and routing. Program commands reach the real
// dispatcher; a recording handler shows that refused requests run nothing.

#include "main/dispatcher.hpp"
#include "shell/app_origin.hpp"
#include "shell/command_channel.hpp"
#include "support/test_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::shell {
namespace {

constexpr const char* key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

struct Recorder {
    std::vector<std::string> names;
    std::vector<nlohmann::json> args;
    int plugin_runs = 0;
};

struct Fixture {
    Recorder rec;
    PluginRegistry plugins;
    PluginRegistry facilities;
    PluginContext context;
    Channel channel;

    explicit Fixture(CommandHandler handler = {}) {
        if (!handler) {
            handler = [this](const PageRequest& r) -> std::optional<PageAnswer> {
                rec.names.push_back(r.name);
                rec.args.push_back(std::get<nlohmann::json>(r.args));
                if (r.name == "missing") return std::nullopt;
                if (r.name == "fails") return PageAnswer{false, "\"it failed\""};
                return PageAnswer{true, "{\"fine\":true}"};
            };
        }
        Plugin process{.name = "process", .operations = {}, .worker_operations = {}};
        auto count = [this](const nlohmann::json&, PluginContext&) -> CommandResult {
            ++rec.plugin_runs;
            return Json("ran");
        };
        process.operations["exit"] = count;
        process.operations["restart"] = count;
        EXPECT_TRUE(plugins.add(process).has_value());
        Plugin updater{.name = "updater", .operations = {{"check", count}}, .worker_operations = {"check"}};
        EXPECT_TRUE(plugins.add(updater).has_value());
        channel = Channel{key, &capability_grant(), &facilities, &plugins, &context, handler, {}};
    }
};

ChannelRequest good(std::string path, std::string body = "{}") {
    return {"POST", std::move(path), key, std::string(app_origin), "main", std::move(body)};
}

TEST(CommandChannel, RefusesRequestsThatFailACheckAndRunsNothing) {
    struct Case {
        const char* what;
        ChannelRequest request;
        int status;
    };
    auto with = [](auto change) {
        ChannelRequest r = good("/boost_on");
        change(r);
        return r;
    };
    const Case cases[] = {
        {"no key", with([](ChannelRequest& r) { r.key.reset(); }), 403},
        {"empty key", with([](ChannelRequest& r) { r.key = ""; }), 403},
        {"wrong key", with([](ChannelRequest& r) { r.key = std::string(64, '0'); }), 403},
        {"key prefix", with([](ChannelRequest& r) { r.key = std::string(key).substr(0, 63); }), 403},
        {"key plus more", with([](ChannelRequest& r) { r.key = std::string(key) + "0"; }), 403},
        {"no origin", with([](ChannelRequest& r) { r.origin.reset(); }), 403},
        {"opaque origin", with([](ChannelRequest& r) { r.origin = "null"; }), 403},
        {"other origin", with([](ChannelRequest& r) { r.origin = "https://evil.example"; }), 403},
        {"origin with port", with([](ChannelRequest& r) { r.origin = "norvik://localhost:80"; }), 403},
        {"other web view", with([](ChannelRequest& r) { r.webview_label = "popup"; }), 403},
        {"unknown web view", with([](ChannelRequest& r) { r.webview_label = ""; }), 403},
        {"GET", with([](ChannelRequest& r) { r.method = "GET"; }), 405},
        {"preflight", with([](ChannelRequest& r) { r.method = "OPTIONS"; }), 204},
        {"no name", good("/"), 400},
        {"bad escape", good("/boost%2"), 400},
        {"array body", good("/boost_on", "[1]"), 400},
        {"broken body", good("/boost_on", "{"), 400},
        {"plugin exit", good("/plugin%3Aprocess%7Cexit"), 400},
        {"plugin from other origin",
         with([](ChannelRequest& r) {
             r.path = "/plugin%3Aprocess%7Crestart";
             r.origin = "https://evil.example";
         }),
         403},
    };
    for (const auto& c : cases) {
        Fixture f;
        const auto reply = serve_channel(f.channel, c.request);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(f.rec.names.empty()) << c.what;
        EXPECT_EQ(f.rec.plugin_runs, 0) << c.what;
        if (c.status != 204) {
            EXPECT_TRUE(nlohmann::json::parse(reply.body).is_string()) << c.what;
        }
    }
}

TEST(CommandChannel, PassesCommandsWithTheirArguments) {
    Fixture f;
    const auto ok = serve_channel(f.channel, good("/set_tweak", R"({"id":"game_mode","on":true})"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "{\"fine\":true}");
    const auto empty = serve_channel(f.channel, good("/boost_status", ""));
    EXPECT_EQ(empty.status, 200);
    const auto failed = serve_channel(f.channel, good("/fails"));
    EXPECT_EQ(failed.status, 400);
    EXPECT_EQ(failed.body, "\"it failed\"");
    ASSERT_EQ(f.rec.names, (std::vector<std::string>{"set_tweak", "boost_status", "fails"}));
    EXPECT_EQ(f.rec.args[0], (nlohmann::json{{"id", "game_mode"}, {"on", true}}));
    EXPECT_EQ(f.rec.args[1], nlohmann::json::object());
}

TEST(CommandChannel, UnknownNamesGetTheNotFoundText) {
    test::TestMachine machine;
    Fixture f(invoke_handler);
    for (const char* path : {"/no_such_command", "/plugin%3Anowhere", "/Boost_On"}) {
        const auto reply = serve_channel(f.channel, good(path));
        EXPECT_EQ(reply.status, 400) << path;
        const std::string name = *percent_decode(std::string(path).substr(1));
        EXPECT_EQ(nlohmann::json::parse(reply.body), "Command " + name + " not found") << path;
    }
}

TEST(CommandChannel, PluginOperationsFollowTheGrant) {
    Fixture f;
    const auto restart = serve_channel(f.channel, good("/plugin%3Aprocess%7Crestart"));
    EXPECT_EQ(restart.status, 200);
    EXPECT_EQ(f.rec.plugin_runs, 1);
    const auto exit = serve_channel(f.channel, good("/plugin%3Aprocess%7Cexit"));
    EXPECT_EQ(exit.status, 400);
    EXPECT_NE(nlohmann::json::parse(exit.body).get<std::string>().find("not allowed"), std::string::npos);
    EXPECT_EQ(f.rec.plugin_runs, 1);
    const auto absent = serve_channel(f.channel, good("/plugin%3Aapp%7Cversion"));
    EXPECT_EQ(absent.status, 400);  // admitted, but no facility registered in this fixture
    EXPECT_TRUE(f.rec.names.empty());
}

TEST(CommandChannel, WorkerOperationsAreHandedBackAsWork) {
    Fixture f;
    auto route = route_channel(f.channel, good("/plugin%3Aupdater%7Ccheck"));
    ASSERT_FALSE(route.reply.has_value());
    ASSERT_TRUE(static_cast<bool>(route.worker));
    EXPECT_EQ(f.rec.plugin_runs, 0);
    EXPECT_EQ(route.worker().body, "\"ran\"");
    EXPECT_EQ(f.rec.plugin_runs, 1);
}

TEST(CommandChannel, PercentDecoding) {
    EXPECT_EQ(percent_decode("plugin%3Aopener%7Copen_url"), "plugin:opener|open_url");
    EXPECT_EQ(percent_decode("a%20b%2f"), "a b/");
    for (const char* bad : {"%", "%4", "%zz", "a%g1"}) EXPECT_FALSE(percent_decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace norvik::shell
