/*
 * Decides which typing-effect controls are enabled or greyed out when one of four deciding popups
 * changes. TypingInterplay reads five popup values into Choices and fills a Looks array that
 * starts with every entry Unchanged. The handler for the changed popup marks some entries Enabled
 * or Disabled. Only the marked controls then get their enabled state set through the parameter
 * utilities suite. A control a handler leaves Unchanged keeps its current state, so each handler
 * touches only the controls its popup governs.
 */
#include <algorithm>
#include <array>

#include "effects/typing/typing.h"
#include "framework/host_calls.h"

using namespace typing;

namespace {

// Unchanged must stay the first value: Looks{} value-initialises to it, which means leave every
// control alone.
enum class Look : uint8_t { Unchanged, Enabled, Disabled };
using Looks = std::array<Look, kTypingParamCount>;

Look enabledWhen(bool condition) { return condition ? Look::Enabled : Look::Disabled; }

// Marks the inclusive index range first..last, so it relies on the parameters between the two
// being declared in that order.
void setLooks(Looks& looks, int32_t first, int32_t last, Look look) {
    for (int32_t i = first; i <= last; ++i) looks[i] = look;
}

struct Choices {
    int32_t effectType;     // E
    int32_t firstEffect;    // a
    int32_t secondEffect;   // b
    int32_t runningEffect;  // v
    int32_t typingEffect;   // t
};

// "Pages Scrolling": what applies follows the larger (M) and the smaller (m)
// of the two scrolling effects; the add effects only matter from M = 4 on.
void pagesScrollingLooks(Looks& looks, const Choices& c) {
    // Example: first effect 2, second 7 and typing effect 1 give M = 7, m = 2. The M == 7 && t <=
    // 2 branch runs: Typing Effects is enabled, rotation speed and perspective scale are disabled,
    // and Print Size is disabled because neither choice is 5.
    int32_t M = std::max(c.firstEffect, c.secondEffect);
    int32_t m = std::min(c.firstEffect, c.secondEffect);
    int32_t t = c.typingEffect;
    looks[kDirection] = enabledWhen(M > 9);
    looks[kAddEffectsGroup] = enabledWhen(M > 3);
    // With M at most 3, only Direction and the add-effects group are set. The other add-effect
    // controls keep their state.
    if (M <= 3) return;

    looks[kStrengthOfEffect] = Look::Enabled;
    // 5 is "Print By Lines" in both lists.
    looks[kPrintSize] = enabledWhen(c.firstEffect == 5 || c.secondEffect == 5);
    if (M == 4 || M == 5) {
        setLooks(looks, kTypingEffects, kPerspectiveScale, Look::Disabled);
    } else if (M == 6) {
        looks[kSpeedOfEffect] = Look::Enabled;
        setLooks(looks, kTypingEffects, kPerspectiveScale, Look::Disabled);
    } else if (M == 7 && t <= 2) {
        looks[kTypingEffects] = Look::Enabled;
        looks[kRotationSpeed] = Look::Disabled;
        looks[kPerspectiveScale] = Look::Disabled;
    } else if (M == 7 || M == 8) {
        looks[kSpeedOfEffect] = Look::Enabled;
        looks[kTypingEffects] = Look::Enabled;
        looks[kRotationSpeed] = Look::Enabled;
        looks[kPerspectiveScale] = enabledWhen(t >= 3);
    } else {
        // M of 9 or more: speed stays enabled only while the smaller choice is still below 9.
        looks[kSpeedOfEffect] = enabledWhen(m < 9);
        setLooks(looks, kTypingEffects, kPerspectiveScale, Look::Enabled);
    }
}

// "Creeping Line": the add effects follow the running effect (v); "Print
// Size" is left as it is.
void creepingLineLooks(Looks& looks, const Choices& c) {
    int32_t v = c.runningEffect;
    // Typing effects 3 and above fly letters, which is when rotation speed and perspective scale
    // matter.
    bool flying = c.typingEffect >= 3;
    auto in = [v](int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    // A running effect outside 1 to 26 leaves every add-effect control unchanged.
    if (v == 1 || v == 2 || v == 11) {
        setLooks(looks, kAddEffectsGroup, kPerspectiveScale, Look::Disabled);
    } else if (in(3, 5) || in(12, 14)) {
        setLooks(looks, kAddEffectsGroup, kSpeedOfEffect, Look::Enabled);
        setLooks(looks, kStrengthOfEffect, kPerspectiveScale, Look::Disabled);
    } else if (in(6, 10) || in(15, 19)) {
        setLooks(looks, kAddEffectsGroup, kTypingEffects, Look::Enabled);
        looks[kRotationSpeed] = enabledWhen(flying);
        looks[kPerspectiveScale] = enabledWhen(flying);
    } else if (in(20, 24)) {
        setLooks(looks, kAddEffectsGroup, kStrengthOfEffect, Look::Enabled);
        looks[kTypingEffects] = Look::Disabled;
        looks[kRotationSpeed] = Look::Enabled;
        looks[kPerspectiveScale] = enabledWhen(flying);
    } else if (in(25, 26)) {
        setLooks(looks, kAddEffectsGroup, kRotationSpeed, Look::Enabled);
        looks[kPerspectiveScale] = enabledWhen(flying);
    }
}

void effectTypeLooks(Looks& looks, const Choices& c) {
    int32_t E = c.effectType;
    // An effect type outside the known range changes nothing.
    if (E < kStaticText || E > kVerticalLine) return;
    looks[kWrap] = enabledWhen(E != kVerticalLine);
    looks[kScrollingControl] = enabledWhen(E != kStaticText);
    looks[kCommonTextGroup] = enabledWhen(E != kPerspectiveScrolling);
    looks[kLeading] = enabledWhen(E != kPerspectiveScrolling && E != kCreepingLine);
    setLooks(looks, kScrollingScreenGroup, kSecondScrollingEffect,
             enabledWhen(E == kPagesScrolling));
    looks[kSpeedOfFirstEffect] = enabledWhen(E == kPagesScrolling && c.firstEffect > 1);
    looks[kSpeedOfSecondEffect] = enabledWhen(E == kPagesScrolling && c.secondEffect > 1);
    looks[kPerspectiveGroup] = enabledWhen(E == kPerspectiveScrolling);
    looks[kRunningLineGroup] = enabledWhen(E == kCreepingLine);
    looks[kRunningEffect] = enabledWhen(E == kCreepingLine);
    // With a creeping line the rule of "Running Effect" decides these two.
    if (E != kCreepingLine) {
        looks[kSpaceSize] = Look::Disabled;
        looks[kDelay] = Look::Disabled;
    }
    // The branch handlers run last, so their settings override the group-wide ones made above.
    if (E == kPagesScrolling)
        pagesScrollingLooks(looks, c);
    else if (E == kCreepingLine)
        creepingLineLooks(looks, c);
    else
        looks[kAddEffectsGroup] = Look::Disabled;
}

// Static text has no scrolling, so Phase and speed are both disabled. Otherwise value 1 enables
// Phase and any other value enables the speed in pixels per frame.
void scrollingControlLooks(Looks& looks, const Choices& c, int32_t scrollingControl) {
    if (c.effectType == kStaticText) {
        looks[kPhase] = Look::Disabled;
        looks[kSpeedPixsPerFrame] = Look::Disabled;
        return;
    }
    bool byPhase = scrollingControl == 1;
    looks[kPhase] = enabledWhen(byPhase);
    looks[kSpeedPixsPerFrame] = enabledWhen(!byPhase);
}

void randomInvertLooks(Looks& looks, int32_t randomInvert) {
    bool inverting = randomInvert != 1;  // 1 is "None"
    looks[kInvertDensity] = enabledWhen(inverting);
    looks[kRandomSeed] = enabledWhen(inverting);
}

void runningEffectLooks(Looks& looks, const Choices& c) {
    // Space Size and Delay apply only to a creeping line whose running effect is above 1. This
    // matches effectTypeLooks, which leaves them to this rule.
    bool spaced = c.effectType == kCreepingLine && c.runningEffect > 1;
    looks[kSpaceSize] = enabledWhen(spaced);
    looks[kDelay] = enabledWhen(spaced);
}

bool decidesAnything(int32_t index) {
    return index == kEffectType || index == kScrollingControl || index == kRandomInvert ||
           index == kRunningEffect;
}

int32_t popupValue(PF_ParamList params, int32_t index) { return params[index]->u.pd.value; }

// All seven popups must be present because Choices reads five and the handlers read two more. A
// single missing one turns the whole update into a no-op.
bool hasDeciders(PF_ParamList params) {
    if (!params) return false;
    for (int32_t i : {kEffectType, kScrollingControl, kRandomInvert, kFirstScrollingEffect,
                      kSecondScrollingEffect, kRunningEffect, kTypingEffects})
        if (!params[i]) return false;
    return true;
}

}  // namespace

PF_Err TypingInterplay(PF_InData* in_data, PF_OutData*, PF_ParamList params, int32_t index) {
    // A change to any other parameter returns before the suite is acquired.
    if (!decidesAnything(index)) return PF_Err_NONE;
    ParamUtilsSuite suite(in_data);
    if (!suite.get() || !hasDeciders(params)) return PF_Err_NONE;

    Choices c{popupValue(params, kEffectType), popupValue(params, kFirstScrollingEffect),
              popupValue(params, kSecondScrollingEffect), popupValue(params, kRunningEffect),
              popupValue(params, kTypingEffects)};
    Looks looks{};
    switch (index) {
        case kEffectType: effectTypeLooks(looks, c); break;
        case kScrollingControl:
            scrollingControlLooks(looks, c, popupValue(params, kScrollingControl));
            break;
        case kRandomInvert: randomInvertLooks(looks, popupValue(params, kRandomInvert)); break;
        case kRunningEffect: runningEffectLooks(looks, c); break;
        default: break;
    }
    // Only marked entries reach the host, so unrelated controls keep whatever state the user or an
    // earlier call gave them.
    for (int32_t i = 0; i < kTypingParamCount; ++i)
        if (looks[i] != Look::Unchanged)
            SetControlEnabled(in_data, params, *suite.get(), i, looks[i] == Look::Enabled);
    return PF_Err_NONE;
}
