// The frame scope is the only writer of the engine's settings: it sets all
// of them at the start of a frame and leaves nothing behind at its end.
#include <gtest/gtest.h>

#include "glyph/frame_scope.h"
#include "tests/glyph/support.h"

namespace {

glyph::FrameSetup morphingSetup() {
    glyph::FrameSetup setup;
    setup.renderScale = 0.5;
    setup.oversampling = 8;
    setup.highQuality = true;
    setup.invertSeed = 12;
    setup.directionAngle = 120.0f;
    setup.jitter.frameIndex = 7;
    setup.jitter.offsetType = 3;
    setup.jitter.offsetValue = 2.5f;
    setup.rules = glyph::EngineRules::Morphing;
    return setup;
}

TEST(FrameScope, SetsEveryValueOfTheFrameAndResetsThemAtItsEnd) {
    glyphtest::SettingsScope clean;
    // Left over from a previous writer: the scope must not keep any of it.
    glyph::detail::writableGlyphSettings().charScale = 3.0f;
    const glyph::LineEntry table[2] = {{10, 20, 0, 0, 0, 0, 20}, {30, 40, 20, 0, 1, 0, 60}};
    {
        glyph::FrameScope scope(morphingSetup());
        const glyph::GlyphRenderSettings& s = glyph::glyphSettings();
        EXPECT_EQ(s.renderScale, 0.5);
        EXPECT_EQ(s.oversampling, 8);
        EXPECT_TRUE(s.highQuality);
        EXPECT_EQ(s.charScale, 1.0f);
        EXPECT_EQ(s.invertSeed, 12);
        EXPECT_EQ(s.directionAngle, 120.0f);
        EXPECT_EQ(s.jitter.frameIndex, 7);
        EXPECT_EQ(s.jitter.offsetType, 3);
        EXPECT_EQ(s.jitter.offsetValue, 2.5f);
        EXPECT_EQ(s.rules, glyph::EngineRules::Morphing);
        EXPECT_EQ(s.lineTable, nullptr);
        // The oversampled path's table is ready: 0xFF holds four and four.
        EXPECT_EQ(s.nibbleCounts[0xFF], 4 * 256 + 4);
        EXPECT_EQ(s.nibbleCounts[0x10], 1 * 256 + 0);

        scope.setLineTable(table, 2);
        EXPECT_EQ(s.lineTable, table);
        EXPECT_EQ(s.lineCount, 2);
        scope.setLineTable(table, 0);
        EXPECT_EQ(s.lineTable, nullptr);
        EXPECT_EQ(s.lineCount, 0);
        scope.setLineTable(table, 2);
        scope.setCharScale(1.5f);
        EXPECT_EQ(s.charScale, 1.5f);
    }
    const glyph::GlyphRenderSettings& s = glyph::glyphSettings();
    EXPECT_EQ(s.rules, glyph::EngineRules::Typing) << "the next frame must not inherit the morphing rules";
    EXPECT_EQ(s.lineTable, nullptr);
    EXPECT_EQ(s.lineCount, 0);
    EXPECT_EQ(s.renderScale, 1.0);
    EXPECT_EQ(s.charScale, 1.0f);
    EXPECT_FALSE(s.highQuality);
    EXPECT_EQ(s.jitter.offsetType, 1);
}

TEST(FrameScope, TheDirectPathLeavesTheNibbleTableAlone) {
    glyphtest::SettingsScope clean;
    glyph::FrameSetup setup;
    setup.highQuality = false;
    glyph::FrameScope scope(setup);
    EXPECT_EQ(glyph::glyphSettings().nibbleCounts[0xFF], 0);
}

}  // namespace
