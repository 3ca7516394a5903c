// The effect's "options" command, worked through by a script of steps
// instead of a user: the editor the effect opens is driven headless.
#pragma once

#include <string>

#include "host/core/session.h"

namespace zolhost {

struct EditOutcome {
    bool changed = false;  // the instance's sequence data differs afterwards
};

// Sends PF_Cmd_DO_DIALOG with the script of `scriptPath` in charge of every
// form, dialog and message box. Throws Error for a script that cannot be
// read or parsed, a step that fails (naming it), or a failing command.
EditOutcome editWithScript(Session& s, const std::string& scriptPath);

// How the editor is shown: headless under a script (the default), or in
// real windows, worked by the user (no script) or by the script's steps
// delivered as input events.
struct EditWindows {
    bool windows = false;
    std::string screenshotDir;  // a PNG of each form as it opens and after each step
};
// The driver choice of `zolhost edit`: the same as editWithScript with
// windows off; with windows on and no script the user works the editor.
EditOutcome editProject(Session& s, const std::string& scriptPath, const EditWindows& how);

// The script's text, refused with one line when it is missing, a folder,
// too large or nested too deep to parse safely.
std::string readEditScript(const std::string& scriptPath);

}  // namespace zolhost
