/*
 * Lists the named components of each form an effect's editor shows. It installs a form driver that
 * records a form instead of running it, then sends the dialog command. Installed swaps that driver
 * in and restores the previous one when its scope ends. describe maps each component's dynamic
 * type to a kind name and the script steps that act on it.
 */
#include "host/core/controls.h"

#include "host/core/error.h"
#include "platform/forms/forms.h"

namespace zolhost {

namespace {

using namespace zol::forms;

// True when c is a T or derives from one.
template <class T>
bool is(TComponent* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

// The most specific kind first: a spin edit is an edit, a save dialog an
// open dialog.
ControlInfo describe(TComponent* c) {
    ControlInfo i;
    i.name = c->Name;
    // The first match wins. A class matched by none is reported as "component" with no steps.
    if (is<TSpeedButton>(c)) i.kind = "speed button", i.steps = "click";
    else if (is<TToolButton>(c)) i.kind = "tool button", i.steps = "click";
    else if (is<TButton>(c)) i.kind = "button", i.steps = "click";
    else if (is<TCheckBox>(c)) i.kind = "check box", i.steps = "check, click";
    else if (is<TSpinEdit>(c)) i.kind = "spin edit", i.steps = "up, down, set, exit";
    else if (is<TEdit>(c)) i.kind = "edit", i.steps = "set, exit";
    else if (is<TUpDown>(c)) i.kind = "up-down", i.steps = "up, down";
    else if (is<TComboBox>(c)) i.kind = "combo box", i.steps = "choose";
    else if (is<TRichEdit>(c)) i.kind = "rich edit", i.steps = "select, type (\"in\")";
    else if (is<TMenuItem>(c)) i.kind = "menu item", i.steps = "click";
    else if (is<TPopupMenu>(c)) i.kind = "popup menu";
    else if (is<TToolBar>(c)) i.kind = "tool bar";
    else if (is<TLabel>(c)) i.kind = "label";
    else if (is<TGroupBox>(c)) i.kind = "group box";
    else if (is<TPanel>(c)) i.kind = "panel", i.steps = "click";
    else if (is<TProgressBar>(c)) i.kind = "progress bar";
    else if (is<TSplitter>(c)) i.kind = "splitter";
    else if (is<TImageList>(c)) i.kind = "image list";
    else if (is<TColorDialog>(c)) i.kind = "colour dialog", i.steps = "answer {\"color\"}";
    else if (is<TFontDialog>(c)) i.kind = "font dialog", i.steps = "answer {\"font\"}";
    else if (is<TOpenDialog>(c)) i.kind = "file dialog", i.steps = "answer {\"file\"}";
    else i.kind = "component";
    return i;
}

// Depth first, in the owner's order. Unnamed components are left out, but the components they own
// are still visited.
void collect(TComponent* owner, std::vector<ControlInfo>& out) {
    for (TComponent* c : owner->Components()) {
        if (!c->Name.empty()) out.push_back(describe(c));
        collect(c, out);
    }
}

class Lister : public TFormDriver {
public:
    // Records the form and its components and returns without running it, so every form the editor
    // opens is listed.
    void RunModal(TForm& form) override {
        FormControls f;
        f.form = form.Name;
        f.caption = form.Caption;
        collect(&form, f.controls);
        forms.push_back(std::move(f));
        // Returning with the form open closes it as the close button
        // would: nothing is kept.
    }
    std::vector<FormControls> forms;
};

class Installed {
public:
    // Keeps the driver that SetDriver replaced and puts it back on destruction, also when the
    // command throws.
    explicit Installed(TFormDriver* d) : previous_(SetDriver(d)) {}
    ~Installed() { SetDriver(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    TFormDriver* previous_;
};

}  // namespace

std::vector<FormControls> listEditorControls(Session& s) {
    s.plugin->requireLibrary();
    Lister lister;
    PF_Err err;
    {
        Installed installed(&lister);
        err = s.instance->send(PF_Cmd_DO_DIALOG);
    }
    checkResult(err, *s.plugin, PF_Cmd_DO_DIALOG, s.instance.get());
    // A command that succeeded but opened no form is still refused.
    if (lister.forms.empty()) throw Error(s.plugin->name() + " showed no editor form");
    return lister.forms;
}

}  // namespace zolhost
