// zolhost edit on real windows (Qt's offscreen platform): the same script
// worked through the windows, each step delivered as input events to the
// widgets, leaves the same project as without windows; keyboard and mouse
// reach the text; screenshots are taken as the forms open and after each
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// Several faces, sizes, colours and alignments, over more than one line at
// the editors' width, so wrapping and the random tools' walk are exercised.
const char* const kFormatted = R"({\rtf1\ansi\ansicpg1252\deff0
{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset0 Times New Roman;}{\f2\fmodern\fcharset0 Courier New;}}
{\colortbl ;\red200\green0\blue0;\red0\green140\blue0;\red40\green80\blue220;\red120\green0\blue160;}
\pard\qc\cf1\f1\fs56\b Vellomarchen Quillarine\b0\par
\pard\ql\cf3\f0\fs24 Left: Arial \b bold\b0 , \i italic\i0 , \ul underlined\ulnone , \strike struck\strike0 , and a line long enough to wrap at the width of the editor's text so the walk goes over display lines.\par
\pard\qr\cf2\f2\fs32 Right: Courier New\par
\pard\ql\cf4\f0\fs20 small \fs36 medium \fs60 large\par
})";

// Creates a 160x64 project with a duration of 4 through "new". When formatted is set, it loads
// kFormatted through "text", and a morphing project gets the same file as its second text.
// Failures only add EXPECT errors, so the path is returned regardless.
std::string makeProject(const std::string& dir, const std::string& name, const std::string& effect, bool formatted) {
    std::string path = dir + "/" + name;
    cli::Result r = cli::run({"new", effect, "-o", path, "--size", "160x64", "--duration", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    if (formatted) {
        cli::writeFile(dir + "/text.rtf", kFormatted);
        std::vector<std::string> args = {"text", path, dir + "/text.rtf"};
        if (effect == "morphing") args.insert(args.end(), {"--second", dir + "/text.rtf"});
        r = cli::run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    return path;
}

cli::Result edit(const std::string& dir, const std::string& project, const std::string& script, bool windows,
                 const std::string& shots = "") {
    // One file for both runs, so their messages name the same script.
    const std::string file = dir + "/script.json";
    cli::writeFile(file, script);
    std::vector<std::string> args = {"edit", project, "--script", file};
    // run removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so a windowed run needs the
    // offscreen platform set here. ZOL_SHELL_RECORD_ONLY=1 is passed in both modes so the two runs
    // differ only in --windows.
    std::vector<std::string> env = {"ZOL_SHELL_RECORD_ONLY=1"};
    if (windows) {
        args.push_back("--windows");
        env.push_back("QT_QPA_PLATFORM=offscreen");
    }
    // An empty shots argument means no --screenshots option at all.
    if (!shots.empty()) args.insert(args.end(), {"--screenshots", shots});
    return cli::run(args, env);
}

// One parameter of the suite. script is run headless, and windows, when not null, is the
// alternative run on windows that must leave the same project.
struct SameCase {
    const char* name;
    const char* effect;
    bool formatted;
    const char* script;
    const char* windows;  // the steps on windows; null: the same script
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class OnWindows : public ::testing::TestWithParam<SameCase> {};

// Two projects are built the same way and edited, one headless and one on windows, then compared
// on exit status, the exact stderr text and the saved file.
TEST_P(OnWindows, GivesTheSameProjectAsWithoutWindows) {
    const SameCase& c = GetParam();
    if (!cli::havePlugin(c.effect)) GTEST_SKIP() << "the plug-in is not part of this build";
    std::string dir = cli::workDir("edit_windows");
    std::string headless = makeProject(dir, "headless.json", c.effect, c.formatted);
    std::string shown = makeProject(dir, "shown.json", c.effect, c.formatted);
    // This stops the case if building a project is not repeatable, since any later difference
    // would then not come from the edit.
    ASSERT_EQ(cli::readFile(headless), cli::readFile(shown));
    cli::Result a = edit(dir, headless, c.script, false);
    cli::Result b = edit(dir, shown, c.windows ? c.windows : c.script, true);
    EXPECT_EQ(a.status, b.status) << a.err << "\n" << b.err;
    // Exact equality also covers failing scripts, such as AFailingStepNamesItself: both modes must
    // report the same failure in the same words.
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(cli::readFile(headless), cli::readFile(shown));
}

// The name generator uses each case's name, giving tests such as
// Scripts/OnWindows.GivesTheSameProjectAsWithoutWindows/SelectAndBold. Names must stay unique and
// use only letters, digits and '_'.
INSTANTIATE_TEST_SUITE_P(
    Scripts, OnWindows,
    ::testing::Values(
        SameCase{"SelectAndBold", "typing", false,
                 R"([{"select": [13, 23]}, {"click": "ToolBold"}, {"click": "BtnOk"}])", nullptr},
        SameCase{"ColourDialog", "typing", true,
                 R"([{"select": [0, 12]}, {"click": "FontColor"}, {"answer": {"color": "#00C0FF"}}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"SizeUpDown", "typing", true,
                 R"([{"select": [3, 9]}, {"up": "UpDown1"}, {"up": "UpDown1"}, {"down": "UpDown1"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"SizeTypedAndLeft", "typing", true,
                 R"([{"select": [0, 5]}, {"set": "FontSize", "text": "40"}, {"exit": "FontSize"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"RandomToolsSameSeedTwice", "typing", true,
                 R"([{"set": "SpinRandSeed", "text": "17"}, {"choose": "ApplayList", "item": "Apply to Words"},
                     {"select": [0, -1]}, {"click": "ToolRColor"}, {"click": "ToolRSize"},
                     {"choose": "ApplayList", "item": "Apply to Lines"}, {"click": "ToolRColor"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"StopDuringALongRun", "typing", true,
                 R"([{"select": [0, -1]}, {"click": "ToolRSize"}, {"click": "BtnStop", "during": 30}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"FaceFromTheOwnerDrawnList", "typing", true,
                 R"([{"select": [0, 8]}, {"choose": "ComboBoxPrimaryFont", "item": "DejaVu Serif"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"ContextMenuCutAndPaste", "typing", true,
                 R"([{"select": [0, 4]}, {"click": "CutClbMenu"}, {"select": [10, 10]}, {"click": "PasteClbMenu"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"TypingNewParagraphs", "typing", true,
                 R"([{"select": [5, 5]}, {"type": "new\nline\tand tab"}, {"click": "BtnOk"}])", nullptr},
        SameCase{"Cancel", "typing", true,
                 R"([{"select": [0, 4]}, {"click": "ToolBold"}, {"click": "BtnCansel"}])", nullptr},
        SameCase{"TwoTextsLastActiveText", "morphing", true,
                 R"([{"select": [0, 6], "in": "RichEdit1"}, {"select": [2, 9], "in": "RichEdit2"},
                     {"click": "ToolBold"}, {"up": "UpDown1"}, {"click": "ToolRight"}, {"click": "BtnOk"}])",
                 nullptr},
        SameCase{"TwoTextsTypedInTheSecond", "morphing", false,
                 R"([{"select": [0, -1], "in": "RichEdit2"}, {"type": "Second"}, {"click": "BtnOk"}])", nullptr},
        SameCase{"SymbolSetEntries", "digitalizer", false,
                 R"([{"click": "Add123"}, {"select": [0, 3]}, {"click": "Bold"}, {"click": "SpeedButton1"}, {"click": "Ok"}])",
                 nullptr},
        SameCase{"SymbolSetCancel", "digitalizer", false, R"([{"click": "Add123"}, {"click": "Cancel"}])", nullptr},
        SameCase{"AboutBoxClosed", "typing", false,
                 R"([{"click": "ToolAbout"}, {"click": "BtnClose"}, {"click": "BtnOk"}])", nullptr},
        SameCase{"AFailingStepNamesItself", "typing", false, R"([{"click": "NoSuchButton"}, {"click": "BtnOk"}])",
                 nullptr},
        // The keyboard and the mouse: "Hello" typed at the end, selected by
        // dragging over it, Ctrl+B — as the tool button does it.
        SameCase{"KeyboardAndMouseMatchTheScriptedEquivalent", "typing", false,
                 R"([{"select": [23, 23]}, {"type": "Hello"}, {"select": [23, 28]}, {"click": "ToolBold"}, {"click": "BtnOk"}])",
                 R"([{"select": [23, 23]}, {"type": "Hello"}, {"drag": [23, 28]}, {"key": "Ctrl+B"}, {"click": "BtnOk"}])"},
        // Ctrl+Z takes back what was typed.
        SameCase{"UndoTakesTheTypingBack", "typing", true, R"([{"select": [0, 3]}, {"click": "ToolBold"}, {"click": "BtnOk"}])",
                 R"([{"select": [0, 3]}, {"click": "ToolBold"}, {"type": "typed"}, {"key": "Ctrl+Z"}, {"click": "BtnOk"}])"},
        // Tab leaves the size box, which applies the size typed there.
        SameCase{"TabLeavesTheSizeBox", "typing", true,
                 R"([{"select": [0, 5]}, {"set": "FontSize", "text": "20"}, {"exit": "FontSize"}, {"click": "BtnOk"}])",
                 R"([{"select": [0, 5]}, {"set": "FontSize", "text": "20"}, {"key": "Tab"}, {"click": "BtnOk"}])"},
        // Enter and Escape press the default and cancel buttons.
        SameCase{"EscapeIsCancel", "typing", false,
                 R"([{"select": [0, 4]}, {"click": "ToolBold"}, {"click": "BtnCansel"}])",
                 R"([{"select": [0, 4]}, {"click": "ToolBold"}, {"key": "Escape"}])"},
        // Enter in the size box presses Ok without leaving the box: the bold
        // is kept, the typed size is not applied.
        SameCase{"EnterOutsideTheTextIsOk", "typing", false,
                 R"([{"select": [0, 4]}, {"click": "ToolBold"}, {"set": "FontSize", "text": "30"}, {"key": "Enter"}])",
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The script's steps are numbered from 0: select (0), open About (1), close it (2), Ok (3). Each
// shot is named with a running three-digit counter, the form, and "open" or "step-N".
TEST(EditWindows, ScreenshotsOfEachFormAsItOpensAndAfterEachStep) {
    if (!cli::havePlugin("typing")) GTEST_SKIP() << "the typing plug-in is not part of this build";
    std::string dir = cli::workDir("edit_shots");
    std::string project = makeProject(dir, "p.json", "typing", true);
    const std::string shots = dir + "/shots";
    cli::Result r = edit(dir, project, R"([{"select": [0, 5]}, {"click": "ToolAbout"}, {"click": "BtnClose"}, {"click": "BtnOk"}])",
                         true, shots);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    // directory_iterator gives no fixed order; sorting on the counter prefix restores the order in
    // which the shots were taken.
    for (const auto& e : std::filesystem::directory_iterator(shots)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The About box's shots (opening, step 2) fall between step 0's and step 1's editor shots, so
    // step 1's editor shot is numbered 005, taken once the About box has closed.
    const std::vector<std::string> expected = {"001-Type_Edit-open.png",  "002-Type_Edit-step-0.png",
                                               "003-About-open.png",      "004-About-step-2.png",
                                               "005-Type_Edit-step-1.png", "006-Type_Edit-step-3.png"};
    EXPECT_EQ(names, expected);
    for (const std::string& n : names) {
        std::string png = cli::readFile(shots + "/" + n);
        // Each file must be longer than 24 bytes, which rules out empty or cut-off files.
        ASSERT_GT(png.size(), 24u) << n;
        // A PNG file starts with byte 0x89 followed by the letters PNG.
        EXPECT_EQ(png.substr(1, 3), "PNG") << n;
    }
}

// Each refused run must exit with status 1, write exactly one stderr line containing the expected
// phrase, and leave the project byte for byte as it was.
TEST(EditWindows, WindowsAndScreenshotsNeedWhatTheyWorkOn) {
    if (!cli::havePlugin("typing")) GTEST_SKIP() << "the typing plug-in is not part of this build";
    std::string dir = cli::workDir("edit_windows_refused");
    std::string project = makeProject(dir, "p.json", "typing", false);
    const std::string saved = cli::readFile(project);
    // A valid one-step script, so the cases that pass --script fail for the reason under test
    // rather than a missing file.
    cli::writeFile(dir + "/s.json", R"([{"click": "BtnOk"}])");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {{"edit", project, "--windows"}, {"QT_QPA_PLATFORM=offscreen"}, "--script"},
        {{"edit", project, "--script", dir + "/s.json", "--screenshots", dir + "/shots"}, {}, "--windows"},
        {{"edit", project, "--script", dir + "/s.json", "--windows"}, {}, "no display"},
        // A display named but not there: Qt gives up, in one line.
        {{"edit", project, "--script", dir + "/s.json", "--windows"}, {"DISPLAY=:1987"}, "no window can be shown"},
    };
    for (const Case& c : cases) {
        cli::Result r = cli::run(c.args, c.env);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_EQ(cli::lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Checked after every case, so a refused run that wrote to the project is caught at the
        // case that did it.
        EXPECT_EQ(cli::readFile(project), saved);
    }
}

}  // namespace
