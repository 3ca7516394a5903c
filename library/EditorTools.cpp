/*
 * Gathers helpers the editors and the digitalizer share: finding this library's file and help
 * document, listing screen font faces and the scripts each TrueType face offers, drawing 16-pixel
 * letter pictures, keeping a face box, script box and size edit in step with a rich edit's
 * selection, and styling, loading and saving rich text. FontBoxes works on a FontBoxState its
 * caller holds, so the face list is enumerated once per state and the current script carries from
 * one dialog to the next. Fill must run before the boxes are used; it fills the faces and then the
 * scripts through FaceChanged.
 */
#include "library/EditorTools.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "library/ConstAEFF.h"
#include "platform/gdi/owners.h"

namespace zol {

namespace {

// Its address lies inside this library, so GetModuleHandleFromAddress finds the library's module
// rather than the host program's.
const char kToolsAnchor = 0;

// "ZOLQuillarine.aex": the help document sits where the typing plug-in's
// folder ends.
constexpr size_t kHelpCut = 17;

std::string moduleFileName() {
    char name[1024] = {};
    HMODULE self = GetModuleHandleFromAddress(&kToolsAnchor);
    DWORD n = GetModuleFileNameA(self, name, sizeof name);
    // A failure (0), or a name that filled the whole buffer and so may be cut short, gives an
    // empty string.
    return n > 0 && n < sizeof name ? std::string(name, n) : std::string();
}

// Callback for EnumFontFamiliesExA. It records TrueType faces with flag 0 and non-raster faces
// with Type 1 or DSIG metrics with flag 1, and drops all others; returning 1 keeps the enumeration
// going. DrawItem later uses the flag to pick the face's picture.
int collectFamilies(const ENUMLOGFONTEXA* f, const NEWTEXTMETRICA* tm, DWORD type, LPARAM data) {
    auto* out = reinterpret_cast<std::map<std::string, int>*>(data);
    const std::string name(f->elfLogFont.lfFaceName, strnlen(f->elfLogFont.lfFaceName, LF_FACESIZE));
    if (type & TRUETYPE_FONTTYPE) {
        (*out)[name] = 0;
    } else if (!(type & RASTER_FONTTYPE) && (tm->ntmFlags & (NTM_TYPE1 | NTM_DSIG))) {
        out->emplace(name, 1);  // a TrueType entry of the same face wins
    }
    return 1;
}

// Collects (script name, charset) pairs from TrueType faces only; the set drops repeats and orders
// the pairs by name.
int collectScripts(const ENUMLOGFONTEXA* f, const NEWTEXTMETRICA*, DWORD type, LPARAM data) {
    if (!(type & TRUETYPE_FONTTYPE)) return 1;
    auto* out = reinterpret_cast<std::set<std::pair<std::string, int>>*>(data);
    out->emplace(std::string(f->elfScript, strnlen(f->elfScript, sizeof f->elfScript)), f->elfLogFont.lfCharSet);
    return 1;
}

// Returns a zeroed CHARFORMATA whose mask limits SetFormat to the named fields, so the selection's
// other attributes stay as they are.
CHARFORMATA emptyFormat(DWORD mask) {
    CHARFORMATA cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    return cf;
}

}  // namespace

// Keeps the path up to and including the last '/'; a name without one, or an empty name, gives an
// empty string.
std::string LibraryFolder() {
    std::string name = moduleFileName();
    size_t cut = name.find_last_of('/');
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Cuts the plug-in's file name off and appends the document name, so ".../x/ZOLQuillarine.aex"
// becomes ".../x/Quillarine.pdf". A name of kHelpCut bytes or fewer yields the bare document name.
std::string HelpDocumentPath() {
    std::string name = moduleFileName();
    return (name.size() > kHelpCut ? name.substr(0, name.size() - kHelpCut) : std::string()) + "Quillarine.pdf";
}

void OpenHelp(TForm* owner) {
    // A missing document is the shell's to report; the dialog stays open.
    (void)ShellExecuteA(owner ? owner->Handle() : nullptr, "open", HelpDocumentPath().c_str(), nullptr, nullptr,
                        SW_SHOWNORMAL);
}

// Enumerating with DEFAULT_CHARSET and no face name reports each face once per character set; the
// map folds these into one entry per face.
std::vector<FontFamily> BuildFontFamilyList() {
    std::map<std::string, int> found;
    LOGFONTA filter;
    std::memset(&filter, 0, sizeof filter);
    filter.lfCharSet = DEFAULT_CHARSET;
    gdi::ScreenDC screen;
    EnumFontFamiliesExA(screen.get(), &filter, collectFamilies, reinterpret_cast<LPARAM>(&found), 0);
    std::vector<FontFamily> list;
    for (const auto& [name, flag] : found) list.push_back({name, flag});
    return list;  // the map kept them sorted byte-wise
}

std::vector<FaceScript> ScriptsOfFace(const std::string& face) {
    std::set<std::pair<std::string, int>> found;
    LOGFONTA filter;
    std::memset(&filter, 0, sizeof filter);
    filter.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(filter.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    gdi::ScreenDC screen;
    // An empty face skips enumeration, since an empty name would list every face. A face with no
    // TrueType scripts falls back to one "Default" entry with charset 1, the value of
    // DEFAULT_CHARSET.
    if (!face.empty()) EnumFontFamiliesExA(screen.get(), &filter, collectScripts, reinterpret_cast<LPARAM>(&found), 0);
    std::vector<FaceScript> scripts;
    for (const auto& [name, charset] : found) scripts.push_back({name, charset});
    if (scripts.empty()) scripts.push_back({"Default", 1});
    return scripts;
}

HBITMAP LetterPicture(const char* glyph, const LetterStyle& style) {
    gdi::ScreenDC screen;
    gdi::MemoryDC dc(screen.get());
    gdi::OwnedBitmap bitmap(CreateCompatibleBitmap(screen.get(), 16, 16));
    // The screen context is only needed to make the compatible context and bitmap, so it is
    // released before drawing.
    screen.reset();
    if (!dc || !bitmap) return nullptr;
    {
        gdi::Selection onBitmap(dc.get(), bitmap.get());
        RECT all{0, 0, 16, 16};
        // If the brush cannot be made, the ground stays unfilled and drawing goes on.
        if (gdi::OwnedBrush back{CreateSolidBrush(style.ground)}) FillRect(dc.get(), &all, back.get());
        gdi::SelectedFont font(dc.get(),
                               gdi::OwnedFont(CreateFontA(style.height, 0, 0, 0, style.weight, style.italic,
                                                          style.underline, style.strike, ANSI_CHARSET, 0, 0,
                                                          PROOF_QUALITY, 0, style.face)));
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), style.ink);
        TextOutA(dc.get(), style.x, style.y, glyph, static_cast<int>(std::strlen(glyph)));
    }
    // The picture leaves the context before it goes to its owner.
    return bitmap.release();
}

void AddFacePictures(TImageList* list) {
    if (!list) return;
    const COLORREF white = RGB(255, 255, 255), navy = RGB(0, 0, 128);
    // The order sets the indexes DrawItem uses: 0 and 1 for TrueType and other faces, and 2 and 3
    // for the same on the selected navy ground. A selected face with flag 1 draws picture 3.
    list->Add(LetterPicture("TT", {white, RGB(0, 96, 192), "Times New Roman"}));
    list->Add(LetterPicture("a", {white, RGB(128, 128, 128), "Arial"}));
    list->Add(LetterPicture("TT", {navy, RGB(255, 255, 255), "Times New Roman"}));
    list->Add(LetterPicture("a", {navy, RGB(255, 255, 255), "Arial"}));
}

void AddToolPictures(TImageList* list, int count) {
    if (!list) return;
    for (int i = 0; i < count; ++i) {
        // Letters cycle from A to Z: i = 27 gives 'B'.
        const char glyph[2] = {static_cast<char>('A' + i % 26), 0};
        list->Add(LetterPicture(glyph, {RGB(240, 240, 240), RGB(0, 0, 0), "Arial"}));
    }
}

// ---------------------------------------------------------------- boxes

void FontBoxes::Fill() {
    // The face list is enumerated only the first time this state is filled; later dialogs reuse
    // it.
    if (!state_.built) {
        state_.families = BuildFontFamilyList();
        state_.built = true;
    }
    face_->Clear();
    for (const FontFamily& f : state_.families) face_->AddItem(f.name, f.flag);
    face_->SetItemIndex(face_->Items.empty() ? -1 : 0);
    // Refreshes the scripts for the first face without applying anything to a text.
    FaceChanged(nullptr, false);
}

void FontBoxes::fillScripts() {
    script_->Clear();
    for (const FaceScript& s : ScriptsOfFace(face_->Text())) script_->AddItem(s.name, s.charset);
}

// Keeps the current script when the new face offers it; otherwise it falls back to the face's
// first script and makes that current. Only a user pick with a text writes the face and script to
// that text's selection.
void FontBoxes::FaceChanged(TRichEdit* text, bool byUser) {
    fillScripts();
    int at = -1;
    for (size_t i = 0; i < script_->Objects.size(); ++i)
        if (script_->Objects[i] == state_.currentScript) {
            at = static_cast<int>(i);
            break;
        }
    if (at < 0 && !script_->Items.empty()) {
        at = 0;
        state_.currentScript = static_cast<int>(script_->Objects[0]);
    }
    script_->SetItemIndex(at);
    if (byUser && text) UpdateFont(*text);
}

void FontBoxes::ScriptChanged(TRichEdit* text, bool byUser) {
    const int i = script_->ItemIndex();
    // An index outside the list, including -1 for no selection, changes nothing.
    if (i < 0 || i >= static_cast<int>(script_->Objects.size())) return;
    state_.currentScript = static_cast<int>(script_->Objects[i]);
    if (byUser && text) UpdateFont(*text);
}

void FontBoxes::UpdateFont(TRichEdit& text) {
    CHARFORMATA cf = emptyFormat(CFM_FACE | CFM_CHARSET);
    // The face comes from the box's text and the charset from the current script, so both must be
    // set before the call.
    std::strncpy(cf.szFaceName, face_->Text().c_str(), sizeof cf.szFaceName - 1);
    cf.bCharSet = static_cast<BYTE>(state_.currentScript);
    text.SelAttributes().SetFormat(cf);
}

// Moves the face box to the first item not less than the selection's face name. That is the face
// itself when it is listed, otherwise the next name in the sorted list, or -1 past the end.
void FontBoxes::Follow(TRichEdit& text) {
    TTextAttributes sel = text.SelAttributes();
    const std::string face = sel.Name();
    int at = -1;
    for (size_t i = 0; i < face_->Items.size(); ++i)
        if (face_->Items[i] >= face) {  // byte-wise, as std::string compares
            at = static_cast<int>(i);
            break;
        }
    face_->SetItemIndex(at);
    // The scripts of that face, as a face change without applying: when the
    // current script is not among them the first one becomes current, and
    // the next face or script the user picks goes on from it.
    FaceChanged(nullptr, false);
    const int charset = sel.Charset();
    // The selection's charset is chosen when this face offers it; otherwise the first script is
    // shown.
    int script = script_->Items.empty() ? -1 : 0;
    for (size_t i = 0; i < script_->Objects.size(); ++i)
        if (script_->Objects[i] == charset) {
            script = static_cast<int>(i);
            break;
        }
    script_->SetItemIndex(script);
    if (size_) size_->SetText(std::to_string(sel.Size()));
}

void FontBoxes::ApplySize(TRichEdit& text) {
    if (!size_) return;
    const std::string& s = size_->Text();
    // Only one to three digits pass, so std::stoi cannot throw; "0", "256" or "12a" leave the text
    // as it is.
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return;
    const int points = std::stoi(s);
    if (points < 1 || points > 255) return;
    text.SelAttributes().SetSize(points);
}

void FontBoxes::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    TCanvas* canvas = face_->Canvas();
    if (!canvas || index < 0 || index >= static_cast<int>(face_->Items.size())) return;
    const bool selected = state & odSelected;
    canvas->Brush.Color = selected ? clHighlight : clWindow;
    canvas->FillRect(rect);
    // Items without a flag use 0; selected rows add 2 to pick the navy pictures.
    const int flag = index < static_cast<int>(face_->Objects.size()) ? static_cast<int>(face_->Objects[index]) : 0;
    if (pictures_) pictures_->Draw(canvas, rect.Left + 1, rect.Top, flag + (selected ? 2 : 0));
    canvas->Font.Color = selected ? clHighlightText : clWindowText;
    canvas->TextOut(rect.Left + 20, rect.Top + 1, face_->Items[index]);
}

// ---------------------------------------------------------------- formats

void SetSelectionStyle(TRichEdit& text, TFontStyle style, bool on) {
    // Any style other than the first three is treated as strike-out.
    DWORD bit = style == fsBold        ? CFE_BOLD
                : style == fsItalic    ? CFE_ITALIC
                : style == fsUnderline ? CFE_UNDERLINE
                                       : CFE_STRIKEOUT;
    CHARFORMATA cf = emptyFormat(bit);
    // Only the masked bit is set or cleared, so the other effects keep their state.
    cf.dwEffects = on ? bit : 0;
    text.SelAttributes().SetFormat(cf);
}

void SetSelectionColor(TRichEdit& text, TColor color) { text.SelAttributes().SetColor(ColorToRGB(color)); }

TFontStyles SelectionStyles(TRichEdit& text) { return text.SelAttributes().Style(); }

bool LoadRichText(TRichEdit& text, const std::string& path) {
    std::string error;
    if (text.Lines().LoadFromFile(path, &error)) return true;
    // Shows the platform's own error text when it gives one, otherwise a message naming the path.
    MessageDlg(error.empty() ? "Cannot open file \"" + path + "\"." : error, mtError, mbOK);
    return false;
}

bool SaveRichText(TRichEdit& text, const std::string& path, bool quiet) {
    std::string error;
    if (text.Lines().SaveToFile(path, &error)) return true;
    // With quiet set, a failed save only returns false.
    if (!quiet) MessageDlg(error.empty() ? "Cannot create file \"" + path + "\"." : error, mtError, mbOK);
    return false;
}

}  // namespace zol
