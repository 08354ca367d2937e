// cmd of the simulated machine: only `cmd /c mklink /J LINK TARGET`. A
// symbolic link to the folder stands in for the junction; like a junction,
// its target need not exist.
#include "tools.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace norvik::winsim {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// cmd reads a quoted path as one literal path; the quotes are not part of it.
std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

int fail(const std::string& message) {
    std::fputs((message + "\r\n").c_str(), stderr);
    return 1;
}

int mklink_junction(const std::string& link_text, const std::string& target_text) {
    const fs::path link(link_text);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(link, ec)))
        return fail("Cannot create a file when that file already exists.");
    if (!fs::is_directory(fs::status(link.parent_path(), ec)))
        return fail("The system cannot find the path specified.");
    fs::create_directory_symlink(fs::path(target_text), link, ec);
    if (ec) return fail(ec.message());
    std::printf("Junction created for %s <<===>> %s\r\n", link_text.c_str(), target_text.c_str());
    return 0;
}

int mklink(const Args& args) {
    if (args.size() != 3 || lower(args[0]) != "/j")
        return fail("The syntax of the command is incorrect.");
    return mklink_junction(unquoted(args[1]), unquoted(args[2]));
}

}  // namespace

int cmd_main(const sim::Machine&, const Args& args) {
    if (args.empty() || lower(args[0]) != "/c")
        return fail("cmd: only \"cmd /c mklink /J LINK TARGET\" is simulated");
    if (args.size() < 2) return 0;
    if (lower(args[1]) != "mklink")
        return fail("'" + args[1] +
                    "' is not recognized as an internal or external command,\r\n"
                    "operable program or batch file.");
    return mklink(Args(args.begin() + 2, args.end()));
}

}  // namespace norvik::winsim
