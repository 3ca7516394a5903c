// The controls of an effect's editor forms that a script can name, found by
// opening the editor headless and looking at each form it shows.
#pragma once

#include <string>
#include <vector>

#include "host/core/session.h"

namespace zolhost {

struct ControlInfo {
    std::string name;
    std::string kind;   // "button", "check box", "combo box", ...
    std::string steps;  // the script steps that act on it: "click", "up, down", ...
};

struct FormControls {
    std::string form;  // the form's own name, "EditForm"
    std::string caption;
    std::vector<ControlInfo> controls;  // in the form's order
};

// Opens the instance's editor (the library must be bound) with a driver
// that lists each form's named components and closes it with Cancel.
std::vector<FormControls> listEditorControls(Session& s);

}  // namespace zolhost
