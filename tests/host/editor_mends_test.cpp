// The editors through zolhost edit, on texts made for one behaviour each:
// following a selection changes nothing in the text, the script box goes
// on from the face the selection shows, the letters tool reaches past a
// paragraph break, and a manual line break is no character of its line.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

std::string makeProject(const std::string& dir, const std::string& effect, const std::string& text,
                        const std::string& second = "") {
    std::string path = dir + "/project.json";
    cli::Result r = cli::run({"new", effect, "-o", path, "--size", "160x64", "--duration", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    cli::writeFile(dir + "/text.rtf", text);
    std::vector<std::string> args = {"text", path, dir + "/text.rtf"};
    if (!second.empty()) {
        cli::writeFile(dir + "/second.rtf", second);
        args.insert(args.end(), {"--second", dir + "/second.rtf"});
    }
    r = cli::run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

cli::Result edit(const std::string& dir, const std::string& project, const std::string& script) {
    cli::writeFile(dir + "/script.json", script);
    return cli::run({"edit", project, "--script", dir + "/script.json"}, {"ZOL_SHELL_RECORD_ONLY=1"});
}

std::string tail(const std::vector<uint8_t>& b, size_t from) {
    return from < b.size() ? std::string(b.begin() + static_cast<long>(from), b.end()) : std::string();
}

// The typing record's text follows its 24-byte header.
std::string typingText(const std::string& project) { return tail(cli::sequenceData(project), 24); }

// The morphing record: two sizes and a word, then the first text.
std::string morphFirstText(const std::string& project) {
    auto bytes = cli::sequenceData(project);
    if (bytes.size() < 12) return {};
    return tail(bytes, 12).substr(0, static_cast<size_t>(cli::word(bytes, 0)));
}

std::string morphSecondText(const std::string& project) {
    auto bytes = cli::sequenceData(project);
    if (bytes.size() < 12) return {};
    return tail(bytes, 12 + static_cast<size_t>(cli::word(bytes, 0)));
}

// The colour each letter of `letters` is written in: the index of the
// colour table in force where the letter stands in the rich text.
std::vector<std::array<int, 3>> colourTable(const std::string& rtf) {
    std::vector<std::array<int, 3>> table;
    std::smatch m;
    if (!std::regex_search(rtf, m, std::regex(R"(\\colortbl\s*;([^}]*)\})"))) return table;
    const std::string entries = m[1];
    const std::regex entry(R"(\\red(\d+)\\green(\d+)\\blue(\d+);)");
    for (std::sregex_iterator it(entries.begin(), entries.end(), entry), end; it != end; ++it)
        table.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
    return table;
}

// Each plain letter of the body and the colour index (\cfN) it is in.
std::vector<std::pair<char, int>> lettersAndColours(const std::string& rtf) {
    std::vector<std::pair<char, int>> out;
    size_t body = rtf.find("\\colortbl");
    body = body == std::string::npos ? 0 : rtf.find('}', body) + 1;
    int cf = 0;
    for (size_t i = body; i < rtf.size();) {
        char c = rtf[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
            const std::string word = rtf.substr(i + 1, j - i - 1);
            size_t k = j;
            while (k < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[k])) || rtf[k] == '-')) ++k;
            if (word == "cf") cf = std::stoi(rtf.substr(j, k - j));
            if (k < rtf.size() && rtf[k] == ' ') ++k;
            i = k;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            out.push_back({c, cf});
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- following a selection

// Selecting shows the selection's size in the size box; that is the
// program's doing and must not apply the size the box shows (the first
// character's) to the whole selection.
TEST(EditorMends, SelectingAMixedSizeTextKeepsItsSizes) {
    if (!cli::havePlugin("morphing")) GTEST_SKIP() << "the morphing plug-in is not part of this build";
    std::string dir = cli::workDir("mend_sizes");
    std::string project = makeProject(dir, "morphing",
                                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 small \\fs40 large\\par}",
                                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 one \\fs40 two\\par}");
    // The size box shows 20 for "large", then 10 for the whole text (the
    // size of its first character); in the second text, 20 again.
    cli::Result r = edit(dir, project, R"([
        {"select": [6, 11]}, {"select": [0, -1]},
        {"select": [4, 7], "in": "RichEdit2"}, {"select": [0, -1], "in": "RichEdit2"},
        {"select": [6, 11], "in": "RichEdit1"}, {"select": [0, -1]},
        {"click": "BtnOk"}])");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rtf = morphFirstText(project);
    EXPECT_TRUE(std::regex_search(rtf, std::regex(R"(\\fs20[^ ]* small )"))) << rtf;
    EXPECT_TRUE(std::regex_search(rtf, std::regex(R"(\\fs40 large)"))) << rtf;
    const std::string two = morphSecondText(project);
    EXPECT_TRUE(std::regex_search(two, std::regex(R"(\\fs20[^ ]* one )"))) << two;
    EXPECT_TRUE(std::regex_search(two, std::regex(R"(\\fs40 two)"))) << two;
}

// The user's own size change still applies.
TEST(EditorMends, TypingASizeStillAppliesIt) {
    if (!cli::havePlugin("morphing")) GTEST_SKIP() << "the morphing plug-in is not part of this build";
    std::string dir = cli::workDir("mend_typed_size");
    std::string project = makeProject(dir, "morphing",
                                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 small \\fs40 large\\par}",
                                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 second\\par}");
    cli::Result r = edit(dir, project, R"([
        {"select": [0, -1]}, {"set": "FontSize", "text": "14"}, {"click": "BtnOk"}])");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rtf = morphFirstText(project);
    // The whole text at 14 points (the paragraph mark keeps its own size).
    EXPECT_TRUE(std::regex_search(rtf, std::regex(R"(\\fs28[^ ]* small large\\par)"))) << rtf;
}

// ---------------------------------------------------------------- the current script

// The user picks Cyrillic (204); then selects a word in a face without it,
// whose first script, Baltic (186), becomes current; the next face the
// user picks takes Baltic.
TEST(EditorMends, TheScriptGoesOnFromTheFaceTheSelectionShows) {
    if (!cli::havePlugin("typing")) GTEST_SKIP() << "the typing plug-in is not part of this build";
    std::string dir = cli::workDir("mend_script");
    std::string project = makeProject(
        dir, "typing",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 DejaVu Math TeX Gyre;}{\\f1\\fcharset0 Liberation Sans;}}"
        "\\f0 Math \\f1 Sans\\par}");
    cli::Result r = edit(dir, project, R"([
        {"select": [5, 9]}, {"choose": "ComboBoxCharset", "item": "Cyrillic"},
        {"select": [0, 4]},
        {"select": [5, 9]}, {"choose": "ComboBoxPrimaryFont", "item": "Liberation Sans"},
        {"click": "BtnOk"}])");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rtf = typingText(project);
    EXPECT_NE(rtf.find("\\fcharset186 Liberation Sans"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\fcharset204"), std::string::npos) << rtf;
}

// ---------------------------------------------------------------- random tools

TEST(EditorMends, TheLettersToolColoursEveryLetterOfASelectionAcrossAParagraphBreak) {
    if (!cli::havePlugin("typing")) GTEST_SKIP() << "the typing plug-in is not part of this build";
    std::string dir = cli::workDir("mend_letters");
    std::string project = makeProject(dir, "typing",
                                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red100\\green100\\blue100;}"
                                      "\\f0\\cf1 abcd\\par efgh\\par ijkl\\par}");
    // c d | e f g h | i j: two paragraph breaks inside the selection.
    cli::Result r = edit(dir, project, R"([
        {"choose": "ApplayList", "item": "Apply to Letters"}, {"set": "SpinColor", "text": "60"},
        {"select": [2, 14]}, {"click": "ToolRColor"}, {"click": "BtnOk"}])");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rtf = typingText(project);
    const auto table = colourTable(rtf);
    const auto letters = lettersAndColours(rtf.substr(rtf.find("\\colortbl")));
    std::string seen;
    for (auto [c, cf] : letters) {
        if (c < 'a' || c > 'l') continue;
        seen += c;
        ASSERT_GE(cf, 1) << rtf;
        ASSERT_LE(static_cast<size_t>(cf), table.size()) << rtf;
        const auto& rgb = table[static_cast<size_t>(cf - 1)];
        const bool grey = rgb == std::array<int, 3>{100, 100, 100};
        const bool inside = c >= 'c' && c <= 'j';
        EXPECT_EQ(grey, !inside) << "letter " << c << " in " << rgb[0] << "," << rgb[1] << "," << rgb[2] << "\n"
                                 << rtf;
    }
    EXPECT_EQ(seen, "abcdefghijkl") << rtf;
}

// ---------------------------------------------------------------- manual line breaks

// A line ended by \line renders as the same line ended by a paragraph
// break: nothing is drawn for the break.
TEST(EditorMends, AManualLineBreakRendersAsAParagraphBreak) {
    if (!cli::havePlugin("typing")) GTEST_SKIP() << "the typing plug-in is not part of this build";
    auto render = [](const std::string& name, const std::string& body) {
        std::string dir = cli::workDir(name);
        std::string project =
            makeProject(dir, "typing", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 " + body + "\\par}");
        cli::Result r = cli::run({"render", project, "-o", dir + "/f.png", "--frames", "2-2"});
        EXPECT_EQ(r.status, 0) << r.err;
        return cli::readFile(dir + "/f.png");
    };
    const std::string manual = render("mend_line", "ab\\line cd");
    const std::string paragraph = render("mend_par", "ab\\par cd");
    ASSERT_FALSE(manual.empty());
    EXPECT_TRUE(manual == paragraph) << "the frame with \\line differs from the one with \\par";
}

}  // namespace
