// The frame-time reader on fixed PresentMon texts.
#include "monitor/frame_time_reader.hpp"
#include "presentmon_headers.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace norvik::monitor {
namespace {


// A 1.x row with the given Dropped and msBetweenPresents fields.
std::string row_1x(const std::string& dropped, const std::string& ms) {
    // Dropped is the seventh field and the frame time the tenth, their places in header_1x, so a
    // test can set just those two.
    return "FiveM_b3095_GTAProcess.exe,11320,0x0000021A6C4F1B30,DXGI,0,0," + dropped +
           ",12.3456789,0.0821," + ms + ",0,Hardware: Independent Flip,1.2031,7.8410,6.9450";
}

// A 2.x row with the given MsBetweenPresents field.
std::string row_2x(const std::string& ms) {
    // The frame time is the eleventh field, where header_2x puts MsBetweenPresents; this form has
    // no Dropped column.
    return "FiveM_b3095_GTAProcess.exe,11320,0x0000021A6C4F1B30,DXGI,0,0,0,"
           "Hardware: Independent Flip,12345.6789,NA," + ms + ",6.9450,0.0821,7.8410";
}

// The buffer hands out its samples as two runs, older then newer; joining them in that order gives
// the samples oldest first.
std::vector<float> contents(const FrameTimeBuffer& buffer) {
    return buffer.with_samples([](const SampleView& samples) {
        std::vector<float> out(samples.older.begin(), samples.older.end());
        out.insert(out.end(), samples.newer.begin(), samples.newer.end());
        return out;
    });
}

// Feeds `text` in pieces of `chunk` bytes and ends the stream.
std::vector<float> read_text(const std::string& text, std::size_t chunk) {
    FrameTimeBuffer buffer;
    FrameTimeReader reader(buffer);
    for (std::size_t at = 0; at < text.size(); at += chunk) {
        // A false from feed means the reader has stopped for good, so the rest of the text is not
        // offered.
        if (!reader.feed(std::string_view(text).substr(at, chunk))) break;
    }
    // finish still runs after a stop, and it is what turns a last line without a line feed into a
    // sample.
    reader.finish();
    return contents(buffer);
}

TEST(ParseFloat, AcceptsTheDecimalFormsAndTheWords) {
    struct Case {
        const char* text;
        float value;
    };
    const Case accepted[] = {
        {"16.7", 16.7f}, {"+5", 5.0f},   {"-5", -5.0f},     {".5", 0.5f},      {"5.", 5.0f},
        {"1e3", 1000.0f}, {"1E-2", 0.01f}, {"2.5e+1", 25.0f}, {"007", 7.0f},
        {"inf", INFINITY}, {"-Infinity", -INFINITY}, {"INF", INFINITY},
    };
    for (const Case& c : accepted) {
        const auto value = parse_float(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        // Exact equality holds because both sides are floats rounded from the same decimal text.
        EXPECT_EQ(*value, c.value) << c.text;
    }
    // NaN is checked apart from the table, since it never compares equal to itself.
    const auto nan = parse_float("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(ParseFloat, RefusesEverythingElse) {
    // Blanks around a number are refused here, so the blanks the CRLF reader case accepts must be
    // trimmed before this parse is reached.
    for (const char* text : {"", "abc", "NA", "1e", "e5", ".", "+", "+-5", "--5", " 5", "5 ", "0x10",
                             "1,5", "1.2.3", "nan(1)", "infinit", "5f", "1e5.0"}) {
        EXPECT_FALSE(parse_float(text).has_value()) << '"' << text << '"';
    }
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::vector<float> samples;
};

// Each case pairs a whole text with the samples expected from it in order; header fields match
// without regard to case but are not trimmed inside the line.
std::vector<ReaderCase> reader_cases() {
    const std::string h1 = header_1x;
    const std::string h2 = header_2x;
    return {
        {"1.x header and rows", h1 + "\n" + row_1x("0", "6.9443") + "\n" + row_1x("0", "16.7") + "\n",
         {6.9443f, 16.7f}},
        {"2.x header and rows", h2 + "\n" + row_2x("6.9443") + "\n" + row_2x("8.33") + "\n",
         {6.9443f, 8.33f}},
        {"lines before the header are ignored",
         "Capture started\n9.5\n" + row_1x("0", "4.0") + "\n" + h1 + "\n" + row_1x("0", "5.0") + "\n",
         {5.0f}},
        {"header in capitals", "A,MSBETWEENPRESENTS\nx,3.5\n", {3.5f}},
        {"header in mixed case", "A,msBETWEENpresents,B\nx,3.5,y\n", {3.5f}},
        {"header field with a blank inside the commas is no header",
         "A, msBetweenPresents\nx,3.5\nA,msBetweenPresents ,B\nx,4.5,y\n", {}},
        {"blanks around the whole header line are trimmed", "  A,msBetweenPresents \nx,4.5\n", {4.5f}},
        {"the header line yields no sample, a second header is a data line",
         "msBetweenPresents,Dropped\nmsBetweenPresents,Dropped\n2.0,0\n", {2.0f}},
        {"the first frame-time column counts", "msBetweenPresents,MsBetweenPresents\n1.0,2.0\n", {1.0f}},
        {"Dropped 1 skips the row, also with blanks",
         h1 + "\n" + row_1x("1", "3.0") + "\n" + row_1x(" 1 ", "4.0") + "\n" + row_1x("\t1", "4.5") + "\n" +
             row_1x("0", "5.0") + "\n",
         {5.0f}},
        {"Dropped other than 1 keeps the row",
         h1 + "\n" + row_1x("1.0", "3.0") + "\n" + row_1x("true", "4.0") + "\n" + row_1x("01", "5.0") + "\n" +
             row_1x("", "6.0") + "\n",
         {3.0f, 4.0f, 5.0f, 6.0f}},
        {"without a Dropped column a 1 skips nothing", "Flag,msBetweenPresents\n1,3.0\n", {3.0f}},
        {"a row too short for the Dropped column still counts", "msBetweenPresents,x,Dropped\n7.0,0\n",
         {7.0f}},
        {"bounds: 0.01 and 9999.9 enter, 0.005 and 10000 do not",
         "msBetweenPresents\n0.005\n0.01\n9999.9\n10000\n1e4\n0.00999\n-5\n", {0.01f, 9999.9f}},
        {"unparsable fields are skipped", "msBetweenPresents\nabc\nNaN\ninf\n-inf\nNA\n\n1e99\n2.0\n",
         {2.0f}},
        {"rows shorter than the frame-time column are skipped", "a,b,msBetweenPresents\n1,2\n1\n1,2,3.0\n",
         {3.0f}},
        {"CRLF line ends and blanks around fields and lines",
         "a,msBetweenPresents\r\nx, 4.25 \r\n  x,5.5\t\r\n", {4.25f, 5.5f}},
        {"a carriage return inside a line is not a line end", "msBetweenPresents\n3.0\r4.0\n5.0\n", {5.0f}},
        {"the last line without a line feed counts", "msBetweenPresents\n2.0\n3.0", {2.0f, 3.0f}},
        {"a line that is not UTF-8 ends the reading",
         "msBetweenPresents\n2.0\n3.0,\xff\n4.0\n", {2.0f}},
        {"UTF-8 beyond ASCII is fine", "Anwendung \xc3\xa4,msBetweenPresents\n\xc3\xa4,2.0\n", {2.0f}},
        {"a line longer than the limit is skipped",
         "msBetweenPresents\n2.0\n" + std::string(MAX_LINE_BYTES + 10, '9') + "\n3.0\n", {2.0f, 3.0f}},
        {"no header at all", row_1x("0", "6.9") + "\n", {}},
    };
}

TEST(FrameTimeReader, CasesInOneFeedAndInSmallPieces) {
    for (const ReaderCase& c : reader_cases()) {
        // A chunk of size + 1 delivers the text in one feed, while 1 and 7 split lines, fields and
        // multibyte sequences at every place.
        for (const std::size_t chunk : {c.text.size() + 1, std::size_t{1}, std::size_t{7}, READ_CHUNK_BYTES}) {
            // std::max keeps the step above zero, where the loop in read_text would never advance.
            EXPECT_EQ(read_text(c.text, std::max<std::size_t>(chunk, 1)), c.samples)
                << c.name << " (pieces of " << chunk << " bytes)";
        }
    }
}

TEST(FrameTimeReader, StopsFeedingAfterInvalidUtf8) {
    FrameTimeBuffer buffer;
    FrameTimeReader reader(buffer);
    EXPECT_TRUE(reader.feed("msBetweenPresents\n2.0\n"));
    // These bytes form no valid UTF-8, so this feed already answers false.
    EXPECT_FALSE(reader.feed("\xc3(\n"));
    // After a refusal every later feed is refused too, and its line is not read.
    EXPECT_FALSE(reader.feed("3.0\n"));
    reader.finish();
    EXPECT_EQ(contents(buffer), std::vector<float>{2.0f});
}

TEST(FrameTimeBuffer, TheSampleAfterAFullBufferRemovesTheOldest) {
    FrameTimeBuffer buffer;
    // The values 1 to MAX_FRAME_SAMPLES fill the buffer exactly, so each sample's age can be read
    // from its value.
    for (std::size_t i = 1; i <= MAX_FRAME_SAMPLES; ++i) buffer.push(static_cast<float>(i));
    EXPECT_EQ(buffer.size(), MAX_FRAME_SAMPLES);
    // Each push into a full buffer removes the oldest, so these two pushes remove 1.0 and 2.0.
    buffer.push(7201.0f);
    buffer.push(7202.0f);
    const std::vector<float> samples = contents(buffer);
    ASSERT_EQ(samples.size(), MAX_FRAME_SAMPLES);
    EXPECT_EQ(samples.front(), 3.0f);
    // With 3 at index 0, index k holds k + 3, so 7200.0 at MAX_FRAME_SAMPLES - 3 ties the limit to
    // 7200 samples.
    EXPECT_EQ(samples[MAX_FRAME_SAMPLES - 3], 7200.0f);
    EXPECT_EQ(samples.back(), 7202.0f);

    // After clear the next push is the only sample, so clear also resets where the kept run
    // begins.
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    buffer.push(1.5f);
    EXPECT_EQ(contents(buffer), std::vector<float>{1.5f});
}

TEST(FrameTimeBuffer, KeepsOrderAcrossTheWrap) {
    FrameTimeBuffer buffer;
    std::vector<float> expected;
    // With a limit of 7200 this pushes 14523 values; only the last 7200, from 7323 to 14522, stay,
    // oldest first.
    for (std::size_t i = 0; i < MAX_FRAME_SAMPLES * 2 + 123; ++i) {
        buffer.push(static_cast<float>(i));
        if (i >= MAX_FRAME_SAMPLES + 123) expected.push_back(static_cast<float>(i));
    }
    EXPECT_EQ(contents(buffer), expected);
}

// The reader thread's body on a real pipe: a child process writing a CSV of
// many read chunks, more rows than the buffer holds.
TEST(ReadFrameTimes, ReadsAChildsOutputToItsEnd) {
    const test::TempDir dir;
    std::string csv = std::string(header_1x) + "\r\n";
    // Every hundredth row is marked Dropped, 73 in all, so 7227 rows are kept; row i carries i as
    // its frame time.
    for (int i = 1; i <= 7300; ++i) csv += row_1x(i % 100 == 0 ? "1" : "0", std::to_string(i)) + "\r\n";
    // Removing the final line feed leaves the last row ending in a lone carriage return, which
    // must still end that line.
    csv.pop_back();  // a last line that ends in a lone carriage return
    test::write_file(dir.path() / "capture.csv", csv);

    const std::vector<std::string> args = {(dir.path() / "capture.csv").string()};
    // cat copies the file to the pipe, so the reader gets a real child's output in whatever pieces
    // the pipe delivers.
    auto child = platform::spawn_with_output("/bin/cat", args);
    ASSERT_TRUE(child.has_value()) << child.error().text;
    auto buffer = std::make_shared<FrameTimeBuffer>();
    read_frame_times(std::move(child->output), buffer);

    const std::vector<float> samples = contents(*buffer);
    // 7227 rows are not dropped; the first 27 of them were pushed out.
    ASSERT_EQ(samples.size(), MAX_FRAME_SAMPLES);
    // The first 27 kept rows, 1 to 27, were pushed out; row 7300 is dropped, so 7299 is the last
    // sample.
    EXPECT_EQ(samples.front(), 28.0f);
    EXPECT_EQ(samples.back(), 7299.0f);
    // A use count of one shows the reader holds no copy of the shared buffer after returning.
    EXPECT_EQ(buffer.use_count(), 1);
}

}  // namespace
}  // namespace norvik::monitor
