// Windows' error texts for the codes the simulation produces, and host
// errno values reported as the Windows code of the same failure.
#include "platform/errno_codes.hpp"
#include "platform/platform.hpp"

#include <array>

namespace norvik::platform {

namespace {

// One row of the lookup table: a Windows code and the text Windows shows for it.
struct Message {
    std::uint32_t code;
    const char* text;
};

// Searched from the start by `system_message`. A code that is not listed gets a generic text
// instead of a row.
constexpr std::array<Message, 29> messages{{
    {1, "Incorrect function."},
    {win_error::file_not_found, "The system cannot find the file specified."},
    {win_error::path_not_found, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {win_error::access_denied, "Access is denied."},
    {win_error::invalid_handle, "The handle is invalid."},
    {win_error::not_enough_memory, "Not enough memory resources are available to process this command."},
    {17, "The system cannot move the file to a different disk drive."},
    {19, "The media is write protected."},
    {31, "A device attached to the system is not functioning."},
    {win_error::sharing_violation,
     "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {win_error::file_exists, "The file exists."},
    {win_error::invalid_parameter, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {win_error::dir_not_empty, "The directory is not empty."},
    {win_error::already_exists, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {win_error::no_more_items, "No more data is available."},
    {win_error::key_deleted, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1060, "The specified service does not exist as an installed service."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1223, "The operation was canceled by the user."},
    {1921, "The name of the file cannot be resolved by the system."},
}};

// The code is appended to the text. For example, code 109 gives "The pipe has been ended. (os
// error 109)".
OsError make_error(std::uint32_t code, const std::string& message) {
    return OsError{code, message + " (os error " + std::to_string(code) + ")"};
}

}  // namespace

// The first row with a matching code wins. An unlisted code such as 42 yields "Unknown error 42.".
std::string system_message(std::uint32_t code) {
    for (const Message& message : messages) {
        if (message.code == code) return message.text;
    }
    return "Unknown error " + std::to_string(code) + ".";
}

// The text is looked up in the table above, then passed to `make_error`, which appends the number.
OsError os_error(std::uint32_t code) {
    return make_error(code, system_message(code));
}

// Host calls report errno values, in either category.
OsError os_error(const std::error_code& ec) {
    // Only the numeric value is used and the category is ignored. So an errno in the generic
    // category and one in the system category translate to the same Windows code.
    return os_error(windows_code_of_errno(ec.value()));
}

}  // namespace norvik::platform
