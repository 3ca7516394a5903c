/*
 * Builds and keeps the session the command line works on. It maps an effect to a plug-in file,
 * loads the plug-in and an instance of it, and then either sets the instance up fresh or restores
 * a saved project into it before resetting it up on the saved sequence record. Every plug-in
 * command's result goes through checkResult, which turns a failure into one Error line.
 * captureProject and captureState read the instance back, flattening it for its record;
 * restoreState and applyAssignments change it; infoJson and showJson describe the plug-in or the
 * session. Parameter 0, the input layer, is never stored in a project, and neither a project nor
 * an undo state writes it back.
 */
#include "host/core/session.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/core/assignment.h"
#include "host/core/base64.h"
#include "host/core/error.h"
#include "host/core/handles.h"
#include "host/core/instance_text.h"
#include "host/core/text_encoding.h"
#include "platform/win/winapi.h"

namespace zolhost {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Maps each short effect name accepted on the command line to its plug-in's file name in the
// plug-in folder.
struct KnownEffect {
    const char* name;
    const char* file;
};
constexpr KnownEffect kKnownEffects[] = {
    {"typing", "ZOLQuillarine.AEX"},
    {"morphing", "ZOLMorphing.aex"},
    {"digitalizer", "ZOLDigitalizer.aex"},
};

// An exact, case-sensitive match against the short names, or null for anything else.
const KnownEffect* knownEffect(const std::string& effect) {
    for (const auto& k : kKnownEffects)
        if (effect == k.name) return &k;
    return nullptr;
}

std::string paramWhere(const Instance& inst, int32_t index) {
    return parameterLabel(inst.definitions(), index);
}

// Checks each stored parameter against the loaded plug-in before writing it. Its index must lie in
// 1 .. definitions-1, a recorded type must equal the definition's kind, and the recorded name must
// equal the shown name, so a project that does not match the plug-in fails at the first parameter
// it trips on. A null value leaves the current value in place, but the keyframes are still
// replaced. Only value-taking kinds accept a value or keys.
void restoreParams(Instance& inst, const ProjectData& data) {
    const auto defs = inst.definitions();
    for (const StoredParam& s : data.params) {
        if (s.index < 1 || s.index >= static_cast<int32_t>(defs.size()))
            throw Error("parameter " + std::to_string(s.index) + " does not exist: the effect has " +
                        std::to_string(defs.size()) + " parameters");
        const PF_ParamDef& def = defs[static_cast<size_t>(s.index)];
        std::string where = paramWhere(inst, s.index);
        Kind kind = kindOf(def);
        // An empty stored type is not compared; only the name is.
        if (!s.type.empty() && s.type != kindName(kind))
            throw Error("parameter " + where + " is a " + kindName(kind) + ", not a " + s.type);
        if (s.name != shownName(def))
            throw Error("parameter " + std::to_string(s.index) + " is \"" + shownName(def) + "\", not \"" + s.name +
                        "\"");
        try {
            if (hasValue(kind)) {
                if (!s.value.is_null()) inst.setValue(s.index, valueFromJson(def, s.value));
                std::vector<Keyframe> keys;
                for (const auto& [frame, value] : s.keyframes) keys.push_back({frame, valueFromJson(def, value)});
                inst.setKeyframes(s.index, std::move(keys));
            } else if (!s.value.is_null() || !s.keyframes.empty()) {
                throw ValueError(std::string("a ") + kindName(kind) + " takes no value");
            }
        } catch (const ValueError& e) {
            throw Error("parameter " + where + ": " + e.what());
        }
        inst.setFlags(s.index, s.uiFlags, s.flags);
    }
}

ordered_json compositionJson(const Composition& c) {
    // A whole rate is written as an integer, so 25.0 becomes 25, while 29.97 stays a
    // floating-point number.
    ordered_json fps = c.fps == std::floor(c.fps) ? ordered_json(static_cast<int64_t>(c.fps)) : ordered_json(c.fps);
    return {{"width", c.width}, {"height", c.height}, {"fps", fps}, {"duration", c.duration}};
}

}  // namespace

std::string pluginDirectory() {
    // A set, non-empty ZOL_PLUGIN_DIR wins; an empty one falls through to the program's own
    // location.
    if (const char* dir = std::getenv("ZOL_PLUGIN_DIR"); dir && *dir) return dir;
    char self[4096] = {};
    if (GetModuleFileNameA(nullptr, self, sizeof self) == 0)
        throw Error("cannot tell where this program lives; set ZOL_PLUGIN_DIR to the plug-in folder");
    // For example, <bin>/zolhost gives <bin>/../plugins, normalised to the plugins folder beside
    // bin.
    return (fs::path(self).parent_path() / ".." / "plugins").lexically_normal().string();
}

// A short name is joined to the plug-in folder. Text without a slash must exist as a file, so a
// mistyped short name gets the unknown-effect message, while text with a slash is returned as
// given with no check here.
std::string resolveEffect(const std::string& effect) {
    if (const KnownEffect* k = knownEffect(effect)) return (fs::path(pluginDirectory()) / k->file).string();
    std::error_code ec;
    if (effect.find('/') == std::string::npos && !fs::exists(effect, ec))
        throw Error("unknown effect \"" + effect + "\": give typing, morphing, digitalizer or a plug-in file");
    return effect;
}

// The error_code form of absolute keeps a path it cannot make absolute as given, instead of
// throwing.
std::string effectReference(const std::string& effect) {
    if (knownEffect(effect)) return effect;
    std::error_code ec;
    fs::path abs = fs::absolute(effect, ec);
    return ec ? effect : abs.lexically_normal().string();
}

std::string shownName(const PF_ParamDef& def) {
    Kind k = kindOf(def);
    if (k == Kind::GroupEnd || k == Kind::Layer) return {};
    // The fixed-size name buffer is read up to its first NUL, or to its full size when it holds
    // none, so an unterminated name is not read past.
    return std::string(def.name, strnlen(def.name, sizeof def.name));
}

Session::~Session() {
    // The instance is released first, then the plug-in it runs in.
    instance.reset();
    plugin.reset();
}

void checkResult(PF_Err err, const Plugin& plugin, PF_Cmd cmd, const Instance* instance) {
    if (err == PF_Err_NONE) return;
    // The message reads "<plug-in>: <command> failed with <error>", with the instance's last
    // message appended when there is one.
    std::string msg = plugin.name() + ": " + commandName(cmd) + " failed with " + describeError(err);
    if (instance && !instance->lastMessage().empty()) msg += ": " + instance->lastMessage();
    throw Error(msg);
}

// The composition is checked before any plug-in is loaded. pluginRef keeps the short name or
// absolute path, while the resolved path is what gets loaded. Setup precedes the controls' update,
// and if either fails, the partly built session is discarded along with the thrown Error.
std::unique_ptr<Session> newSession(const std::string& effect, const Composition& comp) {
    checkComposition(comp);
    auto s = std::make_unique<Session>();
    std::string path = resolveEffect(effect);
    s->pluginRef = effectReference(effect);
    s->plugin = Plugin::load(path, comp);
    s->instance = std::make_unique<Instance>(*s->plugin, comp);
    checkResult(s->instance->setup(), *s->plugin, PF_Cmd_SEQUENCE_SETUP, s->instance.get());
    checkResult(s->instance->updateParamsUI(), *s->plugin, PF_Cmd_UPDATE_PARAMS_UI, s->instance.get());
    return s;
}

// The plug-in's name is compared with the project's first, then the parameters are restored. Only
// after that is the instance reset up on the saved record, so the reset-up follows the values
// being in place. A project without a record resets up with a null handle.
std::unique_ptr<Session> openProject(const ProjectData& data) {
    auto s = std::make_unique<Session>();
    s->pluginRef = data.plugin;
    s->plugin = Plugin::load(resolveEffect(data.plugin), data.comp);
    if (!data.effectName.empty() && data.effectName != s->plugin->name())
        throw Error("the project holds \"" + data.effectName + "\" but " + data.plugin + " is \"" +
                    s->plugin->name() + "\"");
    s->instance = std::make_unique<Instance>(*s->plugin, data.comp);
    restoreParams(*s->instance, data);
    PF_Handle h = nullptr;
    // The record is checked against the plug-in's name before any handle is made for it.
    if (data.sequenceData) checkRecord(s->plugin->name(), *data.sequenceData);
    if (data.sequenceData) {
        h = handles::newHostHandle(*data.sequenceData);
        if (!h) throw Error("the sequence data is too large (" + std::to_string(data.sequenceData->size()) + " bytes)");
    }
    checkResult(s->instance->resetup(h), *s->plugin, PF_Cmd_SEQUENCE_RESETUP, s->instance.get());
    checkResult(s->instance->updateParamsUI(), *s->plugin, PF_Cmd_UPDATE_PARAMS_UI, s->instance.get());
    return s;
}

// Errors from reading the file propagate as they are; errors from opening its contents get the
// project's path in front.
std::unique_ptr<Session> openProject(const std::string& path) {
    ProjectData data = readProject(path);
    try {
        return openProject(data);
    } catch (const Error& e) {
        throw Error("project " + path + ": " + e.what());
    }
}

// Takes the composition, both plug-in names, the flattened record and every parameter from index 1
// on. Kinds with a value store their current value and keyframes; the others store only their
// name, type and flags.
ProjectData captureProject(Session& s) {
    Instance& inst = *s.instance;
    ProjectData p;
    p.comp = inst.composition();
    p.plugin = s.pluginRef;
    p.effectName = s.plugin->name();
    std::vector<uint8_t> bytes;
    checkResult(inst.flatten(bytes), *s.plugin, PF_Cmd_SEQUENCE_FLATTEN, &inst);
    // A plug-in that handed back no record has none to save.
    if (inst.sequenceData() || !bytes.empty()) p.sequenceData = std::move(bytes);
    const auto& params = inst.params();
    for (size_t i = 1; i < params.size(); ++i) {
        const PF_ParamDef& def = params[i].def;
        StoredParam sp;
        sp.index = static_cast<int32_t>(i);
        sp.name = shownName(def);
        sp.type = kindName(kindOf(def));
        if (hasValue(kindOf(def))) {
            sp.value = storedValueJson(def, readValue(def));
            for (const Keyframe& k : params[i].keys) sp.keyframes.emplace_back(k.frame, storedValueJson(def, k.value));
        }
        sp.uiFlags = def.ui_flags;
        sp.flags = def.flags;
        p.params.push_back(std::move(sp));
    }
    return p;
}

void saveProject(Session& s, const std::string& path) { writeProject(path, captureProject(s)); }

// Parameters are copied every time. The plug-in is asked to flatten its record only when
// withRecord is set; otherwise record stays empty.
InstanceState captureState(Session& s, bool withRecord) {
    InstanceState state;
    state.params = s.instance->params();
    if (withRecord) {
        std::vector<uint8_t> bytes;
        checkResult(s.instance->flatten(bytes), *s.plugin, PF_Cmd_SEQUENCE_FLATTEN, s.instance.get());
        state.record = std::move(bytes);
    }
    return state;
}

void restoreState(Session& s, const InstanceState& state) {
    Instance& inst = *s.instance;
    // A record that cannot be the plug-in's is refused before anything
    // changes.
    if (state.record) checkRecord(s.plugin->name(), *state.record);
    // Walks only as far as the shorter of the saved and current parameter lists, skipping index 0.
    for (size_t i = 1; i < state.params.size() && i < inst.params().size(); ++i) {
        const ParamState& p = state.params[i];
        const auto index = static_cast<int32_t>(i);
        if (hasValue(kindOf(p.def))) {
            inst.setValue(index, readValue(p.def));
            inst.setKeyframes(index, p.keys);
        }
        inst.setFlags(index, p.def.ui_flags, p.def.flags);
    }
    // The current record is flattened and compared byte for byte with the saved one. A reset-up
    // runs only when they differ, so an undo that did not touch the record leaves the instance's
    // sequence state alone.
    if (state.record) {
        std::vector<uint8_t> now;
        checkResult(inst.flatten(now), *s.plugin, PF_Cmd_SEQUENCE_FLATTEN, &inst);
        if (now != *state.record) {
            PF_Handle h = handles::newHostHandle(*state.record);
            if (!h) throw Error("the sequence data is too large (" + std::to_string(state.record->size()) + " bytes)");
            checkResult(inst.resetup(h), *s.plugin, PF_Cmd_SEQUENCE_RESETUP, &inst);
        }
    }
}

// Each assignment is parsed against the definitions as they stand at that moment, so it sees what
// earlier ones changed. The first refusal throws, and the assignments already applied stay
// applied.
void applyAssignments(Session& s, const std::vector<std::string>& assignments) {
    Instance& inst = *s.instance;
    for (const std::string& text : assignments) {
        Assignment a = parseAssignment(text, inst.definitions(), inst.composition().duration, s.plugin->fullNames());
        PF_Err err = inst.apply(a);
        if (err) {
            std::string msg = s.plugin->name() + " refused parameter " + parameterLabel(inst.definitions(), a.index) +
                              ": " + describeError(err);
            if (!inst.lastMessage().empty()) msg += ": " + inst.lastMessage();
            throw Error(msg);
        }
    }
}

// Lists every definition, index 0 included, with kind-specific fields: popup choices, slider
// ranges (float ones through floatDecimal), and a no-data control's UI size. Flags are written
// only from index 1 on.
ordered_json infoJson(const Plugin& plugin) {
    const Properties& p = plugin.properties();
    ordered_json params = ordered_json::array();
    const auto& defs = plugin.definitions();
    for (size_t i = 0; i < defs.size(); ++i) {
        const PF_ParamDef& d = defs[i];
        Kind kind = kindOf(d);
        ordered_json e = {{"index", i}, {"type", kindName(kind)}, {"name", shownName(d)}, {"default", defaultJson(d)}};
        switch (kind) {
            case Kind::Popup: e["choices"] = splitChoices(d.u.pd.choices); break;
            case Kind::Slider:
                e["valid_min"] = d.u.sd.valid_min;
                e["valid_max"] = d.u.sd.valid_max;
                e["slider_min"] = d.u.sd.slider_min;
                e["slider_max"] = d.u.sd.slider_max;
                break;
            case Kind::FloatSlider:
                e["valid_min"] = floatDecimal(d.u.fs_d.valid_min);
                e["valid_max"] = floatDecimal(d.u.fs_d.valid_max);
                e["slider_min"] = floatDecimal(d.u.fs_d.slider_min);
                e["slider_max"] = floatDecimal(d.u.fs_d.slider_max);
                e["precision"] = d.u.fs_d.precision;
                e["percent"] = (d.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
                e["curve_tolerance"] = floatDecimal(d.u.fs_d.curve_tolerance);
                break;
            case Kind::NoData:
                e["ui_width"] = d.ui_width;
                e["ui_height"] = d.ui_height;
                break;
            default: break;
        }
        if (i > 0) {
            e["ui_flags"] = d.ui_flags;
            e["flags"] = d.flags;
        }
        params.push_back(e);
    }
    return {{"name", p.name},
            {"category", p.category},
            {"version", p.version},
            {"out_flags", p.outFlags},
            {"num_params", plugin.numParams()},
            {"params", params}};
}

ordered_json showJson(const Session& s) {
    const Instance& inst = *s.instance;
    ordered_json params = ordered_json::array();
    const auto& ps = inst.params();
    for (size_t i = 0; i < ps.size(); ++i) {
        const PF_ParamDef& d = ps[i].def;
        ordered_json e = {{"index", i},
                  {"name", shownName(d)},
                  {"type", kindName(kindOf(d))},
                  {"value", ps[i].keys.empty() ? valueJson(d, readValue(d))
                                               : valueJson(d, inst.valueAt(static_cast<int32_t>(i), 0))},
                  {"enabled", inst.enabled(static_cast<int32_t>(i))}};
        if (!ps[i].keys.empty()) {
            ordered_json keys = ordered_json::array();
            for (const Keyframe& k : ps[i].keys) keys.push_back({{"frame", k.frame}, {"value", valueJson(d, k.value)}});
            e["keyframes"] = keys;
        }
        params.push_back(e);
    }
    // The record is always shown as its size and base64 bytes. Its texts are added only when
    // recordTexts finds one or two of them; any other count adds no text field.
    std::vector<uint8_t> bytes = inst.sequenceBytes();
    ordered_json seq = {{"size", bytes.size()}};
    // The texts as a reader sees them, beside the bytes that keep them.
    auto texts = recordTexts(s.plugin->name(), bytes);
    if (texts.size() == 1) seq["text"] = plainTextOf(texts[0]);
    if (texts.size() == 2) seq["texts"] = {plainTextOf(texts[0]), plainTextOf(texts[1])};
    seq["base64"] = base64Encode(bytes);
    return {{"effect", s.plugin->name()},
            {"plugin", s.pluginRef},
            {"composition", compositionJson(inst.composition())},
            {"params", params},
            {"sequence_data", seq}};
}

}  // namespace zolhost
