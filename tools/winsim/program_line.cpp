/*
 * Recovers the program name and the rest of the command line: on Windows by splitting the wide
 * process command line after the name, elsewhere from argv.
 */
#include "program_line.hpp"

#include "command_line.hpp"

#include "platform/sim/raw_command_line.hpp"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace norvik::winsim {

#ifdef _WIN32

namespace {

std::string utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The first call only measures the UTF-8 length; the second writes into a string of that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

}  // namespace

// The program's name ends at the next quote when it starts with one, else at
// the first blank, as CreateProcess reads it.
ProgramLine program_line(int, char**) {
    const std::string whole = utf8(GetCommandLineW());
    std::size_t end = 0;
    std::string program;
    if (!whole.empty() && whole.front() == '"') {
        const std::size_t close = whole.find('"', 1);
        // An unclosed quote makes the whole rest the name; "C:\a b\winsim.exe" query x gives
        // program C:\a b\winsim.exe and line "query x".
        end = close == std::string::npos ? whole.size() : close + 1;
        program = whole.substr(1, (close == std::string::npos ? whole.size() : close) - 1);
    } else {
        end = whole.find_first_of(" \t");
        if (end == std::string::npos) end = whole.size();
        program = whole.substr(0, end);
    }
    std::size_t start = end;
    // Only one blank after the name is skipped, so further blanks stay at the start of the line.
    if (start < whole.size() && (whole[start] == ' ' || whole[start] == '\t')) ++start;
    return {program, whole.substr(start)};
}

#else

ProgramLine program_line(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "winsim";
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Exactly the marker and one argument means a raw line, passed on unchanged instead of
    // rejoined.
    if (args.size() == 2 && args[0] == sim::raw_command_line_marker) return {program, args[1]};
    return {program, join_arguments(args)};
}

#endif

std::string program_file_name(const std::string& program) {
    const std::size_t cut = program.find_last_of("/\\");
    return cut == std::string::npos ? program : program.substr(cut + 1);
}

}  // namespace norvik::winsim
