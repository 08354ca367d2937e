#include "shell/gen/resource_script.hpp"

#include <string>
#include <utility>

namespace norvik::shell::gen {

namespace {

std::string rc_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';  // doubled, as rc files escape quotes
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string company_name(const AppConfig& config) {
    const auto& id = config.identifier;
    const auto first = id.find('.');
    const auto last = id.rfind('.');
    if (first == std::string::npos || last == first) return id;
    return id.substr(first + 1, last - first - 1);
}

std::string resource_script(const AppConfig& config, const std::string& icon_file, const std::string& manifest_file) {
    const auto& v = config.semver;
    const std::string numbers =
        std::to_string(v.major) + "," + std::to_string(v.minor) + "," + std::to_string(v.patch) + ",0";
    std::string rc = "// Generated from the application configuration. Do not edit.\n";
    rc += "1 VERSIONINFO\n";
    rc += "FILEVERSION " + numbers + "\n";
    rc += "PRODUCTVERSION " + numbers + "\n";
    rc += "FILEFLAGSMASK 0x3fL\nFILEFLAGS 0x0L\n";
    rc += "FILEOS 0x40004L\n";  // VOS_NT_WINDOWS32
    rc += "FILETYPE 0x1L\n";    // VFT_APP
    rc += "FILESUBTYPE 0x0L\n";
    rc += "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n";
    const std::pair<const char*, std::string> values[] = {
        {"CompanyName", company_name(config)},   {"FileDescription", config.product_name},
        {"FileVersion", config.version},         {"ProductName", config.product_name},
        {"ProductVersion", config.version},
    };
    for (const auto& [key, value] : values) rc += "      VALUE \"" + std::string(key) + "\", " + rc_string(value) + "\n";
    rc += "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  END\nEND\n\n";
    rc += "1 ICON " + rc_string(icon_file) + "\n";
    rc += "1 24 " + rc_string(manifest_file) + "\n";  // RT_MANIFEST, the process's manifest
    return rc;
}

std::string application_manifest() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings xmlns:ws2="http://schemas.microsoft.com/SMI/2016/WindowsSettings">
      <ws2:longPathAware>true</ws2:longPathAware>
    </windowsSettings>
  </application>
</assembly>
)";
}

}  // namespace norvik::shell::gen
