/*
 * Tests download_and_install, download_update and UpdaterPlugin against the fixture's HTTPS
 * server. Each test serves a shell-script installer, offers it through a manifest, and signs
 * either that script or a changed copy with the fixture key (or another key). It then checks
 * whether the script ran and what it recorded. The UpdateInstall fixture points TMPDIR at a folder
 * of its own, so a test can check that nothing stays in temp after a success or a refusal.
 */
#include "updater_fixture.hpp"

#include "shell/plugins/base64.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/plugins/updater_plugin.hpp"

#include <sstream>

namespace norvik::plugins {
namespace {

using test::ScopedEnv;
using test::UpdateService;

// Splits the text on '\n'. A trailing newline gives no empty last line, so the installer's record
// reads as exactly four lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class UpdateInstall : public UpdateService {
protected:
    // An installer that records its arguments, then the mode of its own file
    // and of its folder, then its path, and exits with `exit_code`.
    std::string installer(int exit_code = 0) const {
        // The script writes one line per argument, then the octal modes of its own file and of its
        // folder from stat -c %a, then its own path, all into `record`. That is four lines when it
        // gets one argument.
        return "#!/bin/sh\n"
               "{ printf '%s\\n' \"$@\"; stat -c %a \"$0\"; stat -c %a \"$(dirname \"$0\")\"; echo \"$0\"; } > '" +
               record.string() + "'\nexit " + std::to_string(exit_code) + "\n";
    }

    // Serves the package and a manifest of version 0.4.0 whose signature
    // field is `signature_field`; returns the offered update.
    UpdateInfo offer(const std::string& package, const std::string& signature_field) {
        server.serve("norvik-0.4.0.bin", 200, package);
        serve_manifest(manifest("0.4.0", signature_field, server.url("norvik-0.4.0.bin")));
        // check_for_update returns an expected holding an optional offer. Both layers must be set
        // for an update to have been found.
        auto found = check_for_update(settings);
        EXPECT_TRUE(found && found->has_value());
        // When the check fails, the EXPECT records it and an empty UpdateInfo comes back. The test
        // then goes on and fails at its install step instead of crashing here.
        return found && found->has_value() ? **found : UpdateInfo{};
    }

    std::string signed_field(const std::string& package, const test::SignOptions& options = {}) const {
        // keys.sign gives the text of a minisign signature file. The manifest carries that text
        // Base64-encoded, and the tampering cases below change it either before or after encoding.
        return encode_base64(keys.sign(package, options));
    }

    // An empty TMPDIR folder means the installer, its folder and any partial download were all
    // removed.
    bool nothing_left_in_temp() const { return test::list_dir(tmp).empty(); }

    // Declaration order matters: tmp is created before tmpdir reads its path, so TMPDIR names a
    // folder that already exists.
    std::filesystem::path record = dir.path() / "installer-ran.txt";
    std::filesystem::path tmp = test::created(dir.path() / "tmp");
    ScopedEnv tmpdir{"TMPDIR", tmp.string()};
};

TEST_F(UpdateInstall, RunsAVerifiedPackageWithThePassiveFlag) {
    {
        const auto package = installer();
        const auto info = offer(package, signed_field(package));
        const auto done = download_and_install(settings, info);
        ASSERT_TRUE(done) << done.error();

        const auto ran = lines_of(test::read_file(record));
        ASSERT_EQ(ran.size(), 4u) << test::read_file(record);
        EXPECT_EQ(ran[0], "/P");
        EXPECT_EQ(ran[1], "700") << "the installer file is private";
        EXPECT_EQ(ran[2], "700") << "its folder is private";
        // The installer sits one folder below tmp, in a folder made for it inside TMPDIR.
        EXPECT_EQ(std::filesystem::path(ran[3]).parent_path().parent_path(), tmp);
        EXPECT_TRUE(nothing_left_in_temp()) << "the installer and its folder are removed afterwards";
    }
}

TEST_F(UpdateInstall, RefusesChangedPackagesAndRunsNothing) {
    const auto package = installer();
    const auto good_sig = keys.sign(package);
    const test::MinisignKeys other(dir.path() / "other-keys");

    auto sig_lines = lines_of(good_sig);
    auto join = [](const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    };
    auto changed_comment = sig_lines;
    changed_comment[2] += " channel:beta";
    auto changed_signature = sig_lines;
    // Swaps one character of the signature line between 'A' and 'B'. The line stays valid Base64,
    // so only the signature check can reject it.
    changed_signature[1][30] = changed_signature[1][30] == 'A' ? 'B' : 'A';
    auto changed_key_id = sig_lines;
    {
        // Decodes the signature line, which must be 74 bytes, flips bit 4 of byte 5 and encodes it
        // again. The line stays well formed while its decoded bytes differ.
        auto bytes = decode_base64(changed_key_id[1], 74);
        ASSERT_TRUE(bytes);
        (*bytes)[5] ^= 0x10;
        changed_key_id[1] = encode_base64(*bytes);
    }
    std::string wrapped = encode_base64(good_sig);
    // Inserts a line break after the 76th character. The field must be one unbroken Base64 string.
    wrapped.insert(76, "\n");
    std::string served_bytes = package;
    // Replaces the script's final newline with a space. The script would still run, so only the
    // signature can refuse it.
    served_bytes.back() = ' ';

    struct Case {
        const char* name;
        std::string served;
        std::string signature_field;
    };
    const std::vector<Case> cases = {
        {"changed bytes", served_bytes, encode_base64(good_sig)},
        {"bytes appended", package + "rm -rf \"$HOME\"\n", encode_base64(good_sig)},
        {"changed signature", package, encode_base64(join(changed_signature))},
        {"changed trusted comment", package, encode_base64(join(changed_comment))},
        {"changed key id", package, encode_base64(join(changed_key_id))},
        {"signed by another key", package, encode_base64(other.sign(package))},
        {"signed in the legacy form", package, signed_field(package, {.legacy = true})},
        {"signature not Base64", package, "not-base64!"},
        {"signature Base64 wrapped in lines", package, wrapped},
        {"signature empty", package, ""},
        {"signature file cut", package, encode_base64(join({sig_lines[0], sig_lines[1]}))},
    };
    // offer() serves the package and manifest again for each case under the same URL, so each case
    // replaces the one before.
    for (const auto& c : cases) {
        const auto info = offer(c.served, c.signature_field);
        const auto done = download_and_install(settings, info);
        ASSERT_FALSE(done) << c.name;
        EXPECT_NE(done.error().find("refused"), std::string::npos) << c.name << ": " << done.error();
        // No case may run the installer. A record left by one case would also make every later
        // case fail here.
        EXPECT_FALSE(std::filesystem::exists(record)) << c.name << ": the installer ran";
        EXPECT_TRUE(nothing_left_in_temp()) << c.name << ": something was written";
        // download_update on its own refuses the same package, so downloading first and installing
        // later yields nothing either.
        EXPECT_FALSE(download_update(settings, info)) << c.name;
    }
}

// The signed trusted comment carries the release version; an older package,
// validly signed, offered as a newer version is refused before it is fetched.
TEST_F(UpdateInstall, RefusesAPackageSignedForAnotherVersion) {
    const auto package = installer();
    struct Case {
        const char* comment;
        const char* why;  // empty: accepted
    };
    // An empty `why` marks an accepted comment: a leading v and +build metadata on 0.4.0 still
    // match the offer. A pre-release, other versions, a missing or repeated version, and a value
    // that is not a version are each refused with their own reason text.
    const std::vector<Case> cases = {
        {"timestamp:1700000000\tfile:norvik-0.2.0.bin\tversion:0.2.0", "signed as version 0.2.0, not the offered 0.4.0"},
        {"version:0.3.0", "signed as version 0.3.0, not the offered 0.4.0"},
        {"version:0.5.0", "signed as version 0.5.0, not the offered 0.4.0"},
        {"version:0.4.0-rc.1", "signed as version 0.4.0-rc.1, not the offered 0.4.0"},
        {"timestamp:1700000000\tfile:norvik-setup", "its signature names no version"},
        {"norvik 0.4.0", "its signature names no version"},
        {"version:0.4.0 version:0.2.0", "its signature names more than one version"},
        {"version:four", "its signed version \"four\" is not a version"},
        {"version:", "its signed version \"\" is not a version"},
        {"version:v0.4.0", ""},
        {"timestamp:1700000000 version:0.4.0+build.7", ""},
    };
    for (const auto& c : cases) {
        auto info = offer(package, signed_field(package, {.trusted_comment = c.comment}));
        const bool accepted = std::string(c.why).empty();
        // Nothing listens there: a refusal must come before the package is fetched.
        if (!accepted) info.download_url = "https://127.0.0.1:" + std::to_string(test::unused_port()) + "/p.bin";
        // A refused case must fail before any connection. Fetching from the unused port would give
        // a connection error instead of the "refused" prefix checked below.
        const auto done = download_and_install(settings, info);
        if (accepted) {
            ASSERT_TRUE(done) << c.comment << ": " << done.error();
            ASSERT_TRUE(std::filesystem::exists(record)) << c.comment;
            // Removes the record so the next case's check that the installer did not run starts
            // clean.
            std::filesystem::remove(record);
            continue;
        }
        ASSERT_FALSE(done) << c.comment;
        EXPECT_TRUE(done.error().starts_with("the update package is refused: ")) << c.comment << ": " << done.error();
        EXPECT_NE(done.error().find(c.why), std::string::npos) << c.comment << ": " << done.error();
        EXPECT_FALSE(std::filesystem::exists(record)) << c.comment << ": the installer ran";
        EXPECT_TRUE(nothing_left_in_temp()) << c.comment << ": something was written";
    }
}

// The running version is never replaced by itself or an older one, even when
// the offer and its signature agree.
TEST_F(UpdateInstall, RefusesASignedVersionNotNewerThanTheRunningOne) {
    // The offer is built by hand and its signed version agrees with it, so only the rule against
    // versions not newer than the running 0.3.0 can refuse it.
    const auto package = installer();
    for (const char* version : {"0.3.0", "0.2.0"}) {
        server.serve("old.bin", 200, package);
        UpdateInfo info;
        info.version = version;
        info.download_url = server.url("old.bin");
        info.signature = signed_field(package, {.trusted_comment = std::string("version:") + version});
        const auto done = download_and_install(settings, info);
        ASSERT_FALSE(done) << version;
        EXPECT_NE(done.error().find("is not newer than the running 0.3.0"), std::string::npos) << done.error();
        EXPECT_FALSE(std::filesystem::exists(record)) << version << ": the installer ran";
    }
}

TEST_F(UpdateInstall, InstallerFailureIsTheInstallFailure) {
    // Exit code 3 is passed into the error text. The record's first line shows the script did run
    // with /P before failing.
    const auto package = installer(3);
    const auto done = download_and_install(settings, offer(package, signed_field(package)));
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("the installer exited with code 3"), std::string::npos) << done.error();
    EXPECT_EQ(lines_of(test::read_file(record)).at(0), "/P");
    EXPECT_TRUE(nothing_left_in_temp());

    // Signed bytes that are not a runnable program: the signature passes, so the failure comes
    // when the file is started, with different text than an exit code.
    const std::string not_a_program = "MZ this is not an executable";
    const auto refused = download_and_install(settings, offer(not_a_program, signed_field(not_a_program)));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("could not be started"), std::string::npos) << refused.error();
    EXPECT_TRUE(nothing_left_in_temp());
}

TEST_F(UpdateInstall, MissingPackageIsADownloadFailure) {
    const auto package = installer();
    auto info = offer(package, signed_field(package));
    // Redirects the offer to a path served with 404 after the check succeeded, so the failure
    // falls in the download step.
    info.download_url = server.url("norvik-0.4.0.bin") + ".gone";
    server.serve("norvik-0.4.0.bin.gone", 404, "not here");
    const auto done = download_and_install(settings, info);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("HTTP 404"), std::string::npos) << done.error();
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(UpdateInstall, PluginKeepsTheOfferAndThePackageBetweenCalls) {
    // UpdaterPlugin keeps the last offer and the downloaded package between calls. download needs
    // an offer and install needs a download, so each step fails until the one before it has
    // succeeded.
    UpdaterPlugin plugin(settings);
    EXPECT_FALSE(plugin.download()) << "nothing offered yet";
    EXPECT_FALSE(plugin.install()) << "nothing downloaded yet";
    EXPECT_FALSE(plugin.download_and_install());

    const auto package = installer();
    offer(package, signed_field(package));
    // The plugin keeps only what its own check found; the check_for_update call inside offer()
    // gives it nothing.
    const auto offered = plugin.check();
    ASSERT_TRUE(offered) << offered.error();
    EXPECT_EQ((*offered)["version"], "0.4.0");
    EXPECT_FALSE(plugin.install()) << "checked, not downloaded";

    ASSERT_TRUE(plugin.download());
    EXPECT_FALSE(std::filesystem::exists(record)) << "download alone runs nothing";
    const auto installed = plugin.install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(lines_of(test::read_file(record)).at(0), "/P");

    // A check that finds no update forgets the earlier offer.
    serve_manifest(manifest("0.3.0", signed_field(package), server.url("norvik-0.4.0.bin")));
    // 0.3.0 is the running version, so this check yields JSON null and drops the offer. The
    // package downloaded earlier can no longer be installed.
    const auto none = plugin.check();
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->is_null());
    EXPECT_FALSE(plugin.download_and_install());
    EXPECT_FALSE(plugin.install());
}

}  // namespace
}  // namespace norvik::plugins
