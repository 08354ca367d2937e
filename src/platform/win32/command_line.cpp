// Command lines as CommandLineToArgvW splits them: blanks separate
// arguments, a double quote toggles quoting, and backslashes count only
// before a quote (2n give n and the quote acts, 2n+1 give n and a quote).
#include "platform/win32/process_start.hpp"

namespace norvik::platform::win32 {

namespace {

bool needs_quotes(std::wstring_view argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

}  // namespace

std::wstring quote_argument(std::wstring_view argument) {
    if (!needs_quotes(argument)) return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');  // the closing quote must act
    quoted.push_back(L'"');
    return quoted;
}

// The program's own name is read up to the next quote, with no escapes: it
// is quoted as it is (a path holds no double quote).
std::wstring command_line(std::string_view program, std::span<const std::string> args) {
    std::wstring line = L"\"" + widen(program) + L"\"";
    for (const std::string& arg : args) {
        line += L' ';
        line += quote_argument(widen(arg));
    }
    return line;
}

}  // namespace norvik::platform::win32
