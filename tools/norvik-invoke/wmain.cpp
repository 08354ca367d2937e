// Windows entry of norvik-invoke: the arguments arrive in UTF-16 and are
// handed on in UTF-8; standard streams are binary, so an answer ends in "\n"
// alone.
#include "platform/platform.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

int norvik_invoke_main(int argc, char** argv);

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) texts.push_back(norvik::platform::path_text(std::filesystem::path(argv[i])));
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return norvik_invoke_main(argc, pointers.data());
}
