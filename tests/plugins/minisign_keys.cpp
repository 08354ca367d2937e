/*
 * Generates a minisign key pair in a folder by running the minisign tool, then hands out the
 * public key file, its Base64 form and signature files for given data. Each operation runs the
 * tool through run_tool and throws with the tool's captured output when it exits non-zero.
 */
#include "minisign_keys.hpp"

#include "plugin_test_support.hpp"
#include "shell/plugins/base64.hpp"

#include <atomic>
#include <stdexcept>

namespace norvik::plugins::test {

MinisignKeys::MinisignKeys(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    // -W makes the secret key without a password, so later signing needs no input, and -f lets a
    // pair already in the folder be overwritten.
    const auto run = run_tool({"minisign", "-G", "-W", "-f", "-p", (folder_ / "key.pub").string(), "-s",
                               (folder_ / "key.sec").string()});
    if (run.exit_code != 0) throw std::runtime_error("minisign -G failed: " + run.output);
}

std::string MinisignKeys::public_key_file() const { return read_file(folder_ / "key.pub"); }

std::string MinisignKeys::public_key_setting() const { return encode_base64(public_key_file()); }

std::string MinisignKeys::sign(const std::string& data, const SignOptions& options) const {
    // One counter shared by every instance gives each call its own file names, so successive calls
    // write data-0, data-1 and so on instead of reusing one file.
    static std::atomic<int> counter{0};
    const auto n = std::to_string(counter++);
    const auto file = folder_ / ("data-" + n);
    const auto sig = folder_ / ("data-" + n + ".minisig");
    write_file(file, data);
    std::vector<std::string> argv = {"minisign", "-S", "-s", (folder_ / "key.sec").string(), "-m", file.string(),
                                     "-x", sig.string(), "-t", options.trusted_comment};
    // "-l" goes right after "minisign -S", ahead of the key and file options, and makes the legacy
    // signature.
    if (options.legacy) argv.insert(argv.begin() + 2, "-l");
    const auto run = run_tool(argv);
    if (run.exit_code != 0) throw std::runtime_error("minisign -S failed: " + run.output);
    return read_file(sig);
}

}  // namespace norvik::plugins::test
