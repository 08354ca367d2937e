// The window icon is the 16-pixel image of the icon group, pixel for pixel.

#include "shell/window_icon.hpp"
#include "support/test_machine.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>

namespace norvik::shell {
namespace {

// The image is compared row by row because the PNG rows lie `rowstride` bytes apart, which may be
// wider than 64, while `window_icon_rgba()` packs 16 rows of 64 bytes (16 pixels of four bytes)
// with nothing between them.
TEST(WindowIcon, MatchesTheSixteenPixelPng) {
    const auto file = test::source_dir() / "src/shell/icons/16x16.png";
    GError* error = nullptr;
    GdkPixbuf* png = gdk_pixbuf_new_from_file(file.c_str(), &error);
    ASSERT_NE(png, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(png), 16);
    EXPECT_EQ(gdk_pixbuf_get_height(png), 16);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(png));
    const auto& rgba = window_icon_rgba();
    const int stride = gdk_pixbuf_get_rowstride(png);
    const guchar* pixels = gdk_pixbuf_get_pixels(png);
    for (int y = 0; y < 16; ++y) {
        // Each row of 64 bytes is checked on its own, so a failure names the row that differs.
        EXPECT_EQ(std::memcmp(pixels + y * stride, rgba.data() + y * 64, 64), 0) << "row " << y;
    }
    g_object_unref(png);
}

}  // namespace
}  // namespace norvik::shell
