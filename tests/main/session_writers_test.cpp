// Two norvik-invoke processes writing the settings store at the same time.
#include "../support/test_machine.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>

namespace norvik {
namespace {

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line + "\n";
    return text;
}

TEST(SessionWriters, TwoProcessesWritingAtOnceLoseNoKey) {
    test::TestMachine machine;
    test::write_file(machine.data_dir() / "session.json",
                     R"({"preset":"quality","ramdisk":"0","ramdisk_letter":"R"})");
    constexpr int rounds = 2000;
    test::ProgramRun first, second;
    std::thread other([&] {
        second = machine.invoke_run({}, repeated(R"(apply_auto_budget {})", rounds / 4));
    });
    first = machine.invoke_run({}, repeated(R"(set_auto_boost {"on":true})", rounds));
    other.join();

    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(first.out, repeated("ok null", rounds));
    EXPECT_EQ(second.out.find("err "), std::string::npos) << second.out.substr(0, 400);
    EXPECT_EQ(test::read_file(machine.data_dir() / "session.json"),
              R"({"auto_boost":"1","preset":"auto","ramdisk":"0","ramdisk_letter":"R"})");
}

}  // namespace
}  // namespace norvik
