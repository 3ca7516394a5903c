// Device contexts and objects: handles, selection, deletion, leaks, bitmaps,
// pixels, fills, block copies and the pictures carried by a module.
#include <cstdint>
#include <functional>

#include "gdi_support.h"

using namespace gditest;

namespace {

// Returns the stock white brush, so that calls needing some valid brush can isolate a fault in
// their other argument, as the null rectangle in the "bad arguments" case does.
HBRUSH whiteBrush() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

// Turns a plain integer into a handle of type H that no create call ever returned; the refusal and
// picture tests use it to check that unknown handle values are looked up and rejected rather than
// dereferenced.
template <class H>
H forged(uintptr_t v) {
    return reinterpret_cast<H>(v);
}

// ---------------------------------------------------------------- handles

TEST(Handles, AreSmallIntegersOfTheHandleTables) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    Font font("Arial", -12);
    const void* all[] = {screen, dc, bm, brush, pen, font.get()};
    for (const void* h : all) {
        ASSERT_NE(h, nullptr);
        // Each handle must fit in 32 bits, so the narrowing cast on the next line loses nothing
        // when it looks the handle up in the Gdi kind of the handle table.
        EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
        EXPECT_NE(ZolHandleGet(ZolKind_Gdi, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))), nullptr);
    }
    // The screen DC and the compatible DC report different types: OBJ_DC and OBJ_MEMDC.
    EXPECT_EQ(GetObjectType(screen), OBJ_DC);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(bm), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    EXPECT_EQ(GetObjectType(font.get()), OBJ_FONT);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(dc));
    // The screen DC came from GetDC, so it is given back with ReleaseDC, which returns 1, and is
    // not deleted.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// Every call given a handle that is null, forged, released or of the
// wrong kind refuses it and touches nothing.
struct RefusalCase {
    // Label streamed with a failure, so a failing entry names itself.
    const char* what;
    // Returns true only if every call it makes was refused. It is given an already deleted DC, an
    // already deleted brush, and the DC of a live 4x4 surface.
    std::function<bool(HDC dead, HGDIOBJ deadObject, HDC liveDC)> refused;
};

// Each entry of kRefusals runs as its own test through this fixture.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, BadHandlesAreRefused) {
    // The DC is created and deleted at once, so `dead` holds a handle value that was real but is
    // stale. `deadObject` is made the same way for a brush.
    HDC dead = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dead));
    HGDIOBJ deadObject = CreateSolidBrush(0);
    ASSERT_TRUE(DeleteObject(deadObject));
    Surface live(4, 4);
    // Sampled after all setup, so only objects that the case itself creates or frees change the
    // count; a refused call that still allocated something would show up here.
    DWORD before = ZolGdiLiveObjects();
    EXPECT_TRUE(GetParam().refused(dead, deadObject, live.dc())) << GetParam().what;
    EXPECT_EQ(ZolGdiLiveObjects(), before);
    // The surface starts white; white at (0,0) afterwards shows that no refused fill, text or
    // pixel call reached it.
    EXPECT_EQ(GetPixel(live.dc(), 0, 0), RGB(255, 255, 255));
}

// Each entry chains its checks with &&, so evaluation stops at the first call that wrongly
// succeeds and the entry returns false.
const RefusalCase kRefusals[] = {
    {"null DC", [](HDC, HGDIOBJ, HDC) {
         SIZE s;
         TEXTMETRICA tm;
         // Each call has its own failure value: FALSE for the BOOL calls, CLR_INVALID for
         // GetPixel, -1 for GetPath, 0 for GetDeviceCaps and ReleaseDC, and null for calls
         // returning handles.
         return !GetTextExtentPoint32A(nullptr, "a", 1, &s) && !GetTextMetricsA(nullptr, &tm) &&
                !TextOutA(nullptr, 0, 0, "a", 1) && GetPixel(nullptr, 0, 0) == CLR_INVALID &&
                !BeginPath(nullptr) && GetPath(nullptr, nullptr, nullptr, 0) == -1 &&
                !StrokeAndFillPath(nullptr) && GetDeviceCaps(nullptr, LOGPIXELSY) == 0 &&
                CreateCompatibleBitmap(nullptr, 4, 4) == nullptr && !DeleteDC(nullptr) &&
                ReleaseDC(nullptr, nullptr) == 0 && SelectObject(nullptr, GetStockObject(BLACK_PEN)) == nullptr;
     }},
    {"deleted DC", [](HDC dead, HGDIOBJ, HDC) {
         RECT r{0, 0, 1, 1};
         // A DC already deleted cannot be deleted again, and no drawing, selection or child DC can
         // be made from it.
         return !DeleteDC(dead) && SelectObject(dead, GetStockObject(BLACK_BRUSH)) == nullptr &&
                FillRect(dead, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) == 0 &&
                !MoveToEx(dead, 0, 0, nullptr) && CreateCompatibleDC(dead) == nullptr &&
                SetPixel(dead, 0, 0, 0) == CLR_INVALID;
     }},
    {"forged handles", [](HDC, HGDIOBJ, HDC live) {
         RECT r{0, 0, 4, 4};
         // The values range from small integers through 0xFFFFFFFF to 0x100000000, which lies
         // above the 32-bit range the first test requires of every handle.
         return SelectObject(live, forged<HGDIOBJ>(0x12345)) == nullptr &&
                FillRect(live, &r, forged<HBRUSH>(0x7FFFFFFF)) == 0 && !DeleteObject(forged<HGDIOBJ>(1)) &&
                !DeleteDC(forged<HDC>(0xFFFFFFFFu)) && GetObjectType(forged<void*>(0x100000000ull)) == 0 &&
                !TextOutA(forged<HDC>(3), 0, 0, "a", 1);
     }},
    {"deleted object", [](HDC, HGDIOBJ deadObject, HDC live) {
         RECT r{0, 0, 4, 4};
         // A deleted brush is unknown everywhere, including to GetObjectType, which returns 0 for
         // it.
         return SelectObject(live, deadObject) == nullptr && !DeleteObject(deadObject) &&
                FillRect(live, &r, static_cast<HBRUSH>(deadObject)) == 0 && GetObjectType(deadObject) == 0;
     }},
    {"objects of the wrong kind", [](HDC dead, HGDIOBJ, HDC live) {
         RECT r{0, 0, 4, 4};
         // Kinds are crossed: a stock pen is passed as a brush and as a bitmap, and a DC is passed
         // as a plain object.
         HGDIOBJ pen = GetStockObject(BLACK_PEN);
         HDC other = CreateCompatibleDC(nullptr);
         bool ok = FillRect(live, &r, static_cast<HBRUSH>(pen)) == 0 &&
                   SelectObject(live, reinterpret_cast<HGDIOBJ>(other)) == nullptr &&
                   !DeleteObject(reinterpret_cast<HGDIOBJ>(other)) && !DeleteDC(reinterpret_cast<HDC>(pen)) &&
                   !ZolGetBitmapBits(static_cast<HBITMAP>(pen), nullptr);
         // `ok` is computed before this line, so the scratch DC is always freed and the
         // live-object count checked after the case stays level.
         DeleteDC(other);
         return ok;
     }},
    {"bad arguments", [](HDC, HGDIOBJ, HDC live) {
         SIZE s;
         // The DC here is valid and one argument is bad in each call: a null string, a negative
         // length, a null out-pointer, a null rectangle, stock indices -1 and 1000, pen style 77,
         // caps index 12345, background mode 9, a raster code not used elsewhere in this file, and
         // SRCCOPY with no source DC.
         return !GetTextExtentPoint32A(live, nullptr, 3, &s) && !GetTextExtentPoint32A(live, "abc", -1, &s) &&
                !GetTextExtentPoint32A(live, "abc", 3, nullptr) && !TextOutA(live, 0, 0, nullptr, 2) &&
                FillRect(live, nullptr, whiteBrush()) == 0 && GetStockObject(-1) == nullptr &&
                GetStockObject(1000) == nullptr && CreatePen(77, 1, 0) == nullptr &&
                GetDeviceCaps(live, 12345) == 0 && SetBkMode(live, 9) == 0 &&
                !BitBlt(live, 0, 0, 1, 1, live, 0, 0, 0xDEAD) && !BitBlt(live, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY);
     }},
};

INSTANTIATE_TEST_SUITE_P(All, Refusals, ::testing::ValuesIn(kRefusals));

// ---------------------------------------------------------------- selection

TEST(Selection, ReturnsThePreviousObjectOfTheSameKind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // A fresh memory DC starts with the stock white brush selected, and selecting a new brush
    // returns that brush.
    HGDIOBJ first = SelectObject(dc, red);
    EXPECT_EQ(first, GetStockObject(WHITE_BRUSH));
    // Selecting the white brush back returns red, so the DC no longer holds red when it is deleted
    // later.
    EXPECT_EQ(SelectObject(dc, first), static_cast<HGDIOBJ>(red));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    Font f("Arial", -10);
    // The DC also starts with some font selected. Only its type is checked, and it is restored
    // before `f` goes away.
    HGDIOBJ oldFont = SelectObject(dc, f.get());
    EXPECT_EQ(GetObjectType(oldFont), OBJ_FONT);
    EXPECT_EQ(SelectObject(dc, oldFont), static_cast<HGDIOBJ>(f.get()));
    EXPECT_TRUE(DeleteObject(red));
    DeleteDC(dc);
}

TEST(Selection, BitmapDepthFollowsTheDC) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // A fresh memory DC holds a one-bit bitmap, so its compatible bitmaps are
    // one bit deep; the screen's are 32 bits.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    // The logical resolution reports 96 in both axes.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    // `dc` still holds its initial one-bit bitmap, so this bitmap is one bit deep. The one made
    // from `screen` is 32 bits.
    HBITMAP mono = CreateCompatibleBitmap(dc, 10, 3);
    HBITMAP colour = CreateCompatibleBitmap(screen, 10, 3);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 10);
    ASSERT_EQ(GetObjectA(colour, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Once the 10x3 colour bitmap is selected, the DC's caps report its depth (32) and its width
    // (10) as HORZRES.
    HGDIOBJ old = SelectObject(dc, colour);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 10);
    // Bitmaps made compatible with `dc` now take the depth of the selected bitmap.
    HBITMAP second = CreateCompatibleBitmap(dc, 2, 2);
    ASSERT_EQ(GetObjectA(second, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The original bitmap is put back before `colour` is deleted, so `colour` is not held by any
    // DC at that point.
    SelectObject(dc, old);
    for (HBITMAP b : {mono, colour, second}) EXPECT_TRUE(DeleteObject(b));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// While `a` holds the bitmap, selecting it into `b`, or into the screen DC, fails with null and
// leaves `a` holding it. After `a` lets go, `b` can take it.
TEST(Selection, ABitmapDrawsIntoOneMemoryDCAtATime) {
    HDC screen = GetDC(nullptr);
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ oldA = SelectObject(a, bm);
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_EQ(SelectObject(screen, bm), nullptr);
    SelectObject(a, oldA);
    HGDIOBJ oldB = SelectObject(b, bm);
    EXPECT_NE(oldB, nullptr);
    SelectObject(b, oldB);
    DeleteObject(bm);
    DeleteDC(a);
    DeleteDC(b);
    ReleaseDC(nullptr, screen);
}

TEST(Selection, AnObjectDeletedWhileSelectedLivesUntilItIsLetGo) {
    // Created before the counts are taken, so font caches built on the first use of a font are
    // part of the baseline and are not counted as a leak.
    Font warm("Arial", -10);  // the font caches are meant to stay
    DWORD before = ZolGdiLiveObjects();
    uint32_t handles = ZolHandleCount(ZolKind_Gdi);
    {
        Surface s(8, 8);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(s.dc(), red);
        EXPECT_TRUE(DeleteObject(red));
        // The handle is gone at once...
        EXPECT_EQ(GetObjectType(red), 0u);
        // Deleting a selected object invalidates its handle at once. Even the DC that holds it
        // cannot reselect it by that handle.
        EXPECT_EQ(SelectObject(s.dc(), red), nullptr);
        // ...but the DC still paints with the brush.
        BeginPath(s.dc());
        MoveToEx(s.dc(), 0, 0, nullptr);
        LineTo(s.dc(), 4, 0);
        LineTo(s.dc(), 4, 4);
        LineTo(s.dc(), 0, 4);
        CloseFigure(s.dc());
        EndPath(s.dc());
        // The 4x4 square path is filled with the deleted red brush, which proves the DC still
        // holds the brush object itself.
        ASSERT_TRUE(FillPath(s.dc()));
        EXPECT_EQ(GetPixel(s.dc(), 1, 1), RGB(255, 0, 0));
        // Putting the old brush back lets go of the dead one. Both counts match the baseline after
        // the block, so the brush was freed by then and not leaked.
        SelectObject(s.dc(), old);
    }
    EXPECT_EQ(ZolGdiLiveObjects(), before);
    EXPECT_EQ(ZolHandleCount(ZolKind_Gdi), handles);
}

TEST(Selection, StockObjectsSurviveDeletion) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but leaves it valid, with the same handle. A new
    // surface is still filled white with it.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    Surface s(2, 2);
    EXPECT_EQ(GetPixel(s.dc(), 1, 1), RGB(255, 255, 255));
}

// ---------------------------------------------------------------- leaks

TEST(Leaks, ThousandsOfObjectsComeAndGoWithNothingLeft) {
    // Warm the caches first: they are meant to stay.
    { Surface s(8, 8); Font f("Arial", -14); s.use(f); TextOutA(s.dc(), 0, 0, "x", 1); }
    // Baseline taken after the warm-up block, so caches that are meant to stay are already
    // counted.
    const DWORD objects = ZolGdiLiveObjects();
    const uint32_t handles = ZolHandleCount(ZolKind_Gdi);
    // In each of the 3000 rounds, odd rounds make the bitmap from the 32-bit screen and even
    // rounds from the fresh one-bit memory DC. Widths cycle from 16 to 22.
    for (int i = 0; i < 3000; ++i) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(i % 2 ? screen : dc, 16 + i % 7, 16);
        // Fonts vary by face, size (-8 to -47) and weight. For example, i=5 gives Arial at -13,
        // bold.
        LOGFONTA lf = logFont(i % 3 ? "Arial" : "Times New Roman", -(8 + i % 40), i % 2 ? FW_BOLD : FW_NORMAL);
        HFONT font = CreateFontIndirectA(&lf);
        HBRUSH brush = CreateSolidBrush(RGB(i & 255, 0, 0));
        HPEN pen = CreatePen(PS_SOLID, 1 + i % 3, 0);
        ASSERT_TRUE(screen && dc && bm && font && brush && pen) << i;
        HGDIOBJ ob = SelectObject(dc, bm), of = SelectObject(dc, font), obr = SelectObject(dc, brush),
                op = SelectObject(dc, pen);
        char c = static_cast<char>('A' + i % 26);
        TextOutA(dc, 0, 0, &c, 1);
        // The text is drawn once directly and once into a path; StrokeAndFillPath then uses both
        // the selected pen and the selected brush.
        BeginPath(dc);
        MoveToEx(dc, 0, 0, nullptr);
        TextOutA(dc, 0, 0, &c, 1);
        EndPath(dc);
        StrokeAndFillPath(dc);
        // In rounds 0, 5, 10 and so on, the font and bitmap are deleted while still selected.
        // Deleting the DC must then free them.
        if (i % 5 == 0) {
            // Released in the wrong order: deleted while selected, freed
            // with the DC.
            DeleteObject(font);
            DeleteObject(bm);
            DeleteDC(dc);
        } else {
            SelectObject(dc, ob);
            SelectObject(dc, of);
            SelectObject(dc, obr);
            SelectObject(dc, op);
            DeleteObject(bm);
            DeleteObject(font);
            DeleteDC(dc);
        }
        // The brush and pen are deleted only after the DC is gone or has deselected them.
        DeleteObject(brush);
        DeleteObject(pen);
        ReleaseDC(nullptr, screen);
    }
    // After all rounds, both the live objects and the Gdi handle table entries must be back to the
    // baseline.
    EXPECT_EQ(ZolGdiLiveObjects(), objects);
    EXPECT_EQ(ZolHandleCount(ZolKind_Gdi), handles);
}

// ---------------------------------------------------------------- bitmaps

TEST(Bitmaps, SizesAreCheckedOrClamped) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 5, -1), nullptr);
    // 100000x100000 and a width of 1<<20 (1,048,576 pixels in a single row) are both refused as
    // too large.
    EXPECT_EQ(CreateCompatibleBitmap(screen, 100000, 100000), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 1 << 20, 1), nullptr);
    // A zero width is not refused: the result is 1x1 and one bit deep, even though the screen's
    // bitmaps are 32 bits and a height of 7 was asked for.
    HBITMAP empty = CreateCompatibleBitmap(screen, 0, 7);
    ASSERT_NE(empty, nullptr);
    BITMAP bm{};
    GetObjectA(empty, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(empty);
    ReleaseDC(nullptr, screen);
}

TEST(Pixels, ColoursReadBackAsTheyWereWritten) {
    Surface s(6, 4);
    // SetPixel returns the colour actually stored, which on 32 bits is the colour given.
    EXPECT_EQ(SetPixel(s.dc(), 2, 1, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(s.dc(), 2, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(s.dc(), 3, 1), RGB(255, 255, 255));
    // Outside the bitmap nothing is read or written.
    for (POINT p : {POINT{-1, 0}, POINT{0, -1}, POINT{6, 0}, POINT{0, 4}}) {
        // The points lie one step outside each edge: -1 on each axis, x=6 for the width and y=4
        // for the height.
        EXPECT_EQ(GetPixel(s.dc(), p.x, p.y), CLR_INVALID);
        EXPECT_EQ(SetPixel(s.dc(), p.x, p.y, 0), CLR_INVALID);
    }
    // The direct view: one word per pixel, 0x00RRGGBB.
    ZolBitmapBits b{};
    ASSERT_TRUE(ZolGetBitmapBits(s.bitmap(), &b));
    EXPECT_EQ(b.bitsPerPixel, 32);
    EXPECT_EQ(b.width, 6);
    EXPECT_EQ(b.height, 4);
    // Row 1 starts `stride` bytes in. Pixel 2 holds RGB(10,20,30) as 0x000A141E, with red in the
    // high byte, the reverse of COLORREF order.
    const auto* row = static_cast<const unsigned char*>(b.bits) + b.stride;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[2], 0x000A141Eu);
}

TEST(Pixels, OneBitPixelsAreOnlyBlackOrWhite) {
    Surface s(37, 5, 1);
    const COLORREF colours[] = {RGB(128, 128, 128), RGB(127, 127, 127), RGB(255, 0, 0), RGB(0, 255, 0),
                                RGB(0, 0, 255), RGB(200, 200, 10), RGB(1, 1, 1), RGB(254, 254, 254)};
    int i = 0;
    for (COLORREF c : colours) {
        // On one bit, SetPixel returns the stored colour, which is black or white. Here (1,2) with
        // grey 127 becomes black, and (3,2) with pure green becomes white.
        COLORREF stored = SetPixel(s.dc(), i++, 2, c);
        EXPECT_TRUE(stored == RGB(0, 0, 0) || stored == RGB(255, 255, 255));
    }
    EXPECT_EQ(GetPixel(s.dc(), 1, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc(), 3, 2), RGB(255, 255, 255));
    ZolBitmapBits b{};
    ASSERT_TRUE(ZolGetBitmapBits(s.bitmap(), &b));
    EXPECT_EQ(b.bitsPerPixel, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x) {
            COLORREF c = GetPixel(s.dc(), x, y);
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
            const auto* row = static_cast<const unsigned char*>(b.bits) + y * b.stride;
            // The leftmost pixel is the high bit of each byte: pixel x sits in byte x>>3 under
            // mask 0x80>>(x&7), and a set bit means white. For example, x=10 is byte 1, mask 0x20.
            EXPECT_EQ((row[x >> 3] & (0x80 >> (x & 7))) != 0, c == 0xFFFFFF);
        }
}

// A bitmap that is one colour (new, or filled whole) is written out only
// when it is drawn into or its store is shown; every way of looking at it
// must see the same pixels as if it had been written at once.
TEST(Pixels, OneColourBitmapsReadAsIfWrittenOut) {
    for (int bits : {32, 1}) {
        SCOPED_TRACE(bits);
        Surface s(37, 3, bits);  // 37: a one-bit row with padding bits
        COLORREF colour = 0;
        // A new surface is reported as one colour, white, before anything is drawn.
        ASSERT_TRUE(ZolGetBitmapUniform(s.bitmap(), &colour));
        EXPECT_EQ(colour, RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(s.dc(), 36, 2), RGB(255, 255, 255));
        // A fill of part of it leaves it one colour no longer.
        RECT part{0, 0, 1, 1};
        FillRect(s.dc(), &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_FALSE(ZolGetBitmapUniform(s.bitmap(), &colour));
        EXPECT_EQ(GetPixel(s.dc(), 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(s.dc(), 1, 0), RGB(255, 255, 255));
        // After the one-pixel black fill, s.ink() reads 1.
        EXPECT_EQ(s.ink(), 1);

        // Filled whole in black, then white again: the store shows white
        // pixels, and a one-bit row's padding stays clear.
        RECT all{0, 0, 37, 3};
        // Two whole fills leave the bitmap one colour again; the bit view below must still show it
        // written out as white.
        FillRect(s.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(s.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ZolBitmapBits b{};
        ASSERT_TRUE(ZolGetBitmapBits(s.bitmap(), &b));
        for (int y = 0; y < 3; ++y) {
            const auto* row = static_cast<const unsigned char*>(b.bits) + static_cast<size_t>(y) * b.stride;
            if (bits == 1) {
                for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i], 0xFF) << y;
                // Bytes 0 to 3 hold pixels 0 to 31. Byte 4 holds pixels 32 to 36 in its top five
                // bits (0xF8), and its low three bits and every later byte up to `stride` are
                // padding kept at zero.
                EXPECT_EQ(row[4], 0xF8) << y;  // pixels 32..36, then padding
                for (int i = 5; i < b.stride; ++i) EXPECT_EQ(row[i], 0) << y;
            } else {
                for (int x = 0; x < 37; ++x)
                    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[x], 0x00FFFFFFu) << x << "," << y;
            }
        }
    }
}

// Whoever holds the store's pointer reads it directly, after any drawing:
// a whole fill must reach the store then, even with nothing drawn after it.
TEST(Pixels, AShownStoreSeesEveryLaterFill) {
    Surface s(5, 2);
    ZolBitmapBits b{};
    ASSERT_TRUE(ZolGetBitmapBits(s.bitmap(), &b));
    // The pointer is taken before any drawing and is read afterwards with no further call, so the
    // fill must already be in the store.
    const auto* words = static_cast<const uint32_t*>(b.bits);
    SetPixel(s.dc(), 1, 1, RGB(1, 2, 3));
    RECT all{0, 0, 5, 2};
    FillRect(s.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The bitmap is 5x2, so 10 words, all black.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(words[i], 0u) << i;
    // Once the store has been shown, even a whole fill is written into it and the bitmap is not
    // reported as one colour. A null out-pointer is accepted here.
    EXPECT_FALSE(ZolGetBitmapUniform(s.bitmap(), nullptr));
}

// A 32-bit bitmap drawn into after a whole fill keeps only the drawn run of
// each row in its store; the view says which, and every other way of
// reading sees the fill's colour around the run.
TEST(Pixels, DrawnRunsOfAFilledBitmapReadAsTheWholeRows) {
    Surface s(40, 3);
    SetPixel(s.dc(), 30, 1, RGB(1, 2, 3));
    SetPixel(s.dc(), 10, 1, RGB(4, 5, 6));  // left of the run: the gap between is white
    ZolBitmapView v{};
    ASSERT_TRUE(ZolGetBitmapView(s.bitmap(), &v));
    ASSERT_NE(v.extents, nullptr);
    EXPECT_EQ(v.rest, RGB(255, 255, 255));
    // Extents come in [start, end) pairs per row. Row 0 has an empty run, and row 1 runs from 10
    // to 31, covering the two drawn pixels at 10 and 30.
    EXPECT_EQ(v.extents[0], v.extents[1]);  // row 0: nothing stored
    EXPECT_EQ(v.extents[2], 10);
    EXPECT_EQ(v.extents[3], 31);
    const auto* row1 = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(v.bits) + v.stride);
    // Inside the run, the pixels between the two drawn ones are stored as the fill colour given by
    // `rest`.
    for (int x = 11; x < 30; ++x) EXPECT_EQ(row1[x], 0x00FFFFFFu) << x;
    EXPECT_EQ(GetPixel(s.dc(), 5, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(s.dc(), 10, 1), RGB(4, 5, 6));
    EXPECT_EQ(GetPixel(s.dc(), 39, 2), RGB(255, 255, 255));
    // Reading ink shows the store, so every row is written out afterwards. `extents` is then null.
    EXPECT_EQ(s.ink(), 2);  // shows the store: every row written out
    ZolBitmapBits b{};
    ASSERT_TRUE(ZolGetBitmapBits(s.bitmap(), &b));
    const auto* words = static_cast<const uint32_t*>(b.bits);
    // The bitmap is 40x3, so 120 words. Word 50 is row 1, x=10, and word 70 is row 1, x=30.
    for (int i = 0; i < 120; ++i) {
        if (i == 50 || i == 70) continue;
        EXPECT_EQ(words[i], 0x00FFFFFFu) << i;
    }
    EXPECT_EQ(words[50], 0x00040506u);
    EXPECT_EQ(words[70], 0x00010203u);
    ASSERT_TRUE(ZolGetBitmapView(s.bitmap(), &v));
    EXPECT_EQ(v.extents, nullptr);
}

TEST(Pixels, AHandleThatIsNoBitmapIsNotOneColour) {
    COLORREF colour = 7;
    EXPECT_FALSE(ZolGetBitmapUniform(nullptr, &colour));
    EXPECT_FALSE(ZolGetBitmapUniform(reinterpret_cast<HBITMAP>(GetStockObject(BLACK_BRUSH)), &colour));
    // On refusal, the out value is left untouched.
    EXPECT_EQ(colour, 7u);
}

struct FillCase {
    RECT rect;
    // The number of pixels the fill must turn black on a 10x8 surface.
    long pixels;
};

class FillRects : public ::testing::TestWithParam<FillCase> {};

// The right and bottom edges are excluded, and the rectangle is clipped to the bitmap. {2,1,5,4}
// gives 3x3=9 pixels. {-3,-3,2,2} clips to 2x2=4. {8,6,20,20} clips to 2x2=4. Zero-width or
// inverted rectangles give 0. The whole surface gives 80.
TEST_P(FillRects, FillTheRectangleLessItsRightAndBottomEdges) {
    for (int bits : {32, 1}) {
        Surface s(10, 8, bits);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // FillRect returns nonzero even when nothing is painted.
        EXPECT_NE(FillRect(s.dc(), &GetParam().rect, black), 0);
        EXPECT_EQ(s.ink(), GetParam().pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Rects, FillRects,
                         ::testing::Values(FillCase{{2, 1, 5, 4}, 9}, FillCase{{-3, -3, 2, 2}, 4},
                                           FillCase{{8, 6, 20, 20}, 4}, FillCase{{5, 5, 5, 9}, 0},
                                           FillCase{{6, 2, 3, 7}, 0}, FillCase{{0, 0, 10, 8}, 80}));

TEST(Blocks, BitBltCopiesAndClips) {
    Surface src(5, 5), dst(6, 6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) SetPixel(src.dc(), x, y, RGB(x * 40, y * 40, 7));
    ASSERT_TRUE(BitBlt(dst.dc(), 3, -1, 5, 5, src.dc(), 0, 0, SRCCOPY));
    // The box is placed at (3,-1), so dst(3,0) comes from src(0,1) = RGB(0,40,7) and dst(5,3) from
    // src(2,4) = RGB(80,160,7). Columns beyond 5 and row -1 are clipped.
    EXPECT_EQ(GetPixel(dst.dc(), 3, 0), RGB(0, 40, 7));
    EXPECT_EQ(GetPixel(dst.dc(), 5, 3), RGB(80, 160, 7));
    EXPECT_EQ(GetPixel(dst.dc(), 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dst.dc(), 3, 4), RGB(255, 255, 255));  // from source row 5: none
    // Into one bit: by brightness.
    Surface mono(5, 5, 1);
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 5, 5, src.dc(), 0, 0, SRCCOPY));
    // src(0,0) = RGB(0,0,7) becomes black, and src(4,4) = RGB(160,160,7) becomes white.
    EXPECT_EQ(GetPixel(mono.dc(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono.dc(), 4, 4), RGB(255, 255, 255));
    // BLACKNESS takes no source, so a null source DC is accepted here.
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(GetPixel(dst.dc(), 1, 1), RGB(0, 0, 0));
    // A source box wholly outside copies nothing and still succeeds.
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 3, 3, src.dc(), 50, 50, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc(), 1, 1), RGB(0, 0, 0));
}

// ---------------------------------------------------------------- pictures

struct PictureCase {
    int id;
    LONG width, height;
    // When false, the picture is not expected to have a magenta top-left pixel, though `notKey`
    // below still counts against that pixel.
    bool magentaKey;  // the top-left pixel, the strips' transparent colour
};

class Pictures : public ::testing::TestWithParam<PictureCase> {
protected:
    // Loaded once through a function-local static and shared by every case; never freed here.
    static HMODULE module() {
        static HMODULE m = LoadLibraryA(ZOL_TEST_PICTURES);
        return m;
    }
};

TEST_P(Pictures, LoadFromTheModulesResources) {
    const PictureCase& c = GetParam();
    ASSERT_NE(module(), nullptr);
    HBITMAP pic = LoadBitmapA(module(), c.id);
    ASSERT_NE(pic, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(pic, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    // Loaded pictures are 32 bits whatever the DC, as checked on every case.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // As the strips draw them: into a memory DC, then copied out.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, pic);
    ASSERT_NE(old, nullptr);
    if (c.magentaKey) {
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    }
    // The target is 10 pixels wider and the copy lands at x=10, so a copy that ignored the
    // destination offset would differ.
    Surface target(c.width + 10, c.height);
    ASSERT_TRUE(BitBlt(target.dc(), 10, 0, c.width, c.height, dc, 0, 0, SRCCOPY));
    long differing = 0, notKey = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            differing += GetPixel(target.dc(), x + 10, y) != GetPixel(dc, x, y);
            // Counts pixels unlike the top-left one. More than a fifth of the area must differ,
            // for example 96 of 480 for the 20x24 picture.
            notKey += GetPixel(dc, x, y) != GetPixel(dc, 0, 0);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(notKey, c.width * c.height / 5);  // there is a picture on it
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(pic);
}

INSTANTIATE_TEST_SUITE_P(Ids, Pictures,
                         ::testing::Values(PictureCase{777, 20, 24, true}, PictureCase{781, 33, 24, true},
                                           PictureCase{789, 33, 24, true}, PictureCase{780, 50, 24, false},
                                           PictureCase{779, 50, 24, false}, PictureCase{102, 476, 403, false}));

TEST(Pictures, MissingOrBrokenPicturesLoadNothing) {
    HMODULE m = LoadLibraryA(ZOL_TEST_PICTURES);
    ASSERT_NE(m, nullptr);
    DWORD before = ZolGdiLiveObjects();
    // Each failing load must leave the live-object count unchanged, which the check after the last
    // one confirms.
    EXPECT_EQ(LoadBitmapA(m, 778), nullptr);                   // no such resource
    EXPECT_EQ(LoadBitmapA(m, 5), nullptr);                     // not a PNG
    EXPECT_EQ(LoadBitmapA(m, "named"), nullptr);               // names are not ids
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(777)), nullptr);
    EXPECT_EQ(LoadBitmapA(forged<HMODULE>(0x4242), 777), nullptr);
    EXPECT_EQ(ZolGdiLiveObjects(), before);
    // MAKEINTRESOURCEA(777) is the same id as 777, so it loads.
    HBITMAP byName = LoadBitmapA(m, MAKEINTRESOURCEA(777));
    EXPECT_NE(byName, nullptr);
    DeleteObject(byName);
}

// GetVersion must return a value with bit 31 clear.
TEST(Version, HasTheTopBitClear) { EXPECT_EQ(GetVersion() & 0x80000000u, 0u); }

}  // namespace
