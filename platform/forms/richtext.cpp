// The rich-text component over the platform's rich-edit control window.
#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

#include "platform/forms/forms.h"
#include "platform/forms/internal.h"

namespace zol::forms {

namespace {

// Each TRichEdit takes the next value as the child id of its window, starting at 100, and the
// counter is shared by every instance in the process.
int g_nextId = 100;

// Walks up the owner chain from c and returns the first owner that is a TForm; returns null when
// none is found, including when c itself is null.
TForm* formOf(TComponent* c) {
    for (; c; c = c->Owner())
        if (auto* f = dynamic_cast<TForm*>(c)) return f;
    return nullptr;
}

// Read cursor for readIn: at counts the bytes already handed out, and data must outlive the
// EM_STREAMIN call that uses it.
struct InStream {
    const std::string* data;
    size_t at;
};
// EM_STREAMIN callback that hands out the next piece of the string and advances the cursor; a zero
// transfer tells the control the data has ended. For example, a 10-byte string read with size 4
// transfers 4, 4, 2 and then 0.
DWORD readIn(UINT_PTR cookie, BYTE* buffer, LONG size, LONG* transferred) {
    auto* s = reinterpret_cast<InStream*>(cookie);
    // A negative size counts as zero, and at never passes data->size(), so the subtraction cannot
    // wrap.
    size_t n = std::min(static_cast<size_t>(std::max<LONG>(size, 0)), s->data->size() - s->at);
    if (n) std::memcpy(buffer, s->data->data() + s->at, n);
    s->at += n;
    *transferred = static_cast<LONG>(n);
    return 0;
}
// EM_STREAMOUT callback that appends each chunk to the std::string passed as cookie. If append
// throws, it returns 1 to stop the stream, so the exception never crosses into the control.
DWORD writeOut(UINT_PTR cookie, BYTE* buffer, LONG size, LONG* transferred) {
    auto* s = reinterpret_cast<std::string*>(cookie);
    try {
        s->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max<LONG>(size, 0)));
    } catch (...) {
        return 1;
    }
    *transferred = size;
    return 0;
}

// Only the listed codes get fixed text; any other code gives, for example, "System error 87." for
// code 87.
std::string systemReason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_SHARING_VIOLATION:
            return "The process cannot access the file because it is being used by another process.";
        case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.";
        default: return "System error " + std::to_string(code) + ".";
    }
}

// Writes only when the caller passed a target, so every error parameter in this file may be null.
void report(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// ---------------------------------------------------------------- component

TRichEdit::TRichEdit(TComponent* owner) : TControl(owner) {
    // The owner's form provides the parent window; with no form, the window is created without a
    // parent.
    TForm* form = formOf(owner);
    // The id is taken before creation, so a failed creation still uses one up.
    int id = g_nextId++;
    window_ = CreateWindowExA(0, RICHEDIT_CLASSA, "", 0, 0, 0, 0, 0, form ? form->Handle() : nullptr,
                              reinterpret_cast<void*>(static_cast<intptr_t>(id)), nullptr, nullptr);
    // Only selection-change notifications are turned on, and Notify depends on them. The guard
    // skips this when creation failed and window_ is null.
    if (window_) Perform(EM_SETEVENTMASK, 0, ENM_SELCHANGE);
}

TRichEdit::~TRichEdit() {
    if (window_) DestroyWindow(window_);
}

// Every other member reaches the control through this synchronous send to window_.
LRESULT TRichEdit::Perform(UINT msg, WPARAM wp, LPARAM lp) const { return SendMessageA(window_, msg, wp, lp); }

void TRichEdit::BoundsChanged() { MoveWindow(window_, Left, Top, Width, Height, TRUE); }

// Any code other than EN_SELCHANGE is ignored. The parent form learns that this is the active text
// before OnSelectionChange runs.
void TRichEdit::Notify(WORD code) {
    if (code != EN_SELCHANGE) return;
    if (TForm* f = ParentForm()) f->SetActiveText(this);
    if (OnSelectionChange) OnSelectionChange(this);
}

// Fires only from the text-changing methods here, because Notify ignores every code except
// EN_SELCHANGE.
void TRichEdit::Changed() {
    if (OnChange) OnChange(this);
}

std::string TRichEdit::Text() const {
    auto n = Perform(WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    // One extra byte leaves room for the terminator. The string is then trimmed to the count that
    // WM_GETTEXT reports, so a length of 5 uses a 6-byte buffer and returns 5 characters.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    auto got = Perform(WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return s;
}

void TRichEdit::SetText(const std::string& text) {
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // OnChange fires even when the new text equals the old.
    Changed();
}

// Goes through SetText so that OnChange fires.
void TRichEdit::Clear() { SetText(""); }

int TRichEdit::GetTextLen() const { return static_cast<int>(Perform(WM_GETTEXTLENGTH, 0, 0)); }

int TRichEdit::SelStart() const {
    CHARRANGE r{};
    Perform(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r.cpMin;
}

int TRichEdit::SelLength() const {
    CHARRANGE r{};
    Perform(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r.cpMax - r.cpMin;
}

void TRichEdit::Select(int start, int end) {
    // Only the start is clamped; end passes through unchanged, so Select(0, -1) selects
    // everything, which Shortcut's 'A' relies on.
    CHARRANGE r{std::max(start, 0), end};
    Perform(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

// Collapses the selection to a caret at pos; a negative pos gives the range (0, 0).
void TRichEdit::SetSelStart(int pos) { Select(pos, std::max(pos, 0)); }

// Keeps the current start and moves only the end; a negative length gives an empty selection.
void TRichEdit::SetSelLength(int length) {
    int s = SelStart();
    Select(s, s + std::max(length, 0));
}

std::string TRichEdit::SelText() const {
    // The buffer is sized from SelLength plus a terminator, then trimmed to the count
    // EM_GETSELTEXT returns.
    std::string s(static_cast<size_t>(std::max(SelLength(), 0)) + 1, '\0');
    auto got = Perform(EM_GETSELTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return s;
}

void TRichEdit::SetSelText(const std::string& text) {
    // With an empty selection this inserts at the caret.
    Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Changed();
}

bool TRichEdit::WordWrap() const { return Perform(EM_GETWRAP, 0, 0) == WRAP_TO_WINDOW; }

void TRichEdit::SetWordWrap(bool wrap) { Perform(EM_SETWRAP, wrap ? WRAP_TO_WINDOW : WRAP_NONE, 0); }

void TRichEdit::SetBackgroundColor(TColor c) { Perform(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(c))); }

void TRichEdit::SetFont(const TFont& font) { DefAttributes().Assign(font); }

void TRichEdit::CutToClipboard() {
    // Cut and paste change the text and call Changed; copy leaves the text alone and does not.
    Perform(WM_CUT, 0, 0);
    Changed();
}
void TRichEdit::CopyToClipboard() { Perform(WM_COPY, 0, 0); }

bool TRichEdit::Shortcut(char letter) {
    DWORD style = 0;
    switch (letter) {
        case 'B': style = CFM_BOLD; break;
        case 'I': style = CFM_ITALIC; break;
        case 'U': style = CFM_UNDERLINE; break;
        case 'A': Select(0, -1); return true;
        case 'C': CopyToClipboard(); return true;
        case 'X': CutToClipboard(); return true;
        case 'V': PasteFromClipboard(); return true;
        default: return false;
    }
    // Only this style changes: the others of a mixed selection stay.
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    // The return value is the mask of attributes that are uniform across the whole selection, and
    // dwEffects holds their values.
    DWORD same = static_cast<DWORD>(Perform(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    // True only when the style is uniform and on. A half-bold selection is not, so bold is applied
    // to all of it; a fully bold selection has bold removed.
    const bool everywhere = (same & style) && (cf.dwEffects & style);
    CHARFORMATA set{};
    set.cbSize = sizeof set;
    set.dwMask = style;
    set.dwEffects = everywhere ? 0 : style;
    Perform(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&set));
    Changed();
    return true;
}
void TRichEdit::PasteFromClipboard() {
    Perform(WM_PASTE, 0, 0);
    Changed();
}

// ---------------------------------------------------------------- character format

CHARFORMATA TTextAttributes::Format() const {
    // which_ is passed as wParam, so it decides which character format (the selection's or another
    // range the control supports) is read.
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    owner_->Perform(EM_GETCHARFORMAT, which_, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

void TTextAttributes::SetFormat(const CHARFORMATA& format) {
    // Copied so that cbSize can be forced. Callers build zeroed structs holding only their dwMask
    // fields, so only those attributes change.
    CHARFORMATA cf = format;
    cf.cbSize = sizeof cf;
    owner_->Perform(EM_SETCHARFORMAT, which_, reinterpret_cast<LPARAM>(&cf));
}

DWORD TTextAttributes::ConsistentAttributes() const {
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    // Returns only the mask of attributes that are uniform over the range; the filled cf is thrown
    // away.
    return static_cast<DWORD>(owner_->Perform(EM_GETCHARFORMAT, which_, reinterpret_cast<LPARAM>(&cf)));
}

std::string TTextAttributes::Name() const {
    CHARFORMATA cf = Format();
    // strnlen is bounded by the array size, so a face name without a terminator still stops at the
    // array's end.
    return std::string(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
}

void TTextAttributes::SetName(const std::string& face) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_FACE;
    // Copies at most size-1 bytes, so the last byte stays zero from the value-init and the name
    // always ends; longer names are cut short.
    std::strncpy(cf.szFaceName, face.c_str(), sizeof cf.szFaceName - 1);
    SetFormat(cf);
}

// yHeight is in twips, 20 per point, and the division truncates: 250 twips gives 12 points.
int TTextAttributes::Size() const { return Format().yHeight / 20; }

void TTextAttributes::SetSize(int points) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_SIZE;
    // The multiply is done in 64 bits and clamped into the LONG range, so a huge point count
    // cannot overflow.
    cf.yHeight = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(points) * 20, INT32_MIN, INT32_MAX));
    SetFormat(cf);
}

// Points to screen pixels: 12 points at 96 pixels per inch gives 16.
int TTextAttributes::Height() const { return MulDivRound(Size(), ScreenPixelsPerInch(), 72); }

// Inverse of Height: 16 pixels at 96 pixels per inch gives 12 points. Size truncates twips, so a
// round trip may not give back the same value.
void TTextAttributes::SetHeight(int pixels) { SetSize(MulDivRound(pixels, 72, ScreenPixelsPerInch())); }

TColor TTextAttributes::Color() const { return Format().crTextColor; }

void TTextAttributes::SetColor(TColor c) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = ColorToRGB(c);
    SetFormat(cf);
}

// The effect bits of the control and the style bits are the same.
TFontStyles TTextAttributes::Style() const { return Format().dwEffects & CFM_EFFECTS; }

void TTextAttributes::SetStyle(TFontStyles s) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_EFFECTS;
    // All effect bits are in the mask, so any style absent from s is turned off, not left alone.
    cf.dwEffects = s & CFM_EFFECTS;
    SetFormat(cf);
}

BYTE TTextAttributes::Charset() const { return Format().bCharSet; }

void TTextAttributes::SetCharset(BYTE c) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_CHARSET;
    cf.bCharSet = c;
    SetFormat(cf);
}

TFontPitch TTextAttributes::Pitch() const {
    // The low two bits hold the pitch; any value that is neither fixed nor variable reads as
    // fpDefault.
    BYTE p = Format().bPitchAndFamily & 0x03;
    return p == FIXED_PITCH ? fpFixed : p == VARIABLE_PITCH ? fpVariable : fpDefault;
}

void TTextAttributes::SetPitch(TFontPitch p) {
    CHARFORMATA cf{};
    cf.dwMask = CFM_PITCHANDFAMILY;
    // Reads the current value so that the family in the high nibble is kept and only the pitch
    // bits change; fpDefault writes pitch bits of 0.
    BYTE family = Format().bPitchAndFamily & 0xF0;
    cf.bPitchAndFamily = static_cast<BYTE>(family | (p == fpFixed ? FIXED_PITCH : p == fpVariable ? VARIABLE_PITCH : 0));
    SetFormat(cf);
}

void TTextAttributes::Assign(const TFont& font) {
    CHARFORMATA cf{};
    // Sets all six attributes in one message, unlike the setters above, which each change one.
    cf.dwMask = CFM_EFFECTS | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_PITCHANDFAMILY;
    cf.dwEffects = font.Style & CFM_EFFECTS;
    cf.yHeight = font.Size * 20;
    cf.crTextColor = ColorToRGB(font.Color);
    cf.bCharSet = font.Charset;
    cf.bPitchAndFamily = font.Pitch == fpFixed ? FIXED_PITCH : font.Pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    std::strncpy(cf.szFaceName, font.Name.c_str(), sizeof cf.szFaceName - 1);
    SetFormat(cf);
}

void TTextAttributes::AssignTo(TFont& font) const {
    CHARFORMATA cf = Format();
    font.Name.assign(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
    // Same twips-to-points truncation as Size.
    font.Size = cf.yHeight / 20;
    font.Color = cf.crTextColor;
    font.Style = cf.dwEffects & CFM_EFFECTS;
    font.Charset = cf.bCharSet;
    BYTE p = cf.bPitchAndFamily & 0x03;
    font.Pitch = p == FIXED_PITCH ? fpFixed : p == VARIABLE_PITCH ? fpVariable : fpDefault;
}

// ---------------------------------------------------------------- paragraph format

PARAFORMAT TParaAttributes::get() const {
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    // wParam 0 reads the paragraph format of the current selection.
    owner_->Perform(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    return pf;
}

void TParaAttributes::set(DWORD mask, const PARAFORMAT& value) {
    PARAFORMAT pf = value;
    pf.cbSize = sizeof pf;
    // The caller's mask replaces whatever the struct held, so only that one field is applied.
    pf.dwMask = mask;
    owner_->Perform(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

TAlignment TParaAttributes::Alignment() const {
    switch (get().wAlignment) {
        case PFA_RIGHT: return taRightJustify;
        case PFA_CENTER: return taCenter;
        case PFA_JUSTIFY: return taJustify;
        // Any alignment value not listed reads as left.
        default: return taLeftJustify;
    }
}

void TParaAttributes::SetAlignment(TAlignment a) {
    PARAFORMAT pf{};
    pf.wAlignment = a == taRightJustify ? PFA_RIGHT : a == taCenter ? PFA_CENTER : a == taJustify ? PFA_JUSTIFY : PFA_LEFT;
    set(PFM_ALIGNMENT, pf);
}

// Paragraph indents are in twips as well, 20 per point, truncating on read.
int TParaAttributes::FirstIndent() const { return get().dxStartIndent / 20; }
void TParaAttributes::SetFirstIndent(int points) {
    PARAFORMAT pf{};
    pf.dxStartIndent = points * 20;
    set(PFM_STARTINDENT, pf);
}
// LeftIndent maps to dxOffset, which is measured from the first line's indent rather than from the
// margin.
int TParaAttributes::LeftIndent() const { return get().dxOffset / 20; }
void TParaAttributes::SetLeftIndent(int points) {
    PARAFORMAT pf{};
    pf.dxOffset = points * 20;
    set(PFM_OFFSET, pf);
}
int TParaAttributes::RightIndent() const { return get().dxRightIndent / 20; }
void TParaAttributes::SetRightIndent(int points) {
    PARAFORMAT pf{};
    pf.dxRightIndent = points * 20;
    set(PFM_RIGHTINDENT, pf);
}

// ---------------------------------------------------------------- lines and streams

int TRichEditStrings::Count() const {
    auto count = static_cast<int>(owner_->Perform(EM_GETLINECOUNT, 0, 0));
    if (count <= 0) return 0;
    // EM_LINELENGTH takes a character index, not a line number, so the last line's start is looked
    // up first.
    auto lastStart = owner_->Perform(EM_LINEINDEX, static_cast<WPARAM>(count - 1), 0);
    // An empty last line, left after a final line break, is not counted. An empty control reports
    // one line of length 0, so Count gives 0.
    if (owner_->Perform(EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --count;
    return count;
}

std::string TRichEditStrings::operator[](int line) const {
    // Any line out of range, negative included, yields an empty string.
    if (line < 0 || line >= Count()) return {};
    auto start = owner_->Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    auto len = owner_->Perform(EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    if (len <= 0) return {};
    // EM_GETLINE reads its capacity from the buffer's first WORD, so the buffer holds at least 2
    // bytes plus slack: a 1-character line gets 4 bytes.
    std::string s(static_cast<size_t>(std::max<LRESULT>(len, 2)) + 2, '\0');
    WORD cap = static_cast<WORD>(std::min<size_t>(s.size(), 0xFFFF));
    std::memcpy(s.data(), &cap, sizeof cap);
    auto got = owner_->Perform(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(s.data()));
    // The copied count is clamped to [0, len], so any extra characters the control reports are
    // dropped.
    s.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
    return s;
}

std::string TRichEditStrings::Text() const {
    std::string out;
    int n = Count();
    // Every line, the last included, ends with CRLF.
    for (int i = 0; i < n; ++i) out += (*this)[i] + "\r\n";
    return out;
}

void TRichEditStrings::Add(const std::string& line) {
    int len = owner_->GetTextLen();
    // Puts the caret at the end; the insert below then goes there, and the selection stays there
    // afterwards.
    owner_->Select(len, len);
    // The counts match only when the last line is not empty. "ab" counts 1 against 1 and needs a
    // break; "ab" plus a break counts 1 against 2 and needs none.
    bool needBreak = len > 0 && Count() == static_cast<int>(owner_->Perform(EM_GETLINECOUNT, 0, 0));
    owner_->SetSelText((needBreak ? "\r\n" : "") + line + "\r\n");
}

void TRichEditStrings::Clear() { owner_->Clear(); }

bool TRichEditStrings::LoadFromString(const std::string& data, std::string* error) {
    InStream in{&data, 0};
    EDITSTREAM es{reinterpret_cast<UINT_PTR>(&in), 0, readIn};
    // PlainText picks text or RTF parsing; with no selection flag the whole content is replaced.
    // The stream is synchronous, so the stack-held InStream stays valid.
    owner_->Perform(EM_STREAMIN, owner_->PlainText ? SF_TEXT : SF_RTF, reinterpret_cast<LPARAM>(&es));
    if (es.dwError != 0) {
        report(error, "The text could not be read.");
        return false;
    }
    // OnChange fires only on a successful load.
    owner_->Changed();
    return true;
}

std::string TRichEditStrings::SaveToString() const {
    std::string out;
    EDITSTREAM es{reinterpret_cast<UINT_PTR>(&out), 0, writeOut};
    owner_->Perform(EM_STREAMOUT, owner_->PlainText ? SF_TEXT : SF_RTF, reinterpret_cast<LPARAM>(&es));
    return out;
}

bool TRichEditStrings::LoadFromFile(const std::string& path, std::string* error) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE || !f) {
        report(error, "Cannot open file \"" + path + "\". " + systemReason(GetLastError()));
        return false;
    }
    std::string data;
    FILE_INFORMATION info{};
    // Files larger than sizeLow can hold are refused, and the whole file is then read with a
    // single ReadFile.
    bool ok = GetFileInformation(f, &info) != FALSE && info.sizeHigh == 0;
    try {
        if (ok) data.resize(info.sizeLow);
    } catch (...) {
        ok = false;
    }
    // An empty file skips the read and loads an empty string.
    if (ok && !data.empty()) {
        DWORD got = 0;
        ok = ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) != FALSE;
        data.resize(ok ? got : 0);
    }
    // Captured before CloseHandle, so the message gives the reason from the open, size or read
    // step and not from the close.
    DWORD code = GetLastError();
    CloseHandle(f);
    if (!ok) {
        report(error, "Cannot read file \"" + path + "\". " + systemReason(code));
        return false;
    }
    return LoadFromString(data, error);
}

bool TRichEditStrings::SaveToFile(const std::string& path, std::string* error) const {
    // Serialized before the file is created, so the file is only truncated once there is data to
    // write. An empty document still truncates it, skipping WriteFile.
    std::string data = SaveToString();
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE || !f) {
        report(error, "Cannot create file \"" + path + "\". " + systemReason(GetLastError()));
        return false;
    }
    DWORD written = 0;
    bool ok = data.empty() ||
              (WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size());
    DWORD code = GetLastError();
    CloseHandle(f);
    if (!ok) report(error, "Cannot write file \"" + path + "\". " + systemReason(code));
    return ok;
}

bool TRichEditStrings::LoadFromStream(std::istream& in, std::string* error) {
    std::string data;
    try {
        // Reads to end of stream; a throwing stream or allocation is caught and reported.
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
        report(error, "The stream could not be read.");
        return false;
    }
    // bad() separates a real read error from the normal end of file that ends the loop.
    if (in.bad()) {
        report(error, "The stream could not be read.");
        return false;
    }
    return LoadFromString(data, error);
}

bool TRichEditStrings::SaveToStream(std::ostream& out, std::string* error) const {
    std::string data = SaveToString();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Also fails when the stream was already in a failed state before this write.
    if (!out) {
        report(error, "The stream could not be written.");
        return false;
    }
    return true;
}

}  // namespace zol::forms
