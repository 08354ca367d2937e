#pragma once
// The name winsim was started under and the command line after it, as the
// tool's Windows counterpart reads them.

#include <string>

namespace norvik::winsim {

struct ProgramLine {
    std::string program;  // as started (a path or a bare name)
    std::string line;     // the text after the program's name, UTF-8
};

// Linux: argv[0], and the raw line that run_tool_raw passed whole behind its
// marker or else the arguments joined as a CreateProcess caller joins them.
// Windows: GetCommandLineW, split after the program's name.
ProgramLine program_line(int argc, char** argv);

// The last component of a program path, '/' or '\' separated.
std::string program_file_name(const std::string& program);

}  // namespace norvik::winsim
