// The timer request through winmm.dll of the system folder: a copy of this
// program with a winmm.dll planted beside it, and the loader told to prefer
// a native winmm.dll (Wine's DllOverrides; Windows itself prefers the
// program's folder for a DLL that is no KnownDLL), still reaches the
// system's winmm and never loads the planted one.
#include "base/utf.hpp"
#include "platform/platform.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace platform = norvik::platform;
using norvik::test::child_args;
using norvik::test::self_program;

constexpr const char* overrides_key = "Software\\Wine\\DllOverrides";

// Wine loads a native winmm.dll before its own while this lives; the value
// it replaced comes back after.
class NativeWinmmFirst {
public:
    NativeWinmmFirst() {
        auto key = platform::reg_create(platform::Hive::current_user, overrides_key, platform::key_access::all_access);
        if (!key) return;
        if (auto old = platform::reg_query(*key, "winmm")) before_ = std::move(*old);
        set_ = platform::reg_set(*key, "winmm", {platform::reg_type::sz, norvik::utf8_to_utf16le("native,builtin", true)})
                   .has_value();
    }
    ~NativeWinmmFirst() {
        auto key = platform::reg_open(platform::Hive::current_user, overrides_key, platform::key_access::all_access);
        if (!key) return;
        if (before_) {
            (void)platform::reg_set(*key, "winmm", *before_);
        } else {
            (void)platform::reg_delete_value(*key, "winmm");
        }
    }
    bool set() const { return set_; }

private:
    std::optional<platform::RegValue> before_;
    bool set_ = false;
};

TEST(Win32Timer, TheRequestReachesTheSystemWinmmNeverOnePlantedBesideTheProgram) {
    const std::filesystem::path folder = norvik::test::fresh_folder("planted winmm");
    const std::filesystem::path copy = folder / L"win32_backend_tests.exe";
    ASSERT_TRUE(platform::copy_file(self_program(), copy));
    ASSERT_TRUE(platform::copy_file(self_program().parent_path() / L"planted-winmm.dll", folder / L"winmm.dll"));

    std::optional<platform::Result<platform::ToolRun>> run;
    {
        const NativeWinmmFirst native_first;
        ASSERT_TRUE(native_first.set());
        run = platform::run_tool(platform::path_text(copy), child_args("timer"));
    }
    ASSERT_TRUE(*run) << (*run).error().text;
    EXPECT_EQ(platform::entry_kind(folder / L"winmm.dll.ran"), platform::PathKind::none)
        << "the planted winmm.dll was loaded";
    // timeBeginPeriod(1) and timeEndPeriod(1) are taken; a period of 0 is
    // refused with TIMERR_NOCANDO (97): the system's winmm answered.
    EXPECT_EQ((*run)->out, "0\n0\n97\n");
    EXPECT_EQ((*run)->exit_code, 0u);
}

}  // namespace
