// The library's text-engine exports, called by name from the real
// ZOLQuillarine.DLL, each test with its own copy of the plug-in folder so
// the interchange files of parallel tests never meet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library_api/HideRichApi.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/richedit/richedit.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream fails and both iterators compare equal at once.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture files are read unchanged and later written to the interchange file by create, so each
// test sees exactly the bytes on disk.
std::string fixture(const std::string& name) { return slurp(std::string(ZOL_RTF_FIXTURES) + "/" + name); }

// Rich text of one paragraph run list, for the small cases.
std::string rtf(const std::string& body) {
    // Font 0 is Arial and font 1 is fixed-pitch Courier New. Colour entry 0 is the automatic
    // colour, so \cf1 is black and \cf2 is white, which the drawing tests rely on. \pard\plain
    // resets paragraph and character formats before the body.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1\\fcharset0 "
           "Courier New;}}{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\\pard\\plain " +
           body + "}";
}

// Cell height and width of one character in a font, measured the way the
// library measures: a memory context compatible with the screen.
SIZE measure(const LOGFONTA& lf, const std::string& text) {
    // Measures on a memory context compatible with the screen, as the library does, so cell sizes
    // match its records. The old object is selected back before the font is deleted, and every GDI
    // object is released so repeated calls leak nothing.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return s;
}

// A negative lfHeight asks GDI for that character height in pixels. For example, -16 is 12 points
// at 96 pixels per inch. Tests that model the library's character queries override the quality and
// pitch afterwards. The face name must fit the fixed lfFaceName array.
LOGFONTA font(const char* face, LONG height, bool bold = false) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    std::strcpy(lf.lfFaceName, face);
    return lf;
}

// Entry points resolved by name in SetUp. Exports that share a signature share one pointer type:
// line queries take (document, line), character queries take (document, line, index), and
// GetLineWidthHideRich is stored with the DrawLine type.
struct Api {
    CreateHideRichFn Create;
    ReloadHideRichFn Reload;
    DeleteHideRichFn Delete;
    GetCountHideRichFn Count;
    LineQueryFn Width, Height, AllHeight, Top, Left, Justify, Length;
    CharQueryFn HeightChar, WidthChar;
    GetWNDHideRichFn Wnd;
    GetWNDHideRich2Fn Wnd2;
    DrawCharHideRichFn DrawChar;
    DrawLineHideRichFn DrawLine, LineWidth;
};

// Each test gets a fresh temporary folder holding a link to the real library. Create reads its
// interchange files from there, so what one test writes never reaches another.
class HideRich : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zolhiderichXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Linking rather than copying keeps one library file, while its loaded path, and the
        // folder where it looks for stream files, is this test's own.
        fs::create_symlink(std::string(ZOL_PLUGIN_DIR) + "/ZOLQuillarine.DLL", dir_ + "/ZOLQuillarine.DLL");
        // The plug-ins name the library in lower case; the platform finds it anyway.
        module_ = LoadLibraryA((dir_ + "/zolquillarine.dll").c_str());
        ASSERT_NE(module_, nullptr);
        // EXPECT, not ASSERT, so every missing export is reported by name in a single run instead
        // of stopping at the first.
        auto get = [&](const char* name) {
            FARPROC p = GetProcAddress(module_, name);
            EXPECT_NE(p, nullptr) << name;
            return p;
        };
        // The casts trust the signatures declared in HideRichApi.h; GetProcAddress itself carries
        // no type information.
        api_.Create = reinterpret_cast<CreateHideRichFn>(get("CreateHideRich"));
        api_.Reload = reinterpret_cast<ReloadHideRichFn>(get("ReloadHideRich"));
        api_.Delete = reinterpret_cast<DeleteHideRichFn>(get("DeleteHideRich"));
        api_.Count = reinterpret_cast<GetCountHideRichFn>(get("GetCountHideRich"));
        api_.Width = reinterpret_cast<LineQueryFn>(get("GetWidthLineHideRich"));
        api_.Height = reinterpret_cast<LineQueryFn>(get("GetHeightLineHideRich"));
        api_.AllHeight = reinterpret_cast<LineQueryFn>(get("GetAllHeightLineHideRich"));
        api_.Top = reinterpret_cast<LineQueryFn>(get("GetTopLineHideRich"));
        api_.Left = reinterpret_cast<LineQueryFn>(get("GetLeftLineHideRich"));
        api_.Justify = reinterpret_cast<LineQueryFn>(get("GetJustifyLineHideRich"));
        api_.Length = reinterpret_cast<LineQueryFn>(get("GetLengthLineHideRich"));
        api_.HeightChar = reinterpret_cast<CharQueryFn>(get("GetHeightCharHideRich"));
        api_.WidthChar = reinterpret_cast<CharQueryFn>(get("GetWidthCharHideRich"));
        api_.Wnd = reinterpret_cast<GetWNDHideRichFn>(get("GetWNDHideRich"));
        api_.Wnd2 = reinterpret_cast<GetWNDHideRich2Fn>(get("GetWNDHideRich2"));
        api_.DrawChar = reinterpret_cast<DrawCharHideRichFn>(get("DrawCharHideRich"));
        api_.DrawLine = reinterpret_cast<DrawLineHideRichFn>(get("DrawLineHideRich"));
        // GetLineWidthHideRich takes the same arguments as DrawLineHideRich. Tests pass a null
        // buffer to get only the width.
        api_.LineWidth = reinterpret_cast<DrawLineHideRichFn>(get("GetLineWidthHideRich"));
    }
    // Documents still listed are deleted before the library goes, since the handles belong to it.
    // Tests that delete a document themselves, or check what unloading frees, take it out of docs_
    // first. remove_all takes an error_code so a failed cleanup cannot throw from TearDown.
    void TearDown() override {
        for (HideRichDocument d : docs_) api_.Delete(d);
        if (module_) FreeLibrary(module_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // An output stream opened without append truncates, so each write replaces the previous
    // contents of the file.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    // Positive widths make Create read the first file, so the text goes to stream.tmp. Create
    // takes the invert chance before the invert mode, the reverse of this helper's parameter
    // order. A zero handle is the failure result. Every handle is remembered so TearDown deletes
    // it.
    HideRichDocument create(const std::string& text, int32_t width = 1000, double scale = 1.0, int32_t wrap = 1,
                            int32_t invertMode = 0, double invertChance = 0, int32_t randomBase = 0) {
        write("stream.tmp", text);
        HideRichDocument d = api_.Create(nullptr, width, 400, wrap, scale, 1.0, invertChance, invertMode, randomBase);
        EXPECT_NE(d, 0u);
        docs_.push_back(d);
        return d;
    }
    // EM_LINEINDEX gives the window position where the line starts, and the library's Length gives
    // its character count without the break. EM_GETTEXTRANGE then copies exactly that span. The
    // zeroed 512-byte buffer bounds the line lengths these tests can read.
    std::string lineText(HideRichDocument d, int32_t line) {
        HWND w = api_.Wnd(d);
        auto start = SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        char buf[512] = {};
        TEXTRANGEA r{{static_cast<LONG>(start), static_cast<LONG>(start + api_.Length(d, line))}, buf, sizeof buf};
        SendMessageA(w, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&r));
        return buf;
    }

    // The temporary folder; it is removed in TearDown together with everything written into it.
    std::string dir_;
    HMODULE module_ = nullptr;
    Api api_{};
    // Handles that TearDown deletes. A test that deletes one itself pops it so it is not deleted
    // twice.
    std::vector<HideRichDocument> docs_;
};

// ---------------------------------------------------------------- records

TEST_F(HideRich, EmptyMiddleLineHoldsOneSpaceAsHighAsItsFontPlusOne) {
    // The middle line has no characters of its own, so the library inserts one space there. That
    // gives the line a length, a text and a height taken from its paragraph mark's font.
    HideRichDocument d = create(fixture("a_two_breaks_b.rtf"));
    ASSERT_EQ(api_.Count(d), 3);
    EXPECT_EQ(api_.Length(d, 1), 1);
    EXPECT_EQ(lineText(d, 1), " ");
    // The paragraph mark of the empty line is 20 point, A and B are 12 point.
    SIZE space = measure(font("Arial", -27), " ");
    SIZE a = measure(font("Arial", -16), "A");
    EXPECT_EQ(api_.Height(d, 1), space.cy + 1);
    EXPECT_EQ(api_.Height(d, 0), a.cy + 1);
    EXPECT_NE(space.cy, a.cy);
    EXPECT_EQ(api_.Top(d, 2), (api_.Height(d, 0) - 1) + (api_.Height(d, 1) - 1));
    // The space stays in the text the plug-ins read.
    HWND w = api_.Wnd(d);
    char text[32] = {};
    // Lines in the window text are joined by two-character CR LF pairs, and the inserted space is
    // part of that text.
    SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "A\r\n \r\nB");
}

TEST_F(HideRich, TrailingBreakGivesNoExtraLine) {
    HideRichDocument d = create(fixture("trailing_break.rtf"));
    EXPECT_EQ(api_.Count(d), 1);
    EXPECT_EQ(api_.Length(d, 0), 5);
    EXPECT_EQ(api_.Height(d, 1), 0);
    EXPECT_EQ(api_.Justify(d, 1), -1);
}

TEST_F(HideRich, OneLineHiAtTwentyPoints) {
    // \fs counts half points, so \fs40 is 20 points, which is 27 pixels high.
    HideRichDocument d = create(rtf("\\f0\\fs40 Hi"));
    EXPECT_EQ(api_.Count(d), 1);
    EXPECT_EQ(api_.Length(d, 0), 2);
    EXPECT_EQ(api_.Top(d, 0), 0);
    LOGFONTA lf = font("Arial", -27);
    EXPECT_EQ(api_.Height(d, 0), measure(lf, "H").cy + 1);
    // A line's width is the sum of its characters' own extents, here H plus i.
    EXPECT_EQ(api_.Width(d, 0), measure(lf, "H").cx + measure(lf, "i").cx);
    // AllHeight sums the cell height of every character up to the end of the line: two characters
    // give twice one cell.
    EXPECT_EQ(api_.AllHeight(d, 0), 2 * measure(lf, "H").cy);
}

TEST_F(HideRich, StartPositionsFollowSoftWrapsAndSkipTwoAtBreaks) {
    // Every character that a wrong start would land on has a size of its own.
    HideRichDocument d = create(rtf("\\f0\\fs20 aaaa \\fs40 b\\fs24 bbb\\par\\fs60 c\\fs28 ccc"), 60);
    ASSERT_EQ(api_.Count(d), 3);
    EXPECT_EQ(lineText(d, 0), "aaaa ");
    EXPECT_EQ(lineText(d, 1), "bbbb");
    EXPECT_EQ(lineText(d, 2), "cccc");
    // Converts points to pixels at 96 per inch, rounding halves up with +36 before dividing by 72.
    // For example, 30 points is (2880+36)/72 = 40, and 14 points is (1344+36)/72 = 19.
    auto cell = [](int points) { return measure(font("Arial", -((points * 96 + 36) / 72)), "b").cy; };
    EXPECT_EQ(api_.HeightChar(d, 1, 0), cell(20));
    EXPECT_EQ(api_.HeightChar(d, 1, 1), cell(12));
    EXPECT_EQ(api_.HeightChar(d, 2, 0), cell(30));
    EXPECT_EQ(api_.HeightChar(d, 2, 1), cell(14));
    // The window agrees: one position per character, two per break.
    HWND w = api_.Wnd(d);
    EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, 1, 0), 5);
    // 5 + 4 characters of "bbbb" = 9, plus two positions for the paragraph break, gives 11.
    EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, 2, 0), 11);
}

TEST_F(HideRich, TabCountsFourTimesItsExtent) {
    HideRichDocument d = create(rtf("\\f0\\fs24 a\\tab b"));
    LOGFONTA lf = font("Arial", -16);
    // In a line's width record a tab counts four times the extent GDI measures for it, yet it is
    // still one character of the line's length.
    EXPECT_EQ(api_.Width(d, 0), measure(lf, "a").cx + 4 * measure(lf, "\t").cx + measure(lf, "b").cx);
    EXPECT_EQ(api_.Length(d, 0), 3);
}

struct ScaleCase {
    double scale;
    // Half points, as written after \fs.
    int fs;          // half points
    // lfHeight the library uses for line records; measured with the proof-quality font() default.
    LONG recordPx;   // font height of the records
    // lfHeight the library uses for character queries; measured with default quality.
    LONG queryPx;    // font height of the character query
};

class HideRichScale : public HideRich, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(HideRichScale, RecordAndCharacterHeights) {
    const ScaleCase& c = GetParam();
    HideRichDocument d = create(rtf("\\f0\\fs" + std::to_string(c.fs) + " X"), 1000, c.scale);
    EXPECT_EQ(api_.Height(d, 0), measure(font("Arial", c.recordPx), "X").cy + 1);
    LOGFONTA q = font("Arial", c.queryPx);
    // Character queries use a default-quality font, unlike the proof-quality fonts of the records,
    // so the test measures each the way the library builds it.
    q.lfQuality = DEFAULT_QUALITY;
    EXPECT_EQ(api_.HeightChar(d, 0, 0), measure(q, "X").cy);
}

// Records scale twips straight to pixels, while queries first round the scaled point size. That is
// why 11 points at 1.5 gives -22 for one and -23 for the other.
INSTANTIATE_TEST_SUITE_P(
    Scales, HideRichScale,
    ::testing::Values(
        // 12 pt: records -Round(96 * 240 * s / 1440); queries H = 16, P = Round(16 * 72 * s / 96).
        ScaleCase{1.0, 24, -16, -16}, ScaleCase{0.5, 24, -8, -8},
        // 10 pt at 2.0: H = 13, P = Round(19.5) = 20, height -MulDiv(20, 96, 72) = -27.
        ScaleCase{2.0, 20, -27, -27},
        // 11 pt at 1.5: H = 15, P = Round(16.875) = 17 → -23; records Round(22.0) = 22.
        ScaleCase{1.5, 22, -22, -23}));

TEST_F(HideRich, AllHeightOfLastLineSumsEveryCharacterInsertedSpacesIncluded) {
    // The empty middle line gets an inserted space, and that space counts in the running sums.
    HideRichDocument d = create(rtf("\\f0\\fs24 ab\\par\\par cde"));
    ASSERT_EQ(api_.Count(d), 3);
    LOGFONTA lf = font("Arial", -16);
    int cy = measure(lf, "a").cy;
    // Running sums of cell heights: "ab" gives 2, the inserted space makes 3, and "cde" brings the
    // total to 6.
    EXPECT_EQ(api_.AllHeight(d, 0), 2 * cy);
    EXPECT_EQ(api_.AllHeight(d, 1), 3 * cy);
    EXPECT_EQ(api_.AllHeight(d, 2), 6 * cy);
}

TEST_F(HideRich, JustificationAndIndentPerLine) {
    HideRichDocument d = create(rtf("\\f0\\fs24 \\ql L\\par\\qc C\\par\\qr R\\par\\qj J\\par\\ql\\li720\\fi-360 I"),
                                1000, 1.5);
    ASSERT_EQ(api_.Count(d), 5);
    // Codes are 0 left, 1 centre and 2 right. A justified paragraph reports 0, the same as left.
    const int32_t expected[] = {0, 1, 2, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(api_.Justify(d, i), expected[i]) << i;
    EXPECT_EQ(api_.Left(d, 0), 0);
    // Start indent 360, offset 360 twips: 18 + 18 points, times 1.5.
    EXPECT_EQ(api_.Left(d, 4), 54);
}

TEST_F(HideRich, WordProcessorFileKeepsCharactersSizesColoursFacesAndAlignment) {
    // Width 2000 keeps every paragraph of the fixture on a single line, so lines and paragraphs
    // match one to one.
    HideRichDocument d = create(fixture("wordprocessor.rtf"), 2000);
    ASSERT_EQ(api_.Count(d), 6);
    EXPECT_EQ(lineText(d, 0), "Title line");
    EXPECT_EQ(lineText(d, 1), "Caf\xe9 and na\xefve text");
    EXPECT_EQ(lineText(d, 2), "\xcf\xf0\xe8\xe2\xe5\xf2 italic");
    EXPECT_EQ(lineText(d, 3), "Justified undergone");
    EXPECT_EQ(lineText(d, 4), " ");  // the picture's paragraph, now a space
    EXPECT_EQ(lineText(d, 5), "\x97 dash");
    // The title is centred and the third paragraph right-aligned; all others report 0.
    const int32_t justify[] = {1, 0, 2, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(api_.Justify(d, i), justify[i]) << i;

    HWND w = api_.Wnd(d);
    // Selects one character and reads its format back. This moves the control's selection, which
    // later reads in this test do not depend on.
    auto formatAt = [&](int line, int index) {
        auto start = SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        CHARRANGE r{static_cast<LONG>(start + index), static_cast<LONG>(start + index + 1)};
        SendMessageA(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMATA cf{};
        cf.cbSize = sizeof cf;
        SendMessageA(w, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    };
    CHARFORMATA title = formatAt(0, 0);
    EXPECT_STREQ(title.szFaceName, "Arial");
    // yHeight is in twips: 320 is 16 points.
    EXPECT_EQ(title.yHeight, 320);
    EXPECT_EQ(title.dwEffects & CFE_BOLD, CFE_BOLD);
    EXPECT_EQ(title.crTextColor, RGB(255, 0, 0));
    CHARFORMATA body = formatAt(1, 0);
    EXPECT_STREQ(body.szFaceName, "Times New Roman");
    EXPECT_EQ(body.yHeight, 240);
    EXPECT_EQ(body.crTextColor, RGB(0, 128, 0));
    // Zero effects: the body text is neither bold, italic, underlined nor struck out.
    EXPECT_EQ(body.dwEffects, 0u);
    CHARFORMATA cyr = formatAt(2, 0);
    EXPECT_STREQ(cyr.szFaceName, "Courier New");
    EXPECT_EQ(cyr.bCharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(cyr.bPitchAndFamily, FIXED_PITCH | FF_MODERN);
    EXPECT_EQ(cyr.yHeight, 200);
    EXPECT_EQ(cyr.crTextColor, RGB(0, 0, 255));
    // Index 8 of the third line lies in its italic word; effects are compared whole, so no other
    // effect may be set there.
    EXPECT_EQ(formatAt(2, 8).dwEffects, static_cast<DWORD>(CFE_ITALIC));
    EXPECT_EQ(formatAt(3, 10).dwEffects, static_cast<DWORD>(CFE_UNDERLINE));
    EXPECT_EQ(formatAt(3, 15).dwEffects, static_cast<DWORD>(CFE_STRIKEOUT));
    // Indents: \li720\fi-360 gives 18 + 18 points.
    EXPECT_EQ(api_.Left(d, 1), 36);
}

// Text with no RTF header is loaded as plain text in the library's default character format.
TEST_F(HideRich, PlainTextTakesTheDefaultFormat) {
    HideRichDocument d = create("Vellomarchen Quillarine");
    ASSERT_EQ(api_.Count(d), 1);
    EXPECT_EQ(lineText(d, 0), "Vellomarchen Quillarine");
    HWND w = api_.Wnd(d);
    CHARRANGE r{0, 1};
    SendMessageA(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(w, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    EXPECT_STREQ(cf.szFaceName, "Arial");
    EXPECT_EQ(cf.yHeight, 200);
    EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(cf.bCharSet, RUSSIAN_CHARSET);
    // 10 point at 96 pixels per inch is a 13-pixel font.
    LOGFONTA lf = font("Arial", -13);
    lf.lfCharSet = RUSSIAN_CHARSET;
    // Pitch and family 0 match the default font the library builds for plain text, not the
    // FF_SWISS default of font().
    lf.lfPitchAndFamily = 0;
    EXPECT_EQ(api_.Height(d, 0), measure(lf, "V").cy + 1);
}

// ---------------------------------------------------------------- files and widths

TEST_F(HideRich, NegativeWidthReadsTheSecondFileAtItsMagnitude) {
    // The capitalised spelling is found as well; this file should only be read when the width is 0
    // or positive.
    write("Stream.tmp", rtf("\\f0\\fs24 first"));
    // Wraps at 300 pixels, not at 1000.
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word ";
    write("stream2.tmp", rtf("\\f0\\fs24 " + words));
    // A negative width selects the second file and wraps at its magnitude, 300 pixels.
    HideRichDocument second = api_.Create(nullptr, -300, 400, 1, 1.0, 1.0, 0, 0, 0);
    docs_.push_back(second);
    HideRichDocument wide = api_.Create(nullptr, -1000, 400, 1, 1.0, 1.0, 0, 0, 0);
    docs_.push_back(wide);
    HideRichDocument first = api_.Create(nullptr, 0, 400, 1, 1.0, 1.0, 0, 0, 0);
    docs_.push_back(first);
    // Wrapping at 300 instead of 1000 must give more lines from the same second file.
    EXPECT_GT(api_.Count(second), api_.Count(wide));
    EXPECT_EQ(lineText(second, 0).substr(0, 5), "word ");
    // No wrapped line may be wider than the magnitude of the width that was asked for.
    for (int i = 0; i < api_.Count(second); ++i) EXPECT_LE(api_.Width(second, i), 300) << i;
    // Width 0 loads the first file; every word is broken at a character.
    EXPECT_EQ(lineText(first, 0), "f");
}

TEST_F(HideRich, NoWrapKeepsAParagraphOnOneLine) {
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word ";
    // Only the low byte of the wrap flag is read, so 0x100 means no wrapping. Thirty
    // five-character words stay one line of 150 characters.
    HideRichDocument d = create(rtf("\\f0\\fs24 " + words), 100, 1.0, 0x100);  // only the low byte counts
    EXPECT_EQ(api_.Count(d), 1);
    EXPECT_EQ(api_.Length(d, 0), 150);
}

TEST_F(HideRich, MissingFileGivesAHandleWithNoLines) {
    // Nothing was written to this test's folder, so the file is missing. Create still returns a
    // document, with zero lines and a live window.
    HideRichDocument d = api_.Create(nullptr, 500, 400, 1, 1.0, 1.0, 0, 0, 0);
    docs_.push_back(d);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(api_.Count(d), 0);
    for (int line : {-1, 0, 1}) {
        EXPECT_EQ(api_.Width(d, line), 0);
        EXPECT_EQ(api_.Height(d, line), 0);
        EXPECT_EQ(api_.Top(d, line), 0);
        EXPECT_EQ(api_.Left(d, line), 0);
        EXPECT_EQ(api_.AllHeight(d, line), 0);
        EXPECT_EQ(api_.Length(d, line), 0);
        EXPECT_EQ(api_.Justify(d, line), -1);
        EXPECT_EQ(api_.HeightChar(d, line, 0), 0);
        EXPECT_EQ(api_.WidthChar(d, line, 0), 0);
    }
    EXPECT_NE(api_.Wnd(d), nullptr);
}

TEST_F(HideRich, ReloadAlwaysReadsTheFirstFile) {
    write("Stream2.tmp", rtf("\\f0\\fs24 second"));
    write("Stream.tmp", rtf("\\f0\\fs24 one\\par two"));
    // -500 reads the second file: one line.
    HideRichDocument d = api_.Create(nullptr, -500, 400, 1, 1.0, 1.0, 0, 0, 0);
    docs_.push_back(d);
    EXPECT_EQ(api_.Count(d), 1);
    // Reload reads the first file even for a handle made from the second, bringing in its two
    // lines.
    EXPECT_EQ(api_.Reload(d, 1, 500, 400), 1);
    EXPECT_EQ(api_.Count(d), 2);
    EXPECT_EQ(lineText(d, 1), "two");
}

// ---------------------------------------------------------------- failures

TEST_F(HideRich, BadHandlesAndOutOfRangeArgumentsGiveTheFailureResult) {
    HideRichDocument good = create(rtf("\\f0\\fs24 ab"));
    HideRichDocument gone = create(rtf("\\f0\\fs24 cd"));
    // Deleting reports 1. The handle is popped so TearDown does not delete it again.
    ASSERT_EQ(api_.Delete(gone), 1);
    docs_.pop_back();
    HWND window = api_.Wnd(good);
    // Zero, small and all-ones values, a deleted handle and a live window's value: none of them
    // names a document.
    const HideRichDocument bad[] = {0u, 1u, 0xFFFFFFFFu, gone, HandleToField(window)};
    for (HideRichDocument b : bad) {
        EXPECT_EQ(api_.Count(b), 0);
        EXPECT_EQ(api_.Width(b, 0), 0);
        EXPECT_EQ(api_.Justify(b, 0), -1);
        EXPECT_EQ(api_.Length(b, 0), 0);
        EXPECT_EQ(api_.HeightChar(b, 0, 0), 0);
        EXPECT_EQ(api_.WidthChar(b, 0, 0), 0);
        EXPECT_EQ(api_.Wnd(b), nullptr);
        // Reload and Delete report 1 whatever happened.
        EXPECT_EQ(api_.Reload(b, 1, 100, 100), 1);
        EXPECT_EQ(api_.Delete(b), 1);
        uint32_t px[4] = {};
        // DrawChar and DrawLine also return 0 on success, so with bad handles only the absence of
        // a crash is shown. LineWidth's 0 is the failure result.
        EXPECT_EQ(api_.DrawChar(b, 0, 0, px, 2, 2, 0, 1), 0);
        EXPECT_EQ(api_.DrawLine(b, 0, px, 2, 2, 0, 0, 0, 1.0), 0);
        EXPECT_EQ(api_.LineWidth(b, 0, px, 2, 2, 0, 0, 0, 1.0), 0);
    }
    // The good document has one line, so 1 is already past the end. The extremes check the bounds
    // test at both ends of the range.
    for (int32_t line : {-1, 1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(api_.Width(good, line), 0);
        EXPECT_EQ(api_.Justify(good, line), -1);
        EXPECT_EQ(api_.Length(good, line), 0);
        EXPECT_EQ(api_.HeightChar(good, line, 0), 0);
        EXPECT_EQ(api_.LineWidth(good, line, nullptr, 0, 0, 0, 0, 0, 1.0), 0);
    }
    // Character indices are not checked against the line; far ones read the end.
    for (int32_t index : {-5, 2, 1000, INT_MAX, INT_MIN}) {
        // Only a non-negative result is required, since the index is clamped rather than rejected.
        EXPECT_GE(api_.HeightChar(good, 0, index), 0);
        EXPECT_GE(api_.WidthChar(good, 0, index), 0);
        uint32_t px[16] = {};
        EXPECT_EQ(api_.DrawChar(good, 0, index, px, 4, 4, 0, 0), 0);
    }
    // Buffers that are missing or have no pixels are never written.
    EXPECT_EQ(api_.DrawChar(good, 0, 0, nullptr, 10, 10, 0, 0), 0);
    uint32_t one = 0x12345678;
    // A zero-width buffer has no pixels even though the pointer is valid.
    EXPECT_EQ(api_.DrawLine(good, 0, &one, 0, 1, 0, 0, 0, 1.0), 0);
    EXPECT_EQ(api_.DrawLine(good, 0, &one, -4, -4, 0, 0, 0, 1.0), 0);
    // The sentinel value proves neither call wrote the one pixel.
    EXPECT_EQ(one, 0x12345678u);
    // GetWNDHideRich2 takes no document; here it yields null.
    EXPECT_EQ(api_.Wnd2(), nullptr);
}

TEST_F(HideRich, NegativeAndExtremeSizesNeverFail) {
    write("Stream.tmp", rtf("\\f0\\fs24 some words to wrap"));
    // INT_MIN and -1 select the second file, which was never written, so they may give no lines.
    // The others read the first file.
    for (int32_t width : {INT_MIN, -1, 1, INT_MAX}) {
        HideRichDocument d = api_.Create(nullptr, width, -5, 1, 1.0, 1.0, 0, 0, 0);
        docs_.push_back(d);
        EXPECT_NE(d, 0u);
        EXPECT_GE(api_.Count(d), 0);
        // Reload reads the first file whatever the sign of the width, so afterwards every document
        // has lines.
        EXPECT_EQ(api_.Reload(d, 1, -300, -1), 1);
        EXPECT_GE(api_.Count(d), 1);
    }
}

TEST_F(HideRich, DocumentsLeftUndeletedGoWithTheLibrary) {
    create(rtf("\\f0\\fs24 kept"));
    create(rtf("\\f0\\fs24 kept too"));
    // Cleared so TearDown does not delete these documents; unloading the library must do it.
    docs_.clear();
    uint32_t before = ZolHandleCount(ZolKind_Window);
    ASSERT_TRUE(FreeLibrary(module_));
    // Nulled so TearDown does not free the library a second time.
    module_ = nullptr;
    // Each document's form and its control.
    EXPECT_EQ(ZolHandleCount(ZolKind_Window), before - 4);
    EXPECT_EQ(ZolHandleCount(ZolKind_Document), 0u);
}

// ---------------------------------------------------------------- the form

TEST_F(HideRich, TheDocumentIsAChildOfItsParentWindowWithItsSaveDialog) {
    write("stream.tmp", rtf("\\f0\\fs24 ab"));
    HWND host = ZolHostMainWindow();
    // Given a host window, the document's form becomes that window's child, and the control sits
    // on the form.
    HideRichDocument d = api_.Create(host, 200, 100, 1, 1.0, 1.0, 0, 0, 0);
    ASSERT_NE(d, 0u);
    docs_.push_back(d);
    HideRichDocument orphan = api_.Create(nullptr, 200, 100, 1, 1.0, 1.0, 0, 0, 0);
    ASSERT_NE(orphan, 0u);
    docs_.push_back(orphan);
    // The control sits on the document's form; the form on the parent.
    HWND formWindow = GetParent(api_.Wnd(d));
    ASSERT_NE(formWindow, nullptr);
    EXPECT_EQ(GetParent(formWindow), host);
    HWND orphanForm = GetParent(api_.Wnd(orphan));
    ASSERT_NE(orphanForm, nullptr);
    EXPECT_EQ(GetParent(orphanForm), nullptr);

    zol::forms::TForm* form = nullptr;
    for (zol::forms::TComponent* c : zol::forms::Application()->Components())
        if (auto* f = dynamic_cast<zol::forms::TForm*>(c); f && f->Handle() == formWindow) form = f;
    ASSERT_NE(form, nullptr) << "the document's form belongs to the application object";
    EXPECT_EQ(form->ParentWindow, host);
    auto* save = dynamic_cast<zol::forms::TSaveDialog*>(form->FindComponent("SaveDialog1"));
    ASSERT_NE(save, nullptr);
    // The form carries a save dialog already set up for RTF files.
    EXPECT_EQ(save->DefaultExt, "rtf");
    EXPECT_EQ(save->FileName, "*.rtf");
    EXPECT_EQ(save->Filter, "Rich Text Format|rtf");
    EXPECT_EQ(save->Title, "Save RTF File");
    EXPECT_EQ(api_.Count(d), 1);
    EXPECT_EQ(lineText(d, 0), "ab");
}

TEST_F(HideRich, AParentWindowThatDoesNotExistLeavesTheDocumentWithoutOne) {
    write("stream.tmp", rtf("\\f0\\fs24 ab"));
    // A handle value that names no window. Create must still succeed, with a form that has no
    // parent.
    HWND bogus = FieldToHandle<HWND>(0x7FFF1234u);
    HideRichDocument d = api_.Create(bogus, 200, 100, 1, 1.0, 1.0, 0, 0, 0);
    ASSERT_NE(d, 0u);
    docs_.push_back(d);
    EXPECT_EQ(GetParent(GetParent(api_.Wnd(d))), nullptr);
    EXPECT_EQ(api_.Count(d), 1);
}

// ---------------------------------------------------------------- manual line breaks

// A manual line break (\line) ends its line as a paragraph break does: it is
// not counted, measured or drawn as a character of the line, and the next
// line starts one position after it.
TEST_F(HideRich, AManualLineBreakIsNoCharacterOfItsLine) {
    HideRichDocument manual = create(rtf("\\f0\\fs24 ab\\line cd"));
    HideRichDocument paragraphs = create(rtf("\\f0\\fs24 ab\\par cd"));
    ASSERT_EQ(api_.Count(manual), 2);
    LOGFONTA lf = font("Arial", -16);
    for (int line : {0, 1}) {
        EXPECT_EQ(api_.Length(manual, line), 2) << line;
        EXPECT_EQ(api_.Width(manual, line), api_.Width(paragraphs, line)) << line;
        EXPECT_EQ(api_.Height(manual, line), api_.Height(paragraphs, line)) << line;
        EXPECT_EQ(api_.AllHeight(manual, line), api_.AllHeight(paragraphs, line)) << line;
        EXPECT_EQ(api_.Top(manual, line), api_.Top(paragraphs, line)) << line;
    }
    EXPECT_EQ(api_.Width(manual, 0), measure(lf, "a").cx + measure(lf, "b").cx);
    EXPECT_EQ(lineText(manual, 0), "ab");
    EXPECT_EQ(lineText(manual, 1), "cd");
    // The second line's record starts at c (position 3): its characters
    // measure as c and d, not as the break.
    EXPECT_EQ(api_.WidthChar(manual, 1, 0), api_.WidthChar(paragraphs, 1, 0));
    EXPECT_EQ(api_.WidthChar(manual, 1, 1), api_.WidthChar(paragraphs, 1, 1));
    EXPECT_EQ(SendMessageA(api_.Wnd(manual), EM_LINEINDEX, 1, 0), 3);

    // Drawn, the first line is the same pixels either way; the break
    // itself draws nothing.
    constexpr int W = 80, H = 30;
    // Zeroed buffers. The all-zero one stands for "nothing drawn".
    std::vector<uint32_t> a(W * H, 0), b(W * H, 0), none(W * H, 0);
    api_.DrawLine(manual, 0, a.data(), W, H, 0, 0, 0, 1.0);
    api_.DrawLine(paragraphs, 0, b.data(), W, H, 0, 0, 0, 1.0);
    EXPECT_EQ(a, b);
    // Guards the comparison above: equal buffers must not both be empty.
    EXPECT_NE(a, none);
    // With a null buffer, LineWidth only measures.
    EXPECT_EQ(api_.LineWidth(manual, 0, nullptr, 0, 0, 0, 0, 0, 1.0),
              api_.LineWidth(paragraphs, 0, nullptr, 0, 0, 0, 0, 0, 1.0));
    std::vector<uint32_t> cell(W * H, 0);
    EXPECT_EQ(api_.DrawChar(manual, 0, 2, cell.data(), W, H, 0, 0), 0);
    EXPECT_EQ(cell, none) << "the break at the end of the line draws nothing";
}

// ---------------------------------------------------------------- drawing

TEST_F(HideRich, WidthOfATabIsTheNextTabStop) {
    // Courier New at 12 points. The line holds a tab, a, b, another tab and c.
    HideRichDocument d = create(rtf("\\f1\\fs24 \\tab ab\\tab c"));
    LOGFONTA lf = font("Courier New", -16);
    lf.lfQuality = DEFAULT_QUALITY;
    // Default quality and fixed pitch, as the library builds the Courier New font for character
    // queries.
    lf.lfPitchAndFamily = FIXED_PITCH;
    int a = measure(lf, "a").cx;
    // A tab's character width runs to the next stop, not its own extent: from 0 the stop is 50.
    EXPECT_EQ(api_.WidthChar(d, 0, 0), 50);  // NextTab(0)
    EXPECT_EQ(api_.WidthChar(d, 0, 1), a);
    // NextTab(50 + 2a): 2a is below 50, so the stop after 50 is 100.
    ASSERT_LT(2 * a, 50);
    // Index 3 is the second tab. It starts at 50 + 2a, so it runs to the stop at 100.
    EXPECT_EQ(api_.WidthChar(d, 0, 3), 100);
}

TEST_F(HideRich, LineShiftedByAnOffsetMovesItsPixels) {
    HideRichDocument d = create(rtf("\\f1\\fs24\\cf1 MMM"));
    const int w = 80, h = 30;
    std::vector<uint32_t> plain(w * h, 0), shifted(w * h, 0);
    EXPECT_EQ(api_.DrawLine(d, 0, plain.data(), w, h, 0, 0, 0, 1.0), 0);
    // The sixth argument is a horizontal offset: the line is drawn as if moved 15 pixels to the
    // left.
    EXPECT_EQ(api_.DrawLine(d, 0, shifted.data(), w, h, 15, 0, 0, 1.0), 0);
    int full = api_.LineWidth(d, 0, nullptr, 0, 0, 0, 0, 0, 1.0);
    // The offset is also taken off the reported width, as 15 pixels of the line fall before the
    // buffer.
    EXPECT_EQ(api_.LineWidth(d, 0, nullptr, 0, 0, 15, 0, 0, 1.0), full - 15);
    int written = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 15 < w; ++x) {
            EXPECT_EQ(shifted[y * w + x], plain[y * w + x + 15]) << x << "," << y;
            // Counts pixels with content, so the comparison cannot pass on an empty drawing.
            written += plain[y * w + x + 15] != 0;
        }
    EXPECT_GT(written, 0);
    // Black text: colour bits 0, coverage in the top byte.
    for (uint32_t p : plain) EXPECT_EQ(p & 0x00FFFFFF, 0u);
}

TEST_F(HideRich, WhiteCharacterWritesNothingUnlessInverted) {
    HideRichDocument d = create(rtf("\\f0\\fs24\\cf2 W"));
    const int w = 30, h = 20;
    std::vector<uint32_t> px(w * h, 0);
    // The last argument 0 leaves the character uninverted. White text writes no coverage, so the
    // buffer stays zero.
    EXPECT_EQ(api_.DrawChar(d, 0, 0, px.data(), w, h, 0, 0), 0);
    for (uint32_t p : px) EXPECT_EQ(p, 0u);
    EXPECT_EQ(api_.DrawChar(d, 0, 0, px.data(), w, h, 0, 1), 0);
    int cx = api_.WidthChar(d, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(px[y * w + x], x <= cx ? 0xFFFFFFFFu : 0u) << x << "," << y;
}

// The library's generator, to know what a line's one draw gives.
double firstDraw(uint32_t seed) {
    // One step of a 32-bit linear congruential generator, wrapping modulo 2^32.
    seed = seed * 134775813u + 1u;
    // Scales the new seed into 0..9997 through the high 32 bits of a 64-bit product.
    uint32_t r = static_cast<uint32_t>((static_cast<uint64_t>(seed) * 9998u) >> 32);
    // Shifts the result to 0.0001..0.9998 in steps of 0.0001. For example, seed 0 becomes 1, r =
    // 0, and the draw is 0.0001.
    return (r + 1) / 10000.0;
}

// Full coverage on the top row of a cell marks an inverted character (the
// glyphs never reach it).
std::vector<bool> invertedCells(const std::vector<uint32_t>& px, const std::vector<int>& lefts) {
    std::vector<bool> out;
    // Reads row 0, one pixel right of each cell's left edge. 255 in the top byte is full coverage.
    for (int x : lefts) out.push_back((px[x + 1] >> 24) == 255);
    return out;
}

struct InvertCase {
    const char* name;
    // Invert mode passed to Create: 0 none, 1 letters, 2 words, 3 lines.
    int32_t mode;
    double chance;
    // Drawing flag: with 1, only the first character after the tab is inverted.
    int32_t afterTab;
    // Drawing flag: invert every character, regardless of mode or chance.
    int32_t all;
    std::vector<bool> expected;  // per character of "ab.c\tde,f" except the tab
};

class HideRichInvert : public HideRich, public ::testing::WithParamInterface<InvertCase> {};

TEST_P(HideRichInvert, CellsInvertedByMode) {
    const InvertCase& c = GetParam();
    // Random base 7 seeds the draws. The chance is 0 or 1 in every case, so the result does not
    // depend on it.
    HideRichDocument d = create(rtf("\\f1\\fs24\\cf1 ab.c\\tab de,f"), 1000, 1.0, 1, c.mode, c.chance, 7);
    const int w = 200, h = 24;
    std::vector<uint32_t> px(w * h, 0);
    EXPECT_EQ(api_.DrawLine(d, 0, px.data(), w, h, 0, c.afterTab, c.all, 1.0), 0);
    // The tab is drawn as nothing but advances by its own extent.
    LOGFONTA lf = font("Courier New", -16);
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::vector<int> lefts;
    int x = 0;
    // The tab is character 4. It gets no cell, and the position advances by its GDI extent rather
    // than by its WidthChar value, the next tab stop.
    for (int i = 0; i < 9; ++i) {
        if (i == 4) {
            x += measure(lf, "\t").cx;
            continue;
        }
        lefts.push_back(x);
        x += api_.WidthChar(d, 0, i);
    }
    EXPECT_EQ(invertedCells(px, lefts), c.expected);
}

// In every inverting case the period and the comma stay plain, so punctuation is never inverted.
INSTANTIATE_TEST_SUITE_P(
    Modes, HideRichInvert,
    ::testing::Values(
        InvertCase{"none", 0, 1.0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        InvertCase{"lettersNever", 1, 0.0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        InvertCase{"lettersAlways", 1, 1.0, 0, 0, {1, 1, 0, 1, 1, 1, 0, 1}},
        InvertCase{"wordsAlways", 2, 1.0, 0, 0, {1, 1, 0, 1, 1, 1, 0, 1}},
        InvertCase{"linesAlways", 3, 1.0, 0, 0, {1, 1, 0, 1, 1, 1, 0, 1}},
        InvertCase{"afterTab", 0, 0.0, 1, 0, {0, 0, 0, 0, 1, 0, 0, 0}},
        InvertCase{"all", 0, 0.0, 0, 1, {1, 1, 0, 1, 1, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HideRich, LinesModeInvertsTheWholeLineByOneDraw) {
    // Line 1 seeds with 100 + base; a chance just above that draw inverts,
    // one just below does not.
    const int32_t base = 3;
    double r = firstDraw(100 + base);
    // Half a step of 0.0001 either side of the draw: no other draw value lies between the two
    // chances, so one inverts and the other does not.
    for (double chance : {r + 0.00005, r - 0.00005}) {
        HideRichDocument d = create(rtf("\\f1\\fs24\\cf1 x\\par ab.c"), 1000, 1.0, 1, 3, chance, base);
        const int w = 100, h = 24;
        std::vector<uint32_t> px(w * h, 0);
        api_.DrawLine(d, 1, px.data(), w, h, 0, 0, 0, 1.0);
        // Fixed pitch: the four cells of "ab.c" start at whole multiples of the first character's
        // width.
        int cx = api_.WidthChar(d, 1, 0);
        bool on = chance > r;
        // The whole line goes on or off together on its one draw, and the period stays plain
        // either way.
        EXPECT_EQ(invertedCells(px, {0, cx, 2 * cx, 3 * cx}), (std::vector<bool>{on, on, false, on})) << chance;
    }
}

}  // namespace
