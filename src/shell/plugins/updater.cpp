/*
 * Checks for, downloads and installs updates. check_for_update fetches the manifest and, through
 * offer, turns a newer release for this machine into an UpdateInfo. download_update first vets the
 * package address and the signature, whose trusted comment must name the offered version. It then
 * streams the body both into a new file in a private folder and into the minisign check, and hands
 * back the file only when that check verifies. install_update runs the file, and
 * download_and_install chains the two steps.
 */
#include "shell/plugins/updater.hpp"

#include "base/failure.hpp"
#include "shell/plugins/base64.hpp"
#include "shell/plugins/child_process.hpp"
#include "shell/plugins/https_get.hpp"
#include "shell/plugins/https_url.hpp"
#include "shell/plugins/minisign_verify.hpp"
#include "shell/plugins/private_file.hpp"
#include "shell/plugins/release_manifest.hpp"
#include "shell/plugins/signed_version.hpp"

namespace norvik::plugins {

namespace {

// Response caps: the manifest at 1 MiB, the package at 512 MiB and the decoded signature file at
// 16 KiB.
constexpr std::size_t max_manifest_bytes = 1 << 20;
constexpr std::size_t max_package_bytes = std::size_t{512} << 20;
constexpr std::size_t max_signature_bytes = 16 << 10;

#ifdef _WIN32
constexpr const char* installer_name = "norvik-setup.exe";
#else
constexpr const char* installer_name = "norvik-setup";
#endif

HttpsGetOptions check_options(const UpdaterSettings& settings) {
    HttpsGetOptions o;
    o.extra_ca_file = settings.extra_ca_file;
    o.max_body_bytes = max_manifest_bytes;
    o.time_limit = settings.limits.check;
    return o;
}

HttpsGetOptions download_options(const UpdaterSettings& settings) {
    HttpsGetOptions o;
    o.extra_ca_file = settings.extra_ca_file;
    o.max_body_bytes = max_package_bytes;
    o.time_limit = settings.limits.download;
    o.slowest_bytes_per_second = settings.limits.download_bytes_per_second;
    return o;
}

// The trusted comment is verified against the key before its version field is read, so the version
// checks rest on signed text; only after them does the streaming digest start.
std::expected<MinisignStreamCheck, std::string> signature_check(const UpdaterSettings& settings,
                                                                const UpdateInfo& info) {
    const auto sig_file = decode_base64(info.signature, max_signature_bytes);
    if (!sig_file) return std::unexpected(std::string("its signature is not valid Base64"));
    const auto sig = parse_minisign_signature(*sig_file);
    if (!sig) return failure_of(sig);
    NORVIK_TRY(verify_minisign_trusted_comment(settings.public_key, *sig));
    const auto offered = parse_semver(info.version);
    if (!offered) return std::unexpected("the offered version is not a version: " + offered.error());
    NORVIK_TRY(check_signed_version(sig->trusted_comment, *offered, settings.installed_version));
    return MinisignStreamCheck::start(settings.public_key, *sig);
}

// Fails when no listed target is in the manifest or when its package address is not an https URL;
// the raw manifest is carried along for update_info_json.
std::expected<UpdateInfo, std::string> offer(const UpdaterSettings& settings, const ReleaseManifest& manifest) {
    const auto found = package_for(manifest, settings.targets);
    if (!found) return failure_of(found);
    const ReleasePackage& package = found->package;
    if (const auto url = parse_https_url(package.url); !url) {
        return std::unexpected("the package address is refused: " + url.error());
    }
    UpdateInfo info;
    info.current_version = to_string(settings.installed_version);
    info.version = to_string(manifest.version);
    info.date = manifest.pub_date;
    info.body = manifest.notes;
    info.target = found->target;
    info.download_url = package.url;
    info.signature = package.signature;
    info.raw_json = manifest.raw;
    return info;
}

}  // namespace

// download_url, signature and target stay out of this object.
nlohmann::ordered_json update_info_json(const UpdateInfo& info) {
    nlohmann::ordered_json j;
    j["current_version"] = info.current_version;
    j["version"] = info.version;
    j["date"] = info.date ? nlohmann::ordered_json(*info.date) : nlohmann::ordered_json();
    j["body"] = info.body ? nlohmann::ordered_json(*info.body) : nlohmann::ordered_json();
    j["raw_json"] = info.raw_json;
    return j;
}

std::expected<std::optional<UpdateInfo>, std::string> check_for_update(const UpdaterSettings& settings) {
    const auto response = https_get(settings.endpoint, check_options(settings));
    if (!response) return std::unexpected("the update check failed: " + response.error());
    // 204 means no update; any status other than 200 is an error.
    if (response->status == 204) return std::optional<UpdateInfo>();
    if (response->status != 200) {
        return std::unexpected("the update check failed: the server answered HTTP " +
                               std::to_string(response->status));
    }
    const auto manifest = parse_release_manifest(response->body);
    if (!manifest) return std::unexpected("the update check failed: " + manifest.error());
    // A manifest no newer than the installed version means no update and offer is never reached,
    // so a missing package for this machine goes unreported in that case.
    if (compare(manifest->version, settings.installed_version) != std::strong_ordering::greater) {
        return std::optional<UpdateInfo>();
    }
    auto info = offer(settings, *manifest);
    if (!info) return std::unexpected("the update check failed: " + info.error());
    return std::optional<UpdateInfo>(std::move(*info));
}

std::expected<VerifiedPackage, std::string> download_update(const UpdaterSettings& settings, const UpdateInfo& info) {
    auto failed = [](const std::string& why) { return std::unexpected("the update download failed: " + why); };
    auto refuse = [](const std::string& why) { return std::unexpected("the update package is refused: " + why); };
    if (const auto url = parse_https_url(info.download_url); !url) return failed(url.error());
    // The address and the signature are checked before any folder or file is made, so a refused
    // package costs no download.
    auto check = signature_check(settings, info);
    if (!check) return refuse(check.error());

    auto dir = PrivateDir::create("norvik-update");
    if (!dir) return failed(dir.error());
    auto file = dir->create_new_file(installer_name);
    if (!file) return failed(file.error());
    // Each chunk feeds the digest before it is written; the write's result is what the download
    // sees.
    const BodySink sink = [&](std::string_view bytes) {
        check->add(bytes);
        return file->write(bytes);
    };
    const auto status = https_get_to(info.download_url, download_options(settings), sink);
    if (!status) return failed(status.error());
    // A non-200 status is seen only after the body has been streamed.
    if (*status != 200) return failed("the server answered HTTP " + std::to_string(*status));
    // Finishing the file before the digest means a write failure reports as a failed download, not
    // as a refusal.
    auto written = file->finish();
    if (!written) return failed(written.error());
    if (auto verified = check->finish(); !verified) return refuse(verified.error());
    // This is reached only after verification; the folder moves into the result together with the
    // file.
    return VerifiedPackage(std::move(*dir), std::move(*written));
}

std::expected<void, std::string> install_update(const VerifiedPackage& package) {
    auto fail = [](const std::string& why) { return std::unexpected("the update could not be installed: " + why); };
    if (auto ran = run_and_wait(package.file().string(), {"/P"}); !ran) return fail("the installer " + ran.error());
    return {};
}

std::expected<void, std::string> download_and_install(const UpdaterSettings& settings, const UpdateInfo& info) {
    // The package lives until this function returns, so the file stays in place while the
    // installer runs.
    const auto package = download_update(settings, info);
    if (!package) return failure_of(package);
    return install_update(*package);
}

}  // namespace norvik::plugins
