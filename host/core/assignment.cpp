/*
 * Turns the text of `zolhost set` assignments into a parameter index, an optional keyframe and a
 * parsed value. parseAssignment splits off the name, the frame and the value, resolves the name
 * through findParameter, checks the frame against the composition and hands the value text to
 * parseValueText. A failure becomes an Error whose message names the parameter through
 * parameterLabel. fullNames lets a name longer than a definition's field be matched against the
 * whole registered name.
 */
#include "host/core/assignment.h"

#include <charconv>
#include <cstring>

#include "host/core/error.h"

namespace zolhost {

namespace {

// ASCII-only folding: bytes outside A to Z, including those of UTF-8 letters, stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Empty text is false, so an empty name is never read as an index.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Group ends and layers are skipped when names are matched, and labels show them by index and
// kind.
bool named(const PF_ParamDef& def) {
    Kind k = kindOf(def);
    return k != Kind::GroupEnd && k != Kind::Layer;
}

// strnlen bounds the read to the field, since a name that fills it has no terminator.
std::string nameOf(const PF_ParamDef& def) {
    return std::string(def.name, strnlen(def.name, sizeof def.name));
}

}  // namespace

std::string parameterLabel(const std::vector<PF_ParamDef>& defs, int32_t index) {
    // Callers say "parameter" themselves.
    if (index < 0 || index >= static_cast<int32_t>(defs.size())) return std::to_string(index);
    const PF_ParamDef& def = defs[static_cast<size_t>(index)];
    std::string name = named(def) ? nameOf(def) : std::string();
    // Example: a named parameter reads "\"Phase\" (3)", and one without a name reads its index
    // followed by the kind name in parentheses.
    if (name.empty()) return std::to_string(index) + " (" + kindName(kindOf(def)) + ")";
    return "\"" + name + "\" (" + std::to_string(index) + ")";
}

int32_t findParameter(const std::vector<PF_ParamDef>& defs, std::string_view name,
                      const std::vector<std::string>& fullNames) {
    const int32_t count = static_cast<int32_t>(defs.size());
    // Only digits reach here, so there is no sign. from_chars still fails on a number too large
    // for int32_t, and that is refused with the range.
    if (allDigits(name)) {
        int32_t index = -1;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
        if (ec != std::errc() || end != name.data() + name.size() || index >= count)
            throw Error("unknown parameter " + std::string(name) + ": indices run from 0 to " +
                        std::to_string(count - 1));
        return index;
    }
    // A registered name holds at most PF_MAX_PARAM_NAME_LEN characters. A
    // longer name must be the whole name the plug-in registered (the host
    // keeps it aside), never merely begin with a name that was cut.
    const bool whole = name.size() > PF_MAX_PARAM_NAME_LEN;
    // Two passes: the exact name, then the name without regard to case. In
    // each, a parameter with a value wins over a group of the same name.
    for (bool fold : {false, true}) {
        std::string want = fold ? lower(name) : std::string(name);
        std::vector<int32_t> hits;
        for (int32_t i = 0; i < count; ++i) {
            const PF_ParamDef& def = defs[static_cast<size_t>(i)];
            if (!named(def)) continue;
            std::string full = whole ? (static_cast<size_t>(i) < fullNames.size() ? fullNames[static_cast<size_t>(i)]
                                                                                  : std::string())
                                     : nameOf(def);
            std::string have = fold ? lower(full) : full;
            if (have.empty()) continue;
            if (have == want) hits.push_back(i);
        }
        // Example: a group and a slider both named "Size" resolve to the slider, the one with a
        // value. Two sliders named "Size" make the name ambiguous, and the message offers the
        // first two indices.
        if (hits.size() > 1) {
            std::vector<int32_t> valued;
            for (int32_t i : hits)
                if (hasValue(kindOf(defs[static_cast<size_t>(i)]))) valued.push_back(i);
            if (valued.size() == 1) return valued.front();
            throw Error("parameter name \"" + std::string(name) + "\" is ambiguous: give its index (" +
                        std::to_string(hits[0]) + " or " + std::to_string(hits[1]) + ")");
        }
        // An exact match returns before the case-folded pass runs, so "Phase" never competes with
        // "phase".
        if (hits.size() == 1) return hits.front();
    }
    throw Error("unknown parameter \"" + std::string(name) + "\"");
}

Assignment parseAssignment(std::string_view text, const std::vector<PF_ParamDef>& defs, int32_t duration,
                           const std::vector<std::string>& fullNames) {
    // The first '=' ends the name, so a value may itself contain '='. "=5", which has no name, is
    // refused.
    size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw Error("\"" + std::string(text) + "\" is not an assignment: write NAME=VALUE or NAME@FRAME=VALUE");
    std::string_view left = text.substr(0, eq), right = text.substr(eq + 1);

    Assignment a;
    std::string_view name = left;
    std::string_view frameText;
    bool keyed = false;
    // The last '@' starts the frame: "A@B@5=1" names "A@B" at frame 5, but "A@B=1" reads frame
    // "B". A name containing '@' can therefore be set only with a frame or by index.
    if (size_t at = left.rfind('@'); at != std::string_view::npos) {
        name = left.substr(0, at);
        frameText = left.substr(at + 1);
        keyed = true;
    }
    // The name is resolved before the frame is read, so an unknown name is reported first.
    a.index = findParameter(defs, name, fullNames);
    const PF_ParamDef& def = defs[static_cast<size_t>(a.index)];
    const std::string label = parameterLabel(defs, a.index);
    Kind kind = kindOf(def);
    if (!hasValue(kind))
        throw Error("parameter " + label + " is a " + kindName(kind) + " and takes no value");
    if (keyed) {
        int32_t frame = -1;
        // from_chars takes a leading '-' but not '+'. "-1" parses and is then refused as outside
        // the composition, while "+1" is refused as not a whole number.
        auto [end, ec] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
        if (frameText.empty() || ec != std::errc() || end != frameText.data() + frameText.size())
            throw Error("parameter " + label + ": frame \"" + std::string(frameText) + "\" is not a whole number");
        // Example: a duration of 150 allows frames 0 to 149.
        if (frame < 0 || frame >= duration)
            throw Error("parameter " + label + ": frame " + std::to_string(frame) +
                        " lies outside the composition (frames 0 to " + std::to_string(duration - 1) + ")");
        a.frame = frame;
    }
    // A ValueError is rethrown as an Error with the label in front, as in "parameter \"Phase\"
    // (3): " followed by its message.
    try {
        a.value = parseValueText(def, right);
    } catch (const ValueError& e) {
        throw Error("parameter " + label + ": " + e.what());
    }
    return a;
}

}  // namespace zolhost
