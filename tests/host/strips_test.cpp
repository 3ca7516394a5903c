// zolhost's commands for the effects' own controls end to end: the strips
// drawn into pictures, clicks at the edges of the buttons, presets saved
// from one project and loaded into another, refused preset files, and the
// desktop's file type for presets.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace {

namespace fs = std::filesystem;

// Packed RGB, 3 bytes per pixel, rows top to bottom with no padding, as readPng fills it with row
// stride 0.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Returns 0xRRGGBB. For example, pixel (2, 1) in a 64-wide image starts at byte (1 * 64 + 2) *
    // 3 = 198.
    uint32_t at(int x, int y) const {
        size_t k = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[k]} << 16) | (uint32_t{rgb[k + 1]} << 8) | rgb[k + 2];
    }
    // Counts pixels in columns [x0, x1) over the full height whose colour differs from kPanel, so
    // 0 means the band shows only panel.
    int drawnIn(int x0, int x1) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != kPanel;
        return n;
    }
    static constexpr uint32_t kPanel = 0x232323;
};

// Uses libpng's simplified API. begin reads the header; setting the format to RGB before finish
// makes libpng convert any source format to 3 bytes per pixel. Returns nullopt if either step
// fails.
std::optional<Image> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Sized after the format is set, so the buffer matches RGB output rather than the file's own
    // format.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// Makes a 64x36 project with duration 4 through the CLI. A failed run is recorded as a test
// failure, but the path is still returned, so later steps fail on their own.
std::string newProject(const std::string& dir, const std::string& effect, const std::string& name = "p.zolproj") {
    std::string path = dir + "/" + name;
    cli::Result r = cli::run({"new", effect, "-o", path, "--size", "64x36", "--duration", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

// Collects each parameter's "value" from show's JSON in order, so index i is parameter i, as the
// preset tests index it.
nlohmann::json values(const std::string& project) {
    cli::Result r = cli::run({"show", project});
    EXPECT_EQ(r.status, 0) << r.err;
    nlohmann::json out = nlohmann::json::array();
    const nlohmann::json shown = nlohmann::json::parse(r.out);
    for (const auto& p : shown["params"]) out.push_back(p["value"]);
    return out;
}

// Extra environment given to the click runs below; with it, an opening click reports the file it
// opened, which the test reads from stdout.
const std::vector<std::string> kRecordOnly{"ZOL_SHELL_RECORD_ONLY=1"};

class StripCommandTest : public ::testing::TestWithParam<std::string> {};

// Expected layout of the 1000x25 title strip: light text in the first 100 columns, the help
// picture in 110..130, the about picture in 150..183, and untouched panel in 130..150 and from 183
// to the end.
TEST_P(StripCommandTest, TitleStripPictureOnTheDarkPanel) {
    if (!cli::havePlugin(GetParam())) GTEST_SKIP();
    std::string dir = cli::workDir("strip-" + GetParam());
    std::string project = newProject(dir, GetParam());
    cli::Result r = cli::run({"strip", project, "-o", dir + "/title.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto img = readPng(dir + "/title.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1000);
    EXPECT_EQ(img->height, 25);
    int light = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 100; ++x) light += (img->at(x, y) >> 16) > 0x80;
    EXPECT_GT(light, 20) << "light title text";
    EXPECT_GT(img->drawnIn(110, 130), 100) << "help picture";
    EXPECT_GT(img->drawnIn(150, 183), 100) << "about picture";
    EXPECT_EQ(img->drawnIn(130, 150), 0);
    EXPECT_EQ(img->drawnIn(183, 1000), 0);
    // The help picture's top-left pixel must be the panel colour, so its background is not painted
    // over the panel.
    EXPECT_EQ(img->at(110, 0), Image::kPanel) << "the help picture's background leaves the panel visible";
}

// Columns just outside and just inside each button: from the expected outputs, help answers
// 110..130 and about answers 142..192. The project file must come through all clicks byte for
// byte.
TEST_P(StripCommandTest, ClicksAtTheButtonEdges) {
    if (!cli::havePlugin(GetParam())) GTEST_SKIP();
    std::string dir = cli::workDir("click-" + GetParam());
    std::string project = newProject(dir, GetParam());
    const std::string before = cli::readFile(project);
    const struct {
        int x;
        const char* out;
    } cases[] = {{109, "nothing happened\n"}, {110, "opened"},  {130, "opened"},
                 {131, "nothing happened\n"}, {141, "nothing happened\n"},
                 {142, "showed the about box\n"}, {192, "showed the about box\n"}, {193, "nothing happened\n"}};
    for (const auto& c : cases) {
        cli::Result r = cli::run({"click", project, "--param", "Information", "--x", std::to_string(c.x)}, kRecordOnly);
        ASSERT_EQ(r.status, 0) << r.err;
        // rfind(c.out, 0) == 0 means the output starts with c.out. This lets "opened" match a line
        // that goes on to name the file.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << "x = " << c.x << ": " << r.out;
        if (std::string(c.out) == "opened") {
            EXPECT_NE(r.out.find("/Quillarine.pdf\n"), std::string::npos) << r.out;
        }
    }
    EXPECT_EQ(cli::readFile(project), before);
}

// Each parameterised strip test runs once per effect name.
INSTANTIATE_TEST_SUITE_P(Effects, StripCommandTest, ::testing::Values("typing", "morphing", "digitalizer"));

TEST(StripCommand, PresetStripAndRefusedControls) {
    if (!cli::havePlugin("typing")) GTEST_SKIP();
    std::string dir = cli::workDir("strip-preset");
    std::string project = newProject(dir, "typing");
    // "Files Preset" selects the preset strip instead of the title strip.
    cli::Result r = cli::run({"strip", project, "-o", dir + "/presets.png", "--param", "Files Preset"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto img = readPng(dir + "/presets.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->drawnIn(0, 20), 0);
    // Each button covers 50 columns and 24 rows in which no pixel equals the panel colour, so both
    // buttons are drawn fully opaque.
    EXPECT_EQ(img->drawnIn(20, 70), 50 * 24) << "the Save button, opaque";
    EXPECT_EQ(img->drawnIn(70, 90), 0);
    EXPECT_EQ(img->drawnIn(90, 140), 50 * 24) << "the Load button, opaque";

    // "Phase" exists but has no strip, and the other name matches no control. Both must exit with
    // status 1, print one error line and write no picture.
    for (const char* param : {"Phase", "No Such Control"}) {
        r = cli::run({"strip", project, "-o", dir + "/x.png", "--param", param});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(cli::lines(r.err), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir + "/x.png"));
    }
}

TEST(PresetCommand, SavedFromOneProjectLoadedIntoAnother) {
    if (!cli::havePlugin("typing")) GTEST_SKIP();
    std::string dir = cli::workDir("preset-roundtrip");
    std::string a = newProject(dir, "typing", "a.zolproj");
    // Sets a popup, a checkbox, floats, an angle, integers and a point, so the preset carries
    // values of several kinds.
    cli::Result r = cli::run({"set", a, "Effect Type=Pages Scrolling", "Wrap=off", "Phase=0.1", "Direction=90",
                              "Random Invert=3", "Seed=345", "First Point=10,20", "Rotation Amount=-7.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli::run({"preset", "save", a, dir + "/look"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "look" has no extension, so the saved file is look.rta.
    ASSERT_TRUE(fs::exists(dir + "/look.rta")) << "a name without extension gets .rta";
    std::string bytes = cli::readFile(dir + "/look.rta");
    ASSERT_GT(bytes.size(), 19u);
    // The file starts with a 19-byte magic. Byte 19 holds the popup's item and byte 20 the
    // checkbox, as the messages below state.
    EXPECT_EQ(bytes.substr(0, 19), "Ilox Quillarine AFX");
    EXPECT_EQ(bytes[19], 3) << "popup on its third item";
    EXPECT_EQ(bytes[20], 0) << "checkbox off";

    // A name that already has an extension, even one other than .rta, is kept as given.
    r = cli::run({"preset", "save", a, dir + "/look.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/look.txt"));
    EXPECT_FALSE(fs::exists(dir + "/look.txt.rta"));

    std::string b = newProject(dir, "typing", "b.zolproj");
    r = cli::run({"preset", "load", b, dir + "/look.rta"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json va = values(a), vb = values(b);
    ASSERT_EQ(va.size(), vb.size());
    EXPECT_EQ(vb[2], 3);
    EXPECT_EQ(vb[3], false);
    // The preset keeps 0.1 as a float, so the loaded value is 0.1f widened to double, not 0.1
    // itself.
    EXPECT_EQ(vb[5].get<double>(), static_cast<double>(0.1f)) << "the float nearest 0.1";
    EXPECT_EQ(vb[21].get<double>(), 90.0) << "90 degrees exactly";
    EXPECT_EQ(vb[10], 3);
    EXPECT_EQ(vb[48], 345);
    // Every parameter 0 to 59 as the preset keeps it: a preset of b is the
    // preset of a, byte for byte.
    for (int i = 0; i < 60; ++i) {
        // Float values are compared after narrowing to float, since that is the precision the
        // preset keeps. Other values must match exactly.
        if (va[i].is_number_float())
            EXPECT_EQ(static_cast<float>(va[i].get<double>()), static_cast<float>(vb[i].get<double>())) << i;
        else
            EXPECT_EQ(va[i], vb[i]) << i;
    }
    r = cli::run({"preset", "save", b, dir + "/again.rta"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Saving b's preset must reproduce a's file byte for byte, so loading loses nothing the preset
    // carries.
    EXPECT_EQ(cli::readFile(dir + "/again.rta"), bytes);
}

TEST(PresetCommand, RefusedFilesLeaveTheProjectUnchanged) {
    if (!cli::havePlugin("typing")) GTEST_SKIP();
    std::string dir = cli::workDir("preset-refused");
    std::string project = newProject(dir, "typing");
    ASSERT_EQ(cli::run({"preset", "save", project, dir + "/good.rta"}).status, 0);
    std::string good = cli::readFile(dir + "/good.rta");
    // Changing Effect Type after the save makes the project differ from good.rta, so a load that
    // went through would show in the file.
    ASSERT_EQ(cli::run({"set", project, "Effect Type=Scrolling"}).status, 0);
    const std::string before = cli::readFile(project);

    std::string wrongMagic = good;
    // Changes byte 18, the last byte of the 19-byte magic, while leaving the rest of a valid
    // preset intact.
    wrongMagic[18] = 'Y';
    // The cases are a wrong magic, a valid file one byte short, a 10-byte file shorter than the
    // magic, and an empty file. Each must give status 1, one error line containing `says`, and an
    // unchanged project.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {{"magic.rta", wrongMagic, "not a Quillarine preset"},
                 {"short.rta", good.substr(0, good.size() - 1), "cut short"},
                 {"tiny.rta", good.substr(0, 10), "not a Quillarine preset"},
                 {"empty.rta", "", "not a Quillarine preset"}};
    for (const auto& c : cases) {
        cli::writeFile(dir + "/" + c.name, c.bytes);
        cli::Result r = cli::run({"preset", "load", project, dir + "/" + c.name});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(cli::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(cli::readFile(project), before) << c.name;
    }
    // A file that does not exist is refused the same way.
    cli::Result r = cli::run({"preset", "load", project, dir + "/missing.rta"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli::readFile(project), before);

    // Only the typing effect has presets.
    std::string morph = newProject(dir, "morphing", "m.zolproj");
    // The morphing effect has no preset strip, so saving a preset from it is refused.
    r = cli::run({"preset", "save", morph, dir + "/m.rta"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no preset strip"), std::string::npos) << r.err;
}

// A loaded preset is followed by the controls' rules of every value it
// changed, as a user's own change would be: the controls that grey out
// agree with those of the project the preset came from.
TEST(PresetCommand, LoadedValuesBringTheControlsRulesAlong) {
    // The rules that grey out controls must run for every value a preset load changes, just as
    // they run for a user's own change.
    if (!cli::havePlugin("typing")) GTEST_SKIP();
    std::string dir = cli::workDir("preset-rules");
    std::string a = newProject(dir, "typing", "a.zolproj");
    ASSERT_EQ(cli::run({"set", a, "Effect Type=Creeping Line", "Random Invert=2"}).status, 0);
    ASSERT_EQ(cli::run({"preset", "save", a, dir + "/rules.rta"}).status, 0);
    std::string b = newProject(dir, "typing", "b.zolproj");
    auto enabled = [](const std::string& project) {
        cli::Result r = cli::run({"show", project});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<bool> flags;
        const nlohmann::json shown = nlohmann::json::parse(r.out);
        for (const auto& p : shown["params"]) flags.push_back(p["enabled"].get<bool>());
        return flags;
    };
    const std::vector<bool> wanted = enabled(a);
    // Precondition: b's enabled flags start out different from a's. Otherwise the last check would
    // pass even if the rules never ran.
    ASSERT_NE(enabled(b), wanted) << "the rules must have something to do";
    ASSERT_EQ(cli::run({"preset", "load", b, dir + "/rules.rta"}).status, 0);
    EXPECT_EQ(enabled(b), wanted);
}

// Installs the desktop files into a scratch HOME and checks through the real xdg tools that both
// preset and project files get their types, by extension and by magic.
TEST(InstallDesktop, PresetFilesGetTheirTypeInAScratchHome) {
    if (!cli::havePlugin("typing")) GTEST_SKIP();
    if (std::system("command -v xdg-mime >/dev/null && command -v update-mime-database >/dev/null && "
                    "command -v mimetype >/dev/null") != 0)
        GTEST_SKIP() << "xdg-utils, shared-mime-info and libfile-mimeinfo-perl are not installed";
    std::string dir = cli::workDir("desktop");
    std::string home = dir + "/home";
    fs::create_directories(home);
    std::string project = newProject(dir, "typing");
    ASSERT_EQ(cli::run({"preset", "save", project, dir + "/some.rta"}).status, 0);
    fs::copy_file(dir + "/some.rta", dir + "/no-extension");
    auto query = [&](const std::string& file) {
        // Unsets XDG_DATA_HOME and limits XDG_DATA_DIRS to /usr/share, so only the system database
        // and what install-desktop writes under the scratch home can decide the answer.
        std::string cmd = "cd '" + dir + "' && env -u XDG_DATA_HOME HOME='" + home +
                          "' XDG_DATA_DIRS=/usr/share xdg-mime query filetype '" + file + "' 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    // Before installation, the type must not be known yet; otherwise the later checks would prove
    // nothing.
    EXPECT_NE(query("some.rta"), "application/x-quillarine-preset\n");
    // XDG_DATA_HOME is set to empty, so install-desktop has to fall back to HOME/.local/share,
    // where the checks below look.
    cli::Result r = cli::run({"install-desktop"}, {"HOME=" + home, "XDG_DATA_HOME="});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(home + "/.local/share/mime/packages/zol-quillarine.xml"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/icons/hicolor/32x32/mimetypes/application-x-quillarine-preset.png"));
    EXPECT_EQ(query("some.rta"), "application/x-quillarine-preset\n");
    // This file has no extension, so the type can only come from the file's leading bytes.
    EXPECT_EQ(query("no-extension"), "application/x-quillarine-preset\n") << "found by its magic";
    // Projects are a type of their own, opened by zolview.
    std::string saved = dir + "/saved.zolproj";
    fs::copy_file(project, saved);
    fs::copy_file(project, dir + "/project-without-extension");
    EXPECT_EQ(query("saved.zolproj"), "application/x-zol-project\n");
    EXPECT_EQ(query("project-without-extension"), "application/x-zol-project\n") << "found by its magic";
    EXPECT_TRUE(fs::exists(home + "/.local/share/icons/hicolor/64x64/apps/zolview.png"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/icons/hicolor/64x64/mimetypes/application-x-zol-project.png"));
    const std::string entry = cli::readFile(home + "/.local/share/applications/zolview.desktop");
    EXPECT_NE(entry.find("MimeType=application/x-zol-project;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("/zolview\" %f\n"), std::string::npos) << entry;
    // Whether zolview.desktop is the default handler is checked only where update-desktop-database
    // is installed.
    if (std::system("command -v update-desktop-database >/dev/null") == 0) {
        std::string cmd = "env -u XDG_DATA_HOME HOME='" + home +
                          "' XDG_DATA_DIRS=/usr/share xdg-mime query default application/x-zol-project 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        EXPECT_EQ(out, "zolview.desktop\n");
    }
}

}  // namespace
