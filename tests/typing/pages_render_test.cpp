// Frames of "Pages Scrolling" and "Perspective Scrolling" rendered by the
// host core through the real plug-in and library: when a page or a line
// is on the frame, and where.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/handles.h"
#include "host/core/session.h"
#include "tests/glyph/support.h"

namespace {

using glyphtest::Frame;

// Wraps one host session of the "typing" plug-in over a 30-frame composition. The constructor
// installs the text, set changes parameters by their shown names, and frame renders one frame into
// a fresh buffer and keeps the call's error code in result.
class Render {
public:
    Render(int width, int height, const std::string& rtf) {
        zolhost::Composition comp;
        comp.width = width;
        comp.height = height;
        comp.duration = 30;
        session_ = zolhost::newSession("typing", comp);
        // The text record is 24 header bytes, the first four holding the RTF's length as an int32
        // and the rest zero, followed by the RTF bytes. resetup receives it as a new host handle.
        std::vector<uint8_t> record(24 + rtf.size(), 0);
        const int32_t n = static_cast<int32_t>(rtf.size());
        std::memcpy(record.data(), &n, 4);
        std::memcpy(record.data() + 24, rtf.data(), rtf.size());
        session_->instance->resetup(zolhost::handles::newHostHandle(record));
    }
    void set(const std::vector<std::string>& assignments) { zolhost::applyAssignments(*session_, assignments); }
    // One frame; `downsample` 2 renders it at half resolution.
    Frame frame(PF_Quality quality = PF_Quality_HI, uint32_t downsample = 1) {
        const zolhost::Composition& c = session_->instance->composition();
        // The output is the composition divided by the downsample factor, so 640 x 360 at
        // downsample 2 gives 320 x 180. The half-resolution test checks the width of 320.
        const int w = c.width / static_cast<int>(downsample), h = c.height / static_cast<int>(downsample);
        Frame f(w, h);
        // Every byte starts at 0xCD, so an untouched pixel is never zero. An empty frame therefore
        // has to come from the render itself writing zeros.
        std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0xCD});
        // Pixels are four bytes each and rows are packed with a stride of w * 4, matching the
        // pixelsPerRow that Frame uses for indexing.
        PF_LayerDef world{w, h, w * 4, reinterpret_cast<PF_Pixel*>(f.bytes.data())};
        zolhost::CallOptions o;
        // Both axes get the same scale 1 / downsample, which is how the plug-in is told the frame
        // is at a lower resolution.
        o.downsampleX = o.downsampleY = PF_RationalScale{1, downsample};
        o.quality = quality;
        o.output = &world;
        // The error code is stored rather than asserted, so callers can check result after taking
        // the frame. The frame is returned either way.
        result = session_->instance->send(PF_Cmd_RENDER, o);
        return f;
    }
    PF_Err result = PF_Err_NONE;

private:
    std::unique_ptr<zolhost::Session> session_;
};

// Builds a white Arial RTF of `count` centred lines, "Line number 0", "Line number 1" and so on,
// each ended by \par. The size is given in RTF half-points, so the default 24 is 12 pt.
std::string lines(int count, int halfPoints = 24) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue255;}\\pard\\qc\\f0\\fs" +
                      std::to_string(halfPoints) + "\\cf1 ";
    for (int i = 0; i < count; ++i) rtf += "Line number " + std::to_string(i) + "\\par ";
    return rtf + "}";
}

// Returns true if any pixel in rows [y0, y1) has a nonzero first byte, which is the alpha byte of
// a PF_Pixel. The row range is clamped to the frame.
bool inkIn(const Frame& f, int y0, int y1) {
    for (int y = std::max(0, y0); y < std::min(f.height, y1); ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)] != 0) return true;
    return false;
}

TEST(PagesRender, OnePageEntersLeavesAndIsGoneFromHalfTime) {
    Render r(320, 200, lines(4));
    r.set({"Effect Type=Pages Scrolling", "Scrolling Control=By Phase"});
    struct Row {
        const char* phase;
        bool ink;
    };
    // Four 12-pt lines fit on one 200-pixel page. Ink must show in the first half of the phase and
    // be gone from 0.5 onwards, at both high and low quality.
    for (const Row& row : {Row{"0.2", true}, Row{"0.3", true}, Row{"0.5", false}, Row{"0.75", false}, Row{"1", false}}) {
        r.set({std::string("Phase=") + row.phase});
        for (const PF_Quality q : {PF_Quality_HI, PF_Quality_LO}) {
            const Frame f = r.frame(q);
            EXPECT_EQ(r.result, PF_Err_NONE);
            EXPECT_EQ(f.alphaSum() > 0, row.ink) << "phase " << row.phase;
        }
    }
}

TEST(PagesRender, FadesFollowTheSlot) {
    Render r(320, 200, lines(4));
    r.set({"Effect Type=Pages Scrolling", "Scrolling Control=By Phase", "Phase=0.2"});
    // The static page at phase 0.2 is the reference that both fade sums are divided by.
    const int64_t full = r.frame().alphaSum();
    // f = 0.4 entering, 0.6 leaving: both at 0.8 of full opacity.
    r.set({"First Scrolling Effect=Fade In All"});
    const int64_t in = r.frame().alphaSum();
    r.set({"First Scrolling Effect=Static Screen", "Second Scrolling Effect=Fade Out All", "Phase=0.3"});
    const int64_t out = r.frame().alphaSum();
    EXPECT_NEAR(static_cast<double>(in) / full, 0.8, 0.03);
    EXPECT_NEAR(static_cast<double>(out) / full, 0.8, 0.03);
}

TEST(PagesRender, ThreePagesShowTheLastPageAtTheEnd) {
    // 16-pixel lines on a 60-pixel frame: three lines a page, three pages.
    Render r(320, 60, lines(8));
    r.set({"Effect Type=Pages Scrolling", "Scrolling Control=By Phase", "Phase=1"});
    const Frame end = r.frame();
    EXPECT_GT(end.alphaSum(), 0) << "the last page at the end of its leaving";
    // At the end only the top of the frame carries ink, because the last page's two lines stop
    // short of row 34.
    EXPECT_TRUE(inkIn(end, 0, 30));
    EXPECT_FALSE(inkIn(end, 34, 60)) << "the last page holds two lines";
    r.set({"Phase=0.1"});
    const Frame first = r.frame();
    EXPECT_TRUE(inkIn(first, 34, 60)) << "the first page holds three";
}

TEST(PagesRender, RunAllMovesThePageUpThroughTheFrame) {
    Render r(320, 200, lines(2));
    r.set({"Effect Type=Pages Scrolling", "Scrolling Control=By Phase", "First Scrolling Effect=Run All",
           "Second Scrolling Effect=Run All", "Phase=0.125"});
    int l, t, rr, b;
    ASSERT_TRUE(r.frame().inkBox(l, t, rr, b));
    // Phase 0.125 is a quarter of the page's slot at phase 0.5. Running in from below, the page's
    // ink box must still start in the lower half.
    EXPECT_GE(t, 100) << "half way in, the page starts half way down";
    r.set({"Phase=0.5"});
    EXPECT_EQ(r.frame().alphaSum(), 0);
}

TEST(PerspectiveRender, PhaseZeroDrawsOnlyTheFirstLineAtTheSecondPoint) {
    Render r(640, 360, lines(12, 40));
    r.set({"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=0", "Transparency Zone=0"});
    const Frame f = r.frame();
    int l, t, rr, b;
    ASSERT_TRUE(f.inkBox(l, t, rr, b));
    // "Second Point" at 75 % of 360: one small line just below it.
    EXPECT_GE(t, 260);
    EXPECT_LE(b, 300);
    EXPECT_GT(l, 240);
    EXPECT_LT(rr, 400);
}

// The points are the layer's pixels; at a lower resolution they reach the
// plug-in in the frame's pixels, so the way keeps its place on the picture
// (given in layer pixels, the half frame once showed nothing at all).
TEST(PerspectiveRender, AtHalfResolutionTheWayKeepsItsPlace) {
    Render r(640, 360, lines(12, 40));
    r.set({"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=0.2", "Transparency Zone=0",
           "First Point=320,60", "Second Point=480,300"});
    int l, t, rr, b, hl, ht, hr, hb;
    ASSERT_TRUE(r.frame().inkBox(l, t, rr, b));
    const Frame half = r.frame(PF_Quality_HI, 2);
    ASSERT_EQ(half.width, 320);
    ASSERT_TRUE(half.inkBox(hl, ht, hr, hb)) << "the half frame shows the text";
    // Each side of the half-resolution ink box must lie within 4 pixels of half the
    // full-resolution one.
    EXPECT_NEAR(hl, l / 2, 4);
    EXPECT_NEAR(ht, t / 2, 4);
    EXPECT_NEAR(hr, rr / 2, 4);
    EXPECT_NEAR(hb, b / 2, 4);
}

TEST(PerspectiveRender, PhaseOneDrawsNothing) {
    Render r(640, 360, lines(12, 40));
    r.set({"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=1"});
    EXPECT_EQ(r.frame().alphaSum(), 0);
    // Setting no lines on the way also leaves the frame empty at phase 1.
    r.set({"Numbers of Lines=0"});
    EXPECT_EQ(r.frame().alphaSum(), 0);
}

TEST(PerspectiveRender, NoLinesOnTheWayDrawsOnlyTheLeavingLineAtTheFirstPoint) {
    Render r(640, 360, lines(12, 40));
    // F = 13 x 0.3 = 3.9... : line 2 at "First Point" (25 % of 360), f = 0.9
    // fades it to 0; at 0.25 (F = 3.25) it is at 0.5.
    r.set({"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Numbers of Lines=0", "Phase=0.25"});
    const Frame f = r.frame();
    int l, t, rr, b;
    ASSERT_TRUE(f.inkBox(l, t, rr, b));
    EXPECT_GE(t, 90);
    EXPECT_LE(b, 90 + 40);
    r.set({"Phase=0.3"});
    EXPECT_EQ(r.frame().alphaSum(), 0) << "faded below 0.2: gone";
}

TEST(PerspectiveRender, ParabolaBendsTheWay) {
    Render r(640, 360, lines(30, 40));
    r.set({"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=0.5"});
    const Frame straight = r.frame();
    r.set({"Parabola=on"});
    const Frame bent = r.frame();
    EXPECT_GT(straight.alphaSum(), 0);
    EXPECT_GT(bent.alphaSum(), 0);
    // The whole byte buffers are compared, so any changed pixel counts as a difference.
    EXPECT_NE(straight.bytes, bent.bytes);
    EXPECT_LT(bent.alphaSum(), straight.alphaSum()) << "the fourth power makes the far lines smaller";
}

}  // namespace
