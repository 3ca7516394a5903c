#include "host/core/not_built.h"

#include <cstring>

#include "host/core/error.h"
#include "host/core/instance.h"

namespace zolhost {

namespace {

struct NotBuilt {
    const char* effect;
    // A popup parameter and one of its choices; a null parameter means the
    // effect draws nothing at all yet.
    const char* parameter;
    const char* choice;
};

// ---------------------------------------------------------------------------
// What the plug-ins do not render today. Remove a row when its drawing lands.
// ---------------------------------------------------------------------------
constexpr NotBuilt kNotBuilt[] = {
    {"ZOL Quillarine", "Effect Type", "Pages Scrolling"},
    {"ZOL Quillarine", "Effect Type", "Perspective Scrolling"},
    {"ZOL Quillarine", "Effect Type", "Creeping Line"},
    {"ZOL Morphing", nullptr, nullptr},
    {"ZOL Digitalizer", nullptr, nullptr},
};

bool notBuilt(const std::string& effect, const std::string& parameter, const std::string& choice) {
    for (const NotBuilt& n : kNotBuilt)
        if (n.parameter && effect == n.effect && parameter == n.parameter && choice == n.choice) return true;
    return false;
}

}  // namespace

void requireBuilt(const Session& s, const FrameRange& range) {
    const std::string& effect = s.plugin->name();
    for (const NotBuilt& n : kNotBuilt)
        if (!n.parameter && effect == n.effect)
            throw Error(effect + ": its rendering is not built yet; the frames would be blank");

    const Instance& inst = *s.instance;
    const auto defs = inst.definitions();
    for (size_t i = 1; i < defs.size(); ++i) {
        const PF_ParamDef& def = defs[i];
        if (kindOf(def) != Kind::Popup) continue;
        const std::string name = shownName(def);
        const auto choices = splitChoices(def.u.pd.choices);
        bool any = false;
        for (const std::string& c : choices) any = any || notBuilt(effect, name, c);
        if (!any) continue;
        // A popup holds from key to key: its keyframes inside the range and
        // the value at the range's start are all the choices it takes.
        std::vector<int32_t> frames{range.first};
        for (const Keyframe& k : inst.params()[i].keys)
            if (k.frame > range.first && k.frame <= range.last) frames.push_back(k.frame);
        for (int32_t f : frames) {
            int32_t v = inst.valueAt(static_cast<int32_t>(i), f).i;
            if (v < 1 || static_cast<size_t>(v) > choices.size()) continue;
            const std::string& choice = choices[static_cast<size_t>(v) - 1];
            if (!notBuilt(effect, name, choice)) continue;
            std::string ready;
            for (const std::string& c : choices)
                if (!notBuilt(effect, name, c)) ready += (ready.empty() ? "" : ", ") + c;
            throw Error(effect + ": \"" + name + "\" \"" + choice + "\" (frame " + std::to_string(f) +
                        ") is not built yet; the frames would be blank" +
                        (ready.empty() ? std::string() : " (built: " + ready + ")"));
        }
    }
}

}  // namespace zolhost
