// Writes the embedded asset table of a page folder as a C++ source.
// Usage: asset_table_gen FOLDER OUTPUT.cpp

#include "shell/gen/asset_pack.hpp"

#include <cstdio>
#include <fstream>
#include <sodium.h>

// Exit codes: 2 for a wrong argument count, 1 for any failure after that, 0 once the table is in
// place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: asset_table_gen FOLDER OUTPUT.cpp\n");
        return 2;
    }
    // A failed libsodium start ends the run before the folder is read.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "asset_table_gen: libsodium failed to start\n");
        return 1;
    }
    const auto assets = norvik::shell::gen::pack_folder(argv[1]);
    if (!assets) {
        std::fprintf(stderr, "asset_table_gen: %s\n", assets.error().c_str());
        return 1;
    }
    // A folder with no file is refused rather than written as an empty table.
    if (assets->empty()) {
        std::fprintf(stderr, "asset_table_gen: %s holds no file\n", argv[1]);
        return 1;
    }
    // The table is written to OUTPUT.cpp.tmp and renamed over OUTPUT.cpp only after a successful
    // flush, so a failed write leaves any earlier output untouched.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << norvik::shell::gen::table_source(*assets);
        if (!out.flush()) {
            std::fprintf(stderr, "asset_table_gen: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    // The inner block has already closed the stream, so the renamed file is complete.
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "asset_table_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
