/*
 * Registers the morphing controls in a single chained call, then asks for custom UI events;
 * MorphingInterplay then enables or disables two of those controls whenever "Effect Type" changes.
 * The popups here are read elsewhere by their 1-based choice number, so the position of each
 * choice in these strings is what those readers test. For example, the renderer treats Scrolling
 * Control 2 as "By Speed" and subtracts 1 from the kerning popup. Interplay and render read
 * controls as params[index], so each control's place in the chain must match the index constants
 * they use.
 */
#include "effects/morphing/morphing.h"
#include "framework/host_calls.h"
#include "framework/param_defs.h"

using namespace morphing;

namespace {

constexpr char kEffectTypeChoices[] =
    "No Effect|Scrolling|Ordered Scrolling|Lines Scrolling|Lines Ordered Scrolling|Scrolling All|"
    "Ordered Scrolling All|Morphing|Lines Morphing|Morphing All";
// The default of 2 is "By Speed", the only value for which the renderer integrates the speed
// slider into a position.
constexpr char kScrollingControlChoices[] = "By Phase|By Speed";
// The renderer subtracts 1 from this popup, giving 0 By First Text, 1 Fixing Width and 2 Self. The
// default of 2 is therefore Fixing Width.
constexpr char kKerningTypeChoices[] = "By First Text|Fixing Width|Self";
// The default of 3 selects "Morphing Color".
constexpr char kMorphingColorChoices[] =
    "First Color|Second Color|Morphing Color|Random Color|Custom Color";
constexpr char kOffsetJitterChoices[] = "None|Chaos Jump|Swing|Swing Vertical|Wave|Chaos Wave";
constexpr char kScaleJitterChoices[] = "None|Chaos Scale|Swing|Wave|Chaos Wave|Running";
constexpr char kColorJitterChoices[] = "None|Chaos Color|Swing|Wave|Chaos Wave|Running";
constexpr char kRotationJitterChoices[] = "None|Chaos Rotate|Swing|Wave|Chaos Wave|Running";

// The fields of PF_Pixel are ordered alpha, red, green, blue, so this value is fully opaque pure
// red.
constexpr PF_Pixel kOpaqueRed{255, 255, 0, 0};

}  // namespace

PF_Err RegisterMorphingParams(PF_InData* in_data, PF_OutData* out_data) {
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    ParamRegistrar reg(in_data);
    reg.customControl("Information", 1000, 25)
        .popup("Effect Type", kEffectTypeChoices, kScrollingType)
        .popup("Scrolling Control", kScrollingControlChoices, 2)
        .floatSlider({"Phase", 0, 1, 0, 1, 0.2, 4})
        .floatSlider({"Speed (Pixs/Frame)", -100, 100, -10, 10, 1.0, 6})

        .groupStart("Common Text Parameters")
        .checkbox("Wrap", true)
        .popup("Kerning Type", kKerningTypeChoices, 2)
        .floatSlider({"Fixed Leaving", 0.01f, 100, 1, 50, 10, 2})
        .floatSlider({"Leading (Interval between Lines)", 0.01f, 1000, 10, 500, 100, 2, true})
        .floatSlider({"Scrolling Speed", 0, 100, 0, 100, 100, 6, true})
        .checkbox("Morph & Rotate", false)
        .floatSlider({"Scale Effect", -100, 100, -100, 100, 0, 6, true})
        .popup("Morphing Color", kMorphingColorChoices, 3)
        .color("Custom Color", kOpaqueRed)
        .groupEnd()

        .groupStart("Jitters")
        .floatSlider({"Speed of Jitters", -20, 20, -1, 1, 0.1, 3})
        .floatSlider({"Frequency of Jitters", 0, 100, 0, 20, 1.0, 3})
        .slider({"Seed", 0, 1000, 0, 255, 10})
        .popup("Type of Offset Jitter", kOffsetJitterChoices, 1)
        .floatSlider({"Offset Value", -20, 20, -10, 10, 1.0, 3})
        .popup("Type of Scale Jitter", kScaleJitterChoices, 1)
        .floatSlider({"Scale Value", 0.01f, 10, 0.1f, 4, 1.0, 3})
        .checkbox("Scale withaut move", false)
        .popup("Type of Color Jitter", kColorJitterChoices, 1)
        .floatSlider({"Color Value", 0, 1000, 0, 500, 1.0, 3})
        .popup("Type of Rotation Jitter", kRotationJitterChoices, 1)
        .floatSlider({"Rotation Value", -720, 720, -90, 90, 30, 3})
        .groupEnd();
    // The registrar keeps the first error raised anywhere in the chain, so a single check here
    // covers every control.
    if (reg.result() != PF_Err_NONE) return reg.result();

    // num_params is set only when every control registered.
    out_data->num_params = kMorphingParamCount;
    // When the host offers no register_ui callback, the effect still loads without its custom UI.
    if (!in_data->inter.register_ui) return PF_Err_NONE;
    PF_CustomUIInfo ui{};
    ui.events = PF_EventFlag_COMP | PF_EventFlag_LAYER | PF_EventFlag_EFFECT;
    return in_data->inter.register_ui(in_data->effect_ref, &ui);
}

PF_Err MorphingInterplay(PF_InData* in_data, PF_OutData*, PF_ParamList params, int32_t index) {
    // Changes to any other control leave the enabled states as they are.
    if (index != kEffectType) return PF_Err_NONE;
    ParamUtilsSuite suite(in_data);
    // A missing utility suite or missing Effect Type parameter is a quiet no-op, not an error.
    if (!suite.get() || !params || !params[kEffectType]) return PF_Err_NONE;

    int32_t type = params[kEffectType]->u.pd.value;
    const PF_ParamUtilsSuite1& s = *suite.get();
    // Each branch enables at most one of Scrolling Speed and Morph & Rotate, never both.
    switch (type) {
        case kScrollingType:
        case kLinesScrolling:
        case kScrollingAll:
            SetControlEnabled(in_data, params, s, kScrollingSpeed, true);
            SetControlEnabled(in_data, params, s, kMorphAndRotate, false);
            break;
        case kMorphing:
        case kLinesMorphing:
        case kMorphingAll:
            SetControlEnabled(in_data, params, s, kMorphAndRotate, true);
            SetControlEnabled(in_data, params, s, kScrollingSpeed, false);
            break;
        default:
            // The ordered types and "No Effect" use neither.
            SetControlEnabled(in_data, params, s, kScrollingSpeed, false);
            SetControlEnabled(in_data, params, s, kMorphAndRotate, false);
            break;
    }
    return PF_Err_NONE;
}
