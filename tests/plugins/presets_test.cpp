// Preset files: the bytes of each parameter type, the names they are saved
// under, files that must change nothing, and the typing effect's preset
// strip saving and loading through the file dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_host.h"
#include "framework/presets.h"
#include "platform/gdi/gdi.h"
#include "platform/win/commdlg.h"
#include "platform/win/testhooks.h"
#include "plugin_files.h"

namespace {

using fakehost::FakeHost;
using fakehost::IsolatedRegistry;
using fakehost::LoadedPlugin;
using fakehost::TempFolder;

// Value-initialises and then zeroes every byte, padding included, so the whole-struct memcmp
// checks below compare only what a decode could write; only param_type is set.
PF_ParamDef def(PF_ParamType type) {
    PF_ParamDef d{};
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.param_type = type;
    return d;
}

// Holds parameter definitions plus the pointer array that the preset calls take as a PF_ParamList;
// list points into defs.
struct Defs {
    std::vector<PF_ParamDef> defs;
    std::vector<PF_ParamDef*> list;
    // Rebuilds the pointer list on every call because pushing into defs can move its elements, so
    // params() must be called again after defs grows, as the decode test does after filling back.
    PF_ParamList params() {
        list.clear();
        for (auto& d : defs) list.push_back(&d);
        return list.data();
    }
};

// Drops the fixed header so a test compares only the per-parameter entries; callers first assert
// the size is at least kPresetMagicSize.
std::vector<uint8_t> afterMagic(const std::vector<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin() + kPresetMagicSize, bytes.end());
}

// Lowest byte first: 0xFFFFFFFE gives FE FF FF FF, the entry a slider value of -2 is expected to
// produce.
std::vector<uint8_t> leBytes(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// Copies the float's bits without numeric conversion, so leBytes(floatBits(f)) is the byte image
// of a float entry.
uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A name keeps its own extension only when a period is the fourth character from the end;
// otherwise ".rta" is appended. "/p/ab.cd" has 'b' there and gains ".rta", while "/p/a.b.c" has a
// period there and is left alone.
TEST(PresetFileName, ExtensionRule) {
    EXPECT_EQ(PresetFileName("/p/name"), "/p/name.rta");
    EXPECT_EQ(PresetFileName("/p/look.txt"), "/p/look.txt");
    EXPECT_EQ(PresetFileName("/p/look.rta"), "/p/look.rta");
    EXPECT_EQ(PresetFileName("/p/ab.cd"), "/p/ab.cd.rta");  // the period must be fourth from the end
    EXPECT_EQ(PresetFileName("/p/a.b.c"), "/p/a.b.c");
}

// Encodes one parameter at a time and checks the header and the exact entry: one byte for checkbox
// and popup, a four-byte integer for a slider, the four pixel bytes in field order for a color,
// and floats for angle, point and float slider.
TEST(PresetEntries, EachTypeAsItsBytes) {
    struct Case {
        PF_ParamDef d;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        PF_ParamDef d = def(PF_Param_CHECKBOX);
        d.u.bd.value = 1;
        cases.push_back({d, {1}});
    }
    {
        PF_ParamDef d = def(PF_Param_POPUP);
        d.u.pd.value = 3;
        cases.push_back({d, {3}});
    }
    {
        PF_ParamDef d = def(PF_Param_SLIDER);
        d.u.sd.value = -2;
        cases.push_back({d, leBytes(0xFFFFFFFEu)});
    }
    {
        PF_ParamDef d = def(PF_Param_ANGLE);
        // The angle's raw fixed-point integer is written as a float, not its degrees: 90 * 65536 =
        // 5898240, so the entry is the bits of 5898240.0f.
        d.u.ad.value = 90 * PF_FIXED_ONE;
        cases.push_back({d, leBytes(floatBits(5898240.0f))});
    }
    {
        PF_ParamDef d = def(PF_Param_COLOR);
        d.u.cd.value = PF_Pixel{0xFF, 0x10, 0x20, 0x30};
        cases.push_back({d, {0xFF, 0x10, 0x20, 0x30}});
    }
    {
        PF_ParamDef d = def(PF_Param_POINT);
        d.u.td.x_value = 640 * PF_FIXED_ONE;
        d.u.td.y_value = -3;
        // Each coordinate is its own float of the raw fixed value, x then y: 640 * 65536 for x and
        // plain -3 for y, eight bytes in all.
        std::vector<uint8_t> b = leBytes(floatBits(640.0f * 65536.0f));
        std::vector<uint8_t> y = leBytes(floatBits(-3.0f));
        b.insert(b.end(), y.begin(), y.end());
        cases.push_back({d, b});
    }
    {
        PF_ParamDef d = def(PF_Param_FLOAT_SLIDER);
        // The double is narrowed, so the entry holds the bits of 0.1f.
        d.u.fs_d.value = 0.1;
        cases.push_back({d, leBytes(floatBits(0.1f))});
    }
    // These types write no entry, leaving nothing after the magic.
    for (PF_ParamType silent : {PF_Param_LAYER, PF_Param_NO_DATA, PF_Param_GROUP_START, PF_Param_GROUP_END,
                                PF_Param_FIX_SLIDER, PF_Param_CUSTOM})
        cases.push_back({def(silent), {}});

    for (const Case& c : cases) {
        Defs one{{c.d}, {}};
        std::vector<uint8_t> bytes = EncodePreset(one.params(), 1);
        ASSERT_GE(bytes.size(), kPresetMagicSize);
        // Every encoding starts with the same readable magic text.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + kPresetMagicSize), "Ilox Quillarine AFX");
        EXPECT_EQ(afterMagic(bytes), c.bytes) << "type " << c.d.param_type;
    }
}

// Entries carry no type tag, so the target list's types decide how many bytes each parameter
// consumes; the decode list here mirrors the encoded one type for type.
TEST(PresetEntries, ValuesComeBackAsDescribed) {
    Defs d{{def(PF_Param_ANGLE), def(PF_Param_FLOAT_SLIDER), def(PF_Param_CHECKBOX), def(PF_Param_POPUP),
            def(PF_Param_POINT), def(PF_Param_COLOR), def(PF_Param_SLIDER), def(PF_Param_NO_DATA)},
           {}};
    d.defs[0].u.ad.value = 90 * PF_FIXED_ONE;
    d.defs[1].u.fs_d.value = 0.1;
    d.defs[2].u.bd.value = 1;
    d.defs[3].u.pd.value = 3;
    // 123 * 65536 + 7 = 8060935 is below 2^24, so a float holds it exactly and the low bits
    // survive the round trip.
    d.defs[4].u.td.x_value = 123 * PF_FIXED_ONE + 7;
    d.defs[4].u.td.y_value = -45 * PF_FIXED_ONE;
    d.defs[5].u.cd.value = PF_Pixel{1, 2, 3, 4};
    d.defs[6].u.sd.value = 77;
    const int32_t n = static_cast<int32_t>(d.defs.size());
    std::vector<uint8_t> bytes = EncodePreset(d.params(), n);

    Defs back{std::vector<PF_ParamDef>(), {}};
    for (const auto& x : d.defs) back.defs.push_back(def(x.param_type));
    ASSERT_EQ(DecodePreset(bytes.data(), bytes.size(), back.params(), n), PresetVerdict::Stored);
    EXPECT_EQ(back.defs[0].u.ad.value, 90 * PF_FIXED_ONE);
    // Comes back as the float-narrowed value, not the original double.
    EXPECT_EQ(back.defs[1].u.fs_d.value, static_cast<double>(0.1f));
    EXPECT_EQ(back.defs[2].u.bd.value, 1);
    EXPECT_EQ(back.defs[3].u.pd.value, 3);
    EXPECT_EQ(back.defs[4].u.td.x_value, 123 * PF_FIXED_ONE + 7);
    EXPECT_EQ(back.defs[4].u.td.y_value, -45 * PF_FIXED_ONE);
    EXPECT_EQ(back.defs[5].u.cd.value.alpha, 1);
    EXPECT_EQ(back.defs[5].u.cd.value.blue, 4);
    EXPECT_EQ(back.defs[6].u.sd.value, 77);
    // Each parameter that read an entry is flagged as changed; the NO_DATA parameter at index 7
    // had none and keeps 0.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(back.defs[i].change_flags, PF_ChangeFlag_CHANGED_VALUE) << i;
    EXPECT_EQ(back.defs[7].change_flags, 0) << "a parameter without an entry is not marked";
}

// Decoding is all-or-nothing: a bad header or a file that ends inside the entries leaves every
// target parameter byte-identical.
TEST(PresetEntries, WrongMagicOrShortFileChangesNothing) {
    Defs d{{def(PF_Param_SLIDER), def(PF_Param_POINT), def(PF_Param_CHECKBOX)}, {}};
    d.defs[0].u.sd.value = 5;
    d.defs[1].u.td.x_value = 9;
    d.defs[2].u.bd.value = 1;
    std::vector<uint8_t> good = EncodePreset(d.params(), 3);
    // Magic, then 4 bytes for the slider, 8 for the point and 1 for the checkbox.
    ASSERT_EQ(good.size(), kPresetMagicSize + 4 + 8 + 1);

    Defs target{{def(PF_Param_SLIDER), def(PF_Param_POINT), def(PF_Param_CHECKBOX)}, {}};
    const std::vector<PF_ParamDef> before = target.defs;
    auto unchanged = [&] { return std::memcmp(before.data(), target.defs.data(), sizeof(PF_ParamDef) * 3) == 0; };

    std::vector<uint8_t> wrong = good;
    // Index 18 is the last magic byte, so changing it still leaves the size valid but fails the
    // header check.
    wrong[18] = 'Y';
    EXPECT_EQ(DecodePreset(wrong.data(), wrong.size(), target.params(), 3), PresetVerdict::WrongMagic);
    EXPECT_TRUE(unchanged());
    // For each prefix shorter than the whole file: below the magic length the header cannot match,
    // giving WrongMagic; from there the entries run out, giving TooShort. No parameter changes in
    // either case, so nothing is written until every entry is known to be present.
    for (size_t n = 0; n < good.size(); ++n) {
        PresetVerdict v = DecodePreset(good.data(), n, target.params(), 3);
        EXPECT_EQ(v, n < kPresetMagicSize ? PresetVerdict::WrongMagic : PresetVerdict::TooShort) << n;
        EXPECT_TRUE(unchanged()) << "after " << n << " bytes";
    }
    // Bytes past the list are not looked at.
    std::vector<uint8_t> longer = good;
    longer.push_back(0xAB);
    // The trailing byte is ignored and the values still load.
    EXPECT_EQ(DecodePreset(longer.data(), longer.size(), target.params(), 3), PresetVerdict::Stored);
    EXPECT_EQ(target.defs[0].u.sd.value, 5);
}

// Builds a file by hand: magic, then three float entries, one for the angle and two for the point.
// 1e30 clamps to INT32_MAX, -1e30 to INT32_MIN, and NaN becomes 0.
TEST(PresetEntries, ForgedFloatsStayInRange) {
    Defs d{{def(PF_Param_ANGLE), def(PF_Param_POINT)}, {}};
    std::vector<uint8_t> bytes(kPresetMagic, kPresetMagic + kPresetMagicSize);
    for (float f : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<uint8_t> b = leBytes(floatBits(f));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    ASSERT_EQ(DecodePreset(bytes.data(), bytes.size(), d.params(), 2), PresetVerdict::Stored);
    EXPECT_EQ(d.defs[0].u.ad.value, INT32_MAX);
    EXPECT_EQ(d.defs[1].u.td.x_value, INT32_MIN);
    EXPECT_EQ(d.defs[1].u.td.y_value, 0);
}

// ---------------------------------------------------------------- the preset strip

struct Answer {
    // Path the dialog driver reports as chosen.
    std::string file;
    // When set, the driver behaves as a cancelled dialog.
    bool cancel = false;
};
// Test dialog driver: returns false to act as a cancel, otherwise reports the Answer passed as
// context; the dialog record itself is read back through ZolFileDialogs instead.
bool answerWith(const ZolFileDialogRecord&, std::string& chosen, void* context) {
    auto* a = static_cast<Answer*>(context);
    if (a->cancel) return false;
    chosen = a->file;
    return true;
}

// Loads the typing plug-in, runs global and params setup and adopts its 60 registered parameters;
// the preset strip is parameter 59.
class PresetStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.loaded());
        ASSERT_EQ(plugin_(PF_Cmd_GLOBAL_SETUP, host_), PF_Err_NONE);
        ASSERT_EQ(plugin_(PF_Cmd_PARAMS_SETUP, host_), PF_Err_NONE);
        host_.UseRegisteredParams();
        ASSERT_EQ(host_.params.size(), 60u);
        // Installed before any click so every dialog is answered from answer_ instead of being
        // shown; TearDown removes it.
        ZolSetFileDialogDriver(answerWith, &answer_);
        ZolClearFileDialogs();
        // The strip is drawn at the control's left edge before it is clicked.
        screen_ = GetDC(nullptr);
        host_.drawingDC = screen_;
        // Clicks are measured against where the last draw put the strip, so drawing at 0 makes the
        // test x values absolute: save answers at 20 through 70, load at 100 through 140.
        clickStrip(0, PF_Event_DRAW);
    }
    void TearDown() override {
        ZolSetFileDialogDriver(nullptr, nullptr);
        plugin_(PF_Cmd_GLOBAL_SETDOWN, host_);
        ReleaseDC(nullptr, screen_);
    }
    // Sends one event to parameter 59; a draw covers 1000 by 25 from the origin, a click sets only
    // its horizontal position. Host command records are reset first so each event's effects stand
    // alone.
    PF_EventExtra clickStrip(int x, PF_EventType type = PF_Event_DO_CLICK) {
        PF_EventExtra e{};
        e.contextH = &context_;
        e.e_type = type;
        e.param_index = 59;
        if (type == PF_Event_DRAW)
            e.u.draw.update_rect = PF_Rect16{0, 0, 1000, 25};
        else
            e.u.click.screen_point.h = static_cast<int16_t>(x);
        host_.ResetCommandRecords();
        EXPECT_EQ(plugin_(PF_Cmd_EVENT, host_, &e), PF_Err_NONE);
        return e;
    }
    // Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
    std::vector<uint8_t> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Members are built in declaration order, so registry_ exists before the plug-in loads and is
    // destroyed after it.
    IsolatedRegistry registry_;
    LoadedPlugin plugin_{kTypingPlugin};
    FakeHost host_;
    TempFolder folder_;
    Answer answer_;
    PF_Context context_{PF_Window_EFFECT, nullptr};
    HDC screen_ = nullptr;
};

// A chosen name without an extension is saved with ".rta" added and no bare file; a three-letter
// extension is kept as given.
TEST_F(PresetStripTest, SaveAsksWithTheDescribedDialogAndAddsTheExtension) {
    answer_.file = (folder_.path() / "look").string();
    clickStrip(20);
    ASSERT_EQ(ZolFileDialogs().size(), 1u);
    const ZolFileDialogRecord& d = ZolFileDialogs()[0];
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.title, "Save filter params");
    EXPECT_EQ(d.filter, "Quillarine params|*.rta");
    EXPECT_EQ(d.initialFile, "*.rta");
    EXPECT_EQ(d.flags, 0x82000u);
    std::string typing = kTypingPlugin;
    // The starting folder is the plug-in path with its last 17 characters cut and a saves folder
    // name appended.
    EXPECT_EQ(d.initialDir, typing.substr(0, typing.size() - 17) + "ZolQuillarineSaves");
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "look.rta"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "look"));

    answer_.file = (folder_.path() / "look.txt").string();
    clickStrip(70);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "look.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "look.txt.rta"));
}

TEST_F(PresetStripTest, CheckboxAndPopupBytesInTheFile) {
    host_.params[3].u.bd.value = 1;  // "Wrap"
    host_.params[2].u.pd.value = 3;  // "Effect Type": Pages Scrolling
    answer_.file = (folder_.path() / "bytes.rta").string();
    clickStrip(45);
    std::vector<uint8_t> bytes = read(answer_.file);
    // The saved file is exactly as long as PresetSize computes for all 60 parameters.
    ASSERT_EQ(bytes.size(), PresetSize(host_.ParamList(), 60));
    // Index 0 (layer) and 1 (no data) write nothing: "Effect Type" comes first.
    EXPECT_EQ(bytes[kPresetMagicSize], 3);
    EXPECT_EQ(bytes[kPresetMagicSize + 1], 1);
}

// Saves from host_, then loads that file into a second host with fresh default parameters and
// expects the same values back.
TEST_F(PresetStripTest, LoadIntoAFreshListGivesTheSameValues) {
    host_.params[2].u.pd.value = 4;
    host_.params[5].u.fs_d.value = 0.1;
    host_.params[24].u.td.x_value = 320 * PF_FIXED_ONE;
    answer_.file = (folder_.path() / "same.rta").string();
    clickStrip(45);
    const std::vector<PF_ParamDef> saved = host_.params;

    FakeHost fresh;
    ASSERT_EQ(plugin_(PF_Cmd_PARAMS_SETUP, fresh), PF_Err_NONE);
    fresh.UseRegisteredParams();
    // The event sent through fresh may change FakeHost::current, so the previous value is put back
    // for the rest of the fixture.
    FakeHost* previous = FakeHost::current;
    PF_EventExtra e{};
    e.contextH = &context_;
    e.e_type = PF_Event_DO_CLICK;
    e.param_index = 59;
    // 115 falls inside the load button's range.
    e.u.click.screen_point.h = 115;
    ASSERT_EQ(plugin_(PF_Cmd_EVENT, fresh, &e), PF_Err_NONE);
    FakeHost::current = previous;
    EXPECT_EQ(e.evt_out_flags, PF_EO_HANDLED_EVENT);
    // A successful load asks the host to re-render.
    EXPECT_EQ(fresh.out.out_flags & PF_OutFlag_FORCE_RERENDER, PF_OutFlag_FORCE_RERENDER);
    EXPECT_EQ(fresh.params[2].u.pd.value, 4);
    EXPECT_EQ(fresh.params[5].u.fs_d.value, static_cast<double>(0.1f));
    EXPECT_EQ(fresh.params[24].u.td.x_value, 320 * PF_FIXED_ONE);
    std::vector<uint8_t> a = EncodePreset(host_.ParamList(), 60);
    std::vector<uint8_t> b = EncodePreset(fresh.ParamList(), 60);
    // Comparing full encodings checks every parameter, not just the three that were set.
    EXPECT_EQ(a, b) << "every one of parameters 0 to 59";
    // Every acquisition made during the load was matched by a release.
    EXPECT_EQ(fresh.acquires, fresh.releases);
}

TEST_F(PresetStripTest, RefusedFilesChangeNothing) {
    answer_.file = (folder_.path() / "good.rta").string();
    clickStrip(45);
    std::vector<uint8_t> good = read(answer_.file);
    // Set after saving, so any file that did load would visibly bring back the saved popup value.
    host_.params[2].u.pd.value = 6;
    const std::vector<PF_ParamDef> before = host_.params;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongMagic = good;
    // Lowering the first magic character is enough for the header check to fail.
    wrongMagic[0] = 'i';
    std::vector<Case> cases = {{"wrong magic", wrongMagic},
                               {"short by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
                               {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
                               {"empty", {}}};
    for (const auto& c : cases) {
        std::string path = (folder_.path() / "refused.rta").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    static_cast<std::streamsize>(c.bytes.size()));
        answer_.file = path;
        PF_EventExtra e = clickStrip(100);
        // A refused file requests no re-render and leaves every parameter byte-identical.
        EXPECT_EQ(host_.out.out_flags & PF_OutFlag_FORCE_RERENDER, 0) << c.name;
        EXPECT_EQ(std::memcmp(before.data(), host_.params.data(), sizeof(PF_ParamDef) * before.size()), 0) << c.name;
        EXPECT_EQ(e.evt_out_flags, PF_EO_HANDLED_EVENT) << "the strip marks the load handled all the same";
    }
    // Cancelled dialogs and a missing parameter suite change nothing either.
    answer_.cancel = true;
    clickStrip(100);
    answer_.cancel = false;
    answer_.file = (folder_.path() / "good.rta").string();
    // With a readable good file but no parameter suite offered, a load at 140 must still change
    // nothing.
    host_.offerParamUtils = false;
    clickStrip(140);
    EXPECT_EQ(std::memcmp(before.data(), host_.params.data(), sizeof(PF_ParamDef) * before.size()), 0);
    // Outside both buttons nothing is asked.
    ZolClearFileDialogs();
    // Each x lies just outside a button: 19 and 71 around save, 89 and 141 around load.
    for (int x : {19, 71, 89, 141}) clickStrip(x);
    EXPECT_TRUE(ZolFileDialogs().empty());
}

}  // namespace
