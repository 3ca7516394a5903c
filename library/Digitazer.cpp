/*
 * Runs a modal dialog in which a symbol set is edited as rich text, one character per symbol in
 * that symbol's own font. EditDigitalizer publishes the caller's block through the file-wide
 * EditedSet, then has LoadSymbols turn each entry's LOGFONTA into selection attributes before the
 * dialog shows. OkClick walks the text back into a fresh page-allocated block and swaps it into
 * EditedSet, freeing the old block. The font boxes, size controls and style buttons act on the
 * RichEdit selection through a FontBoxes helper built once the boxes exist, and
 * RichEdit1SelectionChange keeps them following the caret.
 */
#include "library/Digitazer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "library/About.h"
#include "library/ConstAEFF.h"
#include "platform/gdi/owners.h"

// Marks the C entry point below as exported with default visibility, even when the library is
// built with hidden symbols.
#define ZOLEXPORT extern "C" __attribute__((visibility("default")))

namespace zol {

namespace {

// The dialog's own face list and script, kept between dialogs and apart
// from the editors'.
FontBoxState DigitalizerFonts;

// The set being edited: the caller's block until an Ok builds a new one.
// One reference for the process, so one dialog at a time.
SymbolSet* EditedSet = nullptr;
// Set only for the span of one EditDigitalizer call; a call made while it is true returns 0 at
// once and leaves the caller's pointer alone.
bool DialogOpen = false;

// A block is never trusted for more symbols than a text could hold.
constexpr int32_t kMaxSymbols = 1 << 20;

// Reads four bytes as a little-endian 32-bit value whatever the host order or alignment: bytes 05
// 00 00 00 give 5, and FF FF FF FF gives -1.
int32_t load32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
// Inverse of load32: writes the low byte first, so store32 followed by load32 returns the same
// value.
void store32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Falls back to 96 when no screen context can be had or it reports no positive vertical
// resolution, so the MulDiv in LoadSymbols never divides by zero.
int screenPixelsPerInch() {
    gdi::ScreenDC screen;
    int ppi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return ppi > 0 ? ppi : 96;
}

// A tool picture: a letter on the button face, in the style it sets.
HBITMAP toolPicture(const char* letter, int weight, bool italic, bool underline, bool strike) {
    // Grey ground, black ink, Arial with a negative height of 13, which asks for a 13-pixel
    // character height, drawn at (3, 1) in the 16-pixel picture.
    return LetterPicture(letter, {RGB(192, 192, 192), RGB(0, 0, 0), "Arial", -13, weight, italic, underline, strike, 3, 1});
}

template <class T>
T* make(TComponent* owner, TControl* parent, const char* name, int left, int top, int width, int height) {
    T* c = new T(owner);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

}  // namespace

// Builds every control in code. The tool ImageIndex values 0 to 5 rely on FormCreate adding the
// six letter pictures in the same order, Open through StrikeOut.
TSimbolsDlg::TSimbolsDlg(TComponent* owner) : TForm(owner) {
    Name = "SimbolsDlg";
    Caption = "Quendrasil Digitalizer";
    BorderStyle = bsDialog;
    ClientWidth = 592;
    ClientHeight = 236;

    ImageList1 = new TImageList(this);
    ImageList1->Name = "ImageList1";
    ImageListFonts = new TImageList(this);
    ImageListFonts->Name = "ImageListFonts";

    GroupBox1 = make<TGroupBox>(this, this, "GroupBox1", 0, 0, 592, 160);
    GroupBox1->Caption = "Using simbols";

    ToolBar1 = make<TToolBar>(this, GroupBox1, "ToolBar1", 2, 15, 24, 143);
    ToolBar1->Images = ImageList1;
    ToolBar1->Flat = true;
    // Stacks a tool button at `top` in the vertical tool bar; each button is 22 pixels tall, so
    // the tops step by 22.
    auto tool = [this](const char* name, const char* hint, TToolButtonStyle style, int image, int top) {
        TToolButton* b = make<TToolButton>(this, ToolBar1, name, 0, top, 23, 22);
        b->Hint = hint;
        b->ShowHint = true;
        b->Style = style;
        b->ImageIndex = image;
        return b;
    };
    Open = tool("Open", "Open Set", tbsButton, 0, 0);
    Save = tool("Save", "Save Set", tbsButton, 1, 22);
    Bold = tool("Bold", "Bold", tbsCheck, 2, 44);
    Italic = tool("Italic", "Italic", tbsCheck, 3, 66);
    Underline = tool("Underline", "Underline", tbsCheck, 4, 88);
    Strik = tool("Strik", "StrikeOut", tbsCheck, 5, 110);
    Open->OnClick = Bind(this, &TSimbolsDlg::OpenClick);
    Save->OnClick = Bind(this, &TSimbolsDlg::SaveClick);
    Bold->OnClick = Bind(this, &TSimbolsDlg::BoldClick);
    Italic->OnClick = Bind(this, &TSimbolsDlg::ItalicClick);
    Underline->OnClick = Bind(this, &TSimbolsDlg::UnderlineClick);
    Strik->OnClick = Bind(this, &TSimbolsDlg::StrikClick);

    RichEdit1 = make<TRichEdit>(this, GroupBox1, "RichEdit1", 26, 15, 564, 143);
    TFont font;
    font.Name = "Arial";
    font.Size = 10;
    font.Color = clWindowText;
    RichEdit1->SetFont(font);
    RichEdit1->OnSelectionChange = Bind(this, &TSimbolsDlg::RichEdit1SelectionChange);

    ComboBoxPrimaryFont = make<TComboBox>(this, this, "ComboBoxPrimaryFont", 4, 168, 149, 22);
    ComboBoxPrimaryFont->Style = csOwnerDrawVariable;
    ComboBoxPrimaryFont->Hint = "Font Name";
    ComboBoxPrimaryFont->OnChange = Bind(this, &TSimbolsDlg::ComboBoxPrimaryFontChange);
    ComboBoxPrimaryFont->OnDrawItem = Bind(this, &TSimbolsDlg::ComboBoxPrimaryFontDrawItem);
    ComboBoxPrimaryFont->OnMeasureItem = Bind(this, &TSimbolsDlg::ComboBoxPrimaryFontMeasureItem);
    Label1 = make<TLabel>(this, this, "Label1", 156, 172, 60, 13);
    Label1->Caption = " Font Name";
    Label1->FocusControl = ComboBoxPrimaryFont;

    ComboBoxCharset = make<TComboBox>(this, this, "ComboBoxCharset", 220, 168, 113, 21);
    ComboBoxCharset->Style = csDropDownList;
    ComboBoxCharset->Hint = "Font Charset";
    ComboBoxCharset->OnChange = Bind(this, &TSimbolsDlg::ComboBoxCharsetChange);
    Label2 = make<TLabel>(this, this, "Label2", 336, 172, 36, 13);
    Label2->Caption = " Script";
    Label2->FocusControl = ComboBoxCharset;

    FontSize = make<TEdit>(this, this, "FontSize", 376, 168, 33, 21);
    FontSize->Hint = "Font Size";
    FontSize->SetText("0");
    FontSize->OnExit = Bind(this, &TSimbolsDlg::FontSizeExit);
    UpDown1 = make<TUpDown>(this, this, "UpDown1", 409, 168, 15, 21);
    // The up-down runs from 0 to 100, but ApplySize only applies sizes from 1 to 255, so position
    // 0 shows in the edit without changing the text.
    UpDown1->Min = 0;
    UpDown1->Max = 100;
    UpDown1->Wrap = false;
    UpDown1->Associate = FontSize;
    UpDown1->SetPosition(0);
    UpDown1->OnChangingEx = Bind(this, &TSimbolsDlg::UpDown1Changing);
    Label3 = make<TLabel>(this, this, "Label3", 428, 172, 50, 13);
    Label3->Caption = " Font Size";
    Label3->FocusControl = FontSize;

    SpeedButton1 = make<TSpeedButton>(this, this, "SpeedButton1", 500, 166, 23, 22);
    SpeedButton1->Hint = "Inrement All Fonts Size";
    SpeedButton1->ShowHint = true;
    SpeedButton1->OnClick = Bind(this, &TSimbolsDlg::SpeedButton1Click);
    SpeedButton2 = make<TSpeedButton>(this, this, "SpeedButton2", 526, 166, 23, 22);
    SpeedButton2->Hint = "Decriment All Fonts Size";
    SpeedButton2->ShowHint = true;
    SpeedButton2->OnClick = Bind(this, &TSimbolsDlg::SpeedButton2Click);

    Ok = make<TButton>(this, this, "Ok", 352, 204, 75, 25);
    Ok->Caption = "Ok";
    Ok->Default = true;
    Ok->ModalResult = mrOk;
    Ok->OnClick = Bind(this, &TSimbolsDlg::OkClick);
    Cancel = make<TButton>(this, this, "Cancel", 432, 204, 75, 25);
    Cancel->Caption = "Cancel";
    Cancel->Cancel = true;
    Cancel->ModalResult = mrCancel;
    Help = make<TButton>(this, this, "Help", 512, 204, 75, 25);
    Help->Caption = "Help";
    Help->OnClick = Bind(this, &TSimbolsDlg::HelpClick);
    About = make<TButton>(this, this, "About", 8, 204, 75, 25);
    About->Caption = "About";
    About->Visible = false;
    About->OnClick = Bind(this, &TSimbolsDlg::AboutClick);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    Add123 = PopupMenu1->Add("Add123", "Add 0,1,...,9", Bind(this, &TSimbolsDlg::Add123Click));
    AddABC = PopupMenu1->Add("AddABC", "Add a,b,...,z", Bind(this, &TSimbolsDlg::AddABCClick));
    AddABCD = PopupMenu1->Add("AddABCD", "Add A,B,...,Z", Bind(this, &TSimbolsDlg::AddABCDClick));
    RichEdit1->PopupMenu = PopupMenu1;

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Name = "OpenDialog1";
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = "SaveDialog1";

    // Must come after the face, script and size boxes and ImageListFonts exist, since FontBoxes
    // keeps them. DigitalizerFonts carries the built face list and the current script across
    // dialogs.
    fonts_.emplace(DigitalizerFonts, ComboBoxPrimaryFont, ComboBoxCharset, FontSize, ImageListFonts);
    OnCreate = Bind(this, &TSimbolsDlg::FormCreate);
}

// The six Add calls give the indexes 0 to 5 that the tool buttons use. AddFacePictures supplies
// the four face pictures that DrawItem picks by flag.
void TSimbolsDlg::FormCreate(TObject*) {
    ImageList1->Add(toolPicture("O", FW_NORMAL, false, false, false));
    ImageList1->Add(toolPicture("S", FW_NORMAL, false, false, false));
    ImageList1->Add(toolPicture("B", FW_BOLD, false, false, false));
    ImageList1->Add(toolPicture("I", FW_NORMAL, true, false, false));
    ImageList1->Add(toolPicture("U", FW_NORMAL, false, true, false));
    ImageList1->Add(toolPicture("S", FW_NORMAL, false, false, true));
    AddFacePictures(ImageListFonts);
    PixelsPerInch = screenPixelsPerInch();
    fonts_->Fill();
}

// Writes entry i over text position i by selecting one character and replacing it, so the
// attributes set on the selection first carry to the new character. A null set leaves the text as
// it is.
void TSimbolsDlg::LoadSymbols(const SymbolSet* set) {
    if (!set) return;
    const auto* block = reinterpret_cast<const uint8_t*>(set);
    // A negative count reads as 0, and anything above kMaxSymbols (1,048,576) reads as that cap,
    // which bounds the loop; each entry is read at the header plus i times the entry size.
    const int32_t count = std::clamp(load32(block), 0, kMaxSymbols);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = block + kSymbolSetHeader + static_cast<size_t>(i) * SymbolEntryLayout::size;
        LOGFONTA lf;
        std::memcpy(&lf, entry + SymbolEntryLayout::font, sizeof lf);
        RichEdit1->Select(i, i + 1);
        TTextAttributes sel = RichEdit1->SelAttributes();
        sel.SetCharset(lf.lfCharSet);
        // Converts the stored pixel height to points with rounding: lfHeight 13 at 96 pixels per
        // inch gives 13*72/96 = 9.75, which rounds to 10.
        sel.SetSize(MulDiv(lf.lfHeight, 72, PixelsPerInch));
        sel.SetName(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)));
        const BYTE pitch = lf.lfPitchAndFamily;
        // FIXED_PITCH is tested first, so a byte with both pitch bits reads as fixed; a byte with
        // neither bit gives the default pitch.
        sel.SetPitch((pitch & FIXED_PITCH) ? fpFixed : (pitch & VARIABLE_PITCH) ? fpVariable : fpDefault);
        TFontStyles styles = 0;
        // Any weight from FW_BOLD (700) up counts as bold; 600 does not.
        if (lf.lfWeight >= FW_BOLD) styles |= fsBold;
        if (lf.lfItalic) styles |= fsItalic;
        if (lf.lfUnderline) styles |= fsUnderline;
        if (lf.lfStrikeOut) styles |= fsStrikeOut;
        sel.SetStyle(styles);
        // Only the single stored byte is taken as the character.
        RichEdit1->SetSelText(std::string(1, static_cast<char>(entry[SymbolEntryLayout::character])));
    }
}

// Text under two characters is refused with a message, and EditedSet stays unchanged.
void TSimbolsDlg::OkClick(TObject*) {
    const int32_t length = static_cast<int32_t>(RichEdit1->Lines().Text().size());
    if (length < 2) {
        Application()->MessageBox("length of text must be more 2", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    gdi::PageMemory memory;
    try {
        // Requested for `length` symbols. Count only grows for characters that are kept, so it
        // never passes length and every entry fits.
        memory = gdi::PageMemory(SymbolSetBytes(static_cast<size_t>(length)));
        if (!memory) throw std::bad_alloc();
        uint8_t* block = memory.as<uint8_t>();
        int32_t count = 0;
        for (int32_t p = 0; p < length; ++p) {
            RichEdit1->Select(p, p + 1);
            const std::string ch = RichEdit1->SelText();
            // An empty selection reads as code 0 and is skipped like tab, line feed and carriage
            // return, so none of these ever becomes a symbol.
            const auto code = static_cast<uint8_t>(ch.empty() ? 0 : ch[0]);
            if (code == 0 || code == 9 || code == 10 || code == 13) continue;
            const CHARFORMATA cf = RichEdit1->SelAttributes().Format();
            LOGFONTA lf;
            std::memset(&lf, 0, sizeof lf);
            // yHeight is in twips (1/1440 inch). A 10-point character is 200 twips; at 96 pixels
            // per inch 200*96/1440 = 13.33, and less 0.5 that gives 12.83 before RoundEven.
            lf.lfHeight = RoundEven(static_cast<double>(cf.yHeight) * PixelsPerInch / 1440.0 - 0.5);
            lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
            lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
            lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
            lf.lfCharSet = cf.bCharSet;
            lf.lfQuality = PROOF_QUALITY;
            lf.lfPitchAndFamily = cf.bPitchAndFamily;
            // Copies at most LF_FACESIZE-1 bytes into the zeroed LOGFONTA, so the face name stays
            // terminated.
            std::memcpy(lf.lfFaceName, cf.szFaceName,
                        std::min(strnlen(cf.szFaceName, sizeof cf.szFaceName), sizeof lf.lfFaceName - 1));
            uint8_t* entry = block + kSymbolSetHeader + static_cast<size_t>(count) * SymbolEntryLayout::size;
            entry[SymbolEntryLayout::character] = code;
            std::memcpy(entry + SymbolEntryLayout::font, &lf, sizeof lf);
            ++count;
        }
        // The count goes in only after all entries are written, in the first four bytes of the
        // header, which LoadSymbols reads back.
        store32(block, count);
    } catch (...) {
        memory.reset();
        Application()->MessageBox("You have the big problem", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // Only a complete new set replaces the caller's, whose block goes back
    // to the page allocator; the new one passes to the caller.
    gdi::PageMemory previous = gdi::PageMemory::adopt(EditedSet);
    EditedSet = static_cast<SymbolSet*>(memory.release());
}

void TSimbolsDlg::OpenClick(TObject*) {
    OpenDialog1->FileName = "*.rtf";
    if (OpenDialog1->Execute()) LoadRichText(*RichEdit1, OpenDialog1->FileName);
}

void TSimbolsDlg::SaveClick(TObject*) {
    SaveDialog1->FileName = "*.rtf";
    if (SaveDialog1->Execute()) SaveRichText(*RichEdit1, SaveDialog1->FileName);
}

void TSimbolsDlg::BoldClick(TObject*) { SetSelectionStyle(*RichEdit1, fsBold, Bold->Down()); }
void TSimbolsDlg::ItalicClick(TObject*) { SetSelectionStyle(*RichEdit1, fsItalic, Italic->Down()); }
void TSimbolsDlg::UnderlineClick(TObject*) { SetSelectionStyle(*RichEdit1, fsUnderline, Underline->Down()); }
void TSimbolsDlg::StrikClick(TObject*) { SetSelectionStyle(*RichEdit1, fsStrikeOut, Strik->Down()); }

// Presses each style button down to match the selection, then moves the boxes to the selection's
// face, script and size through Follow.
void TSimbolsDlg::RichEdit1SelectionChange(TObject*) {
    const TFontStyles styles = SelectionStyles(*RichEdit1);
    Bold->SetDown(styles & fsBold);
    Italic->SetDown(styles & fsItalic);
    Underline->SetDown(styles & fsUnderline);
    Strik->SetDown(styles & fsStrikeOut);
    fonts_->Follow(*RichEdit1);
}

// A non-null Sender marks a user pick, which applies the face to the selection; a null one only
// refreshes the script list.
void TSimbolsDlg::ComboBoxPrimaryFontChange(TObject* Sender) { fonts_->FaceChanged(RichEdit1, Sender != nullptr); }

void TSimbolsDlg::ComboBoxPrimaryFontDrawItem(TControl*, int Index, TRect Rect, TOwnerDrawState State) {
    fonts_->DrawItem(Index, Rect, State);
}

void TSimbolsDlg::ComboBoxPrimaryFontMeasureItem(TControl*, int, int& Height) { FontBoxes::MeasureItem(Height); }

void TSimbolsDlg::ComboBoxCharsetChange(TObject* Sender) { fonts_->ScriptChanged(RichEdit1, Sender != nullptr); }

void TSimbolsDlg::UpdateFont() { fonts_->UpdateFont(*RichEdit1); }

void TSimbolsDlg::FontSizeExit(TObject*) { fonts_->ApplySize(*RichEdit1); }

// The arrows apply the number they are about to show.
void TSimbolsDlg::UpDown1Changing(TObject*, bool& AllowChange, int NewValue, TUDBtnType) {
    // A change the control already refused is left alone. Otherwise the edit shows NewValue first,
    // because ApplySize reads the size from that edit.
    if (!AllowChange) return;
    FontSize->SetText(std::to_string(NewValue));
    fonts_->ApplySize(*RichEdit1);
}

// Steps the size of each character in the selection, or of the whole text when nothing is
// selected, one character at a time so that mixed sizes each move by `step`. The original
// selection is restored afterwards.
void TSimbolsDlg::changeAllSizes(int step) {
    const int start = RichEdit1->SelStart();
    const int length = RichEdit1->SelLength();
    const int from = length > 0 ? start : 0;
    const int to = length > 0 ? start + length : RichEdit1->GetTextLen();
    for (int p = from; p < to; ++p) {
        RichEdit1->Select(p, p + 1);
        TTextAttributes sel = RichEdit1->SelAttributes();
        int size = sel.Size() + step;
        if (step > 0 && size <= 1) size = 1;
        sel.SetSize(size);
    }
    RichEdit1->Select(start, start + length);
}

void TSimbolsDlg::SpeedButton1Click(TObject*) { changeAllSizes(1); }
void TSimbolsDlg::SpeedButton2Click(TObject*) { changeAllSizes(-1); }

void TSimbolsDlg::appendPlain(const char* tail) { RichEdit1->SetText(RichEdit1->Text() + tail); }

void TSimbolsDlg::Add123Click(TObject*) { appendPlain("1234567890"); }
void TSimbolsDlg::AddABCClick(TObject*) { appendPlain("abcdefghijklmnopqrstuvwxyz"); }
void TSimbolsDlg::AddABCDClick(TObject*) { appendPlain("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); }

void TSimbolsDlg::HelpClick(TObject*) { OpenHelp(this); }
void TSimbolsDlg::AboutClick(TObject*) { ShowAboutForm(); }

}  // namespace zol

// Publishes the caller's block in EditedSet so OkClick can replace it. Every path after the first
// check clears EditedSet and DialogOpen before returning.
ZOLEXPORT int32_t EditDigitalizer(HWND parent, SymbolSet** set) {
    using namespace zol;
    // A null pointer-to-pointer, or a dialog already open, returns 0 with nothing changed.
    if (!set || DialogOpen) return 0;
    SymbolSet* const callers = *set;
    DialogOpen = true;
    EditedSet = callers;
    int32_t result = 0;
    try {
        TFormPtr<TSimbolsDlg> dialog = CreateForm<TSimbolsDlg>(Application());
        dialog->LoadSymbols(callers);
        dialog->ParentWindow = parent;
        // Ok maps to -1; any other close maps to 0.
        result = dialog->ShowModal() == mrOk ? -1 : 0;
    } catch (...) {
        result = 0;
    }
    // Whatever happened, the reference names a block the caller may own:
    // its own, or the complete new one that already replaced it.
    *set = EditedSet;
    EditedSet = nullptr;
    DialogOpen = false;
    return result;
}
