// The command channel's checks and routing. Program commands reach the real
// dispatcher; a recording handler shows that refused requests run nothing.

#include "main/dispatcher.hpp"
#include "shell/app_origin.hpp"
#include "shell/command_channel.hpp"
#include "serve_channel.hpp"
#include "support/test_machine.hpp"

#include <gtest/gtest.h>

namespace norvik::shell {
namespace {

// The key the channel is built with and good() sends. The refusal cases derive 63- and
// 65-character variants and an all-zero key of the same length.
constexpr const char* key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Records what reaches the command handler: each request's name and its JSON arguments, or
// "(bytes)". plugin_runs counts plugin operations that actually ran.
struct Recorder {
    std::vector<std::string> names;
    std::vector<nlohmann::json> args;
    int plugin_runs = 0;
};

// The channel holds pointers to this Fixture's registries and context, and the lambdas capture
// this. A Fixture therefore has to be used where it was built. facilities stays empty, so no
// facility operation can be served.
struct Fixture {
    Recorder rec;
    PluginRegistry plugins;
    PluginRegistry facilities;
    PluginContext context;
    Channel channel;

    explicit Fixture(CommandHandler handler = {}) {
        if (!handler) {
            // The default handler answers by name: "missing" gets no answer, "fails" gets a
            // failure with a JSON string body, and anything else succeeds.
            handler = [this](const PageRequest& r) -> std::optional<PageAnswer> {
                rec.names.push_back(r.name);
                const auto* args = std::get_if<nlohmann::json>(&r.args);
                rec.args.push_back(args != nullptr ? *args : nlohmann::json("(bytes)"));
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
        // Keys are inserted as version, date, body, and the answer must keep that order. body ends
        // in a byte that is not valid UTF-8, which the answer must carry as the replacement
        // character.
        auto ordered = [this](const nlohmann::json&, PluginContext&) -> CommandResult {
            ++rec.plugin_runs;
            Json answer = Json::object();
            answer["version"] = "1.0.0";
            answer["date"] = 100000.0;
            answer["body"] = "notes \xFF";
            return answer;
        };
        // at() throws for a key that is absent, so this operation always throws. The channel must
        // turn that into a 500 answer.
        auto throws = [](const nlohmann::json& args, PluginContext&) -> CommandResult {
            return Json(args.at("missing"));  // nlohmann throws out_of_range
        };
        process.operations["exit"] = count;
        process.operations["restart"] = count;
        EXPECT_TRUE(plugins.add(process).has_value());
        // check and download_and_install are worker operations. route_channel hands them back as
        // work instead of running them.
        Plugin updater{.name = "updater",
                       .operations = {{"check", count}, {"download", ordered}, {"install", throws},
                                      {"download_and_install", throws}},
                       .worker_operations = {"check", "download_and_install"}};
        EXPECT_TRUE(plugins.add(updater).has_value());
        channel = Channel{key, &capability_grant(), &facilities, &plugins, &context, handler, {}};
    }
};

// A request that passes every check: GET, the right key, app_origin and web view "main". Each
// refusal case changes one field.
ChannelRequest good(std::string path, std::string args = "{}") {
    return {"GET", std::move(path), key, std::string(app_origin), "main", std::move(args)};
}

// Each case fails one check. Key, origin and web view failures give 403; other methods give 405,
// and OPTIONS gives 204. Name, escape and argument faults, and the grant refusing exit, give 400;
// oversized arguments give 413. The handler and plugins never run, and every body except 204's is
// a JSON string.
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
        {"POST", with([](ChannelRequest& r) { r.method = "POST"; }), 405},
        {"PUT", with([](ChannelRequest& r) { r.method = "PUT"; }), 405},
        {"preflight", with([](ChannelRequest& r) { r.method = "OPTIONS"; }), 204},
        {"no name", good("/"), 400},
        {"bad escape", good("/boost%2"), 400},
        {"plugin with array arguments", good("/plugin%3Aprocess%7Crestart", "[1]"), 400},
        {"plugin with broken arguments", good("/plugin%3Aprocess%7Crestart", "{"), 400},
        {"plugin exit", good("/plugin%3Aprocess%7Cexit"), 400},
        {"arguments past the cap", good("/boost_on", std::string(max_args_bytes + 1, ' ')), 413},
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

// An empty argument text reaches the handler as an empty object. A failed answer becomes 400 with
// the handler's body passed through unchanged.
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

// Arguments at the cap are still served.
TEST(CommandChannel, ServesArgumentsOfExactlyTheCap) {
    Fixture f;
    // resize pads with spaces to exactly max_args_bytes. The trailing blanks still parse to the
    // same object.
    std::string args = R"({"on":true})";
    args.resize(max_args_bytes, ' ');
    EXPECT_EQ(serve_channel(f.channel, good("/set_auto_boost", args)).status, 200);
    EXPECT_EQ(f.rec.args.at(0), (nlohmann::json{{"on", true}}));
}

// The Norvik-Args header as sent: its length is judged before it is decoded.
TEST(CommandChannel, ReadsTheArgumentsHeader) {
    // channel_args percent-decodes the header text. Absent and empty headers both give empty text.
    // Length is checked on the raw header first, so an oversized header with a broken escape gets
    // 413, not 400.
    struct Case {
        const char* what;
        std::optional<std::string> header;
        std::variant<std::string, int> expected;  // the text, or the refusal's status
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::string()},
        {"empty", std::string(), std::string()},
        {"encoded", std::string("%7B%22id%22%3A%22a%20b%C3%A9%22%7D"), std::string("{\"id\":\"a b\xC3\xA9\"}")},
        {"plain", std::string("{}"), std::string("{}")},
        {"broken escape", std::string("%7B%2"), 400},
        {"at the cap", std::string(max_args_bytes, ' '), std::string(max_args_bytes, ' ')},
        {"one past the cap", std::string(max_args_bytes + 1, ' '), 413},
        {"past the cap, broken too", std::string(max_args_bytes, ' ') + "%", 413},
    };
    for (const auto& c : cases) {
        const auto args = channel_args(c.header ? std::optional<std::string_view>(*c.header) : std::nullopt);
        if (const auto* text = std::get_if<std::string>(&c.expected)) {
            ASSERT_TRUE(args.has_value()) << c.what;
            EXPECT_EQ(*args, *text) << c.what;
        } else {
            ASSERT_FALSE(args.has_value()) << c.what;
            EXPECT_EQ(args.error().status, std::get<int>(c.expected)) << c.what;
            EXPECT_TRUE(nlohmann::json::parse(args.error().body).is_string()) << c.what;
        }
    }
}

// With the real dispatcher, unknown names get 400 and a message holding the decoded name. Unknown
// names include an unregistered plugin group and a name that differs only in case.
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
    // restart is admitted and runs once. exit is refused by the grant with "not allowed", and the
    // run count stays at 1.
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

// For a worker operation, route_channel returns no reply and a callable. Nothing runs until that
// callable is invoked, and it then returns the answer.
TEST(CommandChannel, WorkerOperationsAreHandedBackAsWork) {
    Fixture f;
    auto route = route_channel(f.channel, good("/plugin%3Aupdater%7Ccheck"));
    ASSERT_FALSE(route.reply.has_value());
    ASSERT_TRUE(static_cast<bool>(route.worker));
    EXPECT_EQ(f.rec.plugin_runs, 0);
    EXPECT_EQ(route.worker().body, "\"ran\"");
    EXPECT_EQ(f.rec.plugin_runs, 1);
}

// An exception inside a plugin answers 500 with an "internal error: " message, whether the plugin
// runs inline or as worker work. A throwing command handler answers the same way, with the
// exception's text appended.
TEST(CommandChannel, PluginAnswersKeepTheirOrderAndExceptionsAnswer500) {
    Fixture f;
    const auto ordered = serve_channel(f.channel, good("/plugin%3Aupdater%7Cdownload"));
    EXPECT_EQ(ordered.status, 200);
    EXPECT_EQ(ordered.body, "{\"version\":\"1.0.0\",\"date\":100000.0,\"body\":\"notes \xEF\xBF\xBD\"}");

    const auto thrown = serve_channel(f.channel, good("/plugin%3Aupdater%7Cinstall"));
    EXPECT_EQ(thrown.status, 500);
    EXPECT_TRUE(nlohmann::json::parse(thrown.body).get<std::string>().starts_with("internal error: ")) << thrown.body;

    auto route = route_channel(f.channel, good("/plugin%3Aupdater%7Cdownload_and_install"));
    ASSERT_TRUE(static_cast<bool>(route.worker));
    EXPECT_EQ(route.worker().status, 500);

    Fixture failing([](const PageRequest&) -> std::optional<PageAnswer> { throw std::bad_alloc(); });
    const auto command = serve_channel(failing.channel, good("/boost_on"));
    EXPECT_EQ(command.status, 500);
    EXPECT_EQ(command.body, "\"internal error: std::bad_alloc\"");
}

// A percent-decoded 0xFF in the name and a truncated byte in the origin are both answered with the
// replacement character, so the body stays valid JSON.
TEST(CommandChannel, InvalidUtf8InANameOrOriginIsAnsweredWithReplacement) {
    test::TestMachine machine;
    Fixture f(invoke_handler);
    const auto name = serve_channel(f.channel, good("/boost%FF_on"));
    EXPECT_EQ(name.status, 400);
    EXPECT_EQ(name.body, "\"Command boost\xEF\xBF\xBD_on not found\"");

    ChannelRequest hostile = good("/boost_on");
    hostile.origin = "norvik://\xC3";
    const auto origin = serve_channel(f.channel, hostile);
    EXPECT_EQ(origin.status, 403);
    EXPECT_EQ(origin.body, "\"request refused: origin norvik://\xEF\xBF\xBD is not allowed\"");
}

// The channel and norvik-invoke read arguments by one check and answer alike.
TEST(CommandChannel, AnswersEveryArgumentTextAsNorvikInvokeDoes) {
    test::TestMachine machine;
    Fixture f(invoke_handler);
    // Each pair is a command and its argument text. The pairs are flattened into one argument list
    // and run through norvik-invoke in a single call.
    const std::pair<const char*, const char*> calls[] = {
        {"set_auto_boost", "[1]"},           {"set_auto_boost", "5"},
        {"set_auto_boost", "null"},          {"set_auto_boost", "\"on\""},
        {"set_auto_boost", "{\"on\":1e400}"}, {"set_auto_boost", "{oops"},
        {"set_auto_boost", "{\"on\":\"\xFF\"}"}, {"set_auto_boost", " "},
        {"set_auto_boost", "{\"on\":true}"},  {"monitor_stats", "[1]"},
        {"monitor_stats", "{oops"},          {"monitor_stats", "{\"on\":1e400}"},
    };
    std::vector<std::string> args;
    for (const auto& [command, body] : calls) {
        args.push_back(command);
        args.push_back(body);
    }
    // One output line per call, either "ok " or "err " followed by the body. substr(3) or
    // substr(4) strips that prefix, and the channel must then give 200 or 400 with the same body.
    const std::vector<std::string> lines = machine.invoke(args);
    ASSERT_EQ(lines.size(), std::size(calls));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [command, body] = calls[i];
        const auto reply = serve_channel(f.channel, good("/" + std::string(command), body));
        const bool ok = lines[i].starts_with("ok ");
        EXPECT_EQ(reply.status, ok ? 200 : 400) << command << ' ' << body;
        EXPECT_EQ(reply.body, lines[i].substr(ok ? 3 : 4)) << command << ' ' << body;
    }
    // An array argument for set_auto_boost is refused for missing the required key on.
    EXPECT_EQ(lines[0], "err \"invalid args `on` for command `set_auto_boost`: command set_auto_boost missing "
                        "required key on\"");
    // monitor_stats accepts even an array argument.
    EXPECT_TRUE(lines[9].starts_with("ok {")) << lines[9];
}

// Escapes decode in either case ("%2f" gives "/"). A truncated escape or non-hex digits make
// decoding fail.
TEST(CommandChannel, PercentDecoding) {
    EXPECT_EQ(percent_decode("plugin%3Aopener%7Copen_url"), "plugin:opener|open_url");
    EXPECT_EQ(percent_decode("a%20b%2f"), "a b/");
    for (const char* bad : {"%", "%4", "%zz", "a%g1"}) EXPECT_FALSE(percent_decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace norvik::shell
