// Error texts in the "<message> (os error <code>)" form.
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

namespace platform = norvik::platform;

// Each code is checked three ways: the bare system message, the code kept in OsError, and the
// composed text, which is the message followed by " (os error N)". For example, code 5 gives
// "Access is denied. (os error 5)".
TEST(OsError, WindowsCodesCarryWindowsMessages) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases{
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {32, "The process cannot access the file because it is being used by another process."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {145, "The directory is not empty."},
        {183, "Cannot create a file when that file already exists."},
        {259, "No more data is available."},
        {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(platform::system_message(code), message);
        const platform::OsError error = platform::os_error(code);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.text, message + " (os error " + std::to_string(code) + ")");
    }
}

// A code with no known message must still produce a non-empty message and a text ending in the
// code, so a caller always has something to show. Only the suffix is checked because the message
// itself is not fixed.
TEST(OsError, UnknownCodesStillGiveATextWithTheCode) {
    const platform::OsError error = platform::os_error(123456);
    EXPECT_EQ(error.code, 123456u);
    EXPECT_FALSE(platform::system_message(123456).empty());
    EXPECT_TRUE(error.text.ends_with(" (os error 123456)")) << error.text;
}

// Host error codes are mapped by their value, whatever their category: ENOENT in the system
// category and EACCES in the generic category both translate, and EISDIR lands on the same Windows
// code as EACCES.
TEST(OsError, HostErrorsBecomeTheWindowsCodeOfTheSameFailure) {
    const struct {
        std::error_code host;
        std::uint32_t code;
    } cases[] = {
        {std::error_code(ENOENT, std::system_category()), platform::win_error::file_not_found},
        {std::error_code(EACCES, std::generic_category()), platform::win_error::access_denied},
        {std::error_code(EISDIR, std::system_category()), platform::win_error::access_denied},
        {std::error_code(ENOTEMPTY, std::generic_category()), platform::win_error::dir_not_empty},
        {std::make_error_code(std::errc::no_space_on_device), 112},
        {std::error_code(EIO, std::generic_category()), 1117},
        {std::error_code(EDOM, std::generic_category()), 31},
    };
    for (const auto& [host, code] : cases) {
        const platform::OsError error = platform::os_error(host);
        EXPECT_EQ(error.code, code) << host.message();
        // The text of a mapped host error must equal the text built straight from its Windows
        // code, so a host failure reads exactly like the native failure with that code.
        EXPECT_EQ(error.text, platform::os_error(code).text) << host.message();
        EXPECT_FALSE(error.text.starts_with("Unknown error")) << error.text;
    }
}

}  // namespace
