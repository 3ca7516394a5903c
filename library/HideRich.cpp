/*
 * Exported functions keep hidden rich-text documents. Each document is a borderless form whose
 * rich-text control loads a stream file from the library's folder. That text is measured into one
 * TLineInfo record per display line, then queried and drawn character by character into the
 * caller's 32-bit pixel buffers. A document's handle is registered with ZolHandleAdd and its form
 * kept in Documents, and formOf accepts only a handle whose form is still there. The per-line
 * queries need CreateInfo to have run after the last load; before that, or after a failed reload,
 * Info answers null and the exports answer their missing value. Reading any character moves the
 * control's selection, so every query and drawing works through that selection.
 */
#include "library/HideRich.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "library/ConstAEFF.h"
#include "library_api/HideRichApi.h"
#include "platform/gdi/owners.h"

// Symbols marked with this keep default visibility and C linkage, so the host finds the exports by
// their plain names.
#define ZOLEXPORT extern "C" __attribute__((visibility("default")))

namespace zol {

namespace {

// The documents alive, each with its handle. The forms belong to the
// application object; those nobody deleted go when the library is
// unloaded, while their code is still there.
struct TDocuments {
    // formOf accepts a form only while it is a key here; the value is the handle removed along
    // with it.
    std::map<THideForm*, uint32_t> forms;
    ~TDocuments() {
        for (auto [form, handle] : forms) {
            ZolHandleRemove(ZolKind_Document, handle);
            form->Free();
        }
    }
};
TDocuments Documents;

// Only its address matters: it lies in this module, so FormCreate finds the library's own file
// through it.
const int kModuleAnchor = 0;

// ---------------------------------------------------------------- fonts

// The drawing surface of a measurement is a memory context made compatible
// with the screen (gdi::MeasuringDC); each character's font is made,
// selected, deselected and destroyed around its one measurement or drawing
// (gdi::SelectedFont).
using gdi::MeasuringDC;
using gdi::SelectedFont;

// strnlen stops at the end of szFaceName when it has no terminator, and at most LF_FACESIZE - 1
// bytes are copied; the callers zero the LOGFONTA first, so the face name stays terminated.
void copyFace(LOGFONTA& lf, const CHARFORMATA& cf) {
    size_t n = strnlen(cf.szFaceName, sizeof cf.szFaceName);
    std::memcpy(lf.lfFaceName, cf.szFaceName, std::min<size_t>(n, LF_FACESIZE - 1));
}

// The font the records are measured in: the size in twips scaled straight
// to pixels.
LOGFONTA recordFont(const CHARFORMATA& cf, double scale, int32_t ppi) {
    LOGFONTA lf{};
    // Negative for a character height. Example: 200 twips (10 points) at 96 pixels per inch and
    // scale 1 gives 96 * 200 / 1440 = 13.33, so -13.
    lf.lfHeight = -RoundEven(static_cast<double>(ppi) * cf.yHeight * scale / 1440.0);
    lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfCharSet = cf.bCharSet;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = cf.bPitchAndFamily;
    copyFace(lf, cf);
    return lf;
}

// The font of the character queries and the drawing: the size goes through
// whole points and pixels first, as the control's attributes report it.
LOGFONTA attributeFont(const CHARFORMATA& cf, double scale, double factor, int32_t ppi,
                       int32_t screenPpi) {
    // Twips go to whole points by integer division, then to screen pixels, then back to points at
    // the form's density. Example with both densities 96, 200 twips and factor 1: 10 points, 13
    // pixels, 13 * 72 / 96 = 9.75 so 10 points, and a height of -13. Different screen and form
    // densities change the size.
    int32_t h = MulDiv(cf.yHeight / 20, screenPpi, 72);
    int32_t points = RoundEven(h * factor * 72.0 * scale / ppi);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(points, ppi, 72);
    lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = cf.bCharSet;
    lf.lfQuality = DEFAULT_QUALITY;
    // Only the pitch bits are kept; the family bits are dropped.
    lf.lfPitchAndFamily = cf.bPitchAndFamily & 0x03;
    copyFace(lf, cf);
    return lf;
}

SIZE extent(HDC dc, const SelectedChar& ch) {
    SIZE s{};
    // A failed measurement counts as an empty size, so the character adds nothing.
    if (!GetTextExtentPoint32A(dc, ch.text, ch.length, &s)) s = {0, 0};
    return s;
}

// The control's character for a manual line break (\line of rich text): it
// ends its display line and takes one position, like no character of the
// line.
constexpr char kManualLineBreak = '\v';

// Spaces, full stops and commas are never inverted by the random modes or by invertAll.
bool isMark(char c) { return c == ' ' || c == '.' || c == ','; }

// Tab stops every 50 pixels: the stop after x. Example: x = 30 gives 30 / 50 - 0.5 = 0.1, rounded
// to 0, so 50; x = 80 gives 1.1, so 1 and 100.
int64_t NextTab(int64_t x) { return 50 * static_cast<int64_t>(RoundEven(static_cast<double>(x) / 50.0 - 0.5)) + 50; }

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// ---------------------------------------------------------------- surface

// A white 32-bit bitmap of the pixel buffer's size that characters are
// drawn on and their coverage read back from.
class Surface {
public:
    // Any failure leaves ok false: no screen, no positive size, no context or bitmap, a failed
    // selection, or bits that are not 32 per pixel. The white fill and transparent background mean
    // TextOut changes only the glyph's pixels.
    Surface(HDC screen, int32_t width, int32_t height) {
        if (!screen || width <= 0 || height <= 0) return;
        dc_ = gdi::MemoryDC(screen);
        bitmap_ = gdi::OwnedBitmap(CreateCompatibleBitmap(screen, width, height));
        if (!dc_ || !bitmap_) return;
        selected_ = gdi::Selection(dc_.get(), bitmap_.get());
        if (!selected_.ok() || !ZolGetBitmapBits(bitmap_.get(), &bits_) || bits_.bitsPerPixel != 32) return;
        RECT all{0, 0, width, height};
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        FillRect(dc_.get(), &all, white);
        SetBkMode(dc_.get(), TRANSPARENT);
        width_ = width;
        height_ = height;
        ok_ = true;
    }
    bool ok() const { return ok_; }
    HDC dc() const { return dc_.get(); }

    // Draws the character at (x0, y) and writes the coverage of its cell,
    // columns x0 .. x0 + cx, every row, into the caller's pixels.
    void cell(const SelectedChar& ch, COLORREF colour, int32_t x0, int32_t cx, int32_t y, bool inverted,
              uint32_t* pixels) {
        SetTextColor(dc_.get(), colour);
        TextOutA(dc_.get(), x0, y, ch.text, ch.length);
        // The alpha is how far the darkest channel falls below white, so the background reads 0
        // and black ink 255. Example: a pixel 0x00FF8080 gives max(0, 127, 127) = 127. Inverted,
        // the cell's background becomes opaque and the ink clear. A zero alpha leaves the caller's
        // pixel as it was; other pixels get the text colour with that alpha.
        const uint32_t rgb = colour & 0x00FFFFFF;
        int32_t from = std::max(x0, 0);
        // The last column is inclusive and clipped to the width: x0 = 10 and cx = 7 cover columns
        // 10 to 17.
        int32_t to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(x0) + cx, width_ - 1));
        for (int32_t row = 0; row < height_; ++row) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(bits_.bits) +
                                                                static_cast<size_t>(row) * bits_.stride);
            // The caller's buffer is width pixels per row with no padding, while the bitmap rows
            // use their own stride.
            uint32_t* dst = pixels + static_cast<size_t>(row) * width_;
            for (int32_t col = from; col <= to; ++col) {
                uint32_t p = src[col];  // 0x00RRGGBB
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                int a = std::max({255 - r, 255 - g, 255 - b});
                if (inverted) a = 255 - a;
                if (a != 0) dst[col] = rgb | (static_cast<uint32_t>(a) << 24);
            }
        }
    }

private:
    // Released in reverse: the bitmap selected out, deleted, then the context.
    gdi::MemoryDC dc_;
    gdi::OwnedBitmap bitmap_;
    gdi::Selection selected_;
    // Where ZolGetBitmapBits says the selected bitmap's pixels lie; cell reads the drawn glyphs
    // from there.
    ZolBitmapBits bits_{};
    int32_t width_ = 0, height_ = 0;
    bool ok_ = false;
};

// ---------------------------------------------------------------- file loading

struct MemoryStream {
    // A read cursor over the loaded file for the streaming callback; the string must outlive the
    // EM_STREAMIN call.
    const std::string* data;
    size_t at;
};

// The EM_STREAMIN callback, with the MemoryStream as cookie. It copies at most the requested size
// (a negative size as 0) and answers 0 for success; a transfer of 0 bytes at the end of the data
// ends the stream.
DWORD readFromMemory(UINT_PTR cookie, BYTE* buffer, LONG size, LONG* transferred) {
    auto* s = reinterpret_cast<MemoryStream*>(cookie);
    size_t n = std::min(static_cast<size_t>(std::max<LONG>(size, 0)), s->data->size() - s->at);
    std::memcpy(buffer, s->data->data() + s->at, n);
    s->at += n;
    *transferred = static_cast<LONG>(n);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- the form

THideForm::THideForm(forms::TComponent* owner) : forms::TForm(owner) {
    // A fixed 120 by 158 borderless form; the creator resizes it.
    Name = "HideForm";
    BorderStyle = forms::bsNone;
    ClientWidth = 120;
    ClientHeight = 158;
    Width = 120;
    Height = 158;
    RichEdit1 = new forms::TRichEdit(this);
    RichEdit1->Name = "RichEdit1";
    RichEdit1->SetParent(this);
    // A missing control window throws; CreateHideRich catches it and frees the form.
    if (!RichEdit1->Handle()) throw std::runtime_error("the rich-text control could not be created");
    // Nobody follows the selection of a hidden document: its moves, one per
    // measured character, need not be reported to the form.
    RichEdit1->Perform(EM_SETEVENTMASK, 0, 0);
    RichEdit1->SetBounds(0, 0, 120, 158);
    // The default character format of text without its own: 10 points (200 twips), red, Russian
    // character set, Arial, on a black background.
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_ALL;
    cf.yHeight = 200;
    cf.crTextColor = RGB(255, 0, 0);
    cf.bCharSet = RUSSIAN_CHARSET;
    std::strcpy(cf.szFaceName, "Arial");
    RichEdit1->Perform(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    RichEdit1->Perform(EM_SETBKGNDCOLOR, 0, RGB(0, 0, 0));
    SaveDialog1 = new forms::TSaveDialog(this);
    SaveDialog1->Name = "SaveDialog1";
    SaveDialog1->DefaultExt = "rtf";
    SaveDialog1->FileName = "*.rtf";
    SaveDialog1->Filter = "Rich Text Format|rtf";
    SaveDialog1->Title = "Save RTF File";
    // CreateHideRich calls DoCreate right after constructing the form, before anything is loaded.
    OnCreate = forms::Bind(this, &THideForm::FormCreate);
}

// The line records go with the form.
THideForm::~THideForm() { DeleteInfo(); }

void THideForm::FormCreate(forms::TObject*) {
    char name[1024] = {};
    // The module is found by the address of kModuleAnchor, so the path is the library's and not
    // the host's.
    HMODULE self = GetModuleHandleFromAddress(&kModuleAnchor);
    GetModuleFileNameA(self, name, sizeof name);
    std::string folder(name);
    size_t cut = folder.find_last_of('/');
    // Cut after the last '/', keeping it; a name without one gives an empty folder, and the stream
    // files are then bare names.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    StreamFile = folder + kStreamFileName;
    Stream2File = folder + kStream2FileName;
    gdi::ScreenDC screen;
    if (screen) pixelsPerInch_ = GetDeviceCaps(screen.get(), LOGPIXELSY);
    // A missing screen context or a non-positive answer falls back to 96, so the font scaling
    // never divides by zero.
    if (pixelsPerInch_ <= 0) pixelsPerInch_ = 96;
}

void THideForm::SetSize(int32_t width, int32_t height) {
    Width = width;
    Height = height;
    // The control fills the form.
    RichEdit1->SetBounds(0, 0, width, height);
}

void THideForm::SetWordWrap(bool wrap) {
    SendMessageA(TextWindow(), EM_SETWRAP, wrap ? WRAP_TO_WINDOW : WRAP_NONE, 0);
}

// Reads the whole file into memory and streams it in as rich text, replacing the control's text.
// False when the file cannot be opened or read or the stream reports an error; a short read
// streams what was read.
bool THideForm::LoadFromFile(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE || !f) return false;
    std::string data;
    FILE_INFORMATION info{};
    bool ok = GetFileInformation(f, &info) != FALSE;
    if (ok) {
        // Only the low part of the size is used.
        data.resize(info.sizeLow);
        DWORD got = 0;
        // An empty file skips the read and streams in nothing.
        ok = data.empty() || ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
        data.resize(ok ? got : 0);
    }
    CloseHandle(f);
    if (!ok) return false;
    MemoryStream ms{&data, 0};
    EDITSTREAM es{reinterpret_cast<UINT_PTR>(&ms), 0, readFromMemory};
    SendMessageA(TextWindow(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    return es.dwError == 0;
}

// A last empty line, as the control reports after a final break, is not counted. Example: an empty
// control reports 1 line of length 0, so the answer is 0.
int32_t THideForm::LineCount() {
    auto count = static_cast<int32_t>(SendMessageA(TextWindow(), EM_GETLINECOUNT, 0, 0));
    if (count <= 0) return 0;
    auto lastStart = SendMessageA(TextWindow(), EM_LINEINDEX, static_cast<WPARAM>(count - 1), 0);
    if (SendMessageA(TextWindow(), EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --count;
    return count;
}

TLineInfo* THideForm::Info(int32_t line) {
    // Null for a line outside the control's count or without a record, which is every line before
    // CreateInfo or after DeleteInfo. A record found becomes CurrentInfo.
    if (line < 0 || line >= LineCount() || static_cast<size_t>(line) >= Infos.size()) return nullptr;
    CurrentInfo = Infos[static_cast<size_t>(line)].get();
    return CurrentInfo;
}

int32_t THideForm::LineLength(int32_t line) {
    auto start = SendMessageA(TextWindow(), EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    // A line past the end has no start index, so its length is 0.
    if (start < 0) return 0;
    return static_cast<int32_t>(SendMessageA(TextWindow(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
}

// Selects the one position and reads its text and character format; the selection stays there
// afterwards. CreateInfo takes a length of 0 as a paragraph break.
SelectedChar THideForm::ReadChar(int32_t pos) {
    SelectedChar c;
    CHARRANGE r{pos, pos + 1};
    SendMessageA(TextWindow(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    c.length = static_cast<int>(SendMessageA(TextWindow(), EM_GETSELTEXT, 2, reinterpret_cast<LPARAM>(c.text)));
    c.format.cbSize = sizeof c.format;
    SendMessageA(TextWindow(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&c.format));
    return c;
}

void THideForm::DeleteInfo() {
    Infos.clear();
    CurrentInfo = nullptr;
}

// Rebuilds one record per display line. Positions are walked from 0 and never re-read from the
// control: each character of a line takes one, then the position after them sets the step to the
// next line's start (2 after a paragraph break, 1 after a manual break, 0 after a wrap). Example:
// a first paragraph "ab" covers 0 and 1; position 2 reads empty, so the next line starts at 4.
void THideForm::CreateInfo() {
    MeasuringDC surface;
    const int32_t ppi = pixelsPerInch_;
    DeleteInfo();
    const int32_t count = LineCount();
    Infos.resize(static_cast<size_t>(count));
    // Sums of pixels are kept wide and saturated when stored: a huge text
    // must not wrap them around.
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    int32_t pos = 0;
    int64_t top = 0, allHeight = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t lineStart = pos, tallest = 0;
        int64_t w = 0;
        int32_t len = LineLength(i);
        if (len == 0) {
            // Every line gets a character to measure: the space takes the
            // formatting of its place and stays in the text.
            auto at = static_cast<int32_t>(SendMessageA(TextWindow(), EM_LINEINDEX, static_cast<WPARAM>(i), 0));
            CHARRANGE r{at, at};
            SendMessageA(TextWindow(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
            SendMessageA(TextWindow(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(" "));
            len = 1;
        }
        for (int32_t k = 0; k < len; ++k) {
            SelectedChar ch = ReadChar(pos);
            SelectedFont font(surface.memory(), recordFont(ch.format, Scale, ppi));
            SIZE s = font.ok() ? extent(surface.memory(), ch) : SIZE{0, 0};
            // Height uses the tallest character of the line; AllHeight is a running sum of every
            // character's height over all lines so far and is not reset per line.
            tallest = std::max(tallest, static_cast<int32_t>(s.cy));
            allHeight += s.cy;
            // A tab counts four times its own extent here, not a tab stop as widthOfChar and the
            // line layout use.
            w += (ch.length > 0 && ch.text[0] == '\t') ? 4 * static_cast<int64_t>(s.cx) : s.cx;
            ++pos;
        }
        // This read also leaves the selection on the position after the line, and that is the
        // paragraph whose format is read below.
        SelectedChar after = ReadChar(pos);
        if (after.length == 0)
            pos += 2;  // the line ended at a paragraph break
        else if (after.text[0] == kManualLineBreak)
            pos += 1;  // a manual line break: one position, outside the line

        auto info = std::make_unique<TLineInfo>();
        info->LineIndex = i;
        info->AllHeight = clamp32(allHeight);
        PARAFORMAT pf{};
        pf.cbSize = sizeof pf;
        SendMessageA(TextWindow(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        // 0 for left or any other alignment, 1 centred, 2 right.
        info->Justify = pf.wAlignment == PFA_CENTER ? 1 : pf.wAlignment == PFA_RIGHT ? 2 : 0;
        // Top is the sum of the tallest heights of the earlier lines; Height adds one pixel to
        // this line's tallest.
        info->Top = clamp32(top);
        top += tallest;
        info->Width = clamp32(w);
        info->Height = clamp32(static_cast<int64_t>(tallest) + 1);
        info->StartPos = lineStart;
        // Offset and start indent each go from twips to whole points, then are scaled: a start
        // indent of 720 twips with no offset at scale 1 gives 36.
        info->Left = RoundEven((pf.dxOffset / 20 + pf.dxStartIndent / 20) * Scale);
        CurrentInfo = info.get();
        Infos[static_cast<size_t>(i)] = std::move(info);
    }
}

namespace {

THideForm* formOf(HideRichDocument document) {
    // Null for an unknown handle and for one whose form is no longer in Documents.
    auto* f = static_cast<THideForm*>(ZolHandleGet(ZolKind_Document, document));
    return f && Documents.forms.count(f) ? f : nullptr;
}

// The character's font for the queries and the drawing, with its colour.
struct CharFont {
    LOGFONTA lf;
    COLORREF colour;
};
CharFont fontOf(THideForm& form, const SelectedChar& ch, double factor, HDC screen) {
    // Without a screen context the form's density stands in for the screen's, and attributeFont
    // then takes whole points straight to the form's pixels.
    int32_t screenPpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : form.PixelsPerInch();
    return {attributeFont(ch.format, form.Scale, factor, form.PixelsPerInch(), screenPpi),
            ch.format.crTextColor};
}

// A position `index` characters from the line's start; the index is not
// checked against the line, only kept inside the position range.
int32_t positionIn(const TLineInfo& info, int64_t index) {
    // Clamped one short of the maximum, so ReadChar's end position, one more, stays in range.
    return static_cast<int32_t>(std::clamp<int64_t>(info.StartPos + index, INT32_MIN, INT32_MAX - 1));
}

int32_t extentWidth(THideForm& form, const SelectedChar& ch) {
    MeasuringDC surface;
    SelectedFont font(surface.memory(), fontOf(form, ch, 1.0, surface.screen()).lf);
    return font.ok() ? extent(surface.memory(), ch).cx : 0;
}

// A tab answers the tab stop after the widths of the characters before it,
// each measured by this same rule; they are summed once, left to right, so
// a line of many tabs costs one pass.
int32_t widthOfChar(THideForm& form, int32_t line, int32_t index) {
    TLineInfo* info = form.Info(line);
    if (!info) return 0;
    SelectedChar ch = form.ReadChar(positionIn(*info, index));
    if (!(ch.length > 0 && ch.text[0] == '\t')) return extentWidth(form, ch);
    // Example: a line "ab\tc" with a 7 and b 6 pixels wide gives the tab at index 2 a sum of 13
    // and the answer 50, the stop itself rather than a width. An earlier tab adds its stop
    // position to the sum.
    int64_t sum = 0;
    for (int32_t j = 0; j < index; ++j) {
        SelectedChar before = form.ReadChar(positionIn(*info, j));
        sum += (before.length > 0 && before.text[0] == '\t') ? NextTab(sum) : extentWidth(form, before);
    }
    return saturate(NextTab(sum));
}

// Steps over the characters left of the offset: returns the first one to
// lay out and sets x to its left edge relative to the shifted origin.
int32_t skipToOffset(THideForm& form, HDC dc, HDC screen, int32_t start, int32_t len, int32_t offset,
                     double factor, int64_t& x) {
    x = 0;
    if (offset == 0) return 0;
    // Example: widths 10, 10, 10 and offset 15: the second character brings x to 20, so it is laid
    // out first, at (20 - 10) - 15 = -5, five pixels cut off on the left. A negative offset stops
    // at the first character and shifts the line right: offset -5 gives x = 5. Tabs are not moved
    // to their stops here.
    int32_t k = 0;
    int32_t last = 0;
    for (; k < len; ++k) {
        SelectedChar ch = form.ReadChar(start + k);
        SelectedFont font(dc, fontOf(form, ch, factor, screen).lf);
        last = font.ok() ? extent(dc, ch).cx : 0;
        x += last;
        if (x >= offset) break;
    }
    if (k == len) {  // the whole line lies left of the offset
        // x is then how far the line's end lies before the offset, below zero.
        x -= offset;
        return len;
    }
    x = (x - last) - offset;
    return k;
}

// A fraction compared with InvertChance, so a smaller chance inverts less often; its sequence
// follows the RandSeed set at the start of lineOperation.
double draw() { return (Random(9998) + 1) / 10000.0; }

// Lays out one line from the offset with the attribute font scaled by factor. When drawing, each
// character is rendered on a new white Surface of the buffer's size and its cell's coverage
// written out. When measuring, it answers the right edge of the last character relative to the
// shifted origin.
int32_t lineOperation(THideForm& form, int32_t line, uint32_t* pixels, int32_t width, int32_t height,
                      int32_t offset, int32_t invertAfterTab, int32_t invertAll, double factor, bool drawing) {
    RandSeed = static_cast<uint32_t>(line) * 100u + static_cast<uint32_t>(form.RandomBase);
    bool wordOpen = false, lineFlag = false, afterTab = false, inverted = false;
    // Mode 3 draws once per line, and every non-mark character follows that one result.
    if (drawing && form.InvertMode == 3) lineFlag = draw() < form.InvertChance;

    MeasuringDC measure;
    std::unique_ptr<Surface> surface;
    if (drawing) {
        // Drawing without a buffer, or without a working surface, does nothing.
        if (!pixels) return 0;
        surface = std::make_unique<Surface>(measure.screen(), width, height);
        if (!surface->ok()) return 0;
    }
    // Measuring selects the fonts into the memory context, drawing into the surface's, so the
    // glyphs land on its bitmap.
    HDC dc = drawing ? surface->dc() : measure.memory();
    int32_t len = form.LineLength(line);
    TLineInfo* info = form.Info(line);
    if (!info) return 0;
    int64_t x = 0;
    int32_t k = skipToOffset(form, dc, measure.screen(), info->StartPos, len, offset, factor, x);
    for (; k < len; ++k) {
        SelectedChar ch = form.ReadChar(info->StartPos + k);
        CharFont cf = fontOf(form, ch, factor, measure.screen());
        SelectedFont font(dc, cf.lf);
        char c = ch.length > 0 ? ch.text[0] : '\0';
        SIZE s = font.ok() ? extent(dc, ch) : SIZE{0, 0};
        if (!drawing) {
            // Measuring moves a tab to the next stop and then adds the tab's own extent; drawing
            // adds only the extent.
            if (c == '\t') x = NextTab(x);
            x += s.cx;
            continue;
        }
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const bool mark = isMark(c);
        switch (form.InvertMode) {
            // Each non-mark character draws on its own; marks take no draw, so they do not shift
            // the sequence.
            case 1:
                inverted = false;
                if (!mark) inverted = draw() < form.InvertChance;
                break;
            // Each word start draws once, and once a draw succeeds lineFlag stays set, so every
            // later non-mark character of the line is inverted. A mark or a character below 13,
            // such as a tab, closes the word.
            case 2:
                if (!wordOpen) {
                    wordOpen = true;
                    if (draw() < form.InvertChance) lineFlag = true;
                }
                if (mark || static_cast<unsigned char>(c) < 13) wordOpen = false;
                inverted = lineFlag && !mark;
                break;
            case 3: inverted = lineFlag && !mark; break;
            default: inverted = false; break;
        }
        // When invertAfterTab is 1, the character after a tab is inverted even if it is a mark.
        if (afterTab) {
            afterTab = false;
            inverted = true;
        }
        if (invertAll == 1 && !mark) inverted = true;
        if (c == '\t') {
            if (invertAfterTab == 1) afterTab = true;
        } else {
            // Tabs are not drawn. The baseline sits 5 pixels above the line's bottom: a line
            // Height of 20 and an ascent of 11 put the cell's top at 4.
            surface->cell(ch, cf.colour, saturate(x), s.cx, info->Height - 5 - tm.tmAscent, inverted, pixels);
        }
        x += s.cx;
    }
    return drawing ? 0 : saturate(x);
}

}  // namespace

}  // namespace zol

using zol::formOf;
using zol::THideForm;

// ---------------------------------------------------------------- exports

ZOLEXPORT HideRichDocument CreateHideRich(HWND parent, int32_t width, int32_t height, int32_t wrap, double scale,
                                          double reserved, double invertChance, int32_t invertMode,
                                          int32_t randomBase) {
    // Answers 0 when the form or its handle cannot be made, and frees the form then. Once
    // registered, the document is returned even when the later setup or the load fails; with no
    // lines built, the line queries answer their missing values.
    THideForm* form = nullptr;
    uint32_t handle = 0;
    try {
        form = new THideForm(zol::forms::Application());
        form->DoCreate();
        handle = ZolHandleAdd(ZolKind_Document, form);
        if (!handle) {
            form->Free();
            return 0;
        }
        zol::Documents.forms.emplace(form, handle);
    } catch (...) {
        if (handle) ZolHandleRemove(ZolKind_Document, handle);
        if (form) {
            zol::Documents.forms.erase(form);
            form->Free();
        }
        return 0;
    }
    try {
        form->InvertMode = invertMode;
        form->InvertChance = invertChance;
        form->RandomBase = randomBase;
        // A child of the caller's window (none for 0); a window that does not
        // exist leaves the form without a parent.
        SetParent(form->Handle(), parent);
        form->ParentWindow = GetParent(form->Handle());
        form->Scale = scale;
        form->Reserved = reserved;
        // The sign of width picks the file and its magnitude the size: -300 gives a 300-pixel form
        // loaded from Stream2File. INT32_MIN cannot be negated and becomes INT32_MAX.
        int32_t magnitude = width == INT32_MIN ? INT32_MAX : (width < 0 ? -width : width);
        form->SetSize(magnitude, height);
        // Only the low byte counts: 0x100 turns wrapping off.
        const bool wrapOn = (wrap & 0xFF) != 0;
        form->SetWordWrap(wrapOn);
        if (form->LoadFromFile(width >= 0 ? form->StreamFile : form->Stream2File)) {
            // Each change of the setting flows the loaded text again.
            form->SetWordWrap(false);
            form->SetWordWrap(true);
            form->SetWordWrap(wrapOn);
            form->CreateInfo();
        }
    } catch (...) {
        // The document stays, with the lines built so far.
    }
    return handle;
}

// Always answers 1, also for an unknown handle or a failed load. It reloads StreamFile whichever
// file the document was created from, and a failed load leaves no line records.
ZOLEXPORT int32_t ReloadHideRich(HideRichDocument document, int32_t wrap, int32_t width, int32_t height) {
    try {
        THideForm* form = formOf(document);
        if (!form) return 1;
        form->SetSize(width, height);
        form->SetWordWrap((wrap & 0xFF) != 0);
        form->DeleteInfo();
        if (form->LoadFromFile(form->StreamFile)) form->CreateInfo();
    } catch (...) {
    }
    return 1;
}

// Always answers 1; an unknown handle is ignored. The handle is removed before the form is freed,
// so no lookup finds a freed form.
ZOLEXPORT int32_t DeleteHideRich(HideRichDocument document) {
    try {
        THideForm* form = formOf(document);
        if (!form) return 1;
        ZolHandleRemove(ZolKind_Document, document);
        zol::Documents.forms.erase(form);
        form->Free();
    } catch (...) {
    }
    return 1;
}

// The control's count, which can differ from the records when CreateInfo has not run since the
// last load.
ZOLEXPORT int32_t GetCountHideRich(HideRichDocument document) {
    try {
        THideForm* form = formOf(document);
        return form ? form->LineCount() : 0;
    } catch (...) {
        return 0;
    }
}

namespace {

// Reads one field of a line record; Missing for an unknown document, a line without a record, or a
// thrown error.
template <int32_t zol::TLineInfo::*Field, int32_t Missing>
int32_t lineField(HideRichDocument document, int32_t line) {
    try {
        THideForm* form = formOf(document);
        if (!form) return Missing;
        zol::TLineInfo* info = form->Info(line);
        return info ? info->*Field : Missing;
    } catch (...) {
        return Missing;
    }
}

}  // namespace

ZOLEXPORT int32_t GetWidthLineHideRich(HideRichDocument d, int32_t line) {
    return lineField<&zol::TLineInfo::Width, 0>(d, line);
}
ZOLEXPORT int32_t GetHeightLineHideRich(HideRichDocument d, int32_t line) {
    return lineField<&zol::TLineInfo::Height, 0>(d, line);
}
ZOLEXPORT int32_t GetAllHeightLineHideRich(HideRichDocument d, int32_t line) {
    return lineField<&zol::TLineInfo::AllHeight, 0>(d, line);
}
ZOLEXPORT int32_t GetTopLineHideRich(HideRichDocument d, int32_t line) {
    return lineField<&zol::TLineInfo::Top, 0>(d, line);
}
ZOLEXPORT int32_t GetLeftLineHideRich(HideRichDocument d, int32_t line) {
    return lineField<&zol::TLineInfo::Left, 0>(d, line);
}
ZOLEXPORT int32_t GetJustifyLineHideRich(HideRichDocument d, int32_t line) {
    // -1 when missing, since 0 is a valid left alignment.
    return lineField<&zol::TLineInfo::Justify, -1>(d, line);
}

// The length comes from the control, not the records; an empty line measured by CreateInfo has
// gained a space and answers 1.
ZOLEXPORT int32_t GetLengthLineHideRich(HideRichDocument document, int32_t line) {
    try {
        THideForm* form = formOf(document);
        if (!form || line < 0 || line >= form->LineCount()) return 0;
        return form->LineLength(line);
    } catch (...) {
        return 0;
    }
}

// The height uses the attribute font at factor 1, the one used for drawing, not the record font.
ZOLEXPORT int32_t GetHeightCharHideRich(HideRichDocument document, int32_t line, int32_t index) {
    try {
        THideForm* form = formOf(document);
        if (!form) return 0;
        zol::TLineInfo* info = form->Info(line);
        if (!info) return 0;
        zol::SelectedChar ch = form->ReadChar(zol::positionIn(*info, index));
        zol::MeasuringDC surface;
        zol::SelectedFont font(surface.memory(), zol::fontOf(*form, ch, 1.0, surface.screen()).lf);
        return font.ok() ? zol::extent(surface.memory(), ch).cy : 0;
    } catch (...) {
        return 0;
    }
}

ZOLEXPORT HWND GetWNDHideRich(HideRichDocument document) {
    try {
        THideForm* form = formOf(document);
        return form ? form->TextWindow() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Always null.
ZOLEXPORT HWND GetWNDHideRich2() { return nullptr; }

ZOLEXPORT int32_t GetWidthCharHideRich(HideRichDocument document, int32_t line, int32_t index) {
    try {
        THideForm* form = formOf(document);
        return form ? zol::widthOfChar(*form, line, index) : 0;
    } catch (...) {
        return 0;
    }
}

// Draws one character at the buffer's left edge on a fresh surface. Tabs, manual line breaks and
// empty reads draw nothing, and the answer is always 0.
ZOLEXPORT int32_t DrawCharHideRich(HideRichDocument document, int32_t line, int32_t index, uint32_t* pixels,
                                   int32_t width, int32_t height, int32_t ignored, int32_t invert) {
    try {
        THideForm* form = formOf(document);
        if (!form || !pixels) return 0;
        zol::MeasuringDC measure;
        zol::Surface surface(measure.screen(), width, height);
        if (!surface.ok()) return 0;
        zol::TLineInfo* info = form->Info(line);
        if (!info) return 0;
        zol::SelectedChar ch = form->ReadChar(zol::positionIn(*info, index));
        zol::CharFont cf = zol::fontOf(*form, ch, 1.0, measure.screen());
        zol::SelectedFont font(surface.dc(), cf.lf);
        if (!font.ok()) return 0;
        TEXTMETRICA tm{};
        GetTextMetricsA(surface.dc(), &tm);
        if (ch.length == 0 || ch.text[0] == '\t' || ch.text[0] == zol::kManualLineBreak) return 0;
        SIZE s = zol::extent(surface.dc(), ch);
        surface.cell(ch, cf.colour, 0, s.cx, info->Height - 5 - tm.tmAscent, invert != 0, pixels);
    } catch (...) {
    }
    return 0;
}

// Always answers 0; drawing happens only for a known document.
ZOLEXPORT int32_t DrawLineHideRich(HideRichDocument document, int32_t line, uint32_t* pixels, int32_t width,
                                   int32_t height, int32_t offset, int32_t invertAfterTab, int32_t invertAll,
                                   double sizeFactor) {
    try {
        THideForm* form = formOf(document);
        if (form) zol::lineOperation(*form, line, pixels, width, height, offset, invertAfterTab, invertAll,
                                     sizeFactor, true);
    } catch (...) {
    }
    return 0;
}

// The width from the offset to the end of the line in pixels, or 0; measuring draws nothing into
// the buffer passed.
ZOLEXPORT int32_t GetLineWidthHideRich(HideRichDocument document, int32_t line, uint32_t* pixels, int32_t width,
                                       int32_t height, int32_t offset, int32_t invertAfterTab, int32_t invertAll,
                                       double sizeFactor) {
    try {
        THideForm* form = formOf(document);
        return form ? zol::lineOperation(*form, line, pixels, width, height, offset, invertAfterTab, invertAll,
                                         sizeFactor, false)
                    : 0;
    } catch (...) {
        return 0;
    }
}
