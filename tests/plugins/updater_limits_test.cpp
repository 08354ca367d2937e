// The update check and the download end within their limits against a
// server that sends a byte now and then.
#include "updater_fixture.hpp"

#include "shell/plugins/base64.hpp"
#include "shell/plugins/updater.hpp"

#include <chrono>

namespace norvik::plugins {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sends only the response head, declaring `content_length` bytes of body. The trickling server
// then sends that body a byte at a time, so data keeps arriving and only the overall time limit
// can end the request.
std::string head(std::size_t content_length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(content_length) + "\r\n\r\n";
}

// TMPDIR points at a folder of the test's own, so the download test can check that the partial
// package was removed.
class UpdaterLimits : public test::UpdateService {
protected:
    std::filesystem::path tmp = test::created(dir.path() / "tmp");
    test::ScopedEnv tmpdir{"TMPDIR", tmp.string()};
};

// At a byte now and then, the declared 100000 bytes take far longer than the 1.5 s limit. The
// check must therefore end by its time limit, and the message shows the limit with one decimal.
TEST_F(UpdaterLimits, ACheckAgainstATricklingServerEndsWithinItsLimit) {
    const test::TricklingServer trickle(dir.path(), head(100000), 200);
    settings.endpoint = trickle.url("latest.json");
    settings.limits.check = 1500ms;

    const auto started = Clock::now();
    const auto found = check_for_update(settings);
    const auto took = Clock::now() - started;
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().starts_with("the update check failed: could not fetch " + settings.endpoint +
                                          ": it took longer than 1.5 s"))
        << found.error();
    // Taking at least the limit shows the request was not cut off early.
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 60s) << "a bound far above the limit, for a loaded machine";
}

TEST_F(UpdaterLimits, ADownloadMayTakeItsSizeAtTheSlowestSpeedAndNoLonger) {
    const std::string package = "#!/bin/sh\nexit 0\n";
    UpdateInfo info;
    info.version = "0.4.0";
    info.signature = encode_base64(keys.sign(package));
    // 1 s, plus 1,000,000 bytes at 1,000,000 bytes a second.
    settings.limits.download = 1000ms;
    settings.limits.download_bytes_per_second = 1000000;
    const test::TricklingServer trickle(dir.path(), head(1000000), 100);
    info.download_url = trickle.url("norvik-0.4.0.bin");

    const auto started = Clock::now();
    const auto downloaded = download_update(settings, info);
    const auto took = Clock::now() - started;
    ASSERT_FALSE(downloaded);
    // The exact error text names the 2.0 s sum of the two limits, with one decimal.
    EXPECT_EQ(downloaded.error(), "the update download failed: could not fetch " + info.download_url +
                                      ": it took longer than 2.0 s");
    EXPECT_GE(took, 2000ms);
    EXPECT_LT(took, 60s) << "a bound far above the limit, for a loaded machine";
    EXPECT_TRUE(test::list_dir(tmp).empty()) << "the partial package is removed";
}

}  // namespace
}  // namespace norvik::plugins
