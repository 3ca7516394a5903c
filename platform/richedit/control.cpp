// The control's window class: one Control per window, reached through the
// window's user data, answering the messages of richedit.h.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/richedit/gdi_measurer.h"
#include "platform/richedit/richedit.h"
#include "platform/richedit/rtf.h"

namespace zolrich {

namespace {

// An in-process clipboard shared by every control. WM_COPY and WM_CUT fill both forms and set
// hasRich, and ZolClipboardSetText fills only text and clears hasRich. WM_PASTE takes the rich
// form when hasRich is set.
struct Clipboard {
    std::string text;
    std::string rich;
    bool hasRich = false;
};
// A function-local static, so the one instance is built on first use and shared by all controls
// and by the exported clipboard functions.
Clipboard& clipboard() {
    static Clipboard c;
    return c;
}

// The format a control starts with. WM_SETTEXT and a whole-document stream-in build their text
// from it.
CharFormat initialDefault() {
    CharFormat f;
    f.setFace("Arial");
    f.height = 200;
    f.colour = 0;
    f.charset = 0;
    f.pitchFamily = 0x22;  // variable pitch, Swiss
    return f;
}

// Only fields whose mask bits are set replace base's values. Effects merge bit by bit: an effect
// bit set in the mask takes dwEffects' value, and effect bits outside the mask keep base's. So a
// base with two effects, given a mask naming one of them and dwEffects of 0, keeps only the other.
// The face is read with strnlen bounded by the array, so an unterminated name cannot be overrun.
CharFormat fromRecord(CharFormat base, const CHARFORMATA& r) {
    DWORD m = r.dwMask;
    uint32_t effectsMask = m & CFM_EFFECTS;
    base.effects = (base.effects & ~effectsMask) | (r.dwEffects & effectsMask);
    if (m & CFM_SIZE) base.height = r.yHeight;
    if (m & CFM_OFFSET) base.offset = r.yOffset;
    if (m & CFM_COLOR) base.colour = r.crTextColor;
    if (m & CFM_CHARSET) base.charset = r.bCharSet;
    if (m & CFM_PITCHANDFAMILY) base.pitchFamily = r.bPitchAndFamily;
    if (m & CFM_FACE) base.setFace(std::string_view(r.szFaceName, strnlen(r.szFaceName, sizeof r.szFaceName)));
    return normalizeFormat(base);
}

// Every field is written whatever the mask, and the mask only tells the caller which fields hold
// for the whole range. The face is zero-filled and then cut to leave room for at least one
// terminating zero.
void toRecord(const CharFormat& f, DWORD mask, CHARFORMATA& r) {
    r.dwMask = mask;
    r.dwEffects = f.effects & kEffectsMask;
    r.yHeight = f.height;
    r.yOffset = f.offset;
    r.crTextColor = f.colour;
    r.bCharSet = f.charset;
    r.bPitchAndFamily = f.pitchFamily;
    std::memset(r.szFaceName, 0, sizeof r.szFaceName);
    std::string_view face = f.faceName();
    std::memcpy(r.szFaceName, face.data(), std::min(face.size(), sizeof r.szFaceName - 1));
}

// Returns the mask bits of the fields where a and b differ. Effects are compared bit by bit, so
// only the differing effect bits appear. getCharFormat clears these bits from what it reports.
DWORD difference(const CharFormat& a, const CharFormat& b) {
    DWORD m = 0;
    m |= (a.effects ^ b.effects) & CFM_EFFECTS;
    if (a.height != b.height) m |= CFM_SIZE;
    if (a.offset != b.offset) m |= CFM_OFFSET;
    if (a.colour != b.colour) m |= CFM_COLOR;
    if (a.charset != b.charset) m |= CFM_CHARSET;
    if (a.pitchFamily != b.pitchFamily) m |= CFM_PITCHANDFAMILY;
    if (a.faceName() != b.faceName()) m |= CFM_FACE;
    return m;
}

// The reverse of the cast in setParaFormat, so a stored alignment reads back as the number that
// was set.
WORD alignWord(Align a) { return static_cast<WORD>(a); }

// One control's state: the document, a selection held as two ends in either order, a pending
// format for the caret, the wrap mode, the event mask, the background colour and a layout that is
// built lazily and cached.
class Control {
public:
    // default_ is declared before doc_, so it is already set up when doc_ is built from it.
    // Reordering those members would break this.
    explicit Control(HWND self) : self_(self), default_(initialDefault()), doc_(default_) {}

    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);

private:
    // ------------------------------------------------------------ layout

    const Layout& layout() {
        // The layout is rebuilt only when changed() has marked it stale or the client width
        // differs from the width it was built for. The returned reference stays valid until the
        // next rebuild.
        RECT rc{};
        GetClientRect(self_, &rc);
        int32_t width = rc.right - rc.left;
        if (!layoutValid_ || width != layoutWidth_) {
            layout_ = layoutDocument(doc_, width, wrap_, measurer_);
            measurer_.endPass();
            layoutWidth_ = width;
            layoutValid_ = true;
        }
        return layout_;
    }
    // Only marks the layout stale. The work happens on the next layout() call.
    void changed() { layoutValid_ = false; }
    // The measurer is also told to forget, since paint asks it for metrics by format id and ids
    // belong to the replaced document's format table.
    void newDocument(Document d) {
        doc_ = std::move(d);
        measurer_.forget();
        changed();
    }

    // ------------------------------------------------------------ selection

    int32_t selMin() const { return std::min(selA_, selB_); }
    // selA_ and selB_ may be in either order, so every range use goes through selMin and selMax.
    int32_t selMax() const { return std::max(selA_, selB_); }

    // Clamps both ends to [0, length] in 64 bits before narrowing, so with length 12 the call
    // select(-5, 10000000000) gives 0..12. Only a real change clears the pending format and sends
    // EN_SELCHANGE. Callers that must always notify first set both ends to -1, a value no clamped
    // end can equal.
    void select(int64_t a, int64_t b) {
        int32_t len = doc_.length();
        int32_t na = static_cast<int32_t>(std::clamp<int64_t>(a, 0, len));
        int32_t nb = static_cast<int32_t>(std::clamp<int64_t>(b, 0, len));
        bool moved = na != selA_ || nb != selB_;
        selA_ = na;
        selB_ = nb;
        if (moved) {
            pending_.reset();
            notify();
        }
    }
    // Sends WM_COMMAND with the control's id in the low word and EN_SELCHANGE in the high word. It
    // sends only when ENM_SELCHANGE is in the event mask and a parent exists.
    void notify() {
        if (!(eventMask_ & ENM_SELCHANGE)) return;
        HWND parent = GetParent(self_);
        if (!parent) return;
        WORD id = static_cast<WORD>(GetWindowLongPtrA(self_, GWLP_ID));
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_SELCHANGE), reinterpret_cast<LPARAM>(self_));
    }

    // What typing at the selection would take.
    CharFormat insertionFormat() const {
        // A pending format from EM_SETCHARFORMAT on an empty selection wins. Otherwise a non-empty
        // selection takes its first character's format, unless it starts at a paragraph break
        // (offset equal to the text size), in which case formatAt decides.
        if (pending_) return *pending_;
        int32_t a = selMin(), b = selMax();
        if (b > a) {
            Document::Place pl = doc_.locate(a);
            const Paragraph& para = doc_.paras[pl.para];
            if (pl.offset < static_cast<int32_t>(para.text.size())) return doc_.charFormat(pl.para, pl.offset);
        }
        return doc_.formatAt(a);
    }

    // Calls f(format id slot) for every character of [a, b) and the marks of
    // breaks inside it.
    template <class F>
    void forEachFormat(int32_t a, int32_t b, bool marks, F f) {
        // Walks from the paragraph holding a until one starts at or after b, clipping character
        // indices to [a, b). A break takes two positions, so its mark counts only when both lie
        // inside the range. Example: with "ab" at 0, the break is at 2..3, so b = 4 includes the
        // mark and b = 3 does not. The last paragraph's mark is never visited.
        for (size_t p = doc_.locate(a).para; p < doc_.paras.size(); ++p) {
            int32_t s = doc_.paraStart(p);
            if (s >= b) break;
            Paragraph& para = doc_.paras[p];
            int32_t n = static_cast<int32_t>(para.text.size());
            for (int32_t i = std::max(a - s, 0); i < std::min(b - s, n); ++i) f(para.fmt[i]);
            if (marks && p + 1 < doc_.paras.size() && a <= s + n && b >= s + n + 2) f(para.mark);
        }
    }

    // doc_.replace returns the end of the inserted piece, and the caret goes there with any
    // pending format dropped.
    void replaceSelection(const Document& piece) {
        int32_t end = doc_.replace(selMin(), selMax(), piece);
        changed();
        pending_.reset();
        selA_ = selB_ = -1;  // always report the new caret
        select(end, end);
    }

    // Typed or pasted plain text takes the insertion format and the paragraph format of the
    // paragraph holding the selection start.
    Document plainPiece(std::string_view text) const {
        ParaFormat pf = doc_.paras[doc_.locate(selMin()).para].para;
        return plainDocument(text, insertionFormat(), pf);
    }

    // ------------------------------------------------------------ messages

    LRESULT getCharFormat(WPARAM which, CHARFORMATA* r);
    LRESULT setCharFormat(WPARAM which, const CHARFORMATA* r);
    LRESULT getParaFormat(PARAFORMAT* r);
    LRESULT setParaFormat(const PARAFORMAT* r);
    LRESULT streamIn(WPARAM flags, EDITSTREAM* es);
    LRESULT streamOut(WPARAM flags, EDITSTREAM* es);
    LRESULT posFromChar(POINT* pt, int32_t pos);
    LRESULT charFromPos(const POINT* pt);
    int32_t lineFromChar(int64_t pos);
    int32_t lengthWithoutBreak(const Line& line) const;
    LRESULT paint(HDC dc, ZOLPAINT* p);

    // With terminate set, at most capacity - 1 characters are copied so a NUL fits. For "hello
    // world" and capacity 5 that copies "hell" plus NUL and returns 4. Without it, 5 characters
    // and no NUL. The count never includes the terminator.
    static LRESULT copyOut(const std::string& s, char* buffer, size_t capacity, bool terminate) {
        if (!buffer || capacity == 0) return 0;
        size_t n = std::min(s.size(), terminate ? capacity - 1 : capacity);
        std::memcpy(buffer, s.data(), n);
        if (terminate) buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }

    HWND self_;
    CharFormat default_;
    Document doc_;
    // The two selection ends, always within [0, length] once select has run.
    int32_t selA_ = 0, selB_ = 0;
    // Set only by SCF_SELECTION on an empty selection, and dropped whenever the selection moves or
    // text is replaced.
    std::optional<CharFormat> pending_;
    bool wrap_ = true;
    DWORD eventMask_ = 0;
    // A COLORREF, kept to its low 24 bits by EM_SETBKGNDCOLOR.
    DWORD background_ = 0x00FFFFFF;
    Layout layout_;
    // Together with layoutWidth_, decides whether layout() may reuse layout_.
    bool layoutValid_ = false;
    int32_t layoutWidth_ = 0;
    GdiMeasurer measurer_;
};

// SCF_DEFAULT reports the default with every field valid. Otherwise each selected character,
// breaks excluded, is compared with the first, and the fields that differ are cleared from the
// mask. Example: "ab" with only a bold clears the bold bit and reports a's format. A selection
// with no characters reports the insertion format with the full mask.
LRESULT Control::getCharFormat(WPARAM which, CHARFORMATA* r) {
    if (!r || r->cbSize != sizeof(CHARFORMATA)) return 0;
    if (which == SCF_DEFAULT) {
        toRecord(default_, CFM_ALL, *r);
        return CFM_ALL;
    }
    int32_t a = selMin(), b = selMax();
    std::optional<uint32_t> first;
    DWORD mask = CFM_ALL;
    forEachFormat(a, b, false, [&](uint32_t& id) {
        if (!first) first = id;
        else if (id != *first) mask &= ~difference(doc_.formats[*first], doc_.formats[id]);
    });
    if (!first) {
        toRecord(insertionFormat(), CFM_ALL, *r);
        return CFM_ALL;
    }
    toRecord(doc_.formats[*first], mask, *r);
    return mask;
}

// SCF_DEFAULT changes only the default, but an empty text also takes it on its paragraph mark so
// it shows and types that way at once.
LRESULT Control::setCharFormat(WPARAM which, const CHARFORMATA* r) {
    if (!r || r->cbSize != sizeof(CHARFORMATA)) return 0;
    if (which == SCF_DEFAULT) {
        default_ = fromRecord(default_, *r);
        // An empty text shows and types in the default format.
        if (doc_.length() == 0) doc_.paras[0].mark = doc_.formats.intern(default_);
        changed();
        return 1;
    }
    // SCF_ALL covers the whole text. Any other value uses the selection.
    int32_t a = which == SCF_ALL ? 0 : selMin();
    int32_t b = which == SCF_ALL ? doc_.length() : selMax();
    // An empty selection only stores the format for the next typing. It shows at once only when
    // the caret's paragraph is empty, by moving that paragraph's mark to it.
    if (which == SCF_SELECTION && a == b) {
        pending_ = fromRecord(insertionFormat(), *r);
        Paragraph& para = doc_.paras[doc_.locate(a).para];
        if (para.text.empty()) {
            para.mark = doc_.formats.intern(*pending_);
            changed();
        }
        return 1;
    }
    FormatTable& table = doc_.formats;
    // Each character and each whole break in the range is re-interned with the new fields applied,
    // so equal results share one id.
    forEachFormat(a, b, true, [&](uint32_t& id) { id = table.intern(fromRecord(table[id], *r)); });
    // This also reaches the last paragraph's mark, which forEachFormat never visits.
    if (which == SCF_ALL)
        for (Paragraph& para : doc_.paras) para.mark = table.intern(fromRecord(table[para.mark], *r));
    changed();
    return 1;
}

// Values come from the first paragraph the selection touches. A field's bit is cleared when any
// later touched paragraph differs from the first.
LRESULT Control::getParaFormat(PARAFORMAT* r) {
    if (!r || r->cbSize != sizeof(PARAFORMAT)) return 0;
    auto [p0, p1] = doc_.paragraphsOf(selMin(), selMax());
    const ParaFormat& f = doc_.paras[p0].para;
    DWORD mask = PFM_ALL;
    for (size_t p = p0 + 1; p <= p1; ++p) {
        const ParaFormat& g = doc_.paras[p].para;
        if (g.align != f.align) mask &= ~PFM_ALIGNMENT;
        if (g.startIndent != f.startIndent) mask &= ~PFM_STARTINDENT;
        if (g.rightIndent != f.rightIndent) mask &= ~PFM_RIGHTINDENT;
        if (g.offset != f.offset) mask &= ~PFM_OFFSET;
    }
    r->dwMask = mask;
    r->wAlignment = alignWord(f.align);
    r->wReserved = 0;
    r->dxStartIndent = f.startIndent;
    r->dxRightIndent = f.rightIndent;
    r->dxOffset = f.offset;
    return mask;
}

// An alignment outside PFA_LEFT..PFA_JUSTIFY rejects the whole call before any paragraph changes.
LRESULT Control::setParaFormat(const PARAFORMAT* r) {
    if (!r || r->cbSize != sizeof(PARAFORMAT)) return 0;
    if ((r->dwMask & PFM_ALIGNMENT) && (r->wAlignment < PFA_LEFT || r->wAlignment > PFA_JUSTIFY))
        return 0;
    // Indents are clamped, so a dxStartIndent of 250000 is stored as 100000.
    constexpr LONG kLimit = 100000;
    auto [p0, p1] = doc_.paragraphsOf(selMin(), selMax());
    for (size_t p = p0; p <= p1; ++p) {
        ParaFormat& f = doc_.paras[p].para;
        if (r->dwMask & PFM_ALIGNMENT) f.align = static_cast<Align>(r->wAlignment);
        if (r->dwMask & PFM_STARTINDENT) f.startIndent = std::clamp(r->dxStartIndent, -kLimit, kLimit);
        if (r->dwMask & PFM_RIGHTINDENT) f.rightIndent = std::clamp(r->dxRightIndent, -kLimit, kLimit);
        if (r->dwMask & PFM_OFFSET) f.offset = std::clamp(r->dxOffset, -kLimit, kLimit);
    }
    changed();
    return 1;
}

// The whole input is read into memory in 4096-byte chunks until the callback gives no bytes. A
// callback error stops the call with the code left in dwError.
LRESULT Control::streamIn(WPARAM flags, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    es->dwError = 0;
    std::string data;
    try {
        BYTE buf[4096];
        for (;;) {
            LONG got = 0;
            DWORD err = es->pfnCallback(es->dwCookie, buf, sizeof buf, &got);
            if (err) {
                es->dwError = err;
                return 0;  // the text stays as it was
            }
            if (got <= 0) break;
            // Clamped so a callback that claims more than the buffer holds cannot make the append
            // read past it.
            data.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(std::min<LONG>(got, sizeof buf)));
        }
        // SF_RTF picks the rich reader. A selection insert takes the insertion format, and a
        // whole-text load takes the default.
        Document piece = (flags & SF_RTF) ? readDocument(data, (flags & SFF_SELECTION) ? insertionFormat() : default_)
                                          : ((flags & SFF_SELECTION) ? plainPiece(data) : plainDocument(data, default_));
        // The length is taken before the piece is moved, and it is what the call returns.
        int32_t read = piece.length();
        if (flags & SFF_SELECTION) {
            replaceSelection(piece);
        } else {
            newDocument(std::move(piece));
            pending_.reset();
            // Forces the caret to 0 to be reported even if it was already there.
            selA_ = selB_ = -1;
            select(0, 0);
        }
        return read;
    } catch (const std::bad_alloc&) {
        es->dwError = ZOL_STREAM_NO_MEMORY;
        return 0;
    }
}

// The full output is built first, then handed out in chunks of at most 4096 bytes until the
// callback reports an error or takes nothing. The return value counts the bytes accepted.
LRESULT Control::streamOut(WPARAM flags, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    es->dwError = 0;
    std::string out;
    if (flags & SFF_SELECTION) {
        Document piece = doc_.slice(selMin(), selMax());
        out = (flags & SF_RTF) ? writeRichText(piece) : writePlainText(piece);
    } else {
        out = (flags & SF_RTF) ? writeRichText(doc_) : writePlainText(doc_);
    }
    size_t done = 0;
    while (done < out.size()) {
        LONG chunk = static_cast<LONG>(std::min<size_t>(out.size() - done, 4096));
        LONG taken = 0;
        DWORD err = es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE*>(out.data() + done), chunk, &taken);
        if (err) {
            es->dwError = err;
            break;
        }
        if (taken <= 0) break;
        // Clamped so a callback that claims more than it was offered cannot push done past the
        // data.
        done += static_cast<size_t>(std::min(taken, chunk));
    }
    return static_cast<LRESULT>(done);
}

// A negative position means the selection start, and positions past the end are clamped to the
// length.
int32_t Control::lineFromChar(int64_t pos) {
    const Layout& l = layout();
    int32_t p = pos < 0 ? selMin() : static_cast<int32_t>(std::min<int64_t>(pos, doc_.length()));
    return static_cast<int32_t>(l.lineOf(doc_, p));
}

// Gives layout coordinates with no scroll applied: x from the line's character offsets, y from its
// top. paint subtracts scrollY itself. A position outside [0, length] returns 0.
LRESULT Control::posFromChar(POINT* pt, int32_t pos) {
    if (!pt || pos < 0 || pos > doc_.length()) return 0;
    const Layout& l = layout();
    size_t li = l.lineOf(doc_, pos);
    const Line& line = l.lines[li];
    std::vector<int32_t> xs = lineOffsets(doc_, line, measurer_);
    measurer_.endPass();
    // lineOffsets has count + 1 entries, so clamping k to [0, count] keeps the index in range,
    // including a position at the line's end.
    int32_t k = std::clamp(doc_.locate(pos).offset - line.first, 0, line.count);
    pt->x = xs[static_cast<size_t>(k)];
    pt->y = line.top;
    return 1;
}

// Takes the last line whose top is at or above y (the first line if y is above all lines), then
// the first character whose midpoint lies right of x. Example: offsets 0, 10, 20 and x = 12 skip
// midpoint 5 and stop at 15, giving start + 1.
LRESULT Control::charFromPos(const POINT* pt) {
    if (!pt) return 0;
    const Layout& l = layout();
    size_t li = 0;
    while (li + 1 < l.lines.size() && l.lines[li + 1].top <= pt->y) ++li;
    const Line& line = l.lines[li];
    std::vector<int32_t> xs = lineOffsets(doc_, line, measurer_);
    measurer_.endPass();
    int32_t start = l.lineStart(doc_, li);
    for (int32_t q = 0; q < line.count; ++q) {
        int32_t mid = (xs[q] + xs[q + 1]) / 2;
        if (pt->x < mid) return start + q;
    }
    // Past the end of a wrapped line's text: before its last character's successor.
    bool soft = !line.endsParagraph && line.count > 0;
    // Example: a soft-wrapped line starting at 10 with 6 characters gives 15, not 16, because 16
    // is where the next line begins.
    return start + line.count - (soft ? 1 : 0);
}

// A display line's characters less the line-break character that ends it,
// as a paragraph's line leaves out its paragraph break.
int32_t Control::lengthWithoutBreak(const Line& line) const {
    // The end <= size test keeps a line that reaches the paragraph break from indexing past the
    // text.
    const std::string& text = doc_.paras[line.para].text;
    const int32_t end = line.first + line.count;
    if (line.count > 0 && end <= static_cast<int32_t>(text.size()) && text[static_cast<size_t>(end - 1)] == kLineBreak)
        return line.count - 1;
    return line.count;
}

// Draws what the layout holds, character by character at the positions the
// layout gives, so what is shown is exactly what is measured. Fonts live for
// this call only.
LRESULT Control::paint(HDC dc, ZOLPAINT* p) {
    // Every fill makes and deletes its own brush, so no brush outlives the call.
    if (!dc || !p) return 0;
    const Layout& l = layout();
    RECT rc{};
    GetClientRect(self_, &rc);
    const LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
    auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1, COLORREF c) {
        if (x1 <= x0 || y1 <= y0) return;
        HBRUSH b = CreateSolidBrush(c);
        RECT r{x0, y0, x1, y1};
        FillRect(dc, &r, b);
        DeleteObject(b);
    };
    fill(0, 0, width, height, background_);
    constexpr COLORREF kHighlight = 0x00D77800, kHighlightText = 0x00FFFFFF;
    std::map<uint32_t, HFONT> fonts;
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = nullptr;
    const int32_t s0 = selMin(), s1 = selMax();
    for (size_t li = 0; li < l.lines.size(); ++li) {
        const Line& line = l.lines[li];
        const LONG top = line.top - p->scrollY;
        // Lines are in top order, so the first one below the client area ends the loop.
        if (top >= height) break;
        if (top + line.height <= 0) continue;
        const Paragraph& para = doc_.paras[line.para];
        const std::vector<int32_t> xs = lineOffsets(doc_, line, measurer_);
        const int32_t start = l.lineStart(doc_, li);
        const LONG baseline = top + line.ascent;
        for (int32_t q = 0; q < line.count; ++q) {
            const int32_t pos = start + q;
            const bool selected = pos >= s0 && pos < s1;
            const uint32_t id = para.fmt[static_cast<size_t>(line.first + q)];
            const CharFormat& f = doc_.formats[id];
            const LONG x0 = xs[static_cast<size_t>(q)], x1 = xs[static_cast<size_t>(q) + 1];
            if (selected) fill(x0, top, x1, top + line.height, kHighlight);
            const char c = para.text[static_cast<size_t>(line.first + q)];
            const COLORREF colour = selected ? kHighlightText : f.colour;
            // Tabs, spaces and line breaks draw no glyph, but still get their highlight and style
            // lines.
            if (c != '\t' && c != kLineBreak && c != ' ') {
                // Fonts are made once per format id on first visible use and freed at the end. The
                // DC's original font is saved from the first SelectObject and restored afterwards.
                HFONT& font = fonts[id];
                if (!font) {
                    LOGFONTA lf = logicalFont(f);
                    font = CreateFontIndirectA(&lf);
                }
                if (font) {
                    HGDIOBJ was = SelectObject(dc, font);
                    if (!oldFont) oldFont = was;
                    SetTextColor(dc, colour);
                    TextOutA(dc, x0, baseline, &c, 1);
                }
            }
            // Lines of the styles across the character's advance.
            if (f.effects & (kUnderline | kStrikeOut)) {
                const FontMetrics fm = measurer_.metrics(id, f);
                // Example: an ascent of 30 gives a thickness of 2, an underline from baseline + 2
                // to + 4, and a strike-out from baseline - 10 to - 8.
                const LONG thick = std::max<LONG>(1, fm.ascent / 12);
                if (f.effects & kUnderline) fill(x0, baseline + thick, x1, baseline + 2 * thick, colour);
                if (f.effects & kStrikeOut)
                    fill(x0, baseline - fm.ascent / 3, x1, baseline - fm.ascent / 3 + thick, colour);
            }
        }
        // A selected paragraph break shows as a narrow block after the line.
        if (line.endsParagraph && li + 1 < l.lines.size()) {
            const int32_t brk = start + line.count;
            // Shown only when both positions of the break lie inside the selection, matching what
            // forEachFormat treats as a selected break.
            if (brk >= s0 && brk + 2 <= s1) {
                const LONG x = xs.back();
                fill(x, top, x + std::max<LONG>(4, line.height / 4), top + line.height, kHighlight);
            }
        }
    }
    // The caret shows only for an empty selection. It is 1 pixel wide and at least 8 tall.
    if (p->showCaret && s0 == s1) {
        POINT pt{};
        if (posFromChar(&pt, s0)) {
            const Line& line = l.lines[l.lineOf(doc_, s0)];
            fill(pt.x, pt.y - p->scrollY, pt.x + 1, pt.y - p->scrollY + std::max<int32_t>(line.height, 8), 0);
        }
    }
    if (oldFont) SelectObject(dc, oldFont);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    for (auto& [id, font] : fonts)
        if (font) DeleteObject(font);
    measurer_.endPass();
    // Reports the bottom of the last line so the caller can size its scrolling.
    p->contentHeight = l.lines.empty() ? 0 : l.lines.back().top + l.lines.back().height;
    return 1;
}

LRESULT Control::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case EM_GETSEL: {
            // The out pointers get full 32-bit ends. The packed return has only 16 bits per end,
            // so an end above 0xFFFF answers -1.
            if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(selMin());
            if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(selMax());
            if (selMax() > 0xFFFF) return -1;
            return static_cast<LRESULT>(selMin() | (selMax() << 16));
        }
        case EM_SETSEL: {
            // Both ends are read as signed 32-bit. A start of -1 collapses to the selection start,
            // and an end of -1 means the end of the text, so (0, -1) selects everything.
            int64_t a = static_cast<int32_t>(static_cast<intptr_t>(wp));
            int64_t b = static_cast<int32_t>(lp);
            if (a == -1) {
                select(selMin(), selMin());
                return 0;
            }
            if (b == -1) b = doc_.length();
            select(a, b);
            return 0;
        }
        case EM_EXGETSEL: {
            auto* r = reinterpret_cast<CHARRANGE*>(lp);
            if (r) *r = {selMin(), selMax()};
            return 0;
        }
        case EM_EXSETSEL: {
            auto* r = reinterpret_cast<const CHARRANGE*>(lp);
            if (!r) return selMax();
            // Unlike EM_SETSEL, a negative cpMin collapses to the selection end.
            if (r->cpMin < 0) {
                select(selMax(), selMax());
            } else {
                select(r->cpMin, r->cpMax < 0 ? doc_.length() : r->cpMax);
            }
            return selMax();
        }
        case EM_GETSELTEXT: {
            std::string s = doc_.text(selMin(), selMax());
            // A zero wParam means the buffer is taken to hold the whole selection plus its NUL.
            size_t cap = wp ? static_cast<size_t>(wp) : s.size() + 1;
            return copyOut(s, reinterpret_cast<char*>(lp), cap, true);
        }
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lp);
            // A null string replaces the selection with nothing, which deletes it.
            replaceSelection(plainPiece(text ? text : ""));
            return 0;
        }
        case EM_GETLINECOUNT: return static_cast<LRESULT>(layout().lines.size());
        case EM_LINEINDEX: {
            const Layout& l = layout();
            int64_t line = static_cast<int32_t>(static_cast<intptr_t>(wp));
            // -1 asks for the line holding the selection start. An out-of-range line answers -1.
            if (line == -1) line = l.lineOf(doc_, selMin());
            if (line < 0 || line >= static_cast<int64_t>(l.lines.size())) return -1;
            return l.lineStart(doc_, static_cast<size_t>(line));
        }
        case EM_LINELENGTH: {
            int64_t pos = static_cast<int32_t>(static_cast<intptr_t>(wp));
            if (pos > doc_.length()) return 0;
            const Layout& l = layout();
            // The length excludes the line-break character that ends the line.
            return lengthWithoutBreak(l.lines[l.lineOf(doc_, pos < 0 ? selMin() : static_cast<int32_t>(pos))]);
        }
        case EM_LINEFROMCHAR: return lineFromChar(static_cast<int32_t>(static_cast<intptr_t>(wp)));
        case EM_EXLINEFROMCHAR: return lineFromChar(static_cast<int32_t>(lp));
        case EM_GETLINE: {
            const Layout& l = layout();
            auto* buf = reinterpret_cast<char*>(lp);
            int64_t line = static_cast<int32_t>(static_cast<intptr_t>(wp));
            if (!buf || line < 0 || line >= static_cast<int64_t>(l.lines.size())) return 0;
            // The caller puts the capacity in the buffer's first WORD. memcpy reads it without
            // needing alignment, and the line is copied without a terminator.
            WORD cap;
            std::memcpy(&cap, buf, sizeof cap);
            const Line& ln = l.lines[static_cast<size_t>(line)];
            std::string s = doc_.paras[ln.para].text.substr(ln.first, lengthWithoutBreak(ln));
            return copyOut(s, buf, cap, false);
        }
        case EM_GETTEXTRANGE: {
            auto* r = reinterpret_cast<TEXTRANGEA*>(lp);
            if (!r || !r->lpstrText) return 0;
            // A negative cpMax means the end of the text, and a negative cpMin is treated as 0.
            int32_t b = r->chrg.cpMax < 0 ? doc_.length() : r->chrg.cpMax;
            return copyOut(doc_.text(std::max(r->chrg.cpMin, 0), b), r->lpstrText, r->cchText, true);
        }
        case EM_POSFROMCHAR: return posFromChar(reinterpret_cast<POINT*>(wp), static_cast<int32_t>(lp));
        case EM_CHARFROMPOS: return charFromPos(reinterpret_cast<const POINT*>(lp));
        case EM_GETCHARFORMAT: return getCharFormat(wp, reinterpret_cast<CHARFORMATA*>(lp));
        case EM_SETCHARFORMAT: return setCharFormat(wp, reinterpret_cast<const CHARFORMATA*>(lp));
        case EM_GETPARAFORMAT: return getParaFormat(reinterpret_cast<PARAFORMAT*>(lp));
        case EM_SETPARAFORMAT: return setParaFormat(reinterpret_cast<const PARAFORMAT*>(lp));
        case EM_STREAMIN: return streamIn(wp, reinterpret_cast<EDITSTREAM*>(lp));
        case EM_STREAMOUT: return streamOut(wp, reinterpret_cast<EDITSTREAM*>(lp));
        case EM_SETWRAP: {
            bool old = wrap_;
            // Any value other than WRAP_TO_WINDOW turns wrapping off. The layout goes stale only
            // if the mode really changed.
            wrap_ = wp == WRAP_TO_WINDOW;
            if (old != wrap_) changed();
            return old ? WRAP_TO_WINDOW : WRAP_NONE;
        }
        case EM_GETWRAP: return wrap_ ? WRAP_TO_WINDOW : WRAP_NONE;
        case EM_SETEVENTMASK: {
            DWORD old = eventMask_;
            eventMask_ = static_cast<DWORD>(lp);
            return old;
        }
        case EM_GETEVENTMASK: return eventMask_;
        case EM_ZOLPAINT: return paint(reinterpret_cast<HDC>(wp), reinterpret_cast<ZOLPAINT*>(lp));
        case EM_SETBKGNDCOLOR: {
            DWORD old = background_;
            background_ = static_cast<DWORD>(lp) & 0xFFFFFF;
            return old;
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lp);
            // The text goes through readDocument, the reader stream-in uses for SF_RTF, rather
            // than the plain-text builder.
            newDocument(readDocument(text ? text : "", default_));
            selA_ = selB_ = -1;
            select(0, 0);
            return TRUE;
        }
        case WM_GETTEXT: {
            return copyOut(doc_.text(0, doc_.length()), reinterpret_cast<char*>(lp), wp, true);
        }
        case WM_GETTEXTLENGTH: return doc_.length();
        case WM_COPY:
        case WM_CUT: {
            // An empty selection leaves the clipboard as it was, even for WM_CUT.
            if (selMin() == selMax()) return 0;
            Clipboard& c = clipboard();
            Document piece = doc_.slice(selMin(), selMax());
            c.rich = writeRichText(piece);
            c.text = writePlainText(piece);
            c.hasRich = true;
            if (msg == WM_CUT) replaceSelection(plainDocument("", insertionFormat()));
            return 0;
        }
        case WM_PASTE: {
            Clipboard& c = clipboard();
            // The rich form is preferred. Plain text is used only when no rich form is held, and
            // empty plain text pastes nothing.
            if (c.hasRich) replaceSelection(readRichText(c.rich, insertionFormat()));
            else if (!c.text.empty()) replaceSelection(plainPiece(c.text));
            return 0;
        }
        default: return 0;
    }
}

// The Control is made on WM_CREATE and kept in the window's user data. Messages that arrive before
// that, or after WM_NCDESTROY, find no control and answer 0.
LRESULT richEditProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        if (msg == WM_CREATE) {
            auto* c = new Control(window);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<intptr_t>(c));
            return 0;
        }
        auto* c = reinterpret_cast<Control*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!c) return 0;
        if (msg == WM_NCDESTROY) {
            // The pointer is cleared before the delete, so any later message finds null instead of
            // the freed object.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete c;
            return 0;
        }
        return c->message(msg, wp, lp);
    } catch (...) {
        // A message that cannot be carried out changes nothing and answers 0.
        return msg == WM_CREATE ? -1 : 0;
    }
}

// A static object, so the class is registered while the program loads. ZolRegisterRichEditClass
// can still be called directly.
struct Registrar {
    Registrar() { ZolRegisterRichEditClass(); }
} registrar;

}  // namespace

}  // namespace zolrich

ZOLAPI BOOL ZolRegisterRichEditClass() {
    return ZolRegisterWindowClass(RICHEDIT_CLASSA, zolrich::richEditProc);
}

// Sets only plain text and drops the rich form, so the next WM_PASTE inserts this text. A null
// string becomes empty, and a failed allocation returns FALSE.
ZOLAPI BOOL ZolClipboardSetText(const char* text) {
    try {
        auto& c = zolrich::clipboard();
        c.text = text ? text : "";
        c.rich.clear();
        c.hasRich = false;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

namespace {
// Always returns the full length of s, so a caller can pass a null buffer or size 0 to ask for the
// length. Example: 10 characters with size 4 copies 3 plus NUL and returns 10.
DWORD copyClip(const std::string& s, char* buffer, DWORD size) {
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(s.size(), size - 1);
        std::memcpy(buffer, s.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<DWORD>(s.size());
}
}  // namespace

ZOLAPI DWORD ZolClipboardGetText(char* buffer, DWORD size) {
    return copyClip(zolrich::clipboard().text, buffer, size);
}
ZOLAPI DWORD ZolClipboardGetRichText(char* buffer, DWORD size) {
    return copyClip(zolrich::clipboard().rich, buffer, size);
}
// Leaves no rich form and empty text, so WM_PASTE then inserts nothing.
ZOLAPI void ZolClipboardClear() {
    auto& c = zolrich::clipboard();
    c.text.clear();
    c.rich.clear();
    c.hasRich = false;
}
