// What the command line does with the core: find a plug-in, make or open a
// project, change it, save it, describe it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/core/instance.h"
#include "host/core/plugin.h"
#include "host/core/project.h"

namespace zolhost {

// ZOL_PLUGIN_DIR when set, else the plug-ins folder beside the program's
// own folder (<bin>/../plugins).
std::string pluginDirectory();
// typing, morphing and digitalizer name the shipped plug-ins; anything else
// is the path of a plug-in file. Throws Error for an unknown effect.
std::string resolveEffect(const std::string& effect);
// What a project remembers of `effect`: the short name, or the file's
// absolute path so the project opens from any folder.
std::string effectReference(const std::string& effect);

// The name a parameter is shown with: group ends and the input layer have
// none of their own.
std::string shownName(const PF_ParamDef& def);

struct Session {
    std::string pluginRef;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<Instance> instance;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();  // the instance goes before its plug-in
};

// Throws Error when the plug-in's command fails, with its code and message.
void checkResult(PF_Err err, const Plugin& plugin, PF_Cmd cmd, const Instance* instance = nullptr);

// A new instance of `effect`, set up, with the controls brought up to date.
std::unique_ptr<Session> newSession(const std::string& effect, const Composition& comp);
// Opens a project: values, keyframes, flags and sequence data restored, the
// instance reset up and its controls brought up to date.
std::unique_ptr<Session> openProject(const std::string& path);
std::unique_ptr<Session> openProject(const ProjectData& data);
// Flattens the instance and captures everything a project keeps.
ProjectData captureProject(Session& s);
void saveProject(Session& s, const std::string& path);
// Applies every assignment in turn, each followed by the plug-in's
// interplay; the first one refused throws Error.
void applyAssignments(Session& s, const std::vector<std::string>& assignments);

// What an undo brings back: every parameter's value, keyframes and flags,
// and the instance's flattened record when it was taken.
struct InstanceState {
    std::vector<ParamState> params;
    std::optional<std::vector<uint8_t>> record;
};
// `withRecord` flattens the instance to take its record (a text changes
// only there).
InstanceState captureState(Session& s, bool withRecord);
// Puts the values, keyframes and flags back as they were taken (the
// controls' rules are not run again: their flags are part of the state),
// and resets the instance up on the record when one was taken and differs.
void restoreState(Session& s, const InstanceState& state);

// Keys come in a reading order (index, type, name, ...), not sorted.
nlohmann::ordered_json infoJson(const Plugin& plugin);
nlohmann::ordered_json showJson(const Session& s);

}  // namespace zolhost
