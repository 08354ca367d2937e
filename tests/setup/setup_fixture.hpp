#pragma once
// Shared helpers of the setup tests: one command through norvik-invoke, the
// demo machine's game locations, and runs as an unprivileged user.

#include "../support/test_machine.hpp"

#include "setup/backup_manifest.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace norvik::setup {

// Manifest entries in test messages, as they are stored.
void PrintTo(const BackupCopy& entry, std::ostream* out);
void PrintTo(const CreatedFile& entry, std::ostream* out);
void PrintTo(const CreatedFolder& entry, std::ostream* out);

}  // namespace norvik::setup

namespace norvik::setup::test {

using norvik::test::ProgramRun;
using norvik::test::TestMachine;
using OrderedJson = nlohmann::ordered_json;

// One answer line of norvik-invoke: ok with the value, or the error text.
struct Answer {
    bool ok = false;
    OrderedJson value;  // the error as a JSON string when !ok
    std::string line;   // the raw line
};

Answer parse_answer(const std::string& line);
// Runs the commands (NAME, JSON, NAME, JSON ...) in one norvik-invoke run.
std::vector<Answer> invoke(const TestMachine& machine, const std::vector<std::string>& args);
Answer invoke_one(const TestMachine& machine, const std::string& name, const std::string& json = "{}");

// Where the demo machine keeps FiveM and the game files.
struct DemoPaths {
    std::filesystem::path fivem_dir;  // holds FiveM.exe and FiveM.app
    std::filesystem::path app_dir;    // FiveM.app
    std::filesystem::path citizenfx;
    std::filesystem::path settings_xml;
    std::filesystem::path fivem_cfg;
};
DemoPaths demo_paths(const TestMachine& machine);

// The entries of the folder's manifest as they stand (fails the test when it
// cannot be read or does not parse).
BackupManifest listed(const std::filesystem::path& folder);
// A manifest of copies: path -> copy name.
BackupManifest copies(std::initializer_list<std::pair<std::string, std::string>> entries);

// Sets the simulated machine's faults (machine.json's "faults").
void set_faults(const TestMachine& machine, const nlohmann::json& faults);

// File permissions do not stop root. For a test that takes permissions away:
// share_with_everybody opens the machine folder to every user (when run as
// root), then invoke_unprivileged runs norvik-invoke as the user nobody (as
// the current user when that is not root).
void share_with_everybody(const TestMachine& machine);
ProgramRun invoke_unprivileged(const TestMachine& machine, const std::vector<std::string>& args);

}  // namespace norvik::setup::test
