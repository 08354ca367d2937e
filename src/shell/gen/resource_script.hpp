#pragma once
// The Windows resources of the program, made from the configuration: the
// version block, the icon group and the application manifest.

#include "shell/app_config.hpp"

#include <string>

namespace norvik::shell::gen {

// "norvikhq" from "com.norvikhq.app".
std::string company_name(const AppConfig& config);

// The resource script; `icon_file` and `manifest_file` are the paths it names.
std::string resource_script(const AppConfig& config, const std::string& icon_file, const std::string& manifest_file);

// Common controls version 6, and no execution level asked for.
std::string application_manifest();

}  // namespace norvik::shell::gen
