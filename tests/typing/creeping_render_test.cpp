// "Creeping Line" frames rendered by the host core through the real plug-in
// and library: where the ticker's text really lands with measured widths.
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

class CreepingRender {
public:
    CreepingRender(int width, int height) {
        zolhost::Composition comp;
        comp.width = width;
        comp.height = height;
        comp.duration = 60;
        session_ = zolhost::newSession("typing", comp);
        set({"Effect Type=Creeping Line", "Scrolling Control=By Phase"});
    }
    void set(const std::vector<std::string>& assignments) { zolhost::applyAssignments(*session_, assignments); }
    void setText(const std::string& text) {
        std::vector<uint8_t> old;
        ASSERT_EQ(session_->instance->flatten(old), PF_Err_NONE);
        std::vector<uint8_t> record(24 + text.size(), 0);
        const int32_t n = static_cast<int32_t>(text.size());
        std::memcpy(record.data(), &n, 4);
        std::memcpy(record.data() + 24, text.data(), text.size());
        ASSERT_EQ(session_->instance->resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    }
    Frame frame(int k = 0) {
        const zolhost::Composition& c = session_->instance->composition();
        Frame f(c.width, c.height);
        std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0xCD});
        PF_LayerDef world{c.width, c.height, c.width * 4, reinterpret_cast<PF_Pixel*>(f.bytes.data())};
        zolhost::CallOptions o;
        o.frame = k;
        o.quality = PF_Quality_HI;
        o.output = &world;
        EXPECT_EQ(session_->instance->send(PF_Cmd_RENDER, o), PF_Err_NONE);
        return f;
    }

private:
    std::unique_ptr<zolhost::Session> session_;
};

std::string rtf(const std::string& paragraphs) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue255;}" + paragraphs + "}";
}

// Ink of the columns [x0, x1).
int64_t inkOf(const Frame& f, int x0, int x1) {
    int64_t sum = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = std::max(0, x0); x < std::min(f.width, x1); ++x)
            sum += f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)];
    return sum;
}

TEST(CreepingRender, ChoiceOneRunsTheLineFromTheRightEdgeToTheLeft) {
    const int W = 480;
    CreepingRender r(W, 120);
    r.setText(rtf("\\pard\\ql\\f0\\fs40\\cf1 HEAVY NEWS\\par"));
    // At phase 0.4 the whole line is inside: its ink gives its width.
    r.set({"Phase=0.4"});
    const Frame reference = r.frame();
    glyphtest::writePng(reference, glyphtest::outputPath("creeping_choice1_0.4.png"));
    int left, top, right, bottom;
    ASSERT_TRUE(reference.inkBox(left, top, right, bottom));
    // Vertically centred.
    EXPECT_NEAR((top + bottom) / 2.0, 60.0, 6.0);
    // The left end of a line of width w is W - phase (W + w): between two
    // phases the line moves by their difference times W + w, w being the
    // ink's width to the letters' side bearings.
    const double w = right - left;
    ASSERT_GT(w, 100.0);
    ASSERT_LT(w, 250.0);
    for (double phase : {0.1, 0.25, 0.6, 0.7}) {
        r.set({"Phase=" + std::to_string(phase)});
        const Frame f = r.frame();
        int l, t, rr, b;
        ASSERT_TRUE(f.inkBox(l, t, rr, b)) << phase;
        const double moved = (phase - 0.4) * (W + w);
        EXPECT_NEAR(l, left - moved, 4.0) << "phase " << phase;
        if (phase > 0.4) {
            EXPECT_NEAR(rr, right - moved, 4.0) << "phase " << phase;
        } else {
            EXPECT_EQ(rr, W - 1) << "cut by the right edge at phase " << phase;
        }
    }
    r.set({"Phase=0"});
    EXPECT_EQ(r.frame().alphaSum(), 0) << "at phase 0 the line waits beyond the right edge";
    r.set({"Phase=1"});
    EXPECT_EQ(r.frame().alphaSum(), 0) << "at phase 1 it has left";
}

TEST(CreepingRender, ATypedHeadlineWithCursorDrawsTheLastTypedLetterAsABox) {
    CreepingRender r(480, 120);
    r.setText(rtf("\\pard\\qc\\f0\\fs40\\cf1 HEADLINE\\par"));
    // "Type & Creeping Headline": the share is 480 + 2 x 48 + 240, its
    // entering part 408 pixels long; the headline has no plain line before
    // it, so pos = 0.2 x 1296 = 259 types 5 of the 8 letters.
    r.set({"Running Effect=Type & Creeping Headline", "Space Size=10", "Delay=50", "Phase=0.2",
           "Typing Effects=None"});
    const Frame plain = r.frame();
    r.set({"Typing Effects=Cursor"});
    const Frame cursor = r.frame();
    glyphtest::writePng(plain, glyphtest::outputPath("creeping_typed_none.png"));
    glyphtest::writePng(cursor, glyphtest::outputPath("creeping_typed_cursor.png"));
    int l0, t0, r0, b0, l1, t1, r1, b1;
    ASSERT_TRUE(plain.inkBox(l0, t0, r0, b0));
    ASSERT_TRUE(cursor.inkBox(l1, t1, r1, b1));
    EXPECT_EQ(l0, l1) << "the same letters typed from the same place";
    // The inverted letter fills its cell: much more ink in the last letter's
    // columns, the same ink before them.
    const int lastLetter = r0 - 20;
    EXPECT_GT(inkOf(cursor, lastLetter, r1 + 1), 2 * inkOf(plain, lastLetter, r0 + 1));
    EXPECT_NEAR(static_cast<double>(inkOf(cursor, 0, lastLetter - 8)),
                static_cast<double>(inkOf(plain, 0, lastLetter - 8)), 0.02 * inkOf(plain, 0, lastLetter - 8));
}

TEST(CreepingRender, EveryRunningEffectShowsTextSomewhereOnItsWay) {
    CreepingRender r(320, 100);
    r.setText(rtf("\\pard\\ql\\f0\\fs32\\cf1 Plain line\\par\\pard\\qc Centred\\par\\pard\\ql Last one\\par"));
    r.set({"Space Size=10", "Delay=50", "Typing Effects=Direct Fly"});
    for (int v = 1; v <= 26; ++v) {
        r.set({"Running Effect=" + std::to_string(v)});
        int64_t ink = 0;
        for (double phase : {0.05, 0.15, 0.3, 0.45}) {
            r.set({"Phase=" + std::to_string(phase)});
            ink += r.frame().alphaSum();
        }
        EXPECT_GT(ink, 0) << "choice " << v;
    }
}

}  // namespace
