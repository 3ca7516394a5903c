// The morphing effect's render driver: both texts go to the interchange
// files and come back as two freshly laid-out documents every frame; the
// frame's progress, line table and settings are worked out here, and the
// chosen effect type draws.
#include "effects/morphing/morphing_render.h"

#include <cstdint>
#include <cstring>

#include "effects/morphing/morphing.h"
#include "effects/morphing/morphing_record.h"
#include "framework/interchange.h"
#include "framework/jitter_params.h"
#include "framework/plugin_globals.h"
#include "framework/render_frame.h"
#include "framework/sequence_data.h"
#include "glyph/frame_scope.h"
#include "glyph/internal.h"

namespace {

using namespace morphing;

int whole(double v) { return glyph::detail::trunc(v); }

constexpr char kMorphFileWarning[] =
    "You have a problem with creation file 'stream.tmp' or 'stream2.tmp'";

// Where this effect keeps its jitter controls.
constexpr JitterParamIndices kJitterParams{
    .speed = kSpeedOfJitters,
    .frequency = kFrequencyOfJitters,
    .seed = kJitterSeed,
    .offsetType = kOffsetJitterType,
    .offsetValue = kOffsetValue,
    .scaleType = kScaleJitterType,
    .scaleValue = kScaleValue,
    .scaleWithoutMove = kScaleWithoutMove,
    .colorType = kColorJitterType,
    .colorValue = kColorValue,
    .rotationType = kRotationJitterType,
    .rotationAmount = kRotationValue,
};

// Both texts of the record into "stream.tmp" and "stream2.tmp". False when
// either file cannot be created.
bool writeInterchangeFiles(PF_InData* in_data) {
    // Both files are created before either is checked, so whichever one opened can be closed on
    // failure.
    HANDLE first = CreateInterchangeFile(
        InterchangePath(EffectKind::Morphing, g_plugin.module, kFirstInterchangeName));
    HANDLE second = CreateInterchangeFile(
        InterchangePath(EffectKind::Morphing, g_plugin.module, kSecondInterchangeName));
    if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) {
        if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        return false;
    }
    LockedRecord record(in_data, in_data->sequence_data);
    const MorphTextExtents texts = MorphTexts(record.bytes(), record.size());
    const uint8_t* bytes = record.bytes();
    // When the record has no bytes, each file is written empty, with a null source and length 0.
    WriteAndCloseInterchange(first, bytes ? bytes + texts.first.offset : nullptr,
                             bytes ? texts.first.length : 0);
    WriteAndCloseInterchange(second, bytes ? bytes + texts.second.offset : nullptr,
                             bytes ? texts.second.length : 0);
    return true;
}

// A document of the library and its line records, both released with it.
class MorphDocument {
public:
    // Only a reference to the library table is kept, so that table must outlive the document.
    MorphDocument(const LibraryFunctions& lib, HideRichDocument document)
        : lib_(lib), document_(document) {}
    // The line block is freed first, then the document is deleted through the library; either is
    // skipped when absent.
    ~MorphDocument() {
        if (lines_) VirtualFree(lines_, 0, MEM_RELEASE);
        if (document_ && lib_.DeleteHideRich) lib_.DeleteHideRich(document_);
    }
    MorphDocument(const MorphDocument&) = delete;
    MorphDocument& operator=(const MorphDocument&) = delete;

    // Reads the lines until the next one would overflow the frame's
    // height; `total` is the sum of heights read, the overflowing one
    // included. False when the record block cannot be had.
    bool readLines(int32_t frameHeight, double leading, double& total) {
        total = 0.0;
        count_ = 0;
        // A missing document or count function returns success with zero lines, so the frame still
        // renders, just with nothing read.
        if (!document_ || !lib_.GetCountHideRich) return true;
        const int32_t n = lib_.GetCountHideRich(document_);
        if (n <= 0) return true;
        // One LineEntry is committed for every line the document reports, even though reading may
        // stop early.
        lines_ = static_cast<glyph::LineEntry*>(
            VirtualAlloc(nullptr, static_cast<size_t>(n) * sizeof(glyph::LineEntry),
                         MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!lines_) return false;
        count_ = n;
        for (int32_t i = 0; i < n; ++i) {
            glyph::LineEntry& e = lines_[i];
            // A getter that is absent leaves its field at 0 rather than failing.
            e.width = lib_.GetWidthLineHideRich ? lib_.GetWidthLineHideRich(document_, i) : 0;
            e.height = lib_.GetHeightLineHideRich ? lib_.GetHeightLineHideRich(document_, i) : 0;
            e.top = lib_.GetTopLineHideRich ? lib_.GetTopLineHideRich(document_, i) : 0;
            e.left = lib_.GetLeftLineHideRich ? lib_.GetLeftLineHideRich(document_, i) : 0;
            e.justification =
                lib_.GetJustifyLineHideRich ? lib_.GetJustifyLineHideRich(document_, i) : 0;
            total += e.height * leading;
            // Example: frame height 100, leading 1.0, three lines of 40. Totals run 40, 80, then
            // 120, which exceeds 100, so count_ becomes 2 while total stays 120.
            if (static_cast<float>(total) > static_cast<float>(frameHeight)) {
                count_ = i;
                break;
            }
        }
        return true;
    }

    HideRichDocument document() const { return document_; }
    HWND window() const {
        return document_ && lib_.GetWNDHideRich ? lib_.GetWNDHideRich(document_) : nullptr;
    }
    const glyph::LineEntry* lines() const { return lines_; }
    int32_t count() const { return count_; }

private:
    const LibraryFunctions& lib_;
    HideRichDocument document_;
    glyph::LineEntry* lines_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace

// Each output row must hold at least 4 bytes per pixel, since pixelsPerRow is derived as rowbytes
// / 4.
PF_Err RenderMorphing(PF_InData* in_data, PF_OutData*, PF_ParamList params, PF_LayerDef* output) {
    if (!in_data || !params || !output || !output->data || output->width <= 0 ||
        output->height <= 0 || output->rowbytes < 4 * output->width)
        return PF_Err_BAD_CALLBACK_PARAM;

    MorphFrame f;
    f.in_data = in_data;
    f.imageWidth = output->width;
    f.imageHeight = output->height;
    f.pixelsPerRow = output->rowbytes / 4;
    f.pixels = reinterpret_cast<uint8_t*>(output->data);

    const int32_t frameIndex = FrameIndexOf(in_data);
    float fps = 30.0f;
    // Integer division: a time scale of 30000 over a step of 1001 gives 29, not 29.97. A zero step
    // keeps 30.
    if (in_data->local_time_step != 0)
        fps = static_cast<float>(static_cast<uint32_t>(in_data->time_scale) /
                                 static_cast<uint32_t>(in_data->local_time_step));
    const double s = RenderScaleFor(f.imageWidth, in_data->width);

    f.effectType = PopupValue(params, kEffectType);
    f.scrollControl = PopupValue(params, kScrollingControl);
    PF_Err result = PF_Err_NONE;
    // Only "By Speed" integrates the speed slider into f.pos. Its error is carried through and
    // returned at the end of the frame.
    if (f.scrollControl == 2)
        result = SpeedIntegral(in_data, kSpeedPixsPerFrame, frameIndex, s, f.pos);

    glyph::FrameSetup setup;
    setup.rules = glyph::EngineRules::Morphing;
    setup.highQuality = in_data->quality == PF_Quality_HI;
    setup.renderScale = s;
    setup.oversampling = 4;  // the morphing effect has no antialiasing control
    LoadJitterParams(params, kJitterParams, frameIndex, setup.jitter);
    glyph::FrameScope frameScope(setup);

    // Codes step once every J frames: every frame at "Scrolling Speed" 100.
    int32_t J = whole((1.0 - FloatValue(params, kScrollingSpeed) / 100.0) * fps + 1.0);
    // This guard keeps the codeTick division from dividing by zero.
    if (J == 0) J = 1;
    f.codeTick = static_cast<float>(frameIndex) / static_cast<float>(J);
    f.scaleAmount = FloatValueF(params, kScaleEffect);
    // Only positive values are scaled up, so the slider's range of -100..100 becomes -100..1000.
    if (f.scaleAmount > 0.0f) f.scaleAmount *= 10.0f;
    // Leading is a percentage; 100 gives a factor of 1.0 on every line height.
    f.leading = FloatValue(params, kLeading) / 100.0;
    // Example: at image width 1920 with Fixed Leaving 10, the fixed cell is 1920 * 10 / 200 = 96
    // pixels.
    f.fixedCell = static_cast<float>(f.imageWidth * FloatValue(params, kFixedLeaving) / 200.0);
    // The popup is 1-based, so this yields the 0..2 kerning codes that DocLineArgs expects.
    f.kerning = PopupValue(params, kKerningType) - 1;
    f.morphRotate = CheckboxValue(params, kMorphAndRotate);
    f.phase = FloatValueF(params, kPhase);
    f.colourChoice = PopupValue(params, kMorphingColor);
    const PF_Pixel custom = ParamAt(params, kCustomColor).cd.value;
    f.customColour = RGB(custom.red, custom.green, custom.blue);

    // The output is cleared first, so every early return below leaves either a cleared frame or
    // the input layer.
    ClearOutput(*output);

    // When the interchange files cannot be written, the frame shows the input layer. The host sees
    // no error.
    if (!writeInterchangeFiles(in_data)) {
        ShowEffectWarning(kMorthingBreak, kMorphFileWarning);
        ShowInputLayer(params, *output);
        return PF_Err_NONE;
    }

    const LibraryFunctions& lib = g_plugin.library;
    // Without a document constructor, the cleared frame is returned along with any earlier speed
    // error.
    if (!lib.CreateHideRich) return result;
    // The documents are laid out at unscaled size: a 960-pixel output at scale 0.5 gives a width
    // of 1920.
    const int32_t width = whole(f.imageWidth / s);
    const int32_t height = whole(f.imageHeight / s);
    const int32_t wrap = CheckboxValue(params, kWrap);
    // The sign of the width picks the file: "stream.tmp" for the first text,
    // "stream2.tmp" for the second.
    MorphDocument first(lib, lib.CreateHideRich(nullptr, width, height, wrap, s, 1.0, 0, 0, 0));
    MorphDocument second(lib, lib.CreateHideRich(nullptr, -width, height, wrap, s, 1.0, 0, 0, 0));
    double firstHeight = 0.0;
    // The first text's total height is discarded; only the second's is kept in the frame. Failing
    // to get either line block returns with nothing drawn, and both destructors still run.
    if (!first.readLines(f.imageHeight, f.leading, firstHeight) ||
        !second.readLines(f.imageHeight, f.leading, f.secondHeight))
        return result;
    // Only as many lines are drawn as both documents hold.
    f.lineCount = first.count() < second.count() ? first.count() : second.count();

    MorphScene scene;
    scene.first = first.window();
    scene.second = second.window();
    scene.secondLines = second.lines();
    scene.library = &lib;
    scene.firstDocument = first.document();
    scene.secondDocument = second.document();
    scene.frameScope = &frameScope;
    // The whole-line renderer takes each line's width and height from the
    // second text's records.
    frameScope.setLineTable(second.lines(), second.count());
    DrawMorphTypes(f, scene);
    // The table points into the second document's line block, which its destructor frees on
    // return, so the table is detached first.
    frameScope.setLineTable(nullptr, 0);
    return result;
}
