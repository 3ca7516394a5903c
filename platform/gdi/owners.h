// Owners of platform objects: each takes what a call creates or borrows and
// gives it back when the scope ends, on every path out of the call. They
// follow the platform's rule that a selected object goes back out of its
// device context before it is destroyed, so declare the owner of an object
// before the selection of it (selections end first).
//
//   ScreenDC            GetDC(window) ... ReleaseDC
//   MemoryDC            CreateCompatibleDC ... DeleteDC
//   MeasuringDC         the screen's context and a memory context made from it
//   GdiObject<H>        a font, bitmap, brush or pen ... DeleteObject
//                       (OwnedFont, OwnedBitmap, OwnedBrush, OwnedPen)
//   Selection           SelectObject ... the previous object selected back
//   SelectedFont        a font made from a LOGFONTA, selected for the scope
//   PageMemory          VirtualAlloc (reserve and commit) ... VirtualFree;
//                       release() hands the block to its next owner
//   Owned<T, Release>   anything else released by one function, such as a
//                       glyph outline: Owned<GlyphOutline*, releaseGlyphOutline>
//
// Owners move and never copy; a moved-from owner holds nothing.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/win/winapi.h"

namespace zol::gdi {

// ---------------------------------------------------------------- generic

// Owns a value released by `Release(value)` unless it is the empty value.
template <class T, auto Release, T Empty = T{}>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    ~Owned() { reset(); }
    Owned(Owned&& o) noexcept : value_(std::exchange(o.value_, Empty)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            reset();
            value_ = std::exchange(o.value_, Empty);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    void reset(T value = Empty) {
        if (value_ != Empty) Release(value_);
        value_ = value;
    }
    // Gives up ownership: the caller releases what it gets.
    T release() { return std::exchange(value_, Empty); }
    T get() const { return value_; }
    explicit operator bool() const { return value_ != Empty; }

private:
    T value_ = Empty;
};

// ---------------------------------------------------------------- device contexts

// The device context of a window (the screen's for null), released with it.
class ScreenDC {
public:
    explicit ScreenDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~ScreenDC() { reset(); }
    ScreenDC(ScreenDC&& o) noexcept : window_(o.window_), dc_(std::exchange(o.dc_, nullptr)) {}
    ScreenDC& operator=(ScreenDC&& o) noexcept {
        if (this != &o) {
            reset();
            window_ = o.window_;
            dc_ = std::exchange(o.dc_, nullptr);
        }
        return *this;
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;

    void reset() {
        if (dc_) ReleaseDC(window_, dc_);
        dc_ = nullptr;
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

inline void deleteDC(HDC dc) { DeleteDC(dc); }

// A memory context compatible with `dc` (a null `dc` means the screen).
class MemoryDC : public Owned<HDC, deleteDC> {
public:
    MemoryDC() = default;
    explicit MemoryDC(HDC compatibleWith) : Owned(CreateCompatibleDC(compatibleWith)) {}
};

// What measuring and drawing off screen need: the screen's context and a
// memory context made from it; the memory one goes first.
class MeasuringDC {
public:
    MeasuringDC() : memory_(screen_.get()) {}
    HDC screen() const { return screen_.get(); }
    HDC memory() const { return memory_.get(); }
    explicit operator bool() const { return static_cast<bool>(memory_); }

private:
    ScreenDC screen_;  // declared first, released last
    MemoryDC memory_;
};

// ---------------------------------------------------------------- objects

inline void deleteObject(HGDIOBJ object) { DeleteObject(object); }

// A font, bitmap, brush or pen of its creator, deleted with the owner.
template <class H>
using GdiObject = Owned<H, deleteObject>;
using OwnedFont = GdiObject<HFONT>;
using OwnedBitmap = GdiObject<HBITMAP>;
using OwnedBrush = GdiObject<HBRUSH>;
using OwnedPen = GdiObject<HPEN>;

// An object selected into a context; the object that was there before goes
// back when the selection ends. The object itself is not owned.
class Selection {
public:
    Selection() = default;
    Selection(HDC dc, HGDIOBJ object) : dc_(dc) {
        if (dc_ && object) previous_ = SelectObject(dc_, object);
    }
    ~Selection() { reset(); }
    Selection(Selection&& o) noexcept
        : dc_(std::exchange(o.dc_, nullptr)), previous_(std::exchange(o.previous_, nullptr)) {}
    Selection& operator=(Selection&& o) noexcept {
        if (this != &o) {
            reset();
            dc_ = std::exchange(o.dc_, nullptr);
            previous_ = std::exchange(o.previous_, nullptr);
        }
        return *this;
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    void reset() {
        if (dc_ && previous_) SelectObject(dc_, previous_);
        dc_ = nullptr;
        previous_ = nullptr;
    }
    // The object went into the context.
    bool ok() const { return previous_ != nullptr; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A font made for one measurement or drawing and selected into `dc`; it is
// selected out and destroyed when the scope ends.
class SelectedFont {
public:
    SelectedFont(HDC dc, const LOGFONTA& lf) : font_(CreateFontIndirectA(&lf)), selection_(dc, font_.get()) {}
    SelectedFont(HDC dc, OwnedFont font) : font_(std::move(font)), selection_(dc, font_.get()) {}
    // The font exists and went into the context.
    bool ok() const { return font_ && selection_.ok(); }
    HFONT get() const { return font_.get(); }

private:
    OwnedFont font_;       // declared first, destroyed last
    Selection selection_;  // undone before the font goes
};

// ---------------------------------------------------------------- memory

inline void releasePages(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

// Zero-filled read-write pages from the system's page allocator.
class PageMemory : public Owned<void*, releasePages> {
public:
    PageMemory() = default;
    explicit PageMemory(size_t bytes)
        : Owned(bytes ? VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) : nullptr) {}
    // Takes a block that came from the page allocator.
    static PageMemory adopt(void* block) {
        PageMemory m;
        m.reset(block);
        return m;
    }
    template <class T = unsigned char>
    T* as() const {
        return static_cast<T*>(get());
    }
};

}  // namespace zol::gdi
