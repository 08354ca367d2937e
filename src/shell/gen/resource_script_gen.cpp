// Writes the program's Windows resource script and manifest.
// Usage: resource_script_gen ICON.ico OUT.rc OUT.manifest

#include "shell/gen/resource_script.hpp"

#include <cstdio>
#include <fstream>

namespace {

// Replaces the file at path with text. It returns false when opening or any write fails, as the
// stream state after flush shows.
bool write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: resource_script_gen ICON.ico OUT.rc OUT.manifest\n");
        return 2;
    }
    const auto config = norvik::shell::make_app_config();
    // The manifest is written before the script. The script names argv[1] as the icon and argv[3]
    // as the manifest.
    if (!write(argv[3], norvik::shell::gen::application_manifest()) ||
        !write(argv[2], norvik::shell::gen::resource_script(config, argv[1], argv[3]))) {
        std::fprintf(stderr, "resource_script_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
