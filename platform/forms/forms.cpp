// Components, controls, forms, the application object, message boxes, the
// common dialogs and the driver that runs modal forms.
#include "platform/forms/forms.h"

#include <algorithm>
#include <charconv>

namespace zol::forms {

// ---------------------------------------------------------------- components

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    // Joining the owner's list is what makes the owner delete this component when it goes.
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Owned components are deleted before this one leaves its owner's list.
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->components_;
        // When the owner is deleting this component, DestroyComponents has already popped it, so
        // this erase finds nothing.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Taking from the back deletes in reverse order of creation.
        TComponent* c = components_.back();
        // Out of the list first, so the loop ends whatever the destructor
        // does; it still knows its owner while it goes.
        components_.pop_back();
        delete c;
    }
}

// Searches direct children by name first, then each child's subtree in turn, returning the first
// match.
TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (c->Name == name) return c;
    for (TComponent* c : components_)
        if (TComponent* found = c->FindComponent(name)) return found;
    return nullptr;
}

// ---------------------------------------------------------------- controls

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // The form drops this control if it was the active control or the active text, so no dangling
    // pointer is kept.
    if (TForm* f = ParentForm()) f->forgetControl(this);
    // Children are only detached here; deleting them is the owner's job.
    for (TControl* c : children_) c->parent_ = nullptr;
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_) return;
    // Walks up from the new parent. Meeting this control means a cycle, so the call is ignored.
    for (TControl* p = parent; p; p = p->parent_)
        if (p == this) return;  // a control cannot sit inside itself
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

TForm* TControl::ParentForm() const {
    for (const TControl* p = this; p; p = p->parent_)
        if (auto* f = dynamic_cast<TForm*>(const_cast<TControl*>(p))) return f;
    for (TComponent* o = Owner(); o; o = o->Owner())
        if (auto* f = dynamic_cast<TForm*>(o)) return f;
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    BoundsChanged();
}

bool TControl::CanUse() const {
    // A control is usable only if it and every parent up the chain are both enabled and visible.
    for (const TControl* p = this; p; p = p->parent_)
        if (!p->Enabled || !p->Visible) return false;
    return true;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TProgressBar::SetPosition(int value) {
    // The min/max pair lets Min > Max still clamp. Every position set is appended to history_.
    position_ = std::clamp(value, std::min(Min, Max), std::max(Min, Max));
    history_.push_back(position_);
}

void TButton::Click() {
    // The form's modal result is set before the button's own OnClick runs.
    if (ModalResult != mrNone)
        if (TForm* f = ParentForm()) f->SetModalResult(ModalResult);
    TControl::Click();
}

void TSpeedButton::SetDown(bool down) {
    if (GroupIndex == 0) return;  // only grouped buttons stay down
    down_ = down;
    if (!down) return;
    // Siblings are the parent's controls, or the owner's components when there is no parent.
    std::vector<TComponent*> siblings;
    if (Parent())
        siblings.assign(Parent()->Controls().begin(), Parent()->Controls().end());
    else if (Owner())
        siblings = Owner()->Components();
    for (TComponent* c : siblings)
        if (auto* b = dynamic_cast<TSpeedButton*>(c); b && b != this && b->GroupIndex == GroupIndex)
            b->down_ = false;
}

void TSpeedButton::Click() {
    if (GroupIndex != 0) {
        // A grouped button goes down on a click; clicking it again raises it only when AllowAllUp
        // is set.
        if (!down_)
            SetDown(true);
        else if (AllowAllUp)
            SetDown(false);
    }
    TControl::Click();
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

std::vector<TToolButton*> TToolBar::Buttons() const {
    std::vector<TToolButton*> out;
    for (TControl* c : Controls())
        if (auto* b = dynamic_cast<TToolButton*>(c)) out.push_back(b);
    return out;
}

void TToolButton::SetDown(bool down) {
    if (Style != tbsCheck) return;
    down_ = down;
    if (!down || !Grouped || !ToolBar()) return;
    // The group is the run of grouped check buttons around this one.
    auto buttons = ToolBar()->Buttons();
    auto self = std::find(buttons.begin(), buttons.end(), this);
    auto inGroup = [](TToolButton* b) { return b->Grouped && b->Style == tbsCheck; };
    for (auto it = self; it != buttons.begin() && inGroup(*(it - 1));) (*--it)->down_ = false;
    for (auto it = self + 1; it != buttons.end() && inGroup(*it); ++it) (*it)->down_ = false;
}

void TToolButton::Click() {
    if (Style == tbsCheck) {
        // An ungrouped check button simply toggles.
        if (!Grouped)
            SetDown(!down_);
        else if (!down_)
            SetDown(true);
        else if (AllowAllUp)
            SetDown(false);
    }
    TControl::Click();
}

// SetChecked changes the state silently. Click toggles and fires OnClick, and UserSetChecked
// clicks only when the state actually changes.
void TCheckBox::SetChecked(bool checked) { checked_ = checked; }

void TCheckBox::Click() {
    checked_ = !checked_;
    TControl::Click();
}

void TCheckBox::UserSetChecked(bool checked) {
    if (checked != checked_) Click();
}

void TEdit::SetText(const std::string& text) { text_ = text; }

// The user path fires OnChange, and only on a real change; SetText stays silent.
void TEdit::UserSetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (OnChange) OnChange(this);
}

namespace {
// Trims spaces and tabs, allows one leading '+', and requires the rest to be a whole integer. "
// 12 " gives 12; "12a" and blank text give false. On "12a", out is still set to 12, which is why
// callers reset it themselves.
bool parseInt(const std::string& s, int& out) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    const char* first = s.data() + a;
    const char* last = s.data() + b + 1;
    if (*first == '+') ++first;
    auto [p, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && p == last;
}
}  // namespace

void TUpDown::SetPosition(int value) {
    position_ = std::clamp(value, std::min(Min, Max), std::max(Min, Max));
    // The associate's text is set silently, without OnChange.
    if (Associate) Associate->SetText(std::to_string(position_));
}

void TUpDown::Press(TUDBtnType button) {
    int typed = 0;
    // A number typed into the associate replaces the position before stepping.
    if (Associate && parseInt(Associate->Text(), typed))
        position_ = std::clamp(typed, std::min(Min, Max), std::max(Min, Max));
    // 64-bit arithmetic so the step cannot overflow int.
    int64_t next = static_cast<int64_t>(position_) + (button == btNext ? Increment : -Increment);
    int lo = std::min(Min, Max), hi = std::max(Min, Max);
    // Wrapping jumps to the opposite end. With Min 0, Max 10 and Increment 3, a step from 9 gives
    // 12, which becomes 0.
    if (Wrap && next > hi)
        next = lo;
    else if (Wrap && next < lo)
        next = hi;
    int target = static_cast<int>(std::clamp<int64_t>(next, lo, hi));
    bool allow = true;
    // OnChanging, then OnChangingEx, may veto the step. The target is already clamped by then.
    if (OnChanging) OnChanging(this, allow);
    if (allow && OnChangingEx) OnChangingEx(this, allow, target, button);
    if (!allow) return;
    position_ = target;
    // The user path here, so the associate fires OnChange.
    if (Associate) Associate->UserSetText(std::to_string(position_));
    if (OnClick) OnClick(this, button);
}

int TSpinEdit::Value() const {
    int v = MinValue;
    if (!parseInt(Text(), v)) v = MinValue;
    // MinValue and MaxValue both 0 mean no limits.
    if (MinValue != 0 || MaxValue != 0) v = std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    return v;
}

void TSpinEdit::SetValue(int value) {
    if (MinValue != 0 || MaxValue != 0)
        value = std::clamp(value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    SetText(std::to_string(value));
}

void TSpinEdit::Press(TUDBtnType button) {
    int64_t v = static_cast<int64_t>(Value()) + (button == btNext ? Increment : -Increment);
    // Clamped to the int range before narrowing.
    int value = static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    if (MinValue != 0 || MaxValue != 0)
        value = std::clamp(value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    UserSetText(std::to_string(value));
}

// ---------------------------------------------------------------- combo box

void TComboBox::SetItemIndex(int index) {
    // An out-of-range index clears both the selection and the text.
    if (index >= 0 && index < static_cast<int>(Items.size())) {
        itemIndex_ = index;
        text_ = Items[static_cast<size_t>(index)];
    } else {
        itemIndex_ = -1;
        text_.clear();
    }
}

void TComboBox::SetText(const std::string& text) {
    text_ = text;
    // Text not found in the list is kept, with index -1.
    itemIndex_ = IndexOf(text);
}

void TComboBox::AddItem(const std::string& text, intptr_t object) {
    // Objects is padded first so it stays parallel to Items.
    Objects.resize(Items.size());
    Items.push_back(text);
    Objects.push_back(object);
}

void TComboBox::Clear() {
    Items.clear();
    Objects.clear();
    itemIndex_ = -1;
    text_.clear();
}

int TComboBox::IndexOf(const std::string& text) const {
    auto it = std::find(Items.begin(), Items.end(), text);
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

// The user path: OnChange, then OnSelect.
void TComboBox::Choose(int index) {
    SetItemIndex(index);
    if (OnChange) OnChange(this);
    if (OnSelect) OnSelect(this);
}

void TComboBox::DrawList(TCanvas* canvas) {
    // Only owner-draw styles are painted.
    if (!canvas || (Style != csOwnerDrawFixed && Style != csOwnerDrawVariable)) return;
    canvas_ = canvas;
    // canvas_ is cleared on every exit, including an exception thrown by a handler.
    struct Reset {
        TCanvas*& c;
        ~Reset() { c = nullptr; }
    } reset{canvas_};
    int y = 0;
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        int h = ItemHeight;
        // Variable style asks for each item's height; fixed style uses ItemHeight.
        if (Style == csOwnerDrawVariable && OnMeasureItem) OnMeasureItem(this, i, h);
        TRect r{0, y, Width, y + h};
        // The current item is drawn selected and focused.
        TOwnerDrawState state = i == itemIndex_ ? (odSelected | odFocused) : 0;
        if (OnDrawItem) {
            OnDrawItem(this, i, r, state);
        } else {
            canvas->FillRect(r);
            canvas->TextOut(r.Left + 2, r.Top, Items[static_cast<size_t>(i)]);
        }
        y += h;
    }
}

// ---------------------------------------------------------------- menus

std::vector<TMenuItem*> TMenuItem::Items() const {
    std::vector<TMenuItem*> out;
    for (TComponent* c : Components())
        if (auto* m = dynamic_cast<TMenuItem*>(c)) out.push_back(m);
    return out;
}

void TMenuItem::Click() {
    if (Enabled && OnClick) OnClick(this);
}

std::vector<TMenuItem*> TPopupMenu::Items() const {
    std::vector<TMenuItem*> out;
    for (TComponent* c : Components())
        if (auto* m = dynamic_cast<TMenuItem*>(c)) out.push_back(m);
    return out;
}

TMenuItem* TPopupMenu::Add(const std::string& name, const std::string& caption, TNotifyEvent onClick) {
    auto* m = new TMenuItem(this);
    m->Name = name;
    m->Caption = caption;
    m->OnClick = std::move(onClick);
    return m;
}

// ---------------------------------------------------------------- forms

namespace {

constexpr const char* kFormClass = "ZolForm";

LRESULT formProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) {
        // The WM_CREATE lParam is kept as user data, and later messages read it back as the form.
        SetWindowLongPtrA(window, GWLP_USERDATA, lp);
        return 0;
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Zero user data, as set by ~TForm, means every message is ignored.
    if (!form) return 0;
    if (msg == WM_COMMAND) {
        // Commands are routed to the rich edit that sent them.
        form->Command(wp, lp);
        return 0;
    }
    if (msg == WM_CLOSE) {
        form->Close();
        return 0;
    }
    return 0;
}

bool registerFormClass() {
    // The static makes registration run once, on the first form.
    static const bool done = ZolRegisterWindowClass(kFormClass, formProc) != FALSE;
    return done;
}

}  // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {
    registerFormClass();
    // The form pointer travels as the creation parameter that formProc stores.
    window_ = CreateWindowExA(0, kFormClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
}

TForm::~TForm() {
    // Notifications of controls being destroyed must not reach handlers of
    // a derived form that is already gone.
    if (window_) SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    // The controls go while the form is still a form: they tell it they leave.
    DestroyComponents();
    // The window goes last, after the controls have left.
    if (window_) DestroyWindow(window_);
}

void TForm::forgetControl(TControl* c) {
    if (active_ == c) active_ = nullptr;
    if (activeText_ == c) activeText_ = nullptr;
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TForm::Free() {
    // OnDestroy fires once, then the form deletes itself; the caller must not use it afterwards.
    if (!destroyed_) {
        destroyed_ = true;
        if (OnDestroy) OnDestroy(this);
    }
    delete this;
}

void TForm::Command(WPARAM wp, LPARAM lp) {
    HWND from = reinterpret_cast<HWND>(lp);
    if (!from) return;
    // A depth-first search over everything the form owns, for the rich edit whose handle matches
    // the sender. The notification code is HIWORD(wp).
    std::vector<TComponent*> stack(Components().begin(), Components().end());
    while (!stack.empty()) {
        TComponent* c = stack.back();
        stack.pop_back();
        if (auto* r = dynamic_cast<TRichEdit*>(c); r && r->Handle() == from) {
            r->Notify(HIWORD(wp));
            return;
        }
        stack.insert(stack.end(), c->Components().begin(), c->Components().end());
    }
}

void TForm::SetActiveControl(TControl* control) {
    // Setting the same control again fires nothing. The old control's OnExit runs before the new
    // one's OnEnter, and the active text changes only when a rich edit is activated.
    if (control == active_) return;
    TControl* old = active_;
    active_ = control;
    if (old && old->OnExit) old->OnExit(old);
    if (auto* r = dynamic_cast<TRichEdit*>(control)) activeText_ = r;
    if (control && control->OnEnter) control->OnEnter(control);
}

TRichEdit* TForm::ActiveText() const {
    if (activeText_) return activeText_;
    // Pushed reversed so that the first-created component pops first, giving a pre-order walk in
    // creation order.
    std::vector<TComponent*> stack(Components().rbegin(), Components().rend());
    while (!stack.empty()) {
        TComponent* c = stack.back();
        stack.pop_back();
        if (auto* r = dynamic_cast<TRichEdit*>(c)) return r;
        stack.insert(stack.end(), c->Components().rbegin(), c->Components().rend());
    }
    return nullptr;
}

TModalResult TForm::ShowModal() {
    if (modal_) return mrCancel;  // already running: a form is modal once
    // A result left over from an earlier run is cleared.
    modalResult_ = mrNone;
    modal_ = true;
    showing_ = true;
    // The flags are reset on every exit, including an exception.
    struct Leave {
        TForm* f;
        ~Leave() {
            f->modal_ = false;
            f->showing_ = false;
        }
    } leave{this};
    if (OnShow) OnShow(this);
    // OnShow may already set a result. If the form can end on it, the driver is not run.
    if (modalResult_ == mrNone || !TryEndModal()) CurrentDriver().RunModal(*this);
    if (showing_) {
        // The driver left it open: close it as the close button would, and
        // end the run even if the form refuses.
        Close();
        if (!TryEndModal()) modalResult_ = mrCancel;
    }
    showing_ = false;
    if (OnHide) OnHide(this);
    return modalResult_;
}

bool TForm::TryEndModal() {
    // A form already hidden counts as ended.
    if (!showing_) return true;
    if (modalResult_ == mrNone) return false;
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    // A refusal clears the result, so the run continues.
    if (!can) {
        modalResult_ = mrNone;
        return false;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
        modalResult_ = mrNone;
        return false;
    }
    showing_ = false;
    return true;
}

void TForm::Close() {
    // While modal, Close only requests Cancel; the close queries run in TryEndModal.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    if (!can) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action != caNone) showing_ = false;
}

// ---------------------------------------------------------------- drivers

void TFormDriver::RunModal(TForm& form) {
    // The default, windowless driver closes the form at once, so the result is Cancel unless a
    // handler set another.
    form.Close();
    form.TryEndModal();
}

namespace {
TFormDriver g_headless;
TFormDriver* g_driver = nullptr;
}  // namespace

// With no driver installed, the headless one is used.
TFormDriver& CurrentDriver() { return g_driver ? *g_driver : g_headless; }

TFormDriver* SetDriver(TFormDriver* driver) {
    // The previous driver is returned so a caller can restore it; null brings back the headless
    // one.
    TFormDriver* old = g_driver;
    g_driver = driver;
    return old;
}

// ---------------------------------------------------------------- application

TApplication::~TApplication() {
    // Forms first: their controls may still reach the application.
    DestroyComponents();
}

void TApplication::ProcessMessages() { CurrentDriver().ProcessMessages(); }

namespace {
int resultOf(int id) {
    switch (id) {
        case IDOK: return mrOk;
        case IDCANCEL: return mrCancel;
        case IDYES: return mrYes;
        case IDNO: return mrNo;
        // Any other button id maps to mrNone.
        default: return mrNone;
    }
}
}  // namespace

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    return resultOf(MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags));
}

TApplication* Application() {
    // Never destroyed: forms still open at exit would otherwise be torn down
    // after the platform's own tables.
    static TApplication* app = new TApplication;
    return app;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    UINT flags = MB_OK;
    // Yes with No shows a yes/no box, and OK with Cancel shows OK and Cancel. Any other button set
    // shows OK alone.
    if ((buttons & mbYes) && (buttons & mbNo))
        flags = MB_YESNO;
    else if ((buttons & mbOK) && (buttons & mbCancel))
        flags = MB_OKCANCEL;
    std::string caption;
    switch (type) {
        case mtWarning: flags |= MB_ICONWARNING; caption = "Warning"; break;
        case mtError: flags |= MB_ICONERROR; caption = "Error"; break;
        case mtInformation: flags |= MB_ICONINFORMATION; caption = "Information"; break;
        case mtConfirmation: flags |= MB_ICONQUESTION; caption = "Confirm"; break;
        // mtCustom adds no icon and uses the application title.
        case mtCustom: caption = Application()->Title; break;
    }
    return Application()->MessageBox(text, caption, flags);
}

void ShowMessage(const std::string& text) { Application()->MessageBox(text, Application()->Title, MB_OK); }

// ---------------------------------------------------------------- common dialogs

bool TOpenDialog::Execute() { return CurrentDriver().ExecuteFileDialog(*this); }
// Each dialog's Execute is delegated to the current driver.
bool TColorDialog::Execute() { return CurrentDriver().ExecuteColorDialog(*this); }
bool TFontDialog::Execute() { return CurrentDriver().ExecuteFontDialog(*this); }

}  // namespace zol::forms
