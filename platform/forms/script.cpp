// The script driver: steps parsed from JSON, run against the topmost modal
// form, answers queued for the dialogs and message boxes a step opens.
#include "platform/forms/script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/richedit/codepage.h"
#include "platform/win/testhooks.h"

namespace zol::forms {

using nlohmann::json;

// Holds the parsed steps behind a pointer so that copies of a TScript copy the whole step list and
// moves hand it over.
struct TScript::Impl {
    std::vector<json> steps;
};

TScript::TScript() : impl_(std::make_unique<Impl>()) {}
TScript::~TScript() = default;
// A copy gets its own Impl holding a copy of the source's steps.
TScript::TScript(const TScript& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
TScript& TScript::operator=(const TScript& o) {
    if (this != &o) *impl_ = *o.impl_;
    return *this;
}
// The moved-from script is left with no Impl: StepCount then reports 0, and Parse makes a fresh
// Impl before it fills it again.
TScript::TScript(TScript&& o) noexcept : impl_(std::move(o.impl_)) { o.impl_ = nullptr; }
TScript& TScript::operator=(TScript&& o) noexcept {
    // Swapping hands this script's old steps to the source instead of freeing them here.
    std::swap(impl_, o.impl_);
    return *this;
}
size_t TScript::StepCount() const { return impl_ ? impl_->steps.size() : 0; }

namespace {

// The keys that name a step's action; checkStep and runStep both find the action by looking each
// key of a step up in this list.
const char* const kActions[] = {"click", "select", "drag", "type", "key", "set", "exit", "up", "down", "choose", "check", "answer"};

// The keys a "key" step may press, as written (letters in either case).
bool knownKey(const std::string& k) {
    static const char* const plain[] = {"Enter", "Escape", "Tab"};
    for (const char* p : plain)
        if (k == p) return true;
    // Only the exact prefixes "Ctrl+" and "ctrl+" pass, followed by exactly one character, so
    // "Ctrl+b" and "ctrl+B" pass but "CTRL+B" and "Ctrl+BB" do not.
    if (k.size() != 6 || (k.compare(0, 5, "Ctrl+") != 0 && k.compare(0, 5, "ctrl+") != 0)) return false;
    // The letter is matched in upper case, e.g. 'b' becomes 'B', which is in the list.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(k[5])));
    return std::string("BIUACXVZ").find(c) != std::string::npos;
}

// Used as the prefix of every error message. The index is zero-based and the step is shown as
// compact JSON, e.g. "step 2 {"key":"Enter"}".
std::string stepName(size_t index, const json& step) {
    return "step " + std::to_string(index) + " " + step.dump();
}

bool parseColour(const std::string& s, TColor& out) {
    // Accepts only '#' followed by exactly six hex digits, in either case.
    if (s.size() != 7 || s[0] != '#') return false;
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        // Each digit shifts the value left one hex place, so "#1A2B3C" builds v = 0x1A2B3C.
        v = v * 16 + static_cast<unsigned>(d);
    }
    // The top byte is red, the middle byte green and the low byte blue, so 0x1A2B3C gives
    // RGB(0x1A, 0x2B, 0x3C).
    out = RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
    return true;
}

// Why an answer value is malformed; empty when it is fine.
std::string checkAnswer(const json& a) {
    if (a.is_string()) {
        const std::string s = a.get<std::string>();
        if (s == "ok" || s == "cancel" || s == "yes" || s == "no") return {};
        return "unknown answer \"" + s + "\" (ok, cancel, yes, no or an object)";
    }
    // An object answer must have exactly one key, so {"file": "a", "color": "#000000"} is rejected
    // here.
    if (!a.is_object() || a.size() != 1) return "an answer is \"ok\", \"cancel\", \"yes\", \"no\" or an object with one of file, color, font";
    auto [key, v] = *a.items().begin();
    if (key == "file") return v.is_string() ? std::string() : "\"file\" must be a path";
    TColor c = 0;
    // The colour is parsed into a scratch value only to test its form; the dialog handler parses
    // it again when it answers.
    if (key == "color") return v.is_string() && parseColour(v.get<std::string>(), c) ? std::string() : "\"color\" must be \"#RRGGBB\"";
    if (key != "font") return "unknown answer \"" + key + "\"";
    if (!v.is_object()) return "\"font\" must be an object";
    // Every font field is optional, but any key not listed below fails the whole answer.
    for (auto& [k, x] : v.items()) {
        if (k == "face") {
            if (!x.is_string()) return "font \"face\" must be a string";
        } else if (k == "size" || k == "charset") {
            if (!x.is_number_integer()) return "font \"" + k + "\" must be a whole number";
            if (k == "charset" && (x.get<int64_t>() < 0 || x.get<int64_t>() > 255)) return "font \"charset\" must be 0 .. 255";
            if (k == "size" && (x.get<int64_t>() < 1 || x.get<int64_t>() > 1638)) return "font \"size\" must be 1 .. 1638";
        } else if (k == "bold" || k == "italic" || k == "underline" || k == "strikeout") {
            if (!x.is_boolean()) return "font \"" + k + "\" must be true or false";
        } else if (k == "color") {
            if (!x.is_string() || !parseColour(x.get<std::string>(), c)) return "font \"color\" must be \"#RRGGBB\"";
        } else {
            return "unknown font field \"" + k + "\"";
        }
    }
    return {};
}

// Why a step is malformed; empty when it is fine.
std::string checkStep(const json& s) {
    // Called once per step by Parse. A step with no error here is what runStep and the
    // Execute/Answer methods later read without checking types again.
    if (!s.is_object()) return "a step must be an object with one action";
    std::string action;
    // Keys that are not actions are skipped here; allowed() judges them later against the action's
    // own extra keys.
    for (auto& [k, v] : s.items()) {
        if (std::find(std::begin(kActions), std::end(kActions), k) == std::end(kActions)) continue;
        if (!action.empty()) return "a step has one action, this one has \"" + action + "\" and \"" + k + "\"";
        action = k;
    }
    if (action.empty()) {
        // nlohmann::json keeps object keys sorted, so the key reported is the alphabetically first
        // one. For example, {"clik": "x"} gives unknown action "clik", and an empty object gives
        // "a step must have an action".
        std::string first = s.empty() ? std::string() : s.items().begin().key();
        return first.empty() ? "a step must have an action" : "unknown action \"" + first + "\"";
    }
    // Every key other than the action must be one of the extras given, e.g. for "set" only "text"
    // and "during".
    auto allowed = [&](std::initializer_list<const char*> extra) -> std::string {
        for (auto& [k, v] : s.items()) {
            if (k == action) continue;
            if (std::none_of(extra.begin(), extra.end(), [&](const char* e) { return k == e; }))
                return "\"" + action + "\" takes no \"" + k + "\"";
        }
        return {};
    };
    const json& v = s.at(action);
    if (action == "answer") {
        // An answer step takes no extra keys at all, so "during" on an answer is rejected here
        // before the "during" check below.
        if (auto why = allowed({}); !why.empty()) return why;
        return checkAnswer(v);
    }
    if (s.contains("during")) {
        const json& d = s["during"];
        // Only true or a whole number from 1 to INT32_MAX passes; "during": false and 0 are both
        // rejected.
        bool ok = d.is_boolean() ? d.get<bool>() : d.is_number_integer() && d.get<int64_t>() >= 1 && d.get<int64_t>() <= INT32_MAX;
        if (!ok) return "\"during\" is true or how many times the running step lets input in (1 or more)";
    }
    if (action == "select" || action == "drag") {
        if (auto why = allowed({"in", "during"}); !why.empty()) return why;
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
            return "\"" + action + "\" takes [START, END]";
        // START must lie in 0 .. INT32_MAX and END in -1 .. INT32_MAX, so that the later
        // get<int>() calls fit.
        if (v[0].get<int64_t>() < 0 || v[0].get<int64_t>() > INT32_MAX || v[1].get<int64_t>() < -1 ||
            v[1].get<int64_t>() > INT32_MAX)
            return "\"" + action + "\" needs START >= 0 and END >= -1";
        if (s.contains("in") && !s["in"].is_string()) return "\"in\" must be a control's name";
        return {};
    }
    // Every action left (click, type, key, set, exit, up, down, choose, check) takes a string as
    // its value.
    if (!v.is_string()) return "\"" + action + "\" takes a string";
    if (action == "set") {
        if (auto why = allowed({"text", "during"}); !why.empty()) return why;
        if (!s.contains("text") || !s["text"].is_string()) return "\"set\" needs \"text\": a string";
    } else if (action == "choose") {
        if (auto why = allowed({"item", "during"}); !why.empty()) return why;
        if (!s.contains("item") || !s["item"].is_string()) return "\"choose\" needs \"item\": a string";
    } else if (action == "key") {
        if (auto why = allowed({"during"}); !why.empty()) return why;
        if (!knownKey(v.get<std::string>()))
            return "unknown key \"" + v.get<std::string>() + "\" (Enter, Escape, Tab, Ctrl+B, I, U, A, C, X, V or Z)";
    } else if (action == "check") {
        if (auto why = allowed({"value", "during"}); !why.empty()) return why;
        if (!s.contains("value") || !s["value"].is_boolean()) return "\"check\" needs \"value\": true or false";
    } else if (auto why = allowed({"during"}); !why.empty()) {
        return why;
    }
    return {};
}

// Answer steps are never run by RunModal or ProcessMessages. execute queues them for the dialog
// handlers, or takeAnswer takes them directly when no form is running.
bool isAnswer(const json& s) { return s.is_object() && s.contains("answer"); }

// The code points of UTF-8 text (the JSON reader has checked it).
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes, for example 0xC3 gives 1 and 0xE2
        // gives 2.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
        // The bounds test stops at the end of the text, so a cut-off sequence still yields one
        // code point. For example, "é" (0xC3 0xA9) gives (0x03 << 6) | 0x29 = 0xE9.
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3Fu);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}
// A step counts as "during" when it has the key with any value but false; checkStep has already
// rejected false.
bool isDuring(const json& s) { return s.is_object() && s.contains("during") && !(s["during"].is_boolean() && !s["during"].get<bool>()); }
// The number of input calls to wait for: true means the first call, and n means the n-th call.
int64_t duringCount(const json& s) { return s["during"].is_boolean() ? 1 : s["during"].get<int64_t>(); }

}  // namespace

// Validates every step before keeping any: on the first bad step it returns that step's name and
// reason and leaves the script empty, so a script is either fully loaded or holds no steps.
TScriptResult TScript::Parse(const std::string& text) noexcept {
    try {
        if (!impl_) impl_ = std::make_unique<Impl>();
        impl_->steps.clear();
        // The third argument lets parse errors throw, and the parse_error handler below turns them
        // into a message.
        json doc = json::parse(text, nullptr, true);
        if (!doc.is_array()) return {false, "the script must be a JSON array of steps"};
        for (size_t i = 0; i < doc.size(); ++i) {
            std::string why = checkStep(doc[i]);
            if (!why.empty()) return {false, stepName(i, doc[i]) + ": " + why};
        }
        // Steps are stored only after all of them have passed checkStep.
        impl_->steps.assign(doc.begin(), doc.end());
        return {};
    } catch (const json::parse_error& e) {
        return {false, std::string("the script is not valid JSON: ") + e.what()};
    } catch (const std::exception& e) {
        if (impl_) impl_->steps.clear();
        return {false, std::string("the script could not be read: ") + e.what()};
    } catch (...) {
        if (impl_) impl_->steps.clear();
        return {false, "the script could not be read"};
    }
}

TScriptResult TScript::LoadFromFile(const std::string& path) noexcept {
    try {
        // Binary mode reads the bytes unchanged, so the JSON reader sees the file's UTF-8 as
        // written.
        std::ifstream in(path, std::ios::binary);
        if (!in) return {false, "cannot open the script \"" + path + "\""};
        std::ostringstream text;
        text << in.rdbuf();
        return Parse(text.str());
    } catch (...) {
        return {false, "cannot read the script \"" + path + "\""};
    }
}

// ---------------------------------------------------------------- driver

TScriptDriver::TScriptDriver(TScript script) : script_(std::move(script)) {}
// The driver runs the steps against modal forms. script_ is read-only after construction; next_ is
// the index of the next step to take, and pending_ holds the indexes of answers waiting for a
// dialog.
TScriptDriver::~TScriptDriver() = default;

void TScriptDriver::fail(size_t index, const std::string& why) {
    // Only the first failure is kept. Later calls, including those from cleanup paths, do not
    // overwrite the message.
    if (failed_) return;
    failed_ = true;
    const auto& steps = script_.impl().steps;
    // An index past the end gives the bare reason without a step name.
    message_ = index < steps.size() ? stepName(index, steps[index]) + ": " + why : why;
}

TScriptResult TScriptDriver::Result() const {
    if (failed_) return {false, message_};
    const auto& steps = script_.impl().steps;
    // Steps left untaken with no failure mean every form closed before they could run.
    if (next_ < steps.size())
        return {false, stepName(next_, steps[next_]) + ": no form was open to take it (the forms had closed)"};
    return {};
}

// Runs steps against this form until it ends modally, the script runs out, or a step fails. Forms
// opened by a step nest: each call pushes its form on stack_ and pops it on the way out.
void TScriptDriver::RunModal(TForm& form) {
    const auto& steps = script_.impl().steps;
    stack_.push_back(&form);
    // A form opened while answers were queued means the step that queued them opened a form rather
    // than a dialog, so the first queued answer is reported.
    if (!pending_.empty()) {
        fail(pending_.front(), "answers nothing: the step before it opened a form, not a dialog");
        pending_.clear();
    }
    FormShown(form);
    while (!failed_ && form.Showing()) {
        // A form whose modal result is set but which refuses to end keeps taking steps.
        if (form.ModalResult() != mrNone && form.TryEndModal()) break;
        if (next_ >= steps.size()) {
            // The script is over: the user closes the window.
            form.Close();
            // After Close, TryEndModal lets the form end its modal run.
            form.TryEndModal();
            break;
        }
        size_t index = next_++;
        // At this level an answer step has no dialog to go to, and a "during" step has no running
        // step to interrupt; both end the run.
        if (isAnswer(steps[index])) {
            fail(index, "answers nothing: no step before it opened a dialog or message box");
            break;
        }
        if (isDuring(steps[index])) {
            fail(index, "comes \"during\" a step, but the step before it was not running");
            break;
        }
        execute(form, index, false);
    }
    // Reached after a failure or a break: a form still showing is closed, so that the caller's
    // modal loop returns.
    if (form.Showing()) {
        form.Close();
        form.TryEndModal();
    }
    stack_.pop_back();
}

// Runs one step. The answer steps that follow it are queued for the dialogs it opens, and
// afterwards the method checks that every queued answer was used. The outer step's queue and input
// count are saved and restored, so that a "during" step run inside another step does not disturb
// the outer step's answers.
void TScriptDriver::execute(TForm& form, size_t index, bool during) {
    const auto& steps = script_.impl().steps;
    // A step run while another is busy keeps that one's answers for later.
    std::vector<size_t> outerAnswers = std::move(pending_);
    int64_t outerCalls = busyCalls_;
    pending_.clear();
    busyCalls_ = 0;
    while (next_ < steps.size() && isAnswer(steps[next_])) pending_.push_back(next_++);
    // While busy_ is above zero, ProcessMessages may run "during" steps from inside this step's
    // handlers.
    ++busy_;
    try {
        runStep(form, index);
    } catch (const std::exception& e) {
        fail(index, std::string("a handler failed: ") + e.what());
    } catch (...) {
        fail(index, "a handler failed");
    }
    --busy_;
    // StepDone is skipped once the step has failed or has closed the form.
    if (!failed_ && form.Showing()) StepDone(form, index);
    if (!failed_ && !pending_.empty())
        fail(pending_.front(), "answers nothing: the step before it opened no dialog or message box for it");
    // Only a top-level step is held to this rule. A "during" step that follows another "during"
    // step is left for a later input call of the outer step.
    if (!failed_ && !during && next_ < steps.size() && isDuring(steps[next_]))
        fail(next_, "comes \"during\" the step before it, which did not let input in often enough");
    pending_ = std::move(outerAnswers);
    busyCalls_ = outerCalls;
}

// Called as a running step lets input in. It starts the next step only if that step is marked
// "during" and this is its n-th call since the count was last reset.
void TScriptDriver::ProcessMessages() {
    const auto& steps = script_.impl().steps;
    if (failed_ || busy_ == 0 || stack_.empty()) return;
    // One input a call: the count of the next "during" step starts after it.
    if (next_ >= steps.size() || !isDuring(steps[next_])) return;
    // With "during": 3 the calls count 1, 2 and 3, and the step runs on the third call, which
    // resets the count.
    if (++busyCalls_ < duringCount(steps[next_])) return;
    busyCalls_ = 0;
    size_t index = next_++;
    // The step runs against the innermost modal form.
    execute(*stack_.back(), index, true);
}

namespace {

template <class T>
T* as(TComponent* c) {
    return dynamic_cast<T*>(c);
}

}  // namespace

// Turns one validated step into actions on the form's controls. Any problem is reported through
// fail and ends the step early; the lambdas below each report their own failure.
void TScriptDriver::runStep(TForm& form, size_t index) {
    const json& s = script_.impl().steps[index];
    std::string action;
    // checkStep allows exactly one action key per step, so this finds that single key.
    for (auto& [k, v] : s.items())
        if (std::find(std::begin(kActions), std::end(kActions), k) != std::end(kActions)) action = k;

    {
        TScriptStep step;
        step.action = action;
        const json& v = s[action];
        if (action == "select" || action == "drag") {
            step.start = v[0].get<int>();
            step.end = v[1].get<int>();
            if (s.contains("in")) step.name = s["in"].get<std::string>();
        } else if (action == "type" || action == "key") {
            step.text = v.get<std::string>();
        } else {
            step.name = v.get<std::string>();
            if (action == "set") step.text = s["text"].get<std::string>();
            if (action == "choose") step.text = s["item"].get<std::string>();
            if (action == "check") step.value = s["value"].get<bool>();
        }
        // DeliverStep gets the first chance at every step. When it returns true, the built-in
        // handling below is skipped.
        if (DeliverStep(form, index, step)) return;
    }

    // Returns null after recording a failure, so callers just return.
    auto find = [&](const std::string& name) -> TComponent* {
        TComponent* c = form.FindComponent(name);
        if (!c) fail(index, "nothing named \"" + name + "\" on the form");
        return c;
    };
    auto usable = [&](TControl* c) {
        if (c->CanUse()) return true;
        fail(index, "\"" + c->Name + "\" is disabled or hidden");
        return false;
    };
    auto wrongKind = [&](const std::string& name, const char* what) {
        fail(index, "\"" + name + "\" is not " + std::string(what));
    };
    auto activeText = [&]() -> TRichEdit* {
        TRichEdit* r = form.ActiveText();
        if (!r) fail(index, "the form has no rich-text control");
        return r;
    };

    if (action == "click") {
        std::string name = s["click"];
        TComponent* c = find(name);
        if (!c) return;
        if (auto* m = as<TMenuItem>(c)) {
            // A menu item is checked through its own Enabled and Visible flags, not through
            // CanUse.
            if (!m->Enabled || !m->Visible) return fail(index, "\"" + name + "\" is disabled or hidden");
            m->Click();
        } else if (auto* ctl = as<TControl>(c); ctl && !as<TForm>(c)) {
            if (!usable(ctl)) return;
            // Controls that take focus become active before the click, as a mouse click would make
            // them.
            if (ctl->TakesFocus()) form.SetActiveControl(ctl);
            ctl->Click();
        } else {
            wrongKind(name, "a control, tool button or menu item");
        }
    } else if (action == "select" || action == "drag") {
        TRichEdit* r = nullptr;
        if (s.contains("in")) {
            std::string name = s["in"];
            TComponent* c = find(name);
            if (!c) return;
            r = as<TRichEdit>(c);
            if (!r) return wrongKind(name, "a rich-text control");
        } else {
            r = activeText();
        }
        // select and drag take the same path: both focus the rich text and set its selection.
        if (!r || !usable(r)) return;
        form.SetActiveControl(r);
        form.SetActiveText(r);
        r->Select(s[action][0].get<int>(), s[action][1].get<int>());
    } else if (action == "type") {
        TRichEdit* r = activeText();
        if (!r || !usable(r)) return;
        form.SetActiveControl(r);
        form.SetActiveText(r);
        // One key at a time, so every keystroke's events fire as a user's do.
        // A character beyond ASCII becomes its byte in the character set of
        // the place it is typed at, as a keyboard of that script gives it.
        for (uint32_t cp : codePoints(s["type"].get<std::string>())) {
            // A lone CR is dropped and LF becomes CR LF, so "\r\n" and "\n" in the script both
            // type one line break.
            if (cp == '\r') continue;
            if (cp == '\n') {
                r->SetSelText("\r\n");
                continue;
            }
            int byte = static_cast<int>(cp);
            if (cp >= 0x80) {
                // The charset is read for each character, because typing can change the attributes
                // at the caret.
                BYTE charset = r->SelAttributes().Charset();
                byte = zolrich::fromUnicode(charset, cp);
                // A negative result means the charset has no byte for this character. Characters
                // typed before it stay in the text. %04X pads the code point to at least four hex
                // digits.
                if (byte < 0)
                    return fail(index, "U+" + [&] {
                        char hex[16];
                        std::snprintf(hex, sizeof hex, "%04X", cp);
                        return std::string(hex);
                    }() + " cannot be typed in character set " + std::to_string(charset));
            }
            r->SetSelText(std::string(1, static_cast<char>(byte)));
        }
    } else if (action == "key") {
        const std::string k = s["key"].get<std::string>();
        auto* text = dynamic_cast<TRichEdit*>(form.ActiveControl());
        // Enter in a usable rich text inserts a line break; otherwise both keys look for a button
        // to press.
        if (k == "Enter" || k == "Escape") {
            if (k == "Enter" && text && text->CanUse()) {
                text->SetSelText("\r\n");
                return;
            }
            // The form's default (cancel) button, as the dialog keys press it.
            std::vector<TComponent*> stack(form.Components().begin(), form.Components().end());
            // Searches the form's components and their children depth-first, last-added first, and
            // clicks the first usable button whose Default (for Enter) or Cancel (for Escape) flag
            // is set. If no button matches, the step does nothing.
            while (!stack.empty()) {
                TComponent* c = stack.back();
                stack.pop_back();
                auto* b = dynamic_cast<TButton*>(c);
                if (b && (k == "Enter" ? b->Default : b->Cancel) && b->CanUse()) {
                    b->Click();
                    return;
                }
                stack.insert(stack.end(), c->Components().begin(), c->Components().end());
            }
        } else if (k == "Tab") {
            // Tab only inserts a tab character, and only in a focused rich text with WantTabs set.
            if (!text || !text->WantTabs) return fail(index, "\"Tab\" moves the focus only on windows (--windows)");
            text->SetSelText("\t");
        } else {
            // checkStep guarantees the form "Ctrl+X" here, so k[5] is the letter.
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(k[5])));
            if (letter == 'Z') return fail(index, "\"Ctrl+Z\" undoes only on windows (--windows)");
            // The shortcuts belong to the text that has the focus.
            if (text && text->CanUse()) text->Shortcut(letter);
        }
    } else if (action == "set") {
        std::string name = s["set"];
        TComponent* c = find(name);
        if (!c) return;
        auto* e = as<TEdit>(c);
        if (!e) return wrongKind(name, "an edit box");
        if (!usable(e)) return;
        form.SetActiveControl(e);
        e->UserSetText(s["text"].get<std::string>());
    } else if (action == "exit") {
        std::string name = s["exit"];
        TComponent* c = find(name);
        if (!c) return;
        auto* ctl = as<TControl>(c);
        if (!ctl || !ctl->TakesFocus()) return wrongKind(name, "a control that takes the focus");
        // "exit" only takes focus away from the control that has it, which fires its leave
        // handling.
        if (form.ActiveControl() != ctl) return fail(index, "\"" + name + "\" does not have the focus");
        form.SetActiveControl(nullptr);
    } else if (action == "up" || action == "down") {
        std::string name = s[action];
        TComponent* c = find(name);
        if (!c) return;
        // "up" presses btNext and "down" presses btPrev. A spin edit is focused first; an up-down
        // is not.
        TUDBtnType b = action == "up" ? btNext : btPrev;
        if (auto* u = as<TUpDown>(c)) {
            if (!usable(u)) return;
            u->Press(b);
        } else if (auto* sp = as<TSpinEdit>(c)) {
            if (!usable(sp)) return;
            form.SetActiveControl(sp);
            sp->Press(b);
        } else {
            wrongKind(name, "an up-down or spin edit");
        }
    } else if (action == "choose") {
        std::string name = s["choose"];
        TComponent* c = find(name);
        if (!c) return;
        auto* box = as<TComboBox>(c);
        if (!box) return wrongKind(name, "a combo box");
        if (!usable(box)) return;
        std::string item = s["item"];
        // The item is matched through IndexOf, and a negative index means the box has no such
        // item.
        int i = box->IndexOf(item);
        if (i < 0) return fail(index, "\"" + name + "\" has no item \"" + item + "\"");
        form.SetActiveControl(box);
        if (box->Style == csOwnerDrawFixed || box->Style == csOwnerDrawVariable) {
            // The list is drawn as it drops down.
            HDC dc = GetDC(nullptr);
            {
                // The canvas lives in its own block so that it is destroyed before its device
                // context is released.
                TCanvas canvas(dc);
                box->DrawList(&canvas);
            }
            if (dc) ReleaseDC(nullptr, dc);
        }
        box->Choose(i);
    } else if (action == "check") {
        std::string name = s["check"];
        TComponent* c = find(name);
        if (!c) return;
        auto* box = as<TCheckBox>(c);
        if (!box) return wrongKind(name, "a check box");
        if (!usable(box)) return;
        form.SetActiveControl(box);
        box->UserSetChecked(s["value"].get<bool>());
    }
}

// Gives the next answer to a dialog that is opening and records every dialog in dialogs_, answered
// or not. An answer is first taken from the current step's queue in order; with no modal form on
// the stack, it is taken from the next step directly.
bool TScriptDriver::takeAnswer(const char* kind, const std::string& title, const std::string& text,
                               const std::string& filter, size_t& answerIndex) {
    const auto& steps = script_.impl().steps;
    // "default" stays as the recorded answer when no answer is taken.
    TDialogRecord rec{kind, title, text, filter, "default"};
    bool got = false;
    if (!failed_) {
        if (!pending_.empty()) {
            answerIndex = pending_.front();
            pending_.erase(pending_.begin());
            got = true;
        } else if (stack_.empty() && next_ < steps.size() && isAnswer(steps[next_])) {
            // No form runs: a box of the caller's own takes the next answer.
            answerIndex = next_++;
            got = true;
        }
    }
    // The answer is recorded as its JSON text, e.g. "\"ok\"" or {"file":"a.txt"}.
    if (got) rec.answer = steps[answerIndex]["answer"].dump();
    try {
        // A failure to record is ignored, so the dialog still gets its answer.
        dialogs_.push_back(std::move(rec));
    } catch (...) {
    }
    return got;
}

namespace {
bool isWord(const json& a, const char* w) { return a.is_string() && a.get<std::string>() == w; }
// Describes a wrong answer by the kind it is; checkAnswer leaves only strings and the file, color
// and font objects.
const char* kindOf(const json& a) {
    if (a.is_string()) return "\"ok\" or \"cancel\"";
    if (a.contains("file")) return "a file";
    if (a.contains("color")) return "a colour";
    return "a font";
}
}  // namespace

bool TScriptDriver::ExecuteFileDialog(TOpenDialog& d) {
    size_t i = 0;
    // With no answer the dialog counts as cancelled. "ok" keeps the file name the dialog already
    // had.
    if (!takeAnswer(d.IsSave() ? "save" : "open", d.Title, d.FileName, d.Filter, i)) return false;
    const json& a = script_.impl().steps[i]["answer"];
    if (isWord(a, "cancel")) return false;
    if (isWord(a, "ok")) return true;
    if (a.is_object() && a.contains("file")) {
        d.FileName = a["file"].get<std::string>();
        return true;
    }
    fail(i, std::string("a file dialog opened, the answer is ") + kindOf(a));
    return false;
}

bool TScriptDriver::ExecuteColorDialog(TColorDialog& d) {
    size_t i = 0;
    if (!takeAnswer("color", "", "", "", i)) return false;
    const json& a = script_.impl().steps[i]["answer"];
    if (isWord(a, "cancel")) return false;
    if (isWord(a, "ok")) return true;
    TColor c = 0;
    // The dialog's colour is set only when the answer is a valid colour object.
    if (a.is_object() && a.contains("color") && parseColour(a["color"].get<std::string>(), c)) {
        d.Color = c;
        return true;
    }
    fail(i, std::string("a colour dialog opened, the answer is ") + kindOf(a));
    return false;
}

bool TScriptDriver::ExecuteFontDialog(TFontDialog& d) {
    size_t i = 0;
    if (!takeAnswer("font", "", d.Font.Name, "", i)) return false;
    const json& a = script_.impl().steps[i]["answer"];
    if (isWord(a, "cancel")) return false;
    if (isWord(a, "ok")) return true;
    if (!a.is_object() || !a.contains("font")) {
        fail(i, std::string("a font dialog opened, the answer is ") + kindOf(a));
        return false;
    }
    // Edits a copy, so only the listed fields change and the others keep the dialog's font.
    TFont f = d.Font;
    for (auto& [k, v] : a["font"].items()) {
        // Sets or clears one style bit, e.g. "bold": false clears fsBold and keeps the other
        // styles.
        auto style = [&](TFontStyle bit) { f.Style = v.get<bool>() ? (f.Style | bit) : (f.Style & ~bit); };
        if (k == "face") f.Name = v.get<std::string>();
        else if (k == "size") f.Size = v.get<int>();
        else if (k == "charset") f.Charset = static_cast<BYTE>(v.get<int>());
        else if (k == "bold") style(fsBold);
        else if (k == "italic") style(fsItalic);
        else if (k == "underline") style(fsUnderline);
        else if (k == "strikeout") style(fsStrikeOut);
        else if (k == "color") parseColour(v.get<std::string>(), f.Color);
    }
    d.Font = f;
    return true;
}

int TScriptDriver::AnswerMessageBox(const char* text, const char* caption, UINT type) {
    // The low four bits of the type select the button set. A Yes/No box defaults to IDYES and
    // every other box to IDOK, both when unanswered and on failure.
    UINT buttons = type & 0x0F;
    int def = buttons == MB_YESNO ? IDYES : IDOK;
    size_t i = 0;
    if (!takeAnswer("message", caption ? caption : "", text ? text : "", "", i)) return def;
    const json& a = script_.impl().steps[i]["answer"];
    struct Word {
        const char* word;
        int id;
        bool ok;
    } words[] = {{"ok", IDOK, buttons == MB_OK || buttons == MB_OKCANCEL},
                 {"cancel", IDCANCEL, buttons == MB_OKCANCEL},
                 {"yes", IDYES, buttons == MB_YESNO},
                 {"no", IDNO, buttons == MB_YESNO}};
    for (const Word& w : words) {
        if (!isWord(a, w.word)) continue;
        if (w.ok) return w.id;
        fail(i, std::string("the message box has no \"") + w.word + "\" button");
        return def;
    }
    fail(i, std::string("a message box opened, the answer is ") + kindOf(a));
    return def;
}

void TScriptDriver::AnswerDialog(HWND dialog, int id, DLGPROC proc) {
    size_t i = 0;
    // An unanswered dialog is closed with IDCANCEL; an answer of the wrong kind records a failure
    // and also closes with IDCANCEL.
    int button = IDCANCEL;
    if (takeAnswer("dialog", std::to_string(id), "", "", i)) {
        const json& a = script_.impl().steps[i]["answer"];
        if (isWord(a, "ok")) button = IDOK;
        else if (!isWord(a, "cancel")) fail(i, std::string("a dialog opened, the answer is ") + kindOf(a));
    }
    // The chosen button reaches the dialog procedure as a WM_COMMAND whose low word is the button
    // id.
    proc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), 0), 0);
}

// ---------------------------------------------------------------- installing

namespace {

// Adapts the message-box hook to the driver passed as context. Any exception becomes 0.
int boxHook(HWND, const char* text, const char* caption, UINT type, void* context) {
    try {
        return static_cast<TScriptDriver*>(context)->AnswerMessageBox(text, caption, type);
    } catch (...) {
        return 0;
    }
}

// Any exception from the driver is dropped, leaving the dialog as the handler left it.
void dialogHook(HWND dialog, int id, DLGPROC proc, void* context) {
    try {
        static_cast<TScriptDriver*>(context)->AnswerDialog(dialog, id, proc);
    } catch (...) {
    }
}

// The dialog and message-box hooks, with their contexts, that were installed before a run began.
struct SavedHooks {
    ZolDialogDriver dialog = nullptr;
    void* dialogContext = nullptr;
    ZolMessageBoxDriver box = nullptr;
    void* boxContext = nullptr;
};
// Runs nest rarely; the hooks of the run outside this one are kept per run.
std::vector<SavedHooks>& savedHooks() {
    // One entry per live run, pushed on construction and popped on destruction, so runs must end
    // in the reverse order of starting.
    static std::vector<SavedHooks> s;
    return s;
}

}  // namespace

// Installs this run's driver, dialog hook and message-box hook, all pointing at driver_, after
// saving the hooks already in place.
TScriptRun::TScriptRun(TScript script) : driver_(std::move(script)) {
    SavedHooks saved;
    saved.dialog = ZolGetDialogDriver(&saved.dialogContext);
    saved.box = ZolGetMessageBoxDriver(&saved.boxContext);
    savedHooks().push_back(saved);
    previous_ = SetDriver(&driver_);
    ZolSetDialogDriver(dialogHook, &driver_);
    ZolSetMessageBoxDriver(boxHook, &driver_);
}

TScriptRun::~TScriptRun() {
    // Restores the previous driver and the saved hooks, undoing the constructor in reverse.
    SetDriver(previous_);
    if (!savedHooks().empty()) {
        SavedHooks saved = savedHooks().back();
        savedHooks().pop_back();
        ZolSetDialogDriver(saved.dialog, saved.dialogContext);
        ZolSetMessageBoxDriver(saved.box, saved.boxContext);
    }
}

namespace {

// The run object lives across body, so the hooks stay in place for all of it and the result is
// read before they are removed.
TScriptResult runLoaded(TScript script, const std::function<void()>& body) noexcept {
    try {
        TScriptRun run(std::move(script));
        try {
            if (body) body();
        } catch (const std::exception& e) {
            // Only standard exceptions give their text. Any other exception reaches the outer
            // handler after the run object has restored the hooks.
            return {false, std::string("the run failed: ") + e.what()};
        }
        return run.Result();
    } catch (...) {
        return {false, "the run failed"};
    }
}

}  // namespace

TScriptResult RunScript(const std::string& json, const std::function<void()>& body) noexcept {
    TScript script;
    // A script that does not parse is returned as the error, and body is never called.
    if (TScriptResult parsed = script.Parse(json); !parsed) return parsed;
    return runLoaded(std::move(script), body);
}

TScriptResult RunScriptFile(const std::string& path, const std::function<void()>& body) noexcept {
    TScript script;
    // A file that cannot be read or parsed is returned as the error without calling body.
    if (TScriptResult loaded = script.LoadFromFile(path); !loaded) return loaded;
    return runLoaded(std::move(script), body);
}

}  // namespace zol::forms
