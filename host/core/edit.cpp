/*
 * Sends an effect's dialog command under a script of steps or in real windows, then reports
 * whether the instance's sequence data changed. The script is read and checked before the library
 * is required. The sequence bytes are saved before the command so they can be compared with those
 * after it.
 */
#include "host/core/edit.h"

#include "host/core/error.h"
#include "host/core/json_text.h"
#include "host/core/project.h"
#include "platform/forms/script.h"
#include "platform/forms/windows.h"

namespace zolhost {

std::string readEditScript(const std::string& scriptPath) {
    // Far beyond any script a person writes.
    constexpr size_t kMaxScriptBytes = size_t{16} << 20;
    std::string text = readUserFile(scriptPath, "script", kMaxScriptBytes);
    // The depth is checked before any parse, so deeply nested text is refused with a message.
    if (jsonDepth(text) > kMaxJsonDepth)
        throw Error("script " + scriptPath + " nests deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels of arrays and objects");
    return text;
}

EditOutcome editWithScript(Session& s, const std::string& scriptPath) {
    return editProject(s, scriptPath, EditWindows{});
}

EditOutcome editProject(Session& s, const std::string& scriptPath, const EditWindows& how) {
    // An empty path means no script: in windows mode the user works the editor, and headless runs
    // get an empty script.
    const std::string script = scriptPath.empty() ? std::string() : readEditScript(scriptPath);
    // Without the library there is no editor to open.
    s.plugin->requireLibrary();
    Instance& inst = *s.instance;
    const std::vector<uint8_t> before = inst.sequenceBytes();
    PF_Err err = PF_Err_NONE;
    // The driver runs body; err records the command's own result apart from the script's outcome.
    const auto body = [&] { err = inst.send(PF_Cmd_DO_DIALOG); };
    zol::forms::TScriptResult outcome;
    if (how.windows) {
        zol::forms::TWindowsOptions options;
        options.scriptPath = scriptPath;
        options.screenshotDir = how.screenshotDir;
        outcome = zol::forms::RunInWindows(options, body);
    } else {
        outcome = zol::forms::RunScript(script, body);
    }
    // A failing command is reported before any failure of the script's steps.
    checkResult(err, *s.plugin, PF_Cmd_DO_DIALOG, &inst);
    if (!outcome) throw Error((scriptPath.empty() ? std::string("the editor") : scriptPath) + ": " + outcome.message);
    EditOutcome o;
    // A byte-by-byte comparison, so any change at all, even one that has no visible effect,
    // counts.
    o.changed = inst.sequenceBytes() != before;
    return o;
}

}  // namespace zolhost
