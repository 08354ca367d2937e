// Error texts in the "<message> (os error <code>)" form.
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

namespace platform = norvik::platform;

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

TEST(OsError, UnknownCodesStillGiveATextWithTheCode) {
    const platform::OsError error = platform::os_error(123456);
    EXPECT_EQ(error.code, 123456u);
    EXPECT_FALSE(platform::system_message(123456).empty());
    EXPECT_TRUE(error.text.ends_with(" (os error 123456)")) << error.text;
}

TEST(OsError, HostErrorsCarryTheHostMessageAndCode) {
    const platform::OsError missing = platform::os_error(std::error_code(ENOENT, std::system_category()));
    EXPECT_EQ(missing.code, static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(missing.text, "No such file or directory (os error " + std::to_string(ENOENT) + ")");
    const platform::OsError full = platform::os_error(std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(full.text, "No space left on device (os error " + std::to_string(ENOSPC) + ")");
}

}  // namespace
