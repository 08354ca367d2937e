#pragma once
// The program's data folder: "Norvik" in the roaming application-data folder.

#include <filesystem>

namespace norvik {

// Migrates a legacy "Hornbeam" folder, creates the folder when missing, and
// returns its path. Never fails.
std::filesystem::path app_data_dir();

}  // namespace norvik
