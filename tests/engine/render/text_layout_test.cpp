// Text measurement and wrapping with the shipped DejaVu fonts, without a window: what the
// interface layout relies on, French accents included.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/render/font_library.hpp"

namespace velmora::engine {
namespace {

TEST(FontLibrary, ShippedFontsMeasureFrenchText) {
    FontLibrary& fonts = FontLibrary::shared();
    ASSERT_TRUE(fonts.has_font(DEFAULT_FONT));
    ASSERT_TRUE(fonts.has_font(BOLD_FONT));
    const Vec2 small = fonts.measure("", 14, "Épée légère");
    const Vec2 large = fonts.measure("", 28, "Épée légère");
    EXPECT_GT(small.x, 40);
    EXPECT_NEAR(large.x / small.x, 2.0, 0.25);
    EXPECT_EQ(small.y, fonts.line_height("", 14));
    EXPECT_GT(fonts.measure(BOLD_FONT, 14, "Épée légère").x, small.x);
    // Accented letters are real glyphs, not one box per byte.
    EXPECT_NEAR(fonts.measure("", 14, "é").x, fonts.measure("", 14, "e").x, 2.0);
    EXPECT_EQ(fonts.measure("", 14, "").x, 0);
}

TEST(FontLibrary, WrapsAtSpacesAndCutsLongWords) {
    FontLibrary& fonts = FontLibrary::shared();
    const std::string text = "Le héros ramène une épée forgée à l'été dernier";
    const double width = fonts.measure("", 14, "Le héros ramène").x + 1;
    const auto lines = fonts.wrap("", 14, text, width);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Le héros ramène");
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(fonts.measure("", 14, line).x, width) << line;
        EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);

    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    const double e_width = fonts.measure("", 14, "ééé").x + 0.5;
    const std::vector<Case> cases = {
        {"un\ndeux", 0, {"un", "deux"}},           // no width: only explicit breaks
        {"un\n\ndeux", 1000, {"un", "", "deux"}},  // empty lines are kept
        {"", 1000, {""}},
        {"éééééé", e_width, {"ééé", "ééé"}},  // a word wider than the line is cut between letters
    };
    for (const auto& c : cases) EXPECT_EQ(fonts.wrap("", 14, c.text, c.width), c.lines) << c.text;
}

TEST(FontLibrary, MissingFontLogsOnceAndFallsBackToTheDefault) {
    FontLibrary fonts;
    LogCapture log;
    EXPECT_FALSE(fonts.has_font("Fonts/Inexistante"));
    EXPECT_TRUE(log.contains("Fonts/Inexistante"));
    EXPECT_EQ(fonts.measure("Fonts/Inexistante", 14, "abc").x, fonts.measure("", 14, "abc").x);
    fonts.measure("Fonts/Inexistante", 20, "abc");
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_EQ(fonts.font("../../etc/passwd", 14), fonts.font("", 14));  // refused path, default font
}

}  // namespace
}  // namespace velmora::engine
