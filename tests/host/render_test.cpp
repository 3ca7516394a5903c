// zolhost render and zolhost text end to end: what lands on disk, what is
// said on standard error, and what is left behind when something fails.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------- helpers

const bool kHaveTyping = cli::havePlugin("typing");
// Both flags are computed once, when the test binary starts, by cli::havePlugin. Tests for a
// plug-in the build lacks skip instead of failing.
const bool kHaveMorphing = cli::havePlugin("morphing");

// An unbraced if around GTEST_SKIP(), which returns from the test body. An else written after the
// macro would bind to this if, so where one follows, the macro is placed inside braces.
#define REQUIRE_TYPING \
    if (!kHaveTyping) GTEST_SKIP() << "the typing plug-in is not part of this build"

// Wraps s in single quotes for the shell and turns each quote inside it into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so paths with spaces or quotes reach
// ffmpeg, ffprobe and bash as one argument.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output of a shell command, or nullopt when it failed.
std::optional<std::string> capture(const std::string& cmd) {
    // popen runs the command through the shell. All of its standard output is read before pclose,
    // and a nonzero status from pclose turns the whole result into nullopt, discarding any output
    // already read.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (status != 0) return std::nullopt;
    return out;
}

bool haveFfmpeg() {
    // A function-local static, so the shell check runs once per process. Both tools must resolve,
    // and with their output discarded only the exit status decides.
    static const bool have = capture("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null").has_value();
    return have;
}

#define REQUIRE_FFMPEG \
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed"

// rgba holds width * height pixels, four bytes each in R, G, B, A order, rows from top to bottom
// with no padding.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Decoded independently of the host, with libpng itself.
std::optional<Image> readPng(const std::string& path) {
    // The simplified libpng API needs a zeroed image with its version set before the header is
    // read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Setting the format after the header is read makes libpng convert whatever the file holds to
    // 8-bit RGBA. Tests can then compare raw bytes whatever encoding the host chose.
    image.format = PNG_FORMAT_RGBA;
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Row stride 0 is passed below, so rows are packed and PNG_IMAGE_SIZE is width * height * 4,
    // e.g. 48 * 32 * 4 = 6144 bytes.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// Creates the project with zolhost new. A failure is recorded with EXPECT, so the caller still
// gets the path and fails later on its own checks.
std::string makeProject(const std::string& dir, const std::string& effect, const std::string& size = "48x32",
                        int duration = 8) {
    std::string path = dir + "/project.json";
    cli::Result r = cli::run({"new", effect, "-o", path, "--size", size, "--duration", std::to_string(duration)});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

// Lists the direct entries of dir by name. A std::set ignores directory order, and comparing these
// sets is how the tests prove that no temporary or partial file stayed behind.
std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct Probe {
    // frames starts at -1, so an ffprobe failure or unparsable output never matches an expected
    // count, not even zero.
    int width = 0, height = 0, frames = -1;
    std::string pixFmt, alphaMode;
};

Probe probeVideo(const std::string& path) {
    Probe p;
    // -count_frames makes ffprobe decode the stream and report in nb_read_frames how many frames
    // it actually read.
    std::string cmd =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=width,height,nb_read_frames,pix_fmt:stream_tags=alpha_mode -of json ";
    cmd += quote(path);
    auto out = capture(cmd);
    if (!out) return p;
    // Parsing without exceptions yields a discarded value on bad JSON. That case, or a result with
    // no streams, returns the default Probe.
    json j = json::parse(*out, nullptr, false);
    if (j.is_discarded() || j["streams"].empty()) return p;
    const json& s = j["streams"][0];
    p.width = s.value("width", 0);
    p.height = s.value("height", 0);
    // ffprobe writes nb_read_frames as a JSON string, so it is read as a string and then
    // converted.
    p.frames = std::stoi(s.value("nb_read_frames", std::string("-1")));
    p.pixFmt = s.value("pix_fmt", std::string());
    // alpha_mode sits among the stream's tags, which not every file has, so it is read only when
    // tags are present.
    if (s.contains("tags")) p.alphaMode = s["tags"].value("alpha_mode", std::string());
    return p;
}

// Writes each word as four bytes, least significant first, then appends tail. For example, {3, 0}
// with "abc" gives 03 00 00 00 00 00 00 00 61 62 63, the byte layout the text records are compared
// against.
std::vector<uint8_t> bytesOf(std::initializer_list<int32_t> words, const std::string& tail) {
    std::vector<uint8_t> b;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// ---------------------------------------------------------------- stills

struct StillCase {
    const char* name;
    const char* size;
    // Arguments appended after the output path.
    std::vector<std::string> extra;
    // The size the written picture must have.
    int width, height;
};
// Lets gtest print a case by its name.
void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class Still : public ::testing::TestWithParam<StillCase> {};

// A single .png output gets one picture, even when --frames names a range.
TEST_P(Still, OnePngOfTheRenderSize) {
    REQUIRE_TYPING;
    const StillCase& c = GetParam();
    std::string dir = cli::workDir("still");
    std::string project = makeProject(dir, "typing", c.size);
    std::vector<std::string> args = {"render", project, "-o", dir + "/frame.png"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    cli::Result r = cli::run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Not a terminal: no bar, one summary line.
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    // rfind with position 0 checks that the text starts with the prefix.
    EXPECT_EQ(r.err.rfind("rendered 1 frame in ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(dir + "/frame.png"), std::string::npos) << r.err;
    auto img = readPng(dir + "/frame.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, c.width);
    EXPECT_EQ(img->height, c.height);
    // Only the project and the picture: no temporary left beside it.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"project.json", "frame.png"}));
}

// Half size divides each side by two with integer division: 48x32 gives 24x16, and 49x33 also
// gives 24x16. For 3x1 the division gives 1x0, and the case expects 1x1. The range case still
// writes a single 48x32 picture.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Still,
    ::testing::Values(StillCase{"FullSize", "48x32", {}, 48, 32},
                      StillCase{"Half", "48x32", {"--half"}, 24, 16},
                      StillCase{"HalfOfOddSidesRoundsDown", "49x33", {"--half"}, 24, 16},
                      StillCase{"HalfNeverBelowOnePixel", "3x1", {"--half"}, 1, 1},
                      StillCase{"FirstFrameOfARange", "48x32", {"--frames", "2-5", "--quality", "draft"}, 48, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// Every effect and every effect type draws: a render that exits 0 shows
// ink somewhere in its frame, never a blank picture reported as success.
struct InkCase {
    const char* name;
    const char* effect;
    // "Name=Value" pairs given to zolhost set before the render.
    std::vector<std::string> assignments;
    bool input;  // the layer is a picture of ffmpeg's test source
};
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }

class Ink : public ::testing::TestWithParam<InkCase> {};

TEST_P(Ink, EveryEffectTypeDrawsSomething) {
    const InkCase& c = GetParam();
    // Each case skips on its own when its effect's plug-in is not built.
    if (!cli::havePlugin(c.effect)) GTEST_SKIP() << c.effect << " is not part of this build";
    std::string dir = cli::workDir(std::string("ink_") + c.name);
    std::string project = makeProject(dir, c.effect, "320x180", 30);
    if (!c.assignments.empty()) {
        std::vector<std::string> set{"set", project};
        set.insert(set.end(), c.assignments.begin(), c.assignments.end());
        cli::Result r = cli::run(set);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Frame 10 of a 30-frame composition.
    std::vector<std::string> args{"render", project, "-o", dir + "/f.png", "--frames", "10"};
    if (c.input) {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
        std::string in = dir + "/in.png";
        // One testsrc2 frame at the composition's own size, 320x180, written as a PNG. std::system
        // returning 0 means ffmpeg succeeded.
        ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180 -frames:v 1 " +
                               quote(in))
                                  .c_str()),
                  0);
        args.insert(args.end(), {"--input", in});
    }
    cli::Result r = cli::run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    auto img = readPng(dir + "/f.png");
    ASSERT_TRUE(img);
    size_t inked = 0;
    // Alpha is every fourth byte starting at index 3. A pixel counts as inked when its alpha is
    // nonzero, and more than 50 of the 320 * 180 = 57600 pixels must be.
    for (size_t i = 3; i < img->rgba.size(); i += 4) inked += img->rgba[i] != 0;
    EXPECT_GT(inked, 50u) << c.name << " rendered a blank frame";
}

// The scrolling types are driven by a fixed Phase, morphing gets a Phase of 0.5, and the
// digitalizer gets an input picture to work on.
INSTANTIATE_TEST_SUITE_P(
    Effects, Ink,
    ::testing::Values(
        InkCase{"StaticText", "typing", {"Effect Type=Static Text"}, false},
        InkCase{"Scrolling",
                "typing",
                {"Effect Type=Scrolling", "Scrolling Control=By Phase", "Phase=0.3"},
                false},
        InkCase{"PagesScrolling",
                "typing",
                {"Effect Type=Pages Scrolling", "Scrolling Control=By Phase", "Phase=0.2"},
                false},
        InkCase{"PerspectiveScrolling",
                "typing",
                {"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase", "Phase=0.3"},
                false},
        InkCase{"CreepingLine",
                "typing",
                {"Effect Type=Creeping Line", "Scrolling Control=By Phase", "Phase=0.3"},
                false},
        InkCase{"VerticalLine",
                "typing",
                {"Effect Type=Vertical Line", "Scrolling Control=By Phase", "Phase=0.3"},
                false},
        InkCase{"Morphing", "morphing", {"Phase=0.5"}, false},
        InkCase{"Digitalizer", "digitalizer", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The typing effect's new instance shows its initial text in red at the top
// left. The picture must carry the effect's colours unchanged beside their
// coverage: red in the red channel, and partly covered pixels still full red
// (colours are not premultiplied).
TEST(StillPixels, ChannelsInOrderAndColoursNotPremultiplied) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("pixels");
    std::string project = makeProject(dir, "typing", "320x180");
    // Default settings, 320x180, frame 0.
    ASSERT_EQ(cli::run({"render", project, "-o", dir + "/f.png"}).status, 0);
    auto img = readPng(dir + "/f.png");
    ASSERT_TRUE(img);
    // covered counts pixels with any alpha and partial those with alpha below 255. notRed counts
    // covered pixels whose colour is not exactly 255, 0, 0, and bottomHalf counts covered pixels
    // on row height / 2 (90 of 180) or below.
    int covered = 0, partial = 0, notRed = 0, bottomHalf = 0;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            // Pixel (x, y) starts at byte (y * width + x) * 4, computed in size_t.
            const uint8_t* p = &img->rgba[(static_cast<size_t>(y) * img->width + x) * 4];
            // A fully transparent pixel has no colour to check.
            if (p[3] == 0) continue;
            ++covered;
            partial += p[3] < 255;
            notRed += !(p[0] == 255 && p[1] == 0 && p[2] == 0);
            bottomHalf += y >= img->height / 2;
        }
    }
    EXPECT_GT(covered, 100);
    // At least one partly covered pixel, so the exact-red check also covers antialiased edges.
    // Premultiplied colour there would show red below 255.
    EXPECT_GT(partial, 0);
    EXPECT_EQ(notRed, 0);
    // No ink on the lower half: the text stays at the top.
    EXPECT_EQ(bottomHalf, 0);
}

// ---------------------------------------------------------------- sequences

struct SequenceCase {
    const char* name;
    const char* pattern;
    const char* frames;  // nullptr: the whole duration
    // Exact file names the render must write. The test adds project.json itself.
    std::vector<std::string> expected;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequence, OneFileNamedByItsFrameNumberPerFrame) {
    REQUIRE_TYPING;
    const SequenceCase& c = GetParam();
    std::string dir = cli::workDir("sequence");
    // A duration of 6 gives frames 0 to 5, which is what WholeDurationByDefault lists.
    std::string project = makeProject(dir, "typing", "40x30", 6);
    std::vector<std::string> args = {"render", project, "-o", dir + "/" + c.pattern};
    if (c.frames) args.insert(args.end(), {"--frames", c.frames});
    cli::Result r = cli::run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    std::set<std::string> expected(c.expected.begin(), c.expected.end());
    expected.insert("project.json");
    // Exact equality: no other file, such as a temporary, may remain.
    EXPECT_EQ(filesIn(dir), expected);
    for (const auto& name : c.expected) {
        auto img = readPng(dir + "/" + name);
        ASSERT_TRUE(img) << name;
        EXPECT_EQ(img->width, 40);
        EXPECT_EQ(img->height, 30);
    }
}

// Patterns are printf-like: %04d pads to four digits, %d does not pad, and %% leaves one percent
// sign in the name. Ranges are inclusive, so 2-4 writes three files.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Sequence,
    ::testing::Values(
        SequenceCase{"ZeroPadded", "out_%04d.png", "2-4", {"out_0002.png", "out_0003.png", "out_0004.png"}},
        SequenceCase{"Plain", "f%d.png", "4-5", {"f4.png", "f5.png"}},
        SequenceCase{"SingleFrame", "s_%03d.png", "5", {"s_005.png"}},
        SequenceCase{"WholeDurationByDefault",
                     "all-%d.png",
                     nullptr,
                     {"all-0.png", "all-1.png", "all-2.png", "all-3.png", "all-4.png", "all-5.png"}},
        SequenceCase{"PercentSignKept", "p%%_%02d.png", "0-1", {"p%_00.png", "p%_01.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- videos

struct VideoCase {
    const char* name;
    const char* file;
    const char* size;
    const char* frames;
    // count is the number of frames ffprobe must decode.
    int width, height, count;
    // Whether the stream must carry an alpha channel.
    bool alpha;
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class Video : public ::testing::TestWithParam<VideoCase> {};

TEST_P(Video, EncodedByFfmpegWithEveryFrame) {
    REQUIRE_TYPING;
    REQUIRE_FFMPEG;
    const VideoCase& c = GetParam();
    std::string dir = cli::workDir("video");
    // A 10-frame composition, so a case without --frames expects 10 frames.
    std::string project = makeProject(dir, "typing", c.size, 10);
    std::vector<std::string> args = {"render", project, "-o", dir + "/" + c.file};
    if (c.frames) args.insert(args.end(), {"--frames", c.frames});
    cli::Result r = cli::run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    // Only the finished video remains, with no temporary file beside it.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"project.json", c.file}));
    Probe p = probeVideo(dir + "/" + c.file);
    EXPECT_EQ(p.frames, c.count);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    if (c.alpha) {
        // Alpha is accepted either from a pixel format whose name contains an a, such as yuva420p,
        // or from an alpha_mode tag of 1.
        EXPECT_TRUE(p.pixFmt.find('a') != std::string::npos || p.alphaMode == "1") << p.pixFmt;
    }
}

// Ranges are inclusive: 3-7 gives 5 frames, 0-3 gives 4, and 2-4 gives 3. The odd 47x31 case
// expects 48x32.
INSTANTIATE_TEST_SUITE_P(
    Formats, Video,
    ::testing::Values(VideoCase{"Mp4WholeDuration", "out.mp4", "48x32", nullptr, 48, 32, 10, false},
                      // 4:2:0 needs even sides: an odd composition is padded.
                      VideoCase{"Mp4OddSizePadded", "odd.mp4", "47x31", "3-7", 48, 32, 5, false},
                      VideoCase{"MovKeepsAlpha", "out.mov", "48x32", "0-3", 48, 32, 4, true},
                      VideoCase{"WebmKeepsAlpha", "out.webm", "48x32", "0-3", 48, 32, 4, true},
                      VideoCase{"Gif", "out.gif", "48x32", "2-4", 48, 32, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- raw frames on a pipe

// `-o -` writes each frame's RGBA bytes, rows top to bottom, frame after
// frame, and nothing else on standard output: the same bytes as the PNG
// frames of the same render, decoded by libpng.
struct PipeCase {
    const char* name;
    const char* frames;
    std::vector<std::string> extra;
    // Size of each frame and the number of frames.
    int width, height, count;
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class Pipe : public ::testing::TestWithParam<PipeCase> {};

// A typing project whose text scrolls through the picture, so that frames
// differ from one another and a frame out of order shows.
std::string movingProject(const std::string& dir, const std::string& size, int duration) {
    // Phase is keyed to 0.2 at frame 0 and to 0.6 at the last frame, duration - 1. For a 12-frame
    // project the second key is Phase@11.
    std::string project = makeProject(dir, "typing", size, duration);
    cli::Result r = cli::run({"set", project, "Effect Type=Scrolling", "Scrolling Control=By Phase", "Phase@0=0.2",
                              "Phase@" + std::to_string(duration - 1) + "=0.6"});
    EXPECT_EQ(r.status, 0) << r.err;
    return project;
}

TEST_P(Pipe, RawRgbaFramesAreThoseOfThePngs) {
    REQUIRE_TYPING;
    const PipeCase& c = GetParam();
    std::string dir = cli::workDir("pipe");
    // 162x92 halves to 81x46.
    std::string project = movingProject(dir, "162x92", 12);
    std::vector<std::string> args = {"render", project, "-o", "-", "--frames", c.frames};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    cli::Result piped = cli::run(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(cli::lines(piped.err), 1) << piped.err;
    // The summary names standard output as the destination.
    EXPECT_NE(piped.err.find("to standard output"), std::string::npos) << piped.err;
    // Nothing was written beside the project.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"project.json"}));

    // The same render as pictures, in one process.
    std::vector<std::string> pictures = {"render", project, "-o", dir + "/f_%02d.png", "--frames", c.frames};
    // Only --half is carried over, since it changes the pixels while --jobs must not, so the
    // pictures come from one process.
    for (const auto& e : c.extra)
        if (e == "--half") pictures.push_back(e);
    cli::Result r = cli::run(pictures);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    std::set<std::string> frames;
    // After the piped render the folder held only project.json, so every other name is one of this
    // render's PNGs.
    for (const auto& name : filesIn(dir))
        if (name != "project.json") frames.insert(name);
    ASSERT_EQ(static_cast<int>(frames.size()), c.count);
    std::vector<uint8_t> previous;
    int differing = 0, inked = 0;
    // Two-digit names sort in frame order while frame numbers stay below 100. The highest here is
    // 9.
    for (const auto& name : frames) {  // f_00.png, f_01.png, ...: in frame order
        auto img = readPng(dir + "/" + name);
        ASSERT_TRUE(img) << name;
        ASSERT_EQ(img->width, c.width);
        ASSERT_EQ(img->height, c.height);
        expected.append(img->rgba.begin(), img->rgba.end());
        // Counts neighbouring frames that differ. The first frame has nothing before it.
        differing += !previous.empty() && previous != img->rgba;
        // A frame counts once as soon as any of its pixels has nonzero alpha.
        for (size_t i = 3; i < img->rgba.size(); i += 4)
            if (img->rgba[i] != 0) {
                ++inked;
                break;
            }
        previous = img->rgba;
    }
    // Raw output is width * height * 4 bytes per frame with no row padding. Range gives 162 * 92 *
    // 4 * 7 = 417312 bytes; HalfSize gives 81 * 46 * 4 * 4 = 59616.
    ASSERT_EQ(piped.out.size(), static_cast<size_t>(c.width) * c.height * 4 * c.count);
    // The comparison goes through EXPECT_TRUE so a mismatch prints a short message rather than
    // both byte strings.
    EXPECT_TRUE(piped.out == expected) << "the raw frames differ from the pictures";
    // Not a comparison of blank frames, and in a range the order matters.
    EXPECT_GT(inked, 0);
    if (c.count > 1) {
        EXPECT_GT(differing, 0);
    }
}

// Frames for the pipe are any --frames value. Counts follow inclusive ranges: 2-8 gives 7, 1-4
// gives 4.
INSTANTIATE_TEST_SUITE_P(
    Renders, Pipe,
    ::testing::Values(PipeCase{"OneFrame", "5", {}, 162, 92, 1},
                      PipeCase{"Range", "2-8", {}, 162, 92, 7},
                      // Odd sides: rows are exactly 81 pixels, no padding.
                      PipeCase{"HalfSize", "1-4", {"--half"}, 81, 46, 4},
                      // 7 frames over 2 workers: the parent puts them in order.
                      PipeCase{"TwoJobs", "0-6", {"--jobs", "2"}, 162, 92, 7},
                      PipeCase{"TwoJobsHalf", "3-9", {"--jobs", "2", "--half"}, 81, 46, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader stops early (`| head -c 100`): one line, status 1, no crash
// from the closed pipe, the private folders gone.
class ClosedPipe : public ::testing::TestWithParam<int> {};

TEST_P(ClosedPipe, OneLineStatusOneAndNoPrivateFolderLeft) {
    REQUIRE_TYPING;
    const int jobs = GetParam();
    std::string dir = cli::workDir("closed_pipe");
    // A fresh folder passed as XDG_RUNTIME_DIR, so any private folders the render makes there can
    // be checked afterwards.
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    // 300 frames of 320 * 180 * 4 = 230400 bytes each, far more than head takes, so zolhost is
    // still writing when the pipe closes.
    std::string project = movingProject(dir, "320x180", 300);
    std::string err = dir + "/render.err";
    // bash is needed for PIPESTATUS. wc -c prints how many bytes head passed on, then
    // PIPESTATUS[0] prints the exit status of zolhost, the first command in the pipeline.
    // zolhost's standard error goes to render.err.
    std::string cmd = "env -u ZOL_PLUGIN_DIR XDG_RUNTIME_DIR=" + quote(runtime) + " " + quote(ZOLHOST) +
                      " render " + quote(project) + " -o - --jobs " + std::to_string(jobs) + " 2>" + quote(err) +
                      " | head -c 100 | wc -c; echo \"${PIPESTATUS[0]}\"";
    // The whole command is quoted once more so that bash -c receives it as one argument.
    auto out = capture("bash -c " + quote(cmd));
    ASSERT_TRUE(out);
    // What head passed on, then zolhost's own status.
    EXPECT_EQ(*out, "100\n1\n");
    std::string said = cli::readFile(err);
    EXPECT_EQ(cli::lines(said), 1) << said;
    // The line starts with this prefix and goes on to say how far the render got.
    EXPECT_EQ(said.rfind("zolhost: standard output was closed after ", 0), 0u) << said;
    EXPECT_NE(said.find("of 300 frames; the render stopped"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(runtime)) << "a private folder was left";
    // render.err is the only new file, so no partial output stayed in the folder.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"project.json", "runtime", "render.err"}));
}

// One process and two worker processes, named Jobs1 and Jobs2.
INSTANTIATE_TEST_SUITE_P(Jobs, ClosedPipe, ::testing::Values(1, 2),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

// ---------------------------------------------------------------- failures

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // after "render PROJECT"; {dir} is the test's folder
    const char* says;               // part of the one line on standard error
    // Extra "NAME=value" environment entries for zolhost.
    std::vector<std::string> env = {};
    bool needsFfmpeg = false;  // ffmpeg must be installed for the case to mean what it says
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Replaces only the first {dir} in each argument with the test's folder.
std::vector<std::string> expand(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> out;
    for (std::string a : args) {
        if (size_t at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir);
        out.push_back(a);
    }
    return out;
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, OneLineStatusOneAndNothingLeftBehind) {
    REQUIRE_TYPING;
    const FailureCase& c = GetParam();
    if (c.needsFfmpeg && !haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    std::string dir = cli::workDir("failure");
    std::string project = makeProject(dir, "typing", "32x24", 8);
    // notafolder is a plain file made before the snapshot. Cases use it where a folder or a
    // picture is expected.
    cli::writeFile(dir + "/notafolder", "x");
    // The snapshot is taken after setup, so any file a failed render leaves shows up as a
    // difference.
    auto before = filesIn(dir);
    std::vector<std::string> args = {"render", project};
    auto rest = expand(c.args, dir);
    args.insert(args.end(), rest.begin(), rest.end());
    cli::Result r = cli::run(args, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    // The single line starts with "zolhost: ".
    EXPECT_EQ(r.err.rfind("zolhost: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(filesIn(dir), before);
}

// The project has 8 frames, 0 to 7, so 3-8 reports "last frame 7". The FfmpegMissing cases hide
// ffmpeg by setting PATH to a folder that does not exist. InputNotAPicture needs ffmpeg present so
// that the error is the failed decode and not a missing ffmpeg.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    ::testing::Values(
        FailureCase{"MissingFolderPng", {"-o", "{dir}/nowhere/out.png"}, "does not exist"},
        FailureCase{"MissingFolderSequence", {"-o", "{dir}/nowhere/out_%03d.png"}, "does not exist"},
        FailureCase{"FileAsFolderMp4", {"-o", "{dir}/notafolder/out.mp4"}, "not a folder"},
        FailureCase{"OutputIsAFolder", {"-o", "{dir}"}, "cannot tell what to write"},
        FailureCase{"UnknownKind", {"-o", "{dir}/out.jpg"}, "cannot tell what to write"},
        FailureCase{"PatternNotPng", {"-o", "{dir}/out_%03d.mp4"}, "must end in .png"},
        FailureCase{"TwoNumbers", {"-o", "{dir}/out_%d_%d.png"}, "one frame number"},
        FailureCase{"FramesBackwards", {"-o", "{dir}/out.png", "--frames", "5-2"}, "ends before it starts"},
        FailureCase{"FramesPastTheEnd", {"-o", "{dir}/out.png", "--frames", "3-8"}, "last frame 7"},
        FailureCase{"FramesNotANumber", {"-o", "{dir}/out.png", "--frames", "x"}, "--frames must be"},
        FailureCase{"FramesOpenEnd", {"-o", "{dir}/out.png", "--frames", "2-"}, "--frames must be"},
        FailureCase{"FramesNegative", {"-o", "{dir}/out.png", "--frames", "-1"}, "--frames"},
        FailureCase{"FramesThreeParts", {"-o", "{dir}/out.png", "--frames", "1-2-3"}, "--frames must be"},
        FailureCase{"QualityUnknown", {"-o", "{dir}/out.png", "--quality", "best"}, "--quality"},
        FailureCase{"NoOutput", {}, "--output"},
        FailureCase{"FfmpegMissingForVideo", {"-o", "{dir}/out.mp4"}, "ffmpeg is not installed or not on PATH",
                    {"PATH=/nonexistent"}},
        FailureCase{"FfmpegMissingForInput", {"-o", "{dir}/out.png", "--input", "{dir}/notafolder"},
                    "ffmpeg is not installed or not on PATH", {"PATH=/nonexistent"}},
        FailureCase{"InputMissing", {"-o", "{dir}/out.png", "--input", "{dir}/none.png"}, "no such file"},
        FailureCase{"InputNotAPicture", {"-o", "{dir}/out.mp4", "--input", "{dir}/notafolder"},
                    "cannot decode the input", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no plug-in: the project file does not exist.
TEST(RenderFailure, MissingProjectIsOneLine) {
    std::string dir = cli::workDir("missing");
    cli::Result r = cli::run({"render", dir + "/none.json", "-o", dir + "/out.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("none.json"), std::string::npos) << r.err;
    // Nothing is written when the project cannot be read.
    EXPECT_TRUE(filesIn(dir).empty());
}

// A plug-in whose render fails: the error names it, and neither the file
// nor the temporary one ffmpeg was writing stays.
struct PluginFailureCase {
    const char* name;
    const char* output;
    // The output kind is encoded by ffmpeg, so the case skips when ffmpeg is missing.
    bool needsFfmpeg;
};
void PrintTo(const PluginFailureCase& c, std::ostream* os) { *os << c.name; }

class PluginFailure : public ::testing::TestWithParam<PluginFailureCase> {};

TEST_P(PluginFailure, RenderErrorLeavesNoFile) {
    if (GetParam().needsFfmpeg && !haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    std::string dir = cli::workDir("plugin_failure");
    std::string project = dir + "/probe.json";
    // ZOL_PROBE_PLUGIN is passed where other tests give an effect name.
    ASSERT_EQ(cli::run({"new", ZOL_PROBE_PLUGIN, "-o", project, "--size", "16x16", "--duration", "4"}).status, 0);
    auto before = filesIn(dir);
    // PROBE_FAIL=11 makes the probe refuse command 11 with the message "probe told to fail"
    // whenever the host sends it.
    cli::Result r = cli::run({"render", project, "-o", dir + "/" + GetParam().output}, {"PROBE_FAIL=11"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    // The line must carry both the host's words about frame 0 and the probe's own return_msg.
    EXPECT_NE(r.err.find("render of frame 0 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("probe told to fail"), std::string::npos) << r.err;
    // Neither the output nor any temporary remains.
    EXPECT_EQ(filesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PluginFailure,
                         ::testing::Values(PluginFailureCase{"Png", "out.png", false},
                                           PluginFailureCase{"Sequence", "out_%d.png", false},
                                           PluginFailureCase{"Mp4", "out.mp4", true},
                                           PluginFailureCase{"Webm", "out.webm", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe checks every in_data it gets: a half-size render with an input
// layer must still hand it a complete one.
TEST(RenderProbe, HalfSizeWithAnInputLayerGetsCompleteInData) {
    // No REQUIRE_TYPING: only the probe plug-in and ffmpeg are used.
    REQUIRE_FFMPEG;
    std::string dir = cli::workDir("probe_half");
    std::string project = dir + "/probe.json";
    ASSERT_EQ(cli::run({"new", ZOL_PROBE_PLUGIN, "-o", project, "--size", "20x10", "--duration", "3"}).status, 0);
    // 0.1 s of testsrc at 30 frames a second, at 64x48, a different size from the 20x10
    // composition.
    std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:d=0.1:r=30 ";
    make += quote(dir + "/in.mp4");
    ASSERT_TRUE(capture(make));
    // The probe returns an error for any call whose in_data is incomplete, so status 0 means every
    // call passed its checks.
    cli::Result r = cli::run({"render", project, "-o", dir + "/o_%d.png", "--half", "--input", dir + "/in.mp4"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f < 3; ++f) {
        auto img = readPng(dir + "/o_" + std::to_string(f) + ".png");
        ASSERT_TRUE(img);
        // 20x10 at half size is 10x5.
        EXPECT_EQ(img->width, 10);
        EXPECT_EQ(img->height, 5);
    }
}

// ---------------------------------------------------------------- input layer

// The probe plug-in's frame is its input layer as the host handed it.
class InputLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also skips the test body. Each test gets its own folder and a
        // 10-frame probe project at 32x24.
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
        dir_ = cli::workDir("input");
        project_ = dir_ + "/project.json";
        cli::Result r = run({"new", ZOL_PROBE_PLUGIN, "-o", project_, "--size", "32x24", "--duration", "10"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    cli::Result run(const std::vector<std::string>& args) { return cli::run(args); }

    // Makes a test picture or video with ffmpeg's test source.
    std::string source(const std::string& name, const std::string& lavfi, const std::string& extra = "") {
        // lavfi is quoted, but extra is inserted as is so that it can hold several options, such
        // as "-frames:v 1".
        std::string path = dir_ + "/" + name;
        std::string cmd = "ffmpeg -v error -y -f lavfi -i ";
        cmd += quote(lavfi);
        cmd += " ";
        cmd += extra;
        cmd += " ";
        cmd += quote(path);
        EXPECT_TRUE(capture(cmd)) << cmd;
        return path;
    }

    // Renders frames into a pattern with a fresh prefix r0_, r1_, ... so renders never overwrite
    // each other, then reads back one frame. The third render's frame 3 is r2_3.png.
    Image render(const std::string& input, const std::string& frames, int frame) {
        std::string out = dir_ + "/r" + std::to_string(counter_++) + "_%d.png";
        cli::Result r = run({"render", project_, "-o", out, "--frames", frames, "--input", input});
        EXPECT_EQ(r.status, 0) << r.err;
        // counter_ - 1 is the prefix used just above.
        std::string file = dir_ + "/r" + std::to_string(counter_ - 1) + "_" + std::to_string(frame) + ".png";
        auto img = readPng(file);
        EXPECT_TRUE(img) << file;
        // Any failure gives an empty Image, so later comparisons fail instead of reading a missing
        // value.
        return img.value_or(Image{});
    }

    std::string dir_, project_;
    int counter_ = 0;
};

// An empty image is never opaque, so a failed render cannot pass. Otherwise every alpha byte must
// be 255.
bool opaque(const Image& img) {
    if (img.rgba.empty()) return false;
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

TEST_F(InputLayer, VideoFramesFollowTheCompositionAndTheLastOneHolds) {
    // Six frames at the composition's rate, each one different.
    std::string video = source("in.mp4", "testsrc=s=64x48:r=30:d=0.2");
    Image first = render(video, "0-9", 0);
    Image third = render(video, "0-9", 3);
    Image fifth = render(video, "0-9", 5);
    Image eighth = render(video, "0-9", 8);
    // The 64x48 video is scaled to the 32x24 composition.
    EXPECT_EQ(first.width, 32);
    EXPECT_EQ(first.height, 24);
    EXPECT_TRUE(opaque(first));
    EXPECT_NE(first.rgba, third.rgba);
    EXPECT_NE(third.rgba, fifth.rgba);
    // Past its end the video holds its last frame.
    EXPECT_EQ(eighth.rgba, fifth.rgba);
    // A range that starts later still sees the video's frame of that time.
    EXPECT_EQ(render(video, "3-4", 3).rgba, third.rgba);
    // A render of frame 8 alone also shows the held last frame.
    EXPECT_EQ(render(video, "8", 8).rgba, fifth.rgba);
}

TEST_F(InputLayer, StillImageOnEveryFrameScaledToTheRenderSize) {
    // -frames:v 1 writes a single still picture.
    std::string still = source("in.png", "testsrc=s=64x48", "-frames:v 1");
    Image a = render(still, "0-9", 0);
    Image b = render(still, "0-9", 9);
    EXPECT_TRUE(opaque(a));
    // The first and last frames match: the still shows unchanged on every frame.
    EXPECT_EQ(a.rgba, b.rgba);
    cli::Result r = run({"render", project_, "-o", dir_ + "/half.png", "--half", "--input", still});
    ASSERT_EQ(r.status, 0) << r.err;
    auto half = readPng(dir_ + "/half.png");
    ASSERT_TRUE(half);
    // 32x24 halves to 16x12.
    EXPECT_EQ(half->width, 16);
    EXPECT_EQ(half->height, 12);
    EXPECT_TRUE(opaque(*half));
}

// ---------------------------------------------------------------- independence

// Frames depend on the time only: a frame rendered alone, again, or as part
// of a range has the same bytes.
struct IndependenceCase {
    const char* name;
    std::vector<std::string> assignments;
    std::vector<std::string> extra;
    // Whether frames 3 and 7 must differ, which proves the pictures compared are not blank.
    bool moves;
};
void PrintTo(const IndependenceCase& c, std::ostream* os) { *os << c.name; }

class Independence : public ::testing::TestWithParam<IndependenceCase> {};

TEST_P(Independence, FrameAloneTwiceAndInARangeAreTheSame) {
    REQUIRE_TYPING;
    const IndependenceCase& c = GetParam();
    std::string dir = cli::workDir("independence");
    // 12 frames, 0 to 11. Frame 7 lies inside the range 3-9.
    std::string project = makeProject(dir, "typing", "96x54", 12);
    if (!c.assignments.empty()) {
        std::vector<std::string> set = {"set", project};
        set.insert(set.end(), c.assignments.begin(), c.assignments.end());
        ASSERT_EQ(cli::run(set).status, 0);
    }
    // Each render gets the case's extra arguments, so all three use the same quality and size.
    auto render = [&](const std::string& out, const std::string& frames) {
        std::vector<std::string> args = {"render", project, "-o", dir + "/" + out, "--frames", frames};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        cli::Result r = cli::run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    render("alone.png", "7");
    render("again.png", "7");
    // With %02d, frame 7 of the range is seq_07.png and frame 3 is seq_03.png.
    render("seq_%02d.png", "3-9");
    auto alone = readPng(dir + "/alone.png");
    auto again = readPng(dir + "/again.png");
    auto inRange = readPng(dir + "/seq_07.png");
    auto earlier = readPng(dir + "/seq_03.png");
    ASSERT_TRUE(alone && again && inRange && earlier);
    EXPECT_EQ(alone->rgba, again->rgba);
    EXPECT_EQ(alone->rgba, inRange->rgba);
    // Where the text moves, another frame differs: the comparison above is
    // not between two empty pictures.
    if (c.moves) {
        EXPECT_NE(alone->rgba, earlier->rgba);
    }
}

// Defaults does not move, so only equality is checked. The by-phase case keys Phase from 0 at
// frame 0 to 1 at frame 11.
INSTANTIATE_TEST_SUITE_P(
    Settings, Independence,
    ::testing::Values(IndependenceCase{"Defaults", {}, {}, false},
                      // Fast enough to move a whole pixel between frames at half size.
                      IndependenceCase{"ScrollingBySpeedHalf",
                                       {"Effect Type=Scrolling", "Speed (Pixs/Frame)=4"},
                                       {"--half"},
                                       true},
                      IndependenceCase{"ScrollingByPhaseDraft",
                                       {"Effect Type=Scrolling", "Scrolling Control=By Phase", "Phase@0=0",
                                        "Phase@11=1"},
                                       {"--quality", "draft"},
                                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- zolhost text

TEST(Text, TypingRecordTakesTheFileAndDropsItsCache) {
    REQUIRE_TYPING;
    std::string dir = cli::workDir("text_typing");
    std::string project = makeProject(dir, "typing");
    // A minimal RTF with one font and two paragraphs.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Line one\\par Line two}";
    cli::writeFile(dir + "/t.rtf", rtf);
    cli::Result r = cli::run({"text", project, dir + "/t.rtf"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful text command prints nothing on standard error.
    EXPECT_EQ(r.err, "");
    auto bytes = cli::sequenceData(project);
    // The record must be the text's byte length, five zero words, then the RTF bytes exactly as
    // written, after a 24-byte header.
    EXPECT_EQ(bytes, bytesOf({static_cast<int32_t>(rtf.size()), 0, 0, 0, 0, 0}, rtf));
    // The new text renders.
    r = cli::run({"render", project, "-o", dir + "/t.png"});
    EXPECT_EQ(r.status, 0) << r.err;
}

struct MorphTextCase {
    const char* name;
    bool first, second;  // which texts are given
    // The texts the record must hold after the command.
    std::string expectFirst, expectSecond;
};
void PrintTo(const MorphTextCase& c, std::ostream* os) { *os << c.name; }

class MorphText : public ::testing::TestWithParam<MorphTextCase> {};

TEST_P(MorphText, SecondTextThroughItsOption) {
    if (!kHaveMorphing) GTEST_SKIP() << "the morphing plug-in is not part of this build";
    const MorphTextCase& c = GetParam();
    std::string dir = cli::workDir("text_morph");
    std::string project = makeProject(dir, "morphing");
    // The record a new morphing project starts with.
    auto before = cli::sequenceData(project);
    // At least the three 4-byte words of its header.
    ASSERT_GE(before.size(), 12u);
    cli::writeFile(dir + "/a.txt", "Alpha text");
    cli::writeFile(dir + "/b.txt", "Second one!");
    std::vector<std::string> args = {"text", project, dir + "/a.txt"};
    if (c.second) args.insert(args.end(), {"--second", dir + "/b.txt"});
    ASSERT_EQ(cli::run(args).status, 0);
    auto after = cli::sequenceData(project);
    // Expected record: the first text's length, the second text's length, a zero word, then both
    // texts back to back.
    EXPECT_EQ(after, bytesOf({static_cast<int32_t>(c.expectFirst.size()),
                              static_cast<int32_t>(c.expectSecond.size()), 0},
                             c.expectFirst + c.expectSecond));
}

// In FirstOnly, the expected second text is the one the new project's record already held.
INSTANTIATE_TEST_SUITE_P(Texts, MorphText,
                         ::testing::Values(MorphTextCase{"BothTexts", true, true, "Alpha text", "Second one!"},
                                           // The new record's own second text stays.
                                           MorphTextCase{"FirstOnly", true, false, "Alpha text",
                                                         "Vellomarchen Quillarine"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextFailureCase {
    const char* name;
    const char* effect;
    std::vector<std::string> args;  // after "text PROJECT"
    const char* says;
};
void PrintTo(const TextFailureCase& c, std::ostream* os) { *os << c.name; }

class TextFailure : public ::testing::TestWithParam<TextFailureCase> {};

TEST_P(TextFailure, OneLineAndTheProjectUnchanged) {
    const TextFailureCase& c = GetParam();
    std::string effect = c.effect;
    if ((effect == "typing" && !kHaveTyping) || (effect == "morphing" && !kHaveMorphing))
        GTEST_SKIP() << "the plug-in is not part of this build";
    std::string dir = cli::workDir("text_failure");
    // The probe project is made from the probe plug-in's path without size or duration. Typing and
    // morphing projects come from makeProject at the same project.json path.
    std::string project = effect == "probe" ? dir + "/project.json" : makeProject(dir, effect);
    if (effect == "probe") {
        ASSERT_EQ(cli::run({"new", ZOL_PROBE_PLUGIN, "-o", project}).status, 0);
    }
    cli::writeFile(dir + "/a.txt", "text");
    // A byte snapshot of the project, which the failed text command must leave unchanged.
    std::string saved = cli::readFile(project);
    std::vector<std::string> args = {"text", project};
    auto rest = expand(c.args, dir);
    args.insert(args.end(), rest.begin(), rest.end());
    cli::Result r = cli::run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(cli::readFile(project), saved);
}

// The cases cover a missing text file, --second given for typing, a missing second file, and an
// effect that keeps no text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFailure,
    ::testing::Values(TextFailureCase{"MissingFile", "typing", {"{dir}/none.rtf"}, "no such file"},
                      TextFailureCase{"SecondForTyping", "typing", {"{dir}/a.txt", "--second", "{dir}/a.txt"},
                                      "--second is for the morphing effect"},
                      TextFailureCase{"MissingSecond", "morphing", {"{dir}/a.txt", "--second", "{dir}/none"},
                                      "no such file"},
                      TextFailureCase{"EffectWithoutText", "probe", {"{dir}/a.txt"}, "keeps no text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The engine's caches may keep what one frame built for the next frames on
// the same layout document; none of it may show. Each case renders a range
// of frames in one process with the caches on and compares it with the
// same range drawn with them off (ZOL_NO_CACHE=1), and a later part of the
// range rendered alone (caches built by fewer frames) with its slice.
struct CachedFramesCase {
    const char* name;
    const char* effect;
    std::vector<std::string> assignments;
    std::vector<std::string> extra;  // render arguments
};
void PrintTo(const CachedFramesCase& c, std::ostream* os) { *os << c.name; }

class CachedFrames : public ::testing::TestWithParam<CachedFramesCase> {};

TEST_P(CachedFrames, AreTheFramesDrawnWithoutCaches) {
    const CachedFramesCase& c = GetParam();
    // REQUIRE_TYPING is in braces because the macro's unbraced if would otherwise take the else
    // that follows.
    if (std::string(c.effect) == "typing") {
        REQUIRE_TYPING;
    } else if (!kHaveMorphing) {
        GTEST_SKIP() << "the morphing plug-in is not part of this build";
    }
    std::string dir = cli::workDir(std::string("cached-") + c.name);
    const int frames = 8;
    // 8 frames at 240x100.
    std::string project = makeProject(dir, c.effect, "240x100", frames);
    // Letters that repeat, in two faces and sizes, white and coloured.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
        "{\\colortbl;\\red250\\green250\\blue250;\\red255\\green200\\blue0;}"
        "\\pard\\ql\\f0\\fs28\\cf1 see the seas, seven seas\\par"
        "\\pard\\qc\\f1\\fs36\\cf2 tea, tee, ten tents\\par}";
    for (const char* name : {"first.rtf", "second.rtf"}) {
        // Binary mode writes the RTF bytes unchanged.
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << rtf;
    }
    std::vector<std::string> text = {"text", project, dir + "/first.rtf"};
    if (std::string(c.effect) == "morphing") text.insert(text.end(), {"--second", dir + "/second.rtf"});
    cli::Result r = cli::run(text);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> set = {"set", project};
    set.insert(set.end(), c.assignments.begin(), c.assignments.end());
    r = cli::run(set);
    ASSERT_EQ(r.status, 0) << r.err;

    // Renders a range to standard output with the case's extra arguments and the given
    // environment, and returns the raw bytes.
    auto render = [&](const std::string& range, const std::vector<std::string>& env) {
        std::vector<std::string> args = {"render", project, "-o", "-", "--frames", range};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        cli::Result out = cli::run(args, env);
        EXPECT_EQ(out.status, 0) << out.err;
        return out.out;
    };
    const std::string cached = render("0-7", {});
    const std::string uncached = render("0-7", {"ZOL_NO_CACHE=1"});
    // 240 * 100 * 4 = 96000 bytes a frame, 768000 for all eight.
    const size_t frameBytes = 240u * 100u * 4u;
    ASSERT_EQ(cached.size(), frameBytes * frames);
    EXPECT_TRUE(cached == uncached) << "frames drawn with the caches differ from those drawn without";
    // Frames 5-7 rendered alone must equal the full render from byte 5 * 96000 = 480000 onward.
    const std::string tail = render("5-7", {});
    EXPECT_TRUE(tail == cached.substr(5 * frameBytes)) << "frames 5-7 drawn alone differ";
    // Two processes, each drawing every other frame with caches of its own.
    std::vector<std::string> split = {"render", project, "-o", "-", "--frames", "0-7", "--jobs", "2"};
    split.insert(split.end(), c.extra.begin(), c.extra.end());
    // Same range and arguments with --jobs 2.
    cli::Result parallel = cli::run(split);
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    EXPECT_TRUE(parallel.out == cached) << "frames drawn by two processes differ";
    // Not a comparison of blank frames.
    size_t inked = 0;
    // frameBytes is a multiple of 4, so i = 3, 7, ... lands on the alpha byte of every pixel of
    // every frame.
    for (size_t i = 3; i < cached.size(); i += 4) inked += cached[i] != 0;
    EXPECT_GT(inked, 0u);
}

// Cases cover the typing types, with and without draft quality, and morphing. Each scrolling case
// keys Phase at frames 0 and 7 so the eight frames differ.
INSTANTIATE_TEST_SUITE_P(
    Renders, CachedFrames,
    ::testing::Values(
        CachedFramesCase{"Scrolling4x", "typing", {"Effect Type=Scrolling", "Scrolling Control=By Phase",
                                                  "Phase@0=0.3", "Phase@7=0.5"}, {}},
        CachedFramesCase{"Static8x", "typing", {"Effect Type=Static Text", "Hight Quality of Antialiasing=on"}, {}},
        CachedFramesCase{"StaticDirect", "typing", {"Effect Type=Static Text"}, {"--quality", "draft"}},
        CachedFramesCase{"InvertedLetters", "typing", {"Effect Type=Static Text", "Random Invert=Apply to Letters",
                                                      "Invert Density=0.5"}, {}},
        CachedFramesCase{"PagesLetters", "typing", {"Effect Type=Pages Scrolling", "Scrolling Control=By Phase",
                                                   "Phase@0=0.02", "Phase@7=0.4",
                                                   "First Scrolling Effect=Type By Letter",
                                                   "Typing Effects=Direct Fly"}, {}},
        CachedFramesCase{"PagesPrintByLines", "typing", {"Effect Type=Pages Scrolling", "Scrolling Control=By Phase",
                                                        "Phase@0=0.02", "Phase@7=0.3",
                                                        "First Scrolling Effect=Print By Lines"}, {}},
        CachedFramesCase{"Perspective", "typing", {"Effect Type=Perspective Scrolling", "Scrolling Control=By Phase",
                                                  "Phase@0=0.3", "Phase@7=0.6"}, {}},
        CachedFramesCase{"MorphingAll", "morphing", {"Effect Type=Morphing All", "Scrolling Control=By Phase",
                                                    "Phase@0=0.2", "Phase@7=0.8"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
