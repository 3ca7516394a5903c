// Frames of "ZOL Morphing" rendered by the host core through the real
// plug-in and library: what the user sees of the ten effect types at the
// ends and in the middle of the transition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/core/handles.h"
#include "host/core/session.h"
#include "host/core/work_folder.h"
#include "platform/win/testhooks.h"
#include "tests/glyph/support.h"

namespace {

using glyphtest::Frame;

std::string rtf(const std::string& body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
           "{\\colortbl;\\red0\\green0\\blue255;\\red230\\green0\\blue0;}" + body + "}";
}
// Two lines in blue Arial, and two in red, larger Times: different lengths,
// faces, sizes and colours.
const std::string kFirst = rtf("\\pard\\f0\\fs40\\cf1 Hello Wor\\par\\pard\\qc\\f0\\fs40\\cf1 MORPH 26\\par");
const std::string kSecond = rtf("\\pard\\f1\\fs56\\cf2 Goodbye Earth\\par\\pard\\qc\\f1\\fs56\\cf2 QUILLARINE\\par");

const char* const kTypes[] = {"No Effect",     "Scrolling",           "Ordered Scrolling",
                              "Lines Scrolling", "Lines Ordered Scrolling", "Scrolling All",
                              "Ordered Scrolling All", "Morphing", "Lines Morphing", "Morphing All"};

class MorphRender {
public:
    explicit MorphRender(int width = 480, int height = 160, double fps = 30.0) {
        zolhost::Composition comp;
        comp.width = width;
        comp.height = height;
        comp.duration = 90;
        comp.fps = fps;
        session_ = zolhost::newSession("morphing", comp);
        set({"Kerning Type=By First Text", "Scrolling Control=By Phase"});
    }

    zolhost::Instance& instance() { return *session_->instance; }
    void set(const std::vector<std::string>& assignments) { zolhost::applyAssignments(*session_, assignments); }

    // Both texts, as the edit command leaves them in the record.
    void setTexts(const std::string& first, const std::string& second) {
        std::vector<uint8_t> old;
        ASSERT_EQ(instance().flatten(old), PF_Err_NONE);
        std::vector<uint8_t> record(12 + first.size() + second.size(), 0);
        const int32_t a = static_cast<int32_t>(first.size()), b = static_cast<int32_t>(second.size());
        std::memcpy(record.data(), &a, 4);
        std::memcpy(record.data() + 4, &b, 4);
        std::memcpy(record.data() + 12, first.data(), first.size());
        std::memcpy(record.data() + 12 + first.size(), second.data(), second.size());
        ASSERT_EQ(instance().resetup(zolhost::handles::newHostHandle(record)), PF_Err_NONE);
    }

    // One frame; the world starts filled with garbage, which the effect
    // must clear.
    Frame frame(int k, PF_Quality quality = PF_Quality_HI, const PF_LayerDef* input = nullptr) {
        const zolhost::Composition& c = instance().composition();
        Frame f(c.width, c.height);
        std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0xCD});
        PF_LayerDef world{c.width, c.height, c.width * 4, reinterpret_cast<PF_Pixel*>(f.bytes.data())};
        zolhost::CallOptions o;
        o.frame = k;
        o.quality = quality;
        o.output = &world;
        o.input = input;
        lastResult = instance().send(PF_Cmd_RENDER, o);
        return f;
    }
    Frame at(const std::string& type, double phase, int k = 0, PF_Quality quality = PF_Quality_HI) {
        set({"Effect Type=" + type, "Phase=" + std::to_string(phase)});
        return frame(k, quality);
    }

    PF_Err lastResult = PF_Err_NONE;

private:
    std::unique_ptr<zolhost::Session> session_;
};

void save(const Frame& f, const std::string& name) { glyphtest::writePng(f, glyphtest::outputPath(name)); }

// Mean red, green and blue of the ink, weighted by alpha.
struct Tint {
    double r = 0, g = 0, b = 0;
};
Tint tintOf(const Frame& f, int y0 = 0, int y1 = 1 << 30) {
    Tint t;
    double w = 0;
    for (int y = std::max(0, y0); y < std::min(f.height, y1); ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* p = f.bytes.data() + 4 * (static_cast<size_t>(y) * f.pixelsPerRow + x);
            w += p[0];
            t.r += p[0] * p[1];
            t.g += p[0] * p[2];
            t.b += p[0] * p[3];
        }
    if (w > 0) t = {t.r / w, t.g / w, t.b / w};
    return t;
}

// Rows that hold ink, as runs [top, bottom].
std::vector<std::pair<int, int>> inkRows(const Frame& f) {
    std::vector<std::pair<int, int>> runs;
    bool in = false;
    for (int y = 0; y < f.height; ++y) {
        bool ink = false;
        for (int x = 0; x < f.width && !ink; ++x) ink = f.bytes[4 * (static_cast<size_t>(y) * f.pixelsPerRow + x)] != 0;
        if (ink && !in) runs.push_back({y, y});
        if (ink) runs.back().second = y;
        in = ink;
    }
    return runs;
}

// Share of pixels whose alpha differs by more than 40.
double differing(const Frame& a, const Frame& b) {
    int n = 0;
    for (size_t i = 0; i < a.bytes.size(); i += 4) n += std::abs(a.bytes[i] - b.bytes[i]) > 40;
    return static_cast<double>(n) / (a.bytes.size() / 4);
}

TEST(MorphRender, AtPhaseZeroEveryTypeShowsTheFirstTextOnTheSecondTextsLines) {
    MorphRender r;
    r.setTexts(kFirst, kSecond);
    const Frame reference = r.at("No Effect", 0.0);
    save(reference, "phase0_no_effect.png");
    const auto rows = inkRows(reference);
    ASSERT_EQ(rows.size(), 2u);
    const Tint t = tintOf(reference);
    EXPECT_LT(t.r, 30);
    EXPECT_GT(t.b, 200) << "the first text's blue";
    // The second text's line steps (28-point Times) and sizes: lines about
    // 37 pixels apart, capitals about 26 high.
    EXPECT_NEAR(rows[1].first - rows[0].first, 37, 6);
    EXPECT_NEAR(rows[0].second - rows[0].first, 26, 6);
    for (const char* type : kTypes) {
        const Frame f = r.at(type, 0.0);
        EXPECT_EQ(r.lastResult, PF_Err_NONE);
        const auto typeRows = inkRows(f);
        ASSERT_EQ(typeRows.size(), 2u) << type;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(typeRows[k].first, rows[k].first, 3) << type;
            EXPECT_NEAR(typeRows[k].second, rows[k].second, 3) << type;
        }
        EXPECT_GT(tintOf(f).b, 200) << type;
        EXPECT_LT(differing(f, reference), 0.01) << type;
    }
}

TEST(MorphRender, AtPhaseOneTheMorphingTypesShowTheSecondText) {
    // Same lengths, no blanks: every character has a partner.
    MorphRender r;
    r.setTexts(rtf("\\pard\\f0\\fs40\\cf1 HOW\\par\\pard\\f0\\fs40\\cf1 ABC\\par"),
               rtf("\\pard\\f1\\fs56\\cf2 WEB\\par\\pard\\f1\\fs56\\cf2 XYZ\\par"));
    const Frame second = r.at("No Effect", 1.0);
    save(second, "phase1_no_effect.png");
    ASSERT_GT(second.inkedPixels(), 500);
    for (const char* type : {"Morphing", "Lines Morphing", "Morphing All", "Scrolling", "Lines Scrolling"}) {
        const Frame f = r.at(type, 1.0);
        save(f, std::string("phase1_") + type + ".png");
        EXPECT_LT(differing(f, second), 0.002) << type;
        const Tint t = tintOf(f);
        EXPECT_GT(t.r, 200) << type;
        EXPECT_LT(t.b, 30) << type;
    }
}

TEST(MorphRender, AFinishedMorphingAllLeavesTheSecondTextsSpacesBlank) {
    MorphRender r;
    r.setTexts(rtf("\\pard\\f1\\fs56\\cf1 SOMEWHAT\\par"), rtf("\\pard\\f1\\fs56\\cf2 ON TO  IT\\par"));
    const Frame second = r.at("No Effect", 1.0);
    const Frame all = r.at("Morphing All", 1.0);
    save(all, "morphing_all_phase1_spaces.png");
    // A period of this size covers some 25 pixels; three would show.
    EXPECT_LT(differing(all, second) * all.width * all.height, 12) << "no periods where the second text has spaces";
    // Just before the end the letters that go away are periods.
    EXPECT_GT(differing(r.at("Morphing All", 0.999), second) * all.width * all.height, 40);
}

TEST(MorphRender, BySpeedTheProgressIsTheSpeedSummedOverTheEarlierFrames) {
    MorphRender r;
    r.setTexts(kFirst, kSecond);
    r.set({"Effect Type=Morphing", "Scrolling Control=By Phase", "Phase=0"});
    const Frame start = r.frame(0);
    r.set({"Phase=1"});
    const Frame end = r.frame(0);
    // The second text is some 75 pixels high: 100 a frame is through it
    // after one frame, and frame 0 has not moved.
    r.set({"Scrolling Control=By Speed", "Speed (Pixs/Frame)=100"});
    EXPECT_EQ(r.frame(0).bytes, start.bytes);
    EXPECT_EQ(r.frame(1).bytes, end.bytes);
    EXPECT_EQ(r.frame(20).bytes, end.bytes);
    // Backwards it never starts.
    r.set({"Speed (Pixs/Frame)=-5"});
    EXPECT_EQ(r.frame(20).bytes, start.bytes);
    // Slowly: half-way after about 37 pixels, as "Phase" 0.5 would be.
    r.set({"Speed (Pixs/Frame)=1"});
    const Frame slow = r.frame(37);
    EXPECT_NE(slow.bytes, start.bytes);
    EXPECT_NE(slow.bytes, end.bytes);
}

TEST(MorphRender, TextsWithDifferentLineCountsDrawTheSmallerCount) {
    MorphRender r(480, 240);
    r.setTexts(rtf("\\pard\\f0\\fs40\\cf1 one\\par two\\par three\\par"), rtf("\\pard\\f1\\fs40\\cf2 uno\\par"));
    for (const char* type : kTypes)
        for (double phase : {0.0, 0.5, 1.0}) {
            const Frame f = r.at(type, phase);
            int left, top, right, bottom;
            ASSERT_TRUE(f.inkBox(left, top, right, bottom)) << type << " " << phase;
            // One line of 20-point text; a second would reach below 45.
            EXPECT_LT(bottom, 36) << type << " " << phase;
        }
}

TEST(MorphRender, ScrollingAllNeverSettlesWhileScrollingDoes) {
    MorphRender r;
    r.setTexts(kFirst, kSecond);
    r.set({"Scrolling Speed=100"});
    const Frame second = r.at("No Effect", 1.0);
    const Frame settled = r.at("Scrolling", 1.0, 5);
    EXPECT_LT(differing(settled, second), 0.002);
    const Frame all5 = r.at("Scrolling All", 1.0, 5), all6 = r.at("Scrolling All", 1.0, 6);
    save(all5, "scrolling_all_phase1.png");
    EXPECT_GT(differing(all5, second), 0.01);
    EXPECT_GT(differing(all5, all6), 0.01) << "the codes run on";
}

TEST(MorphRender, ScrollingSpeedSetsHowOftenTheCodesChange) {
    MorphRender r;  // 30 frames a second
    r.setTexts(kFirst, kSecond);
    r.set({"Scrolling Speed=100"});
    Frame previous = r.at("Scrolling All", 0.5, 10);
    for (int k = 11; k < 14; ++k) {
        const Frame f = r.at("Scrolling All", 0.5, k);
        EXPECT_GT(differing(f, previous), 0.002) << k;
        previous = f;
    }
    // At 0 a code holds for fps + 1 frames: frames 31 to 61 share one tick.
    r.set({"Scrolling Speed=0"});
    const Frame a = r.at("Scrolling All", 0.5, 31), b = r.at("Scrolling All", 0.5, 61);
    const Frame c = r.at("Scrolling All", 0.5, 62);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_GT(differing(b, c), 0.002);
}

TEST(MorphRender, OrderedScrollingOfIdenticalTextsDrawsTheFirstText) {
    MorphRender r;
    const std::string words = "\\pard\\f0\\fs40\\cf1 Same words\\par";
    r.setTexts(rtf(words), rtf("\\pard\\f0\\fs40\\cf2 Same words\\par"));
    for (const char* type : {"Ordered Scrolling", "Lines Ordered Scrolling", "Ordered Scrolling All"})
        for (double phase : {0.3, 1.0}) {
            const Frame f = r.at(type, phase);
            ASSERT_GT(f.inkedPixels(), 100) << type;
            const Tint t = tintOf(f);
            EXPECT_GT(t.b, 200) << type << " " << phase << ": the first text's colour";
            EXPECT_LT(t.r, 30) << type << " " << phase;
        }
}

TEST(MorphRender, TheOrderedTypesArriveAtTheSecondTextInItsColour) {
    MorphRender r;
    r.setTexts(kFirst, kSecond);
    for (const char* choice : {"First Color", "Second Color", "Morphing Color", "Random Color", "Custom Color"}) {
        r.set({std::string("Morphing Color=") + choice});
        for (const char* type : {"Ordered Scrolling", "Lines Ordered Scrolling", "Ordered Scrolling All"}) {
            const Frame f = r.at(type, 1.0);
            const Tint t = tintOf(f);
            EXPECT_GT(t.r, 200) << type << " " << choice;
            EXPECT_LT(t.b, 30) << type << " " << choice;
        }
    }
}

TEST(MorphRender, TheColourChoiceTintsTheChangingCharacters) {
    MorphRender r;
    r.setTexts(rtf("\\pard\\f0\\fs60\\cf1 WWWW\\par"), rtf("\\pard\\f0\\fs60\\cf2 MMMM\\par"));
    auto tint = [&](const std::string& choice) {
        r.set({"Morphing Color=" + choice, "Custom Color=#00C800"});
        return tintOf(r.at("Morphing All", 0.5));
    };
    const Tint first = tint("First Color"), second = tint("Second Color"), mixed = tint("Morphing Color");
    const Tint custom = tint("Custom Color"), random = tint("Random Color");
    // "First Color" is the second text's colour and "Second Color" the
    // first's, as the effect always had it.
    EXPECT_GT(first.r, 200);
    EXPECT_GT(second.b, 200);
    EXPECT_NEAR(mixed.r, 115, 12);
    EXPECT_NEAR(mixed.b, 127, 12);
    EXPECT_GT(custom.g, 180);
    EXPECT_LT(custom.r + custom.b, 30);
    EXPECT_FALSE(std::abs(random.r - mixed.r) < 5 && std::abs(random.b - mixed.b) < 5);
}

TEST(MorphRender, AFileThatCannotBeCreatedShowsTheInputLayerAndWarns) {
    MorphRender r(64, 80);
    r.setTexts(kFirst, kSecond);
    // A folder where the second interchange file would go, in the process's
    // private folder, where the plug-in writes beside itself.
    const std::filesystem::path blocker =
        std::filesystem::path(zolhost::WorkFolder::forPlugins(zolhost::pluginDirectory())->path()) / "stream2.tmp";
    std::filesystem::remove(blocker);
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    std::vector<uint8_t> input(64 * 80 * 4);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7);
    PF_LayerDef layer{64, 80, 64 * 4, reinterpret_cast<PF_Pixel*>(input.data())};
    ZolClearMessageBoxes();
    r.set({"Effect Type=Morphing", "Phase=0.5"});
    const Frame f = r.frame(0, PF_Quality_HI, &layer);
    std::filesystem::remove(blocker);
    EXPECT_EQ(r.lastResult, PF_Err_NONE);
    EXPECT_EQ(f.bytes, input);
    ASSERT_EQ(ZolMessageBoxes().size(), 1u);
    EXPECT_EQ(ZolMessageBoxes()[0].caption, "Morthing Break");
    EXPECT_EQ(ZolMessageBoxes()[0].text, "You have a problem with creation file 'stream.tmp' or 'stream2.tmp'");
    EXPECT_EQ(ZolMessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(ZolMessageBoxes()[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    // The next frame finds its files again.
    EXPECT_GT(r.frame(0).inkedPixels(), 0);
}

}  // namespace
