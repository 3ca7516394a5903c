// Times, fitting and pixels of the frei0r adapter, without any program.
#include "adapters/frei0r/frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zolfrei0r;

namespace {

struct TimeCase {
    double time;
    Clock clock;
    double fps;
    int32_t duration;
    int32_t frame;
};

// What the programs hand over, as measured: ffmpeg's filter fractional
// milliseconds, its source whole milliseconds, MLT seconds.
const TimeCase kTimes[] = {
    {0, Clock::Milliseconds, 30, 150, 0},
    {33.333333333333336, Clock::Milliseconds, 30, 150, 1},
    {33, Clock::Milliseconds, 30, 150, 1},      // the source rounds 33.3 down
    {67, Clock::Milliseconds, 30, 150, 2},      // and 66.7 up
    {133, Clock::Milliseconds, 30, 150, 4},     // 3.99 frames: rounded, not truncated
    {0.12, Clock::Seconds, 25, 100, 3},
    {0.16, Clock::Seconds, 25, 100, 4},
    {0.35999999999999999, Clock::Seconds, 25, 100, 9},
    {1001.0 / 30000 * 7, Clock::Seconds, 30000.0 / 1001, 100, 7},  // 29.97
    {233, Clock::Milliseconds, 30000.0 / 1001, 100, 7},
    {10, Clock::Seconds, 30, 150, 149},  // past the end: the last frame holds
    {1e6, Clock::Milliseconds, 30, 150, 149},
};

TEST(Frei0rTime, FrameIsTheNearestOfTheProjectRate) {
    for (const TimeCase& c : kTimes) {
        EXPECT_FALSE(impossibleTime(c.time, c.clock)) << c.time;
        EXPECT_EQ(frameAt(secondsOf(c.time, c.clock), c.fps, c.duration), c.frame) << c.time;
    }
}

TEST(Frei0rTime, GarbageTimesAreImpossible) {
    // ffmpeg 5.1's filter at 720x576, 854x480 and 1288x720.
    EXPECT_TRUE(impossibleTime(-3.0744573456182588e+20, Clock::Milliseconds));
    EXPECT_TRUE(impossibleTime(-1, Clock::Seconds));
    EXPECT_TRUE(impossibleTime(std::numeric_limits<double>::quiet_NaN(), Clock::Seconds));
    EXPECT_TRUE(impossibleTime(std::numeric_limits<double>::infinity(), Clock::Milliseconds));
    EXPECT_TRUE(impossibleTime(1e12, Clock::Seconds));
    EXPECT_FALSE(impossibleTime(3600 * 1000.0 * 10, Clock::Milliseconds));  // ten hours in
}

TEST(Frei0rTime, AnImpossibleTimeSwitchesToCountingForGood) {
    FrameClock clock;
    bool switched = false;
    EXPECT_EQ(clock.next(0, Clock::Milliseconds, 30, 150, switched), 0);
    EXPECT_EQ(clock.next(33.3, Clock::Milliseconds, 30, 150, switched), 1);
    EXPECT_FALSE(switched);
    // The third frame asked for is frame 2, whatever the time says.
    EXPECT_EQ(clock.next(-3e20, Clock::Milliseconds, 30, 150, switched), 2);
    EXPECT_TRUE(switched);
    EXPECT_TRUE(clock.counting());
    // A good time later does not switch back: the two would disagree.
    EXPECT_EQ(clock.next(0, Clock::Milliseconds, 30, 150, switched), 3);
    EXPECT_FALSE(switched);

    FrameClock shortOne;
    for (int i = 0; i < 5; ++i) shortOne.next(-1, Clock::Seconds, 30, 3, switched);
    EXPECT_EQ(shortOne.next(-1, Clock::Seconds, 30, 3, switched), 2) << "held at the last frame";
}

struct FitCase {
    int32_t compW, compH;
    uint32_t frameW, frameH;
    Fit fit;
};

const FitCase kFits[] = {
    {1280, 720, 1280, 720, {0, 0, 1280, 720, {1, 1}, {1, 1}}},
    {1280, 720, 640, 360, {0, 0, 640, 360, {1, 2}, {1, 2}}},    // --half
    {1281, 721, 640, 360, {0, 0, 640, 360, {640, 1281}, {360, 721}}},
    {1280, 720, 720, 576, {0, 85, 720, 405, {9, 16}, {9, 16}}},  // PAL: bars above and below
    {1280, 720, 854, 480, {0, 0, 853, 480, {853, 1280}, {2, 3}}},
    {720, 576, 1280, 720, {280, 72, 720, 576, {1, 1}, {1, 1}}},  // larger: full size, centred
    {1280, 720, 1920, 1080, {320, 180, 1280, 720, {1, 1}, {1, 1}}},
    {1280, 720, 1, 1, {0, 0, 1, 1, {1, 1280}, {1, 720}}},
    {100, 1000, 50, 50, {22, 0, 5, 50, {1, 20}, {1, 20}}},
};

TEST(Frei0rFit, CompositionIsFittedAndCentred) {
    for (const FitCase& c : kFits) {
        Fit f = fitComposition(c.compW, c.compH, c.frameW, c.frameH);
        SCOPED_TRACE(std::to_string(c.compW) + "x" + std::to_string(c.compH) + " in " + std::to_string(c.frameW) +
                     "x" + std::to_string(c.frameH));
        EXPECT_EQ(f.x, c.fit.x);
        EXPECT_EQ(f.y, c.fit.y);
        EXPECT_EQ(f.width, c.fit.width);
        EXPECT_EQ(f.height, c.fit.height);
        EXPECT_EQ(f.scaleX.num, c.fit.scaleX.num);
        EXPECT_EQ(f.scaleX.den, c.fit.scaleX.den);
        EXPECT_EQ(f.scaleY.num, c.fit.scaleY.num);
        EXPECT_EQ(f.scaleY.den, c.fit.scaleY.den);
        EXPECT_LE(f.x + f.width, static_cast<int32_t>(c.frameW));
        EXPECT_LE(f.y + f.height, static_cast<int32_t>(c.frameH));
    }
}

struct OverCase {
    uint8_t src[4], dst[4], out[4];
};

const OverCase kOvers[] = {
    {{10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}},   // opaque covers
    {{10, 20, 30, 0}, {200, 100, 50, 255}, {200, 100, 50, 255}},    // transparent shows
    {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 0, 0, 0}},             // nothing over nothing
    {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},       // half red over blue
    {{255, 0, 0, 128}, {0, 0, 0, 0}, {255, 0, 0, 128}},             // straight colour kept
    {{255, 255, 255, 128}, {0, 0, 0, 128}, {170, 170, 170, 192}},   // both half
};

TEST(Frei0rPixels, OverWithStraightAlpha) {
    for (const OverCase& c : kOvers) {
        uint8_t out[4];
        over(c.src, c.dst, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << "channel " << i;
    }
}

// A 4x3 frame with the composition (2x1) in its middle: RGBA in, ARGB in
// the layer, and back out around an untouched border.
TEST(Frei0rPixels, LayerAndResultKeepTheirPlaceAndByteOrder) {
    const uint32_t w = 4, h = 3;
    std::vector<uint8_t> frame(w * h * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
    Fit fit;
    fit.x = 1;
    fit.y = 1;
    fit.width = 2;
    fit.height = 1;
    std::vector<PF_Pixel> layer(2);
    frameToLayer(frame.data(), w, fit, layer.data());
    // Pixel (1,1) is bytes 20..23: red 20, green 21, blue 22, alpha 23.
    EXPECT_EQ(layer[0].alpha, 23);
    EXPECT_EQ(layer[0].red, 20);
    EXPECT_EQ(layer[0].green, 21);
    EXPECT_EQ(layer[0].blue, 22);
    EXPECT_EQ(layer[1].red, 24);

    std::vector<PF_Pixel> world = {PF_Pixel{255, 1, 2, 3}, PF_Pixel{0, 9, 9, 9}};
    std::vector<uint8_t> out(frame.size(), 0xEE);
    worldToFrame(world.data(), fit, frame.data(), false, w, h, out.data());
    for (size_t i = 0; i < out.size(); ++i) {
        if (i >= 20 && i < 24) continue;
        if (i >= 24 && i < 28) continue;
        ASSERT_EQ(out[i], frame[i]) << "byte " << i << " lies outside the effect or under transparency";
    }
    EXPECT_EQ(out[20], 1);
    EXPECT_EQ(out[21], 2);
    EXPECT_EQ(out[22], 3);
    EXPECT_EQ(out[23], 255);
    for (int i = 24; i < 28; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], frame[static_cast<size_t>(i)]);

    // Alone (a source, or "replace"): transparent around the composition.
    worldToFrame(world.data(), fit, frame.data(), true, w, h, out.data());
    for (size_t i = 0; i < out.size(); ++i) {
        if (i >= 20 && i < 24) continue;
        if (i >= 24 && i < 28) {
            EXPECT_EQ(out[i], i == 27 ? 0 : 9);
            continue;
        }
        ASSERT_EQ(out[i], 0) << "byte " << i;
    }
    // In place, as a program may hand the same buffer in and out.
    std::vector<uint8_t> same = frame;
    worldToFrame(world.data(), fit, same.data(), false, w, h, same.data());
    EXPECT_EQ(same[0], frame[0]);
    EXPECT_EQ(same[20], 1);
}

}  // namespace
