// The control strips of the real plug-in files, driven through PF_Cmd_EVENT
// with a device context on a picture: what is drawn where, which click
// opens what, and what a draw the host asks not to make leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_host.h"
#include "framework/control_strips.h"
#include "platform/gdi/gdi.h"
#include "platform/win/commdlg.h"
#include "platform/win/testhooks.h"
#include "plugin_files.h"

namespace {

using fakehost::FakeHost;
using fakehost::IsolatedRegistry;
using fakehost::LoadedPlugin;
using fakehost::TempFolder;

// The panel colour; drawnIn counts any other pixel as drawn.
constexpr COLORREF kPanel = RGB(0x23, 0x23, 0x23);
constexpr int kWidth = 400, kHeight = 25;
// Dialog id by which click() recognises the about box.
constexpr int kAboutDialog = 7771;

// A 32-bit picture on a memory DC, painted like the host's panel.
class Surface {
public:
    // The bitmap is made compatible with the screen because a new memory DC holds only a 1-by-1
    // monochrome bitmap; the panel fill gives drawnIn a known background.
    Surface() {
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(nullptr, screen);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(kPanel);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
        SetTextColor(dc_, RGB(0xC8, 0xC8, 0xC8));
        SetBkMode(dc_, TRANSPARENT);
    }
    // Reselects the original bitmap before deleting the DC so the bitmap is no longer selected
    // when it is deleted.
    ~Surface() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    // Pixels in columns [x0, x1) that are not the panel.
    int drawnIn(int x0, int x1) const {
        // Counts per pixel, so the result scales with how much was painted, not just whether
        // anything was.
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != kPanel;
        return n;
    }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Describes one effect file: its preset strip index, about picture id and how many characters are
// cut from its path.
struct StripCase {
    EffectFile effect;
    int32_t presetIndex;  // 0 when the effect has no preset strip
    int aboutPicture;
    size_t shippedLength;  // what is cut from the module path for the help folder
};
// Lets failure messages name the effect.
std::ostream& operator<<(std::ostream& os, const StripCase& c) { return os << c.effect; }

class StripTest : public ::testing::TestWithParam<StripCase> {
protected:
    // Shell calls are recorded instead of carried out, and the shell and dialog records start
    // empty for each test.
    void SetUp() override {
        ZolSetShellRecordOnly(true);
        ZolClearShellCalls();
        ZolClearDialogs();
    }
    void TearDown() override { ZolSetShellRecordOnly(false); }

    // Builds an effect-window event for one parameter with a non-null port handle. Draws cover
    // from (left, top) to the strip size; clicks take top as the vertical and left as the
    // horizontal coordinate, in the aggregate's field order.
    PF_EventExtra event(PF_EventType type, int32_t index, int left, int top = 0) {
        PF_EventExtra e{};
        context_ = PF_Context{PF_Window_EFFECT, reinterpret_cast<PF_PortH>(0x40)};
        e.contextH = &context_;
        e.e_type = type;
        e.param_index = index;
        if (type == PF_Event_DRAW)
            e.u.draw.update_rect = PF_Rect16{static_cast<int16_t>(left), static_cast<int16_t>(top), kWidth, kHeight};
        else
            e.u.click.screen_point = PF_Point16{static_cast<int16_t>(top), static_cast<int16_t>(left)};
        return e;
    }
    PF_Err send(LoadedPlugin& plugin, FakeHost& host, PF_EventExtra& e) { return plugin(PF_Cmd_EVENT, host, &e); }

    // What one click did: "help", "about" or "nothing".
    std::string click(LoadedPlugin& plugin, FakeHost& host, int x) {
        ZolClearShellCalls();
        ZolClearDialogs();
        // Clicks always target parameter 1, the title strip.
        PF_EventExtra e = event(PF_Event_DO_CLICK, 1, x);
        EXPECT_EQ(send(plugin, host, e), PF_Err_NONE);
        std::string what;
        if (!ZolShellCalls().empty()) what += "help";
        for (const auto& d : ZolDialogs())
            if (d.id == kAboutDialog) what += "about";
        // A click that both opened help and showed the about box yields "helpabout".
        return what.empty() ? "nothing" : what;
    }

    PF_Context context_{};
    IsolatedRegistry registry_;
};

// Draws the title strip at x 30 and checks text in the first 100 columns, nothing to its left, the
// help picture at 110, the about picture in 150 to 183 and nothing further right.
TEST_P(StripTest, TitleStripDrawsTitleVersionAndButtonsOverThePanel) {
    LoadedPlugin plugin(GetParam().effect.path);
    ASSERT_TRUE(plugin.loaded());
    FakeHost host;
    ASSERT_EQ(plugin(PF_Cmd_GLOBAL_SETUP, host), PF_Err_NONE);
    Surface surface;
    host.drawingDC = surface.dc();
    const int left = 30;
    PF_EventExtra e = event(PF_Event_DRAW, 1, left);
    ASSERT_EQ(send(plugin, host, e), PF_Err_NONE);
    EXPECT_GT(surface.drawnIn(left, left + 100), 20) << "title and version";
    EXPECT_EQ(surface.drawnIn(0, left), 0);

    // The help picture at left + 110: its own colour where it has one, the
    // panel where it has its top-left pixel's colour.
    HBITMAP help = LoadBitmapA(plugin.module(), kHelpPictureId);
    ASSERT_NE(help, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, help);
    // The help picture's top-left pixel is its transparent colour: pixels of that colour must
    // leave the panel showing.
    const COLORREF key = GetPixel(memory, 0, 0);
    int keyed = 0, copied = 0;
    // Compares the 20 by 24 area of the help picture pixel by pixel.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x) {
            COLORREF c = GetPixel(memory, x, y);
            if (c == key) {
                ++keyed;
                EXPECT_EQ(surface.at(left + 110 + x, y), kPanel) << x << "," << y;
            } else {
                ++copied;
                EXPECT_EQ(surface.at(left + 110 + x, y), c) << x << "," << y;
            }
        }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(help);
    EXPECT_GT(keyed, 0);
    EXPECT_GT(copied, 0);
    EXPECT_GT(surface.drawnIn(left + 150, left + 183), 0) << "about picture";
    EXPECT_EQ(surface.drawnIn(left + 183, kWidth), 0);
    plugin(PF_Cmd_GLOBAL_SETDOWN, host);
}

// With the strip drawn at 40, help answers from b through b + 20 and about from b + 32 through b +
// 82, both ends included; the columns just outside each range do nothing.
TEST_P(StripTest, ClickRangesOfTheTitleStrip) {
    LoadedPlugin plugin(GetParam().effect.path);
    FakeHost host;
    ASSERT_EQ(plugin(PF_Cmd_GLOBAL_SETUP, host), PF_Err_NONE);
    Surface surface;
    host.drawingDC = surface.dc();
    PF_EventExtra draw = event(PF_Event_DRAW, 1, 40);
    ASSERT_EQ(send(plugin, host, draw), PF_Err_NONE);
    const int b = 40 + 110;
    const struct {
        int x;
        const char* what;
    } cases[] = {{b - 1, "nothing"}, {b, "help"},       {b + 20, "help"},  {b + 21, "nothing"},
                 {b + 31, "nothing"}, {b + 32, "about"}, {b + 82, "about"}, {b + 83, "nothing"}};
    for (const auto& c : cases) EXPECT_EQ(click(plugin, host, c.x), c.what) << "x = b + " << c.x - b;

    // The help document beside the plug-in, opened normally over the host's window.
    click(plugin, host, b);
    ASSERT_EQ(ZolShellCalls().size(), 1u);
    const ZolShellRecord& r = ZolShellCalls()[0];
    std::string path = GetParam().effect.path;
    // The help document sits beside the plug-in: shippedLength characters are cut from the module
    // path and the document name appended.
    EXPECT_EQ(r.file, path.substr(0, path.size() - GetParam().shippedLength) + "Quillarine.pdf");
    EXPECT_EQ(r.operation, "open");
    EXPECT_EQ(r.show, SW_SHOWNORMAL);
    EXPECT_EQ(r.owner, ZolHostMainWindow());
    plugin(PF_Cmd_GLOBAL_SETDOWN, host);
}

// Before any draw the stored positions are zero, so help answers at 0 through 20 and about from
// 32.
TEST_P(StripTest, ClickBeforeAnyDrawComparesAgainstZero) {
    // A fresh copy of the file is a fresh module: nothing drawn yet.
    TempFolder folder;
    LoadedPlugin plugin(folder.Copy(GetParam().effect.path, GetParam().effect.shippedName));
    ASSERT_TRUE(plugin.loaded());
    FakeHost host;
    ASSERT_EQ(plugin(PF_Cmd_GLOBAL_SETUP, host), PF_Err_NONE);
    EXPECT_EQ(click(plugin, host, -1), "nothing");
    EXPECT_EQ(click(plugin, host, 0), "help");
    EXPECT_EQ(click(plugin, host, 20), "help");
    EXPECT_EQ(click(plugin, host, 21), "nothing");
    EXPECT_EQ(click(plugin, host, 32), "about");
    plugin(PF_Cmd_GLOBAL_SETDOWN, host);
}

// A draw flagged PF_EI_DONT_DRAW paints nothing and keeps the positions of the earlier draw at 10,
// so 120 is still help and 310 is not.
TEST_P(StripTest, DrawAskedNotToDrawLeavesPictureAndPositions) {
    LoadedPlugin plugin(GetParam().effect.path);
    FakeHost host;
    ASSERT_EQ(plugin(PF_Cmd_GLOBAL_SETUP, host), PF_Err_NONE);
    Surface surface;
    host.drawingDC = surface.dc();
    PF_EventExtra first = event(PF_Event_DRAW, 1, 10);
    ASSERT_EQ(send(plugin, host, first), PF_Err_NONE);

    Surface untouched;
    host.drawingDC = untouched.dc();
    PF_EventExtra quiet = event(PF_Event_DRAW, 1, 200);
    quiet.evt_in_flags = PF_EI_DONT_DRAW;
    ASSERT_EQ(send(plugin, host, quiet), PF_Err_NONE);
    EXPECT_EQ(untouched.drawnIn(0, kWidth), 0);
    EXPECT_EQ(click(plugin, host, 10 + 110), "help") << "positions of the first draw";
    EXPECT_EQ(click(plugin, host, 200 + 110), "nothing");
    plugin(PF_Cmd_GLOBAL_SETDOWN, host);
}

// Draws to a layer window, to another parameter, and a drag event all leave the picture untouched.
TEST_P(StripTest, OtherWindowsAndParametersAreIgnored) {
    LoadedPlugin plugin(GetParam().effect.path);
    FakeHost host;
    ASSERT_EQ(plugin(PF_Cmd_GLOBAL_SETUP, host), PF_Err_NONE);
    Surface surface;
    host.drawingDC = surface.dc();
    PF_EventExtra layerWindow = event(PF_Event_DRAW, 1, 0);
    context_.w_type = PF_Window_LAYER;
    ASSERT_EQ(send(plugin, host, layerWindow), PF_Err_NONE);
    PF_EventExtra otherParam = event(PF_Event_DRAW, 2, 0);
    ASSERT_EQ(send(plugin, host, otherParam), PF_Err_NONE);
    PF_EventExtra drag = event(PF_Event_DRAG, 1, 0);
    ASSERT_EQ(send(plugin, host, drag), PF_Err_NONE);
    EXPECT_EQ(surface.drawnIn(0, kWidth), 0);

    // A host that gives no device context gets nothing drawn and no error.
    host.drawingDC = nullptr;
    // A missing device context is not an error.
    PF_EventExtra noDC = event(PF_Event_DRAW, 1, 0);
    EXPECT_EQ(send(plugin, host, noDC), PF_Err_NONE);
    // No event record at all.
    EXPECT_EQ(plugin(PF_Cmd_EVENT, host, nullptr), PF_Err_NONE);
    plugin(PF_Cmd_GLOBAL_SETDOWN, host);
}

// Only the typing effect has a preset strip, at parameter 59; each case is named by its effect's
// label.
INSTANTIATE_TEST_SUITE_P(Effects, StripTest,
                         ::testing::Values(StripCase{kTypingFile, 59, kTypingAboutPictureId, 17},
                                           StripCase{kMorphingFile, 0, kEffectsAboutPictureId, 15},
                                           StripCase{kDigitalizerFile, 0, kEffectsAboutPictureId, 18}),
                         [](const auto& info) { return std::string(info.param.effect.label); });

}  // namespace
