/*
 * Registers the typing effect's controls with the host in one fixed order, using a chained
 * registrar that nests them in topic groups between two custom control strips. The host numbers
 * parameters in the order they are added, and the effect's parameter indices follow this order.
 * Popup lists are "|"-separated names, and each popup's default is a 1-based position in its list.
 * Any failure is read from the registrar once, after the whole chain, and only then are the
 * parameter count and the custom UI events given to the host.
 */
#include "effects/typing/typing.h"
#include "framework/host_calls.h"
#include "framework/param_defs.h"

using namespace typing;

namespace {

// The positions in this list are the "Effect Type" values that the render driver's switch compares
// against kStaticText, kScrolling and the rest.
constexpr char kEffectTypeChoices[] =
    "Static Text|Scrolling|Pages Scrolling|Perspective Scrolling|Creeping Line|Vertical Line";
// Position 2, "By Speed", is the registered default, and it makes the render driver integrate
// "Speed (Pixs/Frame)" over the frames instead of using "Phase".
constexpr char kScrollingControlChoices[] = "By Phase|By Speed";
// The render driver subtracts 1 from this popup, so "None" becomes mode 0 and "Apply to Words"
// becomes mode 2.
constexpr char kRandomInvertChoices[] = "None|Apply to Letters|Apply to Words";
// kept-oddity: the spaces beside some separators, "Erase By letter" and
// the second list's " Assemble Direct" belong to the choice names that
// projects and presets store.
constexpr char kFirstScrollingChoices[] =
    "Static Screen|Fade In All|Run All|Type By Lines|Print By Lines|Fade In By Lines|"
    "Type By Letter|"
    "Assemble Lines|Assemble All | Assemble Direct|Assemble Turn Direct|Assemble All Directs";
// Shares its numbers with the first list, so position 2 here ("Fade Out All") has the same value,
// kFadeAll, as "Fade In All" there.
constexpr char kSecondScrollingChoices[] =
    "Static Screen|Fade Out All|Run All|Erase By Lines|Print By Lines|Fade Out By Lines|"
    "Erase By letter|"
    "Disassemble Lines|Disassemble All| Assemble Direct|Assemble Turn Direct|Assemble All Directs";
// kept-oddity: "Dellay All Lines" is the shipped choice name.
constexpr char kRunningEffectChoices[] =
    "Creeping Line|Delay Headline|Creeping & Fade Out Headline|Fade In & Run Headline|"
    "Fade In & Fade Out Headline|Type & Creeping Headline|Creeping & Erase Headline|"
    "Type & Erase Headline|Type & Fade Out Headline|Fade In & Erase Headline|Dellay All Lines|"
    "Creeping & Fade Out All Lines|Fade In & Creeping All Lines|Fade In & Fade Out All Lines|"
    "Type & Erase All Lines|Type & Creeping All Lines|Creeping & Erase All Lines|Type & Fade Out|"
    "Fade In & Erase|Assemble & Disass. All Lines|Assemble & Creeping All Lines|"
    "Creeping & Disass. All Lines|Assemble & Fade Out All Lines|Fade In & Disass. All Lines|"
    "Type & Disass. All Lines|Assemble & Erase All Lines";
// Registered with default 1, which is "None", so no typing effect is applied until one is picked.
constexpr char kTypingEffectsChoices[] =
    "None|Cursor|Direct Fly|Direct Fly 1|Fly Chaos|Fly Chaos 1|Direct & Chaos Fly|Chaos & Direct "
    "Fly";
// Each of these four jitter lists starts with "None" at position 1, the default given to every
// jitter popup below.
constexpr char kOffsetJitterChoices[] = "None|Chaos Jump|Swing|Swing Vertical|Wave|Chaos Wave";
constexpr char kScaleJitterChoices[] = "None|Chaos Scale|Swing|Wave|Chaos Wave|Running";
constexpr char kColorJitterChoices[] = "None|Chaos Color|Swing|Wave|Chaos Wave|Running";
constexpr char kRotationJitterChoices[] = "None|Chaos Rotate|Swing|Wave|Chaos Wave|Running";

// Size shared by the two custom strips, "Information" first and "Files Preset" last.
constexpr int16_t kControlWidth = 1000;
constexpr int16_t kControlHeight = 25;

}  // namespace

PF_Err RegisterTypingParams(PF_InData* in_data, PF_OutData* out_data) {
    // Without both host blocks nothing can be registered, so the call fails at once.
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    // Asked for as the original plug-in does; registration has no use for it.
    (void)HostMainWindow(in_data);

    // Steps in the chain are not checked one by one; the first error the registrar keeps is looked
    // at, at the result check below.
    ParamRegistrar reg(in_data);
    reg.customControl("Information", kControlWidth, kControlHeight)
        .popup("Effect Type", kEffectTypeChoices, kStaticText)
        .checkbox("Wrap", true)
        .popup("Scrolling Control", kScrollingControlChoices, 2)
        .floatSlider({"Phase", 0, 1, 0, 1, 0.2, 4})
        .floatSlider({"Speed (Pixs/Frame)", -100, 100, -10, 10, 1, 6})
        // kept-oddity: "Hight" is the parameter's shipped name.
        .checkbox("Hight Quality of Antialiasing", false)

        .groupStart("Common Text parameters")
        .floatSlider({"Leading (Interval between Lines)", 0.01f, 1000, 10, 500, 100, 2, true})
        .popup("Random Invert", kRandomInvertChoices, 1)
        .floatSlider({"Invert Density", 0, 1, 0, 1, 0.5, 3})
        .slider({"Random Seed", 0, 1000, 0, 255, 0})
        .checkbox("Invert Paragraph", false)
        .checkbox("Invert Headline", false)
        .groupEnd()

        .groupStart("Scrolling Screen")
        .popup("First Scrolling Effect", kFirstScrollingChoices, 1)
        .popup("Second Scrolling Effect", kSecondScrollingChoices, 1)
        .floatSlider({"Speed of First Effect", -20, 20, -1, 10, 1, 3})
        .floatSlider({"Speed of Second Effect", -20, 20, -1, 10, 1, 3})
        .angle("Direction", 30)
        .groupEnd()

        .groupStart("Perspective Scrolling")
        .point("First Point", 50, 25)
        .point("Second Point", 50, 75)
        .slider({"Numbers of Lines", 0, 1000, 0, 255, 10})
        .floatSlider({"Perspective", -20, 20, 0, 10, 2, 3})
        .floatSlider({"Add Scale", 0, 20, 0.1f, 10, 1, 3})
        .checkbox("Parabola", false)
        .floatSlider({"Transparency Zone", 0, 10, 0, 0.8f, 0.8, 3})
        .groupEnd()

        .groupStart("Running Line")
        .popup("Running Effect", kRunningEffectChoices, 1)
        .floatSlider({"Space Size", 0, 1000, 0, 200, 100, 2, true})
        .floatSlider({"Delay", 0, 1000, 0, 300, 100, 2, true})
        .groupEnd()

        .groupStart("Add Effects")
        .floatSlider({"Speed of Effect", -20, 20, -1, 10, 1, 3})
        .floatSlider({"Strength of Effect", -20, 20, -10, 10, 1, 3})
        .popup("Typing Effects", kTypingEffectsChoices, 1)
        .floatSlider({"Rotation Speed", -100, 100, -10, 10, 0, 3})
        .floatSlider({"Perspective Scale", -100, 100, -10, 10, 0, 3})
        .floatSlider({"Print Size", 0.01f, 1, 0.1f, 1, 1, 3})
        .groupEnd()

        .groupStart("Jitters")
        .floatSlider({"Speed of Jitters", -20, 20, -1, 1, 0.1, 3})
        .floatSlider({"Frequency of Jitters", 0, 100, 0, 20, 1, 3})
        .slider({"Seed", 0, 1000, 0, 255, 10})
        .popup("Type of Offset Jitter", kOffsetJitterChoices, 1)
        .floatSlider({"Offset Value", -20, 20, -10, 10, 1, 3})
        .popup("Type of Scale Jitter", kScaleJitterChoices, 1)
        .floatSlider({"Scale Value", 0.01f, 10, 0.1f, 4, 1, 3})
        .checkbox("Scale without move", false)
        .popup("Type of Color Jitter", kColorJitterChoices, 1)
        .floatSlider({"Color Value", 0, 1000, 0, 500, 1, 3})
        .popup("Type of Rotation Jitter", kRotationJitterChoices, 1)
        .floatSlider({"Rotation Amount", -720, 720, -90, 90, 30, 3})
        .groupEnd()

        .customControl("Files Preset", kControlWidth, kControlHeight);
    // On failure the host gets the registrar's error, and neither the parameter count nor the
    // custom UI is set.
    if (reg.result() != PF_Err_NONE) return reg.result();

    // The host is told the count from the shared constant, which has to agree with the parameters
    // added above.
    out_data->num_params = kTypingParamCount;
    // The control strips of "Information" and "Files Preset" draw in the
    // effect controls; the registration's answer changes nothing.
    if (in_data->inter.register_ui) {
        // Zero-initialised, so only the event flags set next are asked for.
        PF_CustomUIInfo ui{};
        // Asks for events in the composition, layer and effect-control windows.
        ui.events = PF_EventFlag_COMP | PF_EventFlag_LAYER | PF_EventFlag_EFFECT;
        (void)in_data->inter.register_ui(in_data->effect_ref, &ui);
    }
    return PF_Err_NONE;
}
