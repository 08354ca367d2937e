// setup_scan on simulated machines: the demo machine's whole report, and how
// each piece degrades on its own.
#include "setup_fixture.hpp"

#include "platform/platform.hpp"
#include "setup/game_probe.hpp"
#include "setup/setup_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using test::DemoPaths;
using test::OrderedJson;
using test::TestMachine;
using norvik::test::write_file;

// Builds one expected cache entry with keys in the report's order, since the report is compared as
// dumped text.
OrderedJson cache(const char* id, const char* label, const fs::path& app, const char* rel,
                  std::uint64_t bytes, bool safe) {
    return {{"id", id}, {"label", label}, {"path", (app / rel).string()}, {"bytes", bytes}, {"safe", safe}};
}

OrderedJson tweak(const char* id, const char* label, OrderedJson on, bool available) {
    return {{"id", id}, {"label", label}, {"on", std::move(on)}, {"available", available}};
}

TEST(SetupScan, DemoMachineReportsEveryKeyInOrder) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    const fs::path& app = demo.app_dir;
    // Each demo cache folder holds these 5632 bytes.
    constexpr std::uint64_t demo_cache_bytes = 4096 + 1024 + 512;
    const OrderedJson expected = {
        {"fivem_found", true},
        {"app_dir", app.string()},
        {"settings_kind", "citizenfx"},
        {"caches",
         {cache("server_cache", "Server cache", app, "data/server-cache", demo_cache_bytes, true),
          cache("server_cache_priv", "Server cache (priv)", app, "data/server-cache-priv", demo_cache_bytes, true),
          cache("nui_storage", "NUI browser cache", app, "data/nui-storage", demo_cache_bytes, true),
          cache("misc_cache", "Misc cache", app, "data/cache", demo_cache_bytes, true),
          cache("crashes", "Crash dumps", app, "crashes", demo_cache_bytes, true),
          cache("logs", "Logs", app, "logs", demo_cache_bytes, true),
          cache("game_storage", "Game storage (protected)", app, "data/game-storage", demo_cache_bytes, false)}},
        {"tweaks",
         {tweak("game_dvr_off", "Game DVR off", false, true), tweak("game_mode", "Windows Game Mode", true, true),
          tweak("gpu_high_perf", "High-performance GPU for FiveM", false, true),
          tweak("hags", "Hardware GPU scheduling (info)", true, false)}},
        {"last_preset", nullptr},
        {"vram_mb", 8192},
        {"windows", true},
    };
    // The unknown "ignored" key shows that setup_scan accepts input it does not use.
    const test::Answer answer = test::invoke_one(machine, "setup_scan", "{\"ignored\":1}");
    ASSERT_TRUE(answer.ok) << answer.line;
    // Comparing the raw line with the ordered_json dump checks key order and formatting, not just
    // values.
    EXPECT_EQ(answer.line, "ok " + expected.dump());
}

TEST(SetupScan, ReportsOnlyWhatIsThere) {
    TestMachine machine({});
    // setup_scan runs in this process against the simulated machine that TestMachine sets up. The
    // dereference assumes the scan succeeds.
    const Json report = *setup_scan();
    EXPECT_EQ(report["fivem_found"], false);
    EXPECT_EQ(report["app_dir"], nullptr);
    EXPECT_EQ(report["settings_kind"], "none");
    EXPECT_EQ(report["caches"], Json::array());
    EXPECT_EQ(report["last_preset"], nullptr);
    EXPECT_EQ(report["vram_mb"], nullptr);
    ASSERT_EQ(report["tweaks"].size(), 4u);
    // Index 2 is gpu_high_perf. Without FiveM it reads as null and unavailable.
    EXPECT_EQ(report["tweaks"][2]["on"], nullptr);
    EXPECT_EQ(report["tweaks"][2]["available"], false);

    // The other tweaks are read without FiveM.
    machine.winsim({"reg", "set", "HKCU\\System\\GameConfigStore", "GameDVR_Enabled", "REG_DWORD", "0"});
    EXPECT_EQ((*setup_scan())["tweaks"][0]["on"], true);

    // A fivem.cfg alone is enough to count as found; there are still no caches.
    const fs::path roaming = machine.machine().settings()["env"]["APPDATA"].get<std::string>();
    // An empty file is enough. Its content does not matter for detection.
    write_file(roaming / "CitizenFX" / "fivem.cfg", "");
    const Json found = *setup_scan();
    EXPECT_EQ(found["fivem_found"], true);
    EXPECT_EQ(found["caches"], Json::array());
}

TEST(SetupScan, MissingCacheFolderIsListedWithZeroBytes) {
    TestMachine machine;
    // With logs removed, its entry stays in place with 0 bytes. The list still has 7 entries and
    // the neighbouring crashes entry keeps its 5632.
    fs::remove_all(test::demo_paths(machine).app_dir / "logs");
    const Json caches = (*setup_scan())["caches"];
    ASSERT_EQ(caches.size(), 7u);
    EXPECT_EQ(caches[5]["id"], "logs");
    EXPECT_EQ(caches[5]["bytes"], 0);
    EXPECT_EQ(caches[4]["bytes"], 5632);
}

TEST(SetupScan, JunctionInCacheCountsItselfNotItsTarget) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    const fs::path target = machine.root() / "elsewhere";
    write_file(target / "big.bin", std::string(100000, 'b'));
    // The link points at a 100000-byte file. The cache still measures 5632, so only the link
    // itself was counted.
    fs::create_directory_symlink(target, demo.app_dir / "data" / "cache" / "link");
    EXPECT_EQ((*setup_scan())["caches"][3]["bytes"], 5632);
}

TEST(SetupScan, LastPresetComesFromTheSettingsStore) {
    TestMachine machine;
    // The preset applied through norvik-invoke is what a later in-process scan reports as
    // last_preset.
    ASSERT_TRUE(test::invoke_one(machine, "apply_preset", "{\"id\":\"balanced\"}").ok);
    EXPECT_EQ((*setup_scan())["last_preset"], "balanced");
}

// How the number tweaks read their registry values.
TEST(SetupScan, NumberValuesAcceptOnlyFourByteDwords) {
    struct Case {
        std::vector<std::string> value;  // TYPE and value for `winsim reg set`
        Json on;
    };
    // Only 4-byte values count, in either byte order. A QWORD (8 bytes), a 3-byte binary, a 5-byte
    // DWORD given as hex, and a string all read as null.
    const Case cases[] = {
        {{"REG_DWORD", "0"}, true},
        {{"REG_DWORD", "1"}, false},
        {{"REG_DWORD_BIG_ENDIAN", "--hex", "00000000"}, true},
        {{"REG_DWORD_BIG_ENDIAN", "--hex", "00000001"}, false},
        {{"REG_QWORD", "0"}, nullptr},
        {{"REG_BINARY", "000000"}, nullptr},
        {{"REG_DWORD", "--hex", "0000000000"}, nullptr},
        {{"REG_SZ", "0"}, nullptr},
    };
    TestMachine machine;
    // The same value is overwritten on each pass, so each case is read on its own.
    for (const Case& c : cases) {
        std::vector<std::string> args{"reg", "set", "HKCU\\System\\GameConfigStore", "GameDVR_Enabled"};
        args.insert(args.end(), c.value.begin(), c.value.end());
        machine.winsim(args);
        EXPECT_EQ((*setup_scan())["tweaks"][0]["on"], c.on) << c.value[0] << " " << c.value.back();
    }
    machine.winsim({"reg", "delete", "HKCU\\System\\GameConfigStore", "GameDVR_Enabled"});
    // Once the value is gone, the tweak reads null again.
    EXPECT_EQ((*setup_scan())["tweaks"][0]["on"], nullptr);
}

TEST(SetupScan, GpuPreferenceTextDecidesTheTweak) {
    TestMachine machine;
    const std::string exe = (test::demo_paths(machine).fivem_dir / "FiveM.exe").string();
    const std::string key = "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";
    struct Case {
        std::vector<std::string> value;
        Json on;
    };
    // The tweak is on when the string holds GpuPreference=2, even after other settings and with
    // either string type. GpuPreference=1 reads as off, and a DWORD is not read at all.
    const Case cases[] = {
        {{"REG_SZ", "GpuPreference=2;"}, true},
        {{"REG_EXPAND_SZ", "SwapEffectUpgradeEnable=1;GpuPreference=2;"}, true},
        {{"REG_SZ", "GpuPreference=1;"}, false},
        {{"REG_DWORD", "2"}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"reg", "set", key, exe};
        args.insert(args.end(), c.value.begin(), c.value.end());
        machine.winsim(args);
        EXPECT_EQ((*setup_scan())["tweaks"][2]["on"], c.on) << c.value.back();
    }
    machine.winsim({"reg", "delete", key, exe});
    const Json missing = (*setup_scan())["tweaks"][2];
    EXPECT_EQ(missing["on"], nullptr);
    // With FiveM.exe present but no preference value, the tweak stays available and reads null.
    EXPECT_EQ(missing["available"], true);
}

TEST(FindFivemExe, PrefersTheAppFolderAndRefusesFolders) {
    TestMachine machine;
    const DemoPaths demo = test::demo_paths(machine);
    EXPECT_EQ(find_fivem_exe(discover_game_paths()), (demo.fivem_dir / "FiveM.exe").string());

    write_file(demo.app_dir / "FiveM.exe", "MZ");
    // A FiveM.exe inside FiveM.app is chosen over the one in the FiveM folder.
    EXPECT_EQ(find_fivem_exe(discover_game_paths()), (demo.app_dir / "FiveM.exe").string());

    fs::remove(demo.app_dir / "FiveM.exe");
    fs::remove(demo.fivem_dir / "FiveM.exe");
    // Folders named FiveM.exe are not accepted, so no exe is found and the GPU tweak becomes
    // unavailable.
    fs::create_directory(demo.app_dir / "FiveM.exe");
    fs::create_directory(demo.fivem_dir / "FiveM.exe");
    EXPECT_EQ(find_fivem_exe(discover_game_paths()), std::nullopt);
    const Json gpu = (*setup_scan())["tweaks"][2];
    EXPECT_EQ(gpu["on"], nullptr);
    EXPECT_EQ(gpu["available"], false);
}

TEST(DetectVram, LargestAdapterInWholeMiB) {
    const std::string adapters =
        "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
    const std::string value = "HardwareInformation.qwMemorySize";
    TestMachine machine({});
    EXPECT_EQ(detect_vram_mb(), std::nullopt) << "no class key";

    machine.winsim({"reg", "set", adapters + "\\0000", "DriverDesc", "REG_SZ", "no memory value"});
    EXPECT_EQ(detect_vram_mb(), std::nullopt) << "no adapter with the value";

    machine.winsim({"reg", "set", adapters + "\\0001", value, "REG_QWORD", std::to_string(4ull << 30)});
    machine.winsim({"reg", "set", adapters + "\\0002", value, "REG_BINARY", "0000000002000000"});
    // 4ull << 30 bytes is 4096 MiB. The expected 8192 is the larger adapter on its own, not the
    // sum of the two.
    EXPECT_EQ(detect_vram_mb(), 8192u);

    // A value of 4 bytes is skipped, however large it reads.
    machine.winsim({"reg", "set", adapters + "\\0003", value, "REG_BINARY", "ffffffff"});
    EXPECT_EQ(detect_vram_mb(), 8192u);

    // Longer values count by their first 8 bytes; the remainder under 1 MiB is dropped.
    machine.winsim({"reg", "set", adapters + "\\0004", value, "REG_BINARY", "ffff0f0003000000ffff"});
    EXPECT_EQ(detect_vram_mb(), 12288u);

    machine.winsim({"reg", "delete", adapters});
    // 1048575 bytes is one byte short of 1 MiB. It rounds down to 0 MiB and is reported as no
    // value, not as 0.
    machine.winsim({"reg", "set", adapters + "\\0000", value, "REG_QWORD", "1048575"});
    EXPECT_EQ(detect_vram_mb(), std::nullopt) << "under 1 MiB";
}

}  // namespace
}  // namespace norvik::setup
