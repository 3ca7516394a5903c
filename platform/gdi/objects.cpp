// Device contexts, the object handles, bitmaps, brushes, pens and pixels.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "platform/gdi/internal.h"

namespace zolgdi {

namespace {

DWORD g_live = 0;

constexpr int kScreenDpi = 96;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// Limits enforced by CreateCompatibleBitmap; at 32 bits the 2^26-pixel cap is a 256 MiB store
// (2^26 pixels × 4 bytes).
constexpr int kMaxSide = 65536;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

// Indexed by the GetStockObject constant; an index the initialiser never fills stays 0, so
// GetStockObject returns a null handle for it.
struct Stock {
    uint32_t objects[DEFAULT_GUI_FONT + 1] = {};
    uint32_t monoBitmap = 0;  // what a fresh memory DC has selected
};

// Stock objects live until the process ends; kept here as well as in the
// handle table so they stay reachable whatever is torn down first at exit.
std::vector<Object*>& immortals() {
    // Allocated with new and never deleted, so no static destructor runs on the list at exit.
    static auto* v = new std::vector<Object*>();
    return *v;
}

// The stock flag is set before registering, so DeleteObject and releaseIfUnused ignore the object.
// If registration fails, registerObject has already freed it, so the raw pointer is not kept.
uint32_t addStock(std::unique_ptr<Object> o) {
    o->stock = true;
    Object* raw = o.get();
    uint32_t h = registerObject(std::move(o));
    if (h) immortals().push_back(raw);
    return h;
}

uint32_t stockBrush(COLORREF c, bool hollow) {
    auto b = std::make_unique<Brush>();
    b->colour = c;
    b->hollow = hollow;
    return addStock(std::move(b));
}

uint32_t stockPen(COLORREF c, bool hollow) {
    auto p = std::make_unique<Pen>();
    p->colour = c;
    p->hollow = hollow;
    return addStock(std::move(p));
}

// strncpy copies at most LF_FACESIZE-1 bytes into the zeroed LOGFONTA, so the name stays
// terminated. If realize throws, realized stays null and SelectObject refuses this font.
uint32_t stockFont(LONG height, const char* face) {
    auto f = std::make_unique<Font>();
    f->logical.lfHeight = height;
    f->logical.lfWeight = FW_NORMAL;
    f->logical.lfQuality = DEFAULT_QUALITY;
    std::strncpy(f->logical.lfFaceName, face, LF_FACESIZE - 1);
    try {
        f->realized = realize(f->logical);
    } catch (...) {
        f->realized = nullptr;
    }
    return addStock(std::move(f));
}

Stock& stock() {
    // Built on the first call of stock(). If the initialiser throws, the static is not initialised
    // and the next call tries again, as the language requires.
    static Stock s = [] {
        Stock t;
        t.objects[WHITE_BRUSH] = stockBrush(RGB(255, 255, 255), false);
        t.objects[LTGRAY_BRUSH] = stockBrush(RGB(192, 192, 192), false);
        t.objects[GRAY_BRUSH] = stockBrush(RGB(128, 128, 128), false);
        t.objects[DKGRAY_BRUSH] = stockBrush(RGB(64, 64, 64), false);
        t.objects[BLACK_BRUSH] = stockBrush(RGB(0, 0, 0), false);
        t.objects[NULL_BRUSH] = stockBrush(0, true);
        t.objects[WHITE_PEN] = stockPen(RGB(255, 255, 255), false);
        t.objects[BLACK_PEN] = stockPen(RGB(0, 0, 0), false);
        t.objects[NULL_PEN] = stockPen(0, true);
        t.objects[SYSTEM_FONT] = stockFont(16, "System");
        t.objects[DEFAULT_GUI_FONT] = stockFont(-11, "MS Sans Serif");
        // A 1x1 one-bit bitmap, black like every new bitmap; each fresh memory DC selects it, and
        // SelectObject lets it sit in many DCs at once.
        t.monoBitmap = addStock(std::make_unique<Bitmap>(1, 1, 1));
        return t;
    }();
    return s;
}

// Looks the value up directly rather than through objectFrom, so a miss sets no last error.
template <class T>
T* stockObject(uint32_t v, Kind k) {
    Object* o = static_cast<Object*>(ZolHandleGet(ZolKind_Gdi, v));
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

// An object without a handle and without a DC holding it is gone.
void releaseIfUnused(Object* o) {
    if (o && !o->stock && o->handle == 0 && o->selections == 0) delete o;
}

// Puts `o` into `slot`, returning the handle value of what was there.
template <class T>
uint32_t swapSelected(T*& slot, T* o) {
    // The new object's count goes up before the old one's goes down. Reselecting the object
    // already in the slot therefore never reaches zero selections and never frees it. The value
    // returned is `issued`, so the caller gets the old handle value even when that object was
    // deleted while selected.
    T* old = slot;
    ++o->selections;
    slot = o;
    uint32_t previous = 0;
    if (old) {
        previous = old->issued;
        --old->selections;
        releaseIfUnused(old);
    }
    return previous;
}

template <class T>
void dropSelected(T*& slot) {
    if (!slot) return;
    T* old = slot;
    slot = nullptr;
    --old->selections;
    releaseIfUnused(old);
}

// A new DC starts with the system font, the white brush and the black pen, plus the mono bitmap
// for a memory DC. A stock object that could not be made leaves its slot null.
HDC newDC(bool memory, bool fromGetDC) {
    Stock& s = stock();
    auto dc = std::make_unique<DC>();
    dc->memory = memory;
    dc->fromGetDC = fromGetDC;
    DC* raw = dc.get();
    if (auto* f = stockObject<Font>(s.objects[SYSTEM_FONT], Kind::Font)) swapSelected(raw->font, f);
    if (auto* b = stockObject<Brush>(s.objects[WHITE_BRUSH], Kind::Brush)) swapSelected(raw->brush, b);
    if (auto* p = stockObject<Pen>(s.objects[BLACK_PEN], Kind::Pen)) swapSelected(raw->pen, p);
    if (memory) {
        if (auto* b = stockObject<Bitmap>(s.monoBitmap, Kind::Bitmap)) swapSelected(raw->bitmap, b);
    }
    uint32_t h = registerObject(std::move(dc));
    return handleOf<HDC>(h);
}

// Selections are dropped first, so an object deleted while selected here is freed now. The handle
// leaves the table before the DC is deleted.
void destroyDC(DC* dc) {
    dropSelected(dc->bitmap);
    dropSelected(dc->font);
    dropSelected(dc->brush);
    dropSelected(dc->pen);
    ZolHandleRemove(ZolKind_Gdi, dc->handle);
    dc->handle = 0;
    delete dc;
}

Brush* brushFrom(HBRUSH h) { return as<Brush>(h, Kind::Brush); }

}  // namespace

// g_live counts every Object alive, stock objects and DCs included; ZolGdiLiveObjects reports it.
Object::Object(Kind k) : kind(k) { ++g_live; }
Object::~Object() { --g_live; }

namespace {

// n words of value v. The C library's wide fill is the vectorised one, and
// its characters are 32-bit words here.
void fillWords(uint32_t* p, size_t n, uint32_t v) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    // For fewer than 16 words a plain loop is used; larger runs go to wmemset, which the
    // static_assert makes write whole 32-bit words.
    if (n < 16) {
        std::fill(p, p + n, v);
        return;
    }
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(v), n);
}

}  // namespace

Bitmap::Bitmap(int w, int h, int bitsPerPixel) : Object(Kind::Bitmap), width(w), height(h), bpp(bitsPerPixel) {
    // 32-bit rows take 4 bytes a pixel; one-bit rows are padded to whole 32-bit words. Example:
    // w=33 gives (33+31)/32 = 2 words, 8 bytes; w=10 at 32 bits gives 40 bytes.
    stride = bpp == 32 ? w * 4 : ((w + 31) / 32) * 4;
    words_ = static_cast<size_t>(stride / 4) * static_cast<size_t>(h);
    // Not cleared here: the pending colour (black) is written out on first use.
    store_.reset(new uint32_t[std::max<size_t>(words_, 1)]);
    // Extents exist only for 32-bit bitmaps, since only they ever enter the Partial state.
    if (bpp == 32) extents_.reset(new int32_t[2 * static_cast<size_t>(std::max(h, 1))]);
}

void Bitmap::beginPartial() {
    // Every row starts with an empty run (both ends 0), meaning nothing of it is in the store yet.
    std::fill(extents_.get(), extents_.get() + 2 * static_cast<size_t>(height), 0);
    state_ = State::Partial;
}

void Bitmap::widen(int y, int x0, int x1) {
    // The caller writes every pixel of x0..x1-1 next; only a gap between
    // that and the run already stored needs the bitmap's colour.
    int32_t* e = extents_.get() + 2 * static_cast<size_t>(y);
    // An empty run simply becomes x0..x1 with nothing filled, because the caller writes all of it.
    // Example: run 10..20, write 25..27: pixels 20..24 get the pending colour and the run becomes
    // 10..27. An overlapping range fills nothing.
    if (e[0] == e[1]) {
        e[0] = x0;
        e[1] = x1;
        return;
    }
    const uint32_t rest = toStore(pendingColour_);
    if (x0 < e[0]) {
        if (x1 < e[0]) fillWords(rawRow32(y) + x1, static_cast<size_t>(e[0] - x1), rest);
        e[0] = x0;
    }
    if (x1 > e[1]) {
        if (x0 > e[1]) fillWords(rawRow32(y) + e[1], static_cast<size_t>(x0 - e[1]), rest);
        e[1] = x1;
    }
}

// Unlike widen, every newly covered pixel gets the pending colour, because the caller reads these
// pixels as well as writing them. A Written bitmap returns the row untouched.
uint32_t* Bitmap::rowRange32(int y, int x0, int x1) {
    if (state_ == State::Uniform) beginPartial();
    if (state_ == State::Partial && x0 < x1) {
        // Whatever of x0..x1-1 is not stored yet gets the bitmap's colour.
        int32_t* e = extents_.get() + 2 * static_cast<size_t>(y);
        const uint32_t rest = toStore(pendingColour_);
        if (e[0] == e[1]) {
            fillWords(rawRow32(y) + x0, static_cast<size_t>(x1 - x0), rest);
            e[0] = x0;
            e[1] = x1;
        } else {
            if (x0 < e[0]) {
                fillWords(rawRow32(y) + x0, static_cast<size_t>(e[0] - x0), rest);
                e[0] = x0;
            }
            if (x1 > e[1]) {
                fillWords(rawRow32(y) + e[1], static_cast<size_t>(x1 - e[1]), rest);
                e[1] = x1;
            }
        }
    }
    return rawRow32(y);
}

// Turns a Uniform or Partial bitmap into Written: a Uniform 32-bit store is filled whole, and a
// Partial one is filled only outside each row's run.
void Bitmap::writeRest() {
    const State was = state_;
    state_ = State::Written;
    if (bpp == 32) {
        const uint32_t rest = toStore(pendingColour_);
        if (was == State::Uniform) {
            fillWords(store_.get(), words_, rest);
            return;
        }
        for (int y = 0; y < height; ++y) {
            const int32_t* e = extents_.get() + 2 * static_cast<size_t>(y);
            if (e[0] == e[1]) {
                fillWords(rawRow32(y), static_cast<size_t>(width), rest);
                continue;
            }
            fillWords(rawRow32(y), static_cast<size_t>(e[0]), rest);
            fillWords(rawRow32(y) + e[1], static_cast<size_t>(width - e[1]), rest);
        }
        return;
    }
    // One-bit rows: the pixels' bits, the padding after the last pixel 0,
    // as spans leave it.
    auto* bytes = reinterpret_cast<unsigned char*>(store_.get());
    std::memset(bytes, 0, words_ * 4);
    // Dark colours leave all bits 0. Example for light with width 10: byte 0 becomes 0xFF, and
    // byte 1 becomes 0xFF00>>2 truncated to 0xC0, so pixels 8 and 9 are set and the padding stays
    // 0.
    if (!isLight(pendingColour_)) return;
    for (int y = 0; y < height; ++y) {
        unsigned char* r = bytes + static_cast<size_t>(y) * stride;
        std::memset(r, 0xFF, static_cast<size_t>(width / 8));
        if (width % 8) r[width / 8] = static_cast<unsigned char>(0xFF00u >> (width % 8));
    }
}

// Only the top byte is masked off and the state reset; nothing is written unless the store has
// been handed out, in which case it is written at once.
void Bitmap::fillWhole(COLORREF c) {
    state_ = State::Uniform;
    pendingColour_ = c & 0x00FFFFFF;
    if (exposed_) realize();
}

bool Bitmap::uniform(COLORREF* c) const {
    if (state_ != State::Uniform) return false;
    // A one-bit bitmap reports the colour its store would hold, black or white by isLight.
    if (c) *c = bpp == 32 ? pendingColour_ : (isLight(pendingColour_) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return true;
}

void Bitmap::view(const uint32_t** store, const int32_t** extents, COLORREF* rest) {
    // A uniform 32-bit bitmap becomes Partial with every run empty, so the view shows every pixel
    // as `rest` without writing the store. A uniform one-bit bitmap is written out instead.
    if (bpp == 32 && state_ == State::Uniform) beginPartial();
    if (state_ == State::Uniform) realize();
    *store = store_.get();
    *extents = state_ == State::Partial ? extents_.get() : nullptr;
    *rest = pendingColour_;
}

COLORREF Bitmap::get(int x, int y) {
    if (state_ == State::Uniform) {
        COLORREF c = 0;
        uniform(&c);
        return c;
    }
    if (state_ == State::Partial) {
        const int32_t* e = extents_.get() + 2 * static_cast<size_t>(y);
        // Pixels outside the row's stored run still hold the pending colour.
        return x >= e[0] && x < e[1] ? fromStore(rawRow32(y)[x]) : pendingColour_;
    }
    if (bpp == 32) return fromStore(rawRow32(y)[x]);
    // One-bit pixels are packed most significant bit first, eight to a byte.
    return (row1(y)[x >> 3] & (0x80 >> (x & 7))) ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// The one-bit path reaches the store through row1, whose data() call writes the bitmap out first,
// so one-bit bitmaps never become Partial.
void Bitmap::set(int x, int y, COLORREF c) {
    if (bpp == 32) {
        if (state_ == State::Uniform) beginPartial();
        if (state_ == State::Partial) widen(y, x, x + 1);
        rawRow32(y)[x] = toStore(c);
        return;
    }
    unsigned char& byte = row1(y)[x >> 3];
    unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
    byte = isLight(c) ? static_cast<unsigned char>(byte | bit) : static_cast<unsigned char>(byte & ~bit);
}

void Bitmap::span(int y, int x0, int x1, COLORREF c) {
    if (x0 >= x1) return;
    if (bpp == 32) {
        if (state_ == State::Uniform) beginPartial();
        if (state_ == State::Partial) widen(y, x0, x1);
        fillWords(rawRow32(y) + x0, static_cast<size_t>(x1 - x0), toStore(c));
        return;
    }
    // Bits are set one at a time up to a byte boundary, whole bytes are set in one go, and the
    // tail is set bit by bit. Example: x0=3, x1=20 sets bits 3..7 singly, bits 8..15 as one byte,
    // then bits 16..19.
    unsigned char* r = row1(y);
    bool light = isLight(c);
    int x = x0;
    for (; x < x1 && (x & 7); ++x) set(x, y, c);
    if (x + 8 <= x1) {
        int bytes = (x1 - x) / 8;
        std::memset(r + (x >> 3), light ? 0xFF : 0x00, static_cast<size_t>(bytes));
        x += bytes * 8;
    }
    for (; x < x1; ++x) set(x, y, c);
}

bool isLight(COLORREF c) {
    // Weights sum to 1000 and the threshold is 128 of 255. Example: RGB(128,128,128) gives 128000,
    // which counts as light; the dark-grey brush at 64 counts as dark.
    return GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 >= 128 * 1000;
}

uint32_t valueOf(const void* h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Values that do not fit in 32 bits become 0, which objectFrom and GetObjectType treat as no
    // handle.
    return v <= 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
}

Object* objectFrom(const void* h) {
    uint32_t v = valueOf(h);
    Object* o = v ? static_cast<Object*>(ZolHandleGet(ZolKind_Gdi, v)) : nullptr;
    if (!o) SetLastError(ERROR_INVALID_HANDLE);
    return o;
}

DC* dcFrom(HDC h) { return as<DC>(h, Kind::DC); }

// On failure the unique_ptr frees the object as it leaves scope. On success, ownership passes to
// the table only after both handle fields are recorded.
uint32_t registerObject(std::unique_ptr<Object> o) {
    uint32_t h = ZolHandleAdd(ZolKind_Gdi, o.get());
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    o->handle = h;
    o->issued = h;
    o.release();
    return h;
}

}  // namespace zolgdi

using namespace zolgdi;

// ---------------------------------------------------------------- device contexts

ZOLAPI HDC GetDC(HWND window) {
    try {
        // A null window is accepted. The DC has no bitmap, so drawing calls on it succeed without
        // drawing.
        if (window && !IsWindow(window)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return newDC(false, true);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

ZOLAPI int ReleaseDC(HWND, HDC h) {
    try {
        DC* dc = dcFrom(h);
        // Only DCs made by GetDC are released here; a memory DC returns 0 and stays alive. The
        // window argument is not used.
        if (!dc || !dc->fromGetDC) return 0;
        destroyDC(dc);
        return 1;
    } catch (...) {
        return 0;
    }
}

ZOLAPI HDC CreateCompatibleDC(HDC h) {
    try {
        // A null handle is accepted; a non-null one must be a live DC. Its depth is not copied,
        // because the new DC always starts with the one-bit stock bitmap.
        if (h && !dcFrom(h)) return nullptr;
        return newDC(true, false);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

ZOLAPI BOOL DeleteDC(HDC h) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return FALSE;
        destroyDC(dc);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// A memory DC reports its selected bitmap (0 wide and 1 bit deep with none); a screen DC reports
// the fixed screen constants.
ZOLAPI int GetDeviceCaps(HDC h, int index) {
    DC* dc = dcFrom(h);
    if (!dc) return 0;
    switch (index) {
    case HORZRES:
        return dc->memory ? (dc->bitmap ? dc->bitmap->width : 0) : kScreenWidth;
    case VERTRES:
        return dc->memory ? (dc->bitmap ? dc->bitmap->height : 0) : kScreenHeight;
    case BITSPIXEL:
        return dc->memory ? (dc->bitmap ? dc->bitmap->bpp : 1) : 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kScreenDpi;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// ---------------------------------------------------------------- objects

ZOLAPI HGDIOBJ GetStockObject(int which) {
    try {
        if (which < 0 || which > DEFAULT_GUI_FONT) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return handleOf<HGDIOBJ>(stock().objects[which]);
    } catch (...) {
        return nullptr;
    }
}

// Returns the previous object's handle value, or null for nothing selected or for failure.
ZOLAPI HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
    try {
        DC* dc = dcFrom(h);
        Object* o = objectFrom(object);
        if (!dc || !o) return nullptr;
        switch (o->kind) {
        case Kind::Font: {
            Font* f = static_cast<Font*>(o);
            // A font whose realisation failed cannot be selected, so a selected font always has a
            // Realized.
            if (!f->realized) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            return handleOf<HGDIOBJ>(swapSelected(dc->font, f));
        }
        case Kind::Brush:
            return handleOf<HGDIOBJ>(swapSelected(dc->brush, static_cast<Brush*>(o)));
        case Kind::Pen:
            return handleOf<HGDIOBJ>(swapSelected(dc->pen, static_cast<Pen*>(o)));
        case Kind::Bitmap: {
            Bitmap* b = static_cast<Bitmap*>(o);
            if (b == dc->bitmap) return object;
            // A bitmap draws into one memory DC at a time.
            if (!dc->memory || (!b->stock && b->selections > 0)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            return handleOf<HGDIOBJ>(swapSelected(dc->bitmap, b));
        }
        case Kind::DC:
            break;
        }
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

ZOLAPI BOOL DeleteObject(HGDIOBJ object) {
    try {
        Object* o = objectFrom(object);
        if (!o || o->kind == Kind::DC) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Stock objects report success but stay in the table.
        if (o->stock) return TRUE;
        // The handle goes at once, but an object still selected in a DC lives until that DC lets
        // go of it.
        ZolHandleRemove(ZolKind_Gdi, o->handle);
        o->handle = 0;
        releaseIfUnused(o);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

ZOLAPI HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    DC* dc = dcFrom(h);
    if (!dc) return nullptr;
    Object* o = nullptr;
    switch (type) {
    case OBJ_PEN: o = dc->pen; break;
    case OBJ_BRUSH: o = dc->brush; break;
    case OBJ_FONT: o = dc->font; break;
    case OBJ_BITMAP: o = dc->bitmap; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    // The handle is 0 for an object deleted while still selected, so such an object comes back as
    // null.
    return o ? handleOf<HGDIOBJ>(o->handle) : nullptr;
}

ZOLAPI DWORD GetObjectType(const void* handle) {
    uint32_t v = valueOf(handle);
    // Looks the value up without objectFrom, so an unknown handle gives 0 and leaves the last
    // error alone.
    Object* o = v ? static_cast<Object*>(ZolHandleGet(ZolKind_Gdi, v)) : nullptr;
    if (!o) return 0;
    switch (o->kind) {
    case Kind::DC: return static_cast<DC*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Font: return OBJ_FONT;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    }
    return 0;
}

ZOLAPI int GetObjectA(HGDIOBJ object, int size, void* buffer) {
    try {
        Object* o = objectFrom(object);
        if (!o) return 0;
        if (o->kind == Kind::Bitmap) {
            Bitmap* b = static_cast<Bitmap*>(o);
            // With no buffer the required size is returned. A bitmap's bmBits is the exposed
            // store, so later fills show up through it.
            if (!buffer) return static_cast<int>(sizeof(BITMAP));
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            BITMAP bm{};
            bm.bmWidth = b->width;
            bm.bmHeight = b->height;
            bm.bmWidthBytes = b->stride;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<WORD>(b->bpp);
            bm.bmBits = b->expose();
            std::memcpy(buffer, &bm, sizeof bm);
            return static_cast<int>(sizeof bm);
        }
        if (o->kind == Kind::Font) {
            if (!buffer) return static_cast<int>(sizeof(LOGFONTA));
            if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
            std::memcpy(buffer, &static_cast<Font*>(o)->logical, sizeof(LOGFONTA));
            return static_cast<int>(sizeof(LOGFONTA));
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    } catch (...) {
        return 0;
    }
}

ZOLAPI DWORD ZolGdiLiveObjects() {
    // The stock objects are made on first use; counting makes them first so
    // that counts taken before and after any call compare.
    try {
        stock();
    } catch (...) {
    }
    return g_live;
}

// ---------------------------------------------------------------- bitmaps

ZOLAPI HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
    try {
        DC* dc = dcFrom(h);
        if (!dc) return nullptr;
        if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
            int64_t(width) * height > kMaxPixels) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The depth follows the DC: a memory DC uses its selected bitmap's depth, one bit when
        // fresh; a screen DC uses 32. A zero side gives a 1x1 one-bit bitmap. Example: 8192x8192
        // is exactly 2^26 pixels and passes, while 8193x8192 is refused.
        int bpp = dc->memory ? (dc->bitmap ? dc->bitmap->bpp : 1) : 32;
        if (width == 0 || height == 0) width = height = 1, bpp = 1;
        return handleOf<HBITMAP>(registerObject(std::make_unique<Bitmap>(width, height, bpp)));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

ZOLAPI BOOL ZolGetBitmapBits(HBITMAP h, ZolBitmapBits* out) {
    Bitmap* b = as<Bitmap>(h, Kind::Bitmap);
    if (!b || !out) return FALSE;
    // Exposing switches the bitmap to writing every later fill into the store at once.
    out->bits = b->expose();
    out->width = b->width;
    out->height = b->height;
    out->stride = b->stride;
    out->bitsPerPixel = static_cast<WORD>(b->bpp);
    return TRUE;
}

ZOLAPI BOOL ZolGetBitmapView(HBITMAP h, ZolBitmapView* out) {
    Bitmap* b = as<Bitmap>(h, Kind::Bitmap);
    if (!b || !out) return FALSE;
    const uint32_t* store = nullptr;
    const int32_t* extents = nullptr;
    COLORREF rest = 0;
    // Writes nothing out; extents come back null once the bitmap is fully Written.
    b->view(&store, &extents, &rest);
    out->bits = store;
    out->width = b->width;
    out->height = b->height;
    out->stride = b->stride;
    out->bitsPerPixel = static_cast<WORD>(b->bpp);
    out->extents = extents;
    out->rest = rest;
    return TRUE;
}

ZOLAPI BOOL ZolGetBitmapUniform(HBITMAP h, COLORREF* colour) {
    Bitmap* b = as<Bitmap>(h, Kind::Bitmap);
    return b && b->uniform(colour) ? TRUE : FALSE;
}

ZOLAPI COLORREF GetPixel(HDC h, int x, int y) {
    DC* dc = dcFrom(h);
    if (!dc || !dc->bitmap || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height)
        return CLR_INVALID;
    return dc->bitmap->get(x, y);
}

ZOLAPI COLORREF SetPixel(HDC h, int x, int y, COLORREF colour) {
    DC* dc = dcFrom(h);
    if (!dc || !dc->bitmap || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height)
        return CLR_INVALID;
    // The colour read back is what the store holds: on a one-bit bitmap RGB(200,0,0) gives 59800 <
    // 128000 and comes back black.
    dc->bitmap->set(x, y, colour & 0x00FFFFFF);
    return dc->bitmap->get(x, y);
}

ZOLAPI HBRUSH CreateSolidBrush(COLORREF colour) {
    try {
        auto b = std::make_unique<Brush>();
        b->colour = colour & 0x00FFFFFF;
        return handleOf<HBRUSH>(registerObject(std::move(b)));
    } catch (...) {
        return nullptr;
    }
}

ZOLAPI HPEN CreatePen(int style, int width, COLORREF colour) {
    try {
        if (style != PS_SOLID && style != PS_NULL) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto p = std::make_unique<Pen>();
        p->colour = colour & 0x00FFFFFF;
        // Widths are clamped to 1..4096; only solid and null styles are accepted.
        p->width = std::clamp(width, 1, 4096);
        p->hollow = style == PS_NULL;
        return handleOf<HPEN>(registerObject(std::move(p)));
    } catch (...) {
        return nullptr;
    }
}

ZOLAPI int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
    try {
        DC* dc = dcFrom(h);
        Brush* b = brushFrom(brush);
        if (!dc || !b || !rect) {
            if (!rect) SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // A hollow brush or a DC without a bitmap succeeds without drawing.
        if (b->hollow || !dc->bitmap) return 1;
        Bitmap& bm = *dc->bitmap;
        int x0 = std::max<LONG>(rect->left, 0), x1 = std::min<LONG>(rect->right, bm.width);
        int y0 = std::max<LONG>(rect->top, 0), y1 = std::min<LONG>(rect->bottom, bm.height);
        // Clipping first means any rectangle covering the bitmap becomes a cheap whole fill.
        // Example: (-5,-5,2000,2000) on a 100x100 bitmap clips to (0,0,100,100). An empty or
        // inverted rectangle draws no rows.
        if (x0 == 0 && y0 == 0 && x1 == bm.width && y1 == bm.height)
            bm.fillWhole(b->colour);
        else
            for (int y = y0; y < y1; ++y) bm.span(y, x0, x1, b->colour);
        return 1;
    } catch (...) {
        return 0;
    }
}

ZOLAPI BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop) {
    try {
        DC* d = dcFrom(dest);
        if (!d) return FALSE;
        if (rop != SRCCOPY && rop != BLACKNESS && rop != WHITENESS) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DC* s = nullptr;
        // Only SRCCOPY reads a source DC; the two fills ignore `source`.
        if (rop == SRCCOPY) {
            s = dcFrom(source);
            if (!s) return FALSE;
        }
        if (width <= 0 || height <= 0 || !d->bitmap) return TRUE;
        Bitmap& db = *d->bitmap;
        // Clip the destination box, then the source box, in 64 bits so no
        // coordinate overflows.
        int64_t dx0 = std::max<int64_t>(x, 0), dy0 = std::max<int64_t>(y, 0);
        int64_t dx1 = std::min<int64_t>(int64_t(x) + width, db.width);
        int64_t dy1 = std::min<int64_t>(int64_t(y) + height, db.height);
        if (s) {
            if (!s->bitmap) return TRUE;
            // ox and oy map destination to source. Example: x=10, sourceX=0 and a 5-wide source
            // give ox=-10, so columns are limited to 10..14.
            int64_t ox = int64_t(sourceX) - x, oy = int64_t(sourceY) - y;
            dx0 = std::max<int64_t>(dx0, -ox);
            dy0 = std::max<int64_t>(dy0, -oy);
            dx1 = std::min<int64_t>(dx1, s->bitmap->width - ox);
            dy1 = std::min<int64_t>(dy1, s->bitmap->height - oy);
            if (dx0 >= dx1 || dy0 >= dy1) return TRUE;
            Bitmap& sb = *s->bitmap;
            // Every source pixel is read before any is written, so the source and destination may
            // be the same bitmap with overlapping boxes.
            std::vector<COLORREF> rows(static_cast<size_t>((dx1 - dx0) * (dy1 - dy0)));
            size_t k = 0;
            for (int64_t yy = dy0; yy < dy1; ++yy)
                for (int64_t xx = dx0; xx < dx1; ++xx)
                    rows[k++] = sb.get(static_cast<int>(xx + ox), static_cast<int>(yy + oy));
            k = 0;
            for (int64_t yy = dy0; yy < dy1; ++yy)
                for (int64_t xx = dx0; xx < dx1; ++xx)
                    db.set(static_cast<int>(xx), static_cast<int>(yy), rows[k++]);
            return TRUE;
        }
        COLORREF c = rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0);
        for (int64_t yy = dy0; yy < dy1; ++yy)
            db.span(static_cast<int>(yy), static_cast<int>(dx0), static_cast<int>(dx1), c);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// ---------------------------------------------------------------- text state

ZOLAPI UINT SetTextAlign(HDC h, UINT align) {
    DC* dc = dcFrom(h);
    if (!dc) return GDI_ERROR;
    UINT old = dc->textAlign;
    // Only the update-position, centre and baseline flags are kept; the old value is returned
    // unfiltered.
    dc->textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return old;
}

ZOLAPI UINT GetTextAlign(HDC h) {
    DC* dc = dcFrom(h);
    return dc ? dc->textAlign : GDI_ERROR;
}

ZOLAPI COLORREF SetTextColor(HDC h, COLORREF colour) {
    DC* dc = dcFrom(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColour;
    dc->textColour = colour & 0x00FFFFFF;
    return old;
}

ZOLAPI COLORREF GetTextColor(HDC h) {
    DC* dc = dcFrom(h);
    return dc ? dc->textColour : CLR_INVALID;
}

ZOLAPI COLORREF SetBkColor(HDC h, COLORREF colour) {
    DC* dc = dcFrom(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColour;
    dc->bkColour = colour & 0x00FFFFFF;
    return old;
}

ZOLAPI COLORREF GetBkColor(HDC h) {
    DC* dc = dcFrom(h);
    return dc ? dc->bkColour : CLR_INVALID;
}

ZOLAPI int SetBkMode(HDC h, int mode) {
    DC* dc = dcFrom(h);
    if (!dc) return 0;
    // Only the two modes are accepted; anything else leaves the DC unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

ZOLAPI int GetBkMode(HDC h) {
    DC* dc = dcFrom(h);
    return dc ? dc->bkMode : 0;
}

// Version 5.1: the top bit clear says the platform has the full path calls.
ZOLAPI DWORD GetVersion() { return 0x0A280105u; }
