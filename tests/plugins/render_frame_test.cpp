// What the render drivers share: the frame's scale, clearing the output
// and copying the input layer into it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/render_frame.h"

namespace {

TEST(CopyImage, CopiesRowsWithTheirOwnStrides) {
    std::vector<uint8_t> source(3 * 2 * 4);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> destination(5 * 2 * 4, 0);
    CopyImage(destination.data(), source.data(), 2, 2, 20, 12);
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), 8), 0);
    EXPECT_EQ(std::memcmp(destination.data() + 20, source.data() + 12, 8), 0);
    EXPECT_EQ(destination[8], 0);
    EXPECT_EQ(destination[28], 0);
}

TEST(ClearOutput, ClearsEveryRowWithItsPadding) {
    std::vector<uint8_t> pixels(6 * 3 * 4, 0xCD);  // 5 pixels wide, rows of 6
    PF_LayerDef output{5, 3, 6 * 4, reinterpret_cast<PF_Pixel*>(pixels.data())};
    ClearOutput(output);
    for (uint8_t b : pixels) ASSERT_EQ(b, 0);
}

TEST(RenderScaleFor, HalfAFullAndNoLayer) {
    EXPECT_EQ(RenderScaleFor(320, 640), 0.5);
    EXPECT_EQ(RenderScaleFor(640, 640), 1.0);
    EXPECT_EQ(RenderScaleFor(320, 0), 1.0);   // no layer width: drawn at scale 1
    EXPECT_EQ(RenderScaleFor(320, -4), 1.0);
}

TEST(FrameIndexOf, CountsStepsAndSurvivesNoStep) {
    PF_InData in{};
    in.current_time = 3000;
    in.local_time_step = 1000;
    EXPECT_EQ(FrameIndexOf(&in), 3);
    in.local_time_step = 0;
    EXPECT_EQ(FrameIndexOf(&in), 0);
}

}  // namespace
