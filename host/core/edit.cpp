#include "host/core/edit.h"

#include "host/core/error.h"
#include "host/core/json_text.h"
#include "host/core/project.h"
#include "platform/forms/script.h"

namespace zolhost {

std::string readEditScript(const std::string& scriptPath) {
    // Far beyond any script a person writes.
    constexpr size_t kMaxScriptBytes = size_t{16} << 20;
    std::string text = readUserFile(scriptPath, "script", kMaxScriptBytes);
    if (jsonDepth(text) > kMaxJsonDepth)
        throw Error("script " + scriptPath + " nests deeper than " + std::to_string(kMaxJsonDepth) +
                    " levels of arrays and objects");
    return text;
}

EditOutcome editWithScript(Session& s, const std::string& scriptPath) {
    const std::string script = readEditScript(scriptPath);
    // Without the library there is no editor to open.
    s.plugin->requireLibrary();
    Instance& inst = *s.instance;
    const std::vector<uint8_t> before = inst.sequenceBytes();
    PF_Err err = PF_Err_NONE;
    const zol::forms::TScriptResult outcome =
        zol::forms::RunScript(script, [&] { err = inst.send(PF_Cmd_DO_DIALOG); });
    checkResult(err, *s.plugin, PF_Cmd_DO_DIALOG, &inst);
    if (!outcome) throw Error(scriptPath + ": " + outcome.message);
    EditOutcome o;
    o.changed = inst.sequenceBytes() != before;
    return o;
}

}  // namespace zolhost
