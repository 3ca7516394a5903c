// The owners of platform objects: whatever a scope made is gone when it
// ends, selected objects are back out of their context first, and an owner
// can hand what it holds on.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/gdi/owners.h"

using namespace zol::gdi;

namespace {

LOGFONTA arial(LONG height) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

TEST(GdiOwners, EverythingAScopeMadeIsGoneAfterIt) {
    const DWORD before = ZolGdiLiveObjects();
    {
        MeasuringDC dcs;
        ASSERT_TRUE(dcs);
        ASSERT_NE(dcs.screen(), nullptr);
        OwnedBitmap bitmap(CreateCompatibleBitmap(dcs.screen(), 8, 8));
        ASSERT_TRUE(bitmap);
        Selection onBitmap(dcs.memory(), bitmap.get());
        EXPECT_TRUE(onBitmap.ok());
        OwnedBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
        OwnedPen pen(CreatePen(0, 1, RGB(0, 0, 0)));
        SelectedFont font(dcs.memory(), arial(-16));
        EXPECT_TRUE(font.ok());
        EXPECT_GT(ZolGdiLiveObjects(), before);
    }
    EXPECT_EQ(ZolGdiLiveObjects(), before);
}

TEST(GdiOwners, ASelectionPutsThePreviousObjectBack) {
    MemoryDC dc(nullptr);
    ASSERT_TRUE(dc);
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_FONT);
    {
        SelectedFont big(dc.get(), arial(-40));
        ASSERT_TRUE(big.ok());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), big.get());
        {
            SelectedFont small(dc.get(), arial(-10));
            EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), small.get());
        }
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), big.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), original);
}

TEST(GdiOwners, WhatCouldNotBeSelectedIsNotOkAndStillGoes) {
    const DWORD before = ZolGdiLiveObjects();
    {
        SelectedFont noContext(nullptr, arial(-12));
        EXPECT_FALSE(noContext.ok());
        MemoryDC dc(nullptr);
        SelectedFont noFont(dc.get(), OwnedFont());
        EXPECT_FALSE(noFont.ok());
        Selection nothing(dc.get(), nullptr);
        EXPECT_FALSE(nothing.ok());
    }
    EXPECT_EQ(ZolGdiLiveObjects(), before);
}

TEST(GdiOwners, OwnershipMovesAndCanBeHandedOn) {
    const DWORD before = ZolGdiLiveObjects();
    OwnedBrush a(CreateSolidBrush(RGB(9, 9, 9)));
    const HBRUSH raw = a.get();
    OwnedBrush b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    OwnedBrush c;
    c = std::move(b);
    EXPECT_EQ(c.get(), raw);
    // Handed on: the owner forgets it and the new holder deletes it.
    HBRUSH handed = c.release();
    EXPECT_FALSE(c);
    EXPECT_EQ(ZolGdiLiveObjects(), before + 1);
    EXPECT_TRUE(DeleteObject(handed));
    EXPECT_EQ(ZolGdiLiveObjects(), before);
    // A reset deletes what was held.
    OwnedBrush d(CreateSolidBrush(RGB(1, 1, 1)));
    d.reset(CreateSolidBrush(RGB(2, 2, 2)));
    EXPECT_EQ(ZolGdiLiveObjects(), before + 1);
    d.reset();
    EXPECT_EQ(ZolGdiLiveObjects(), before);
}

TEST(GdiOwners, PagesAreZeroedReleasedAndAdopted) {
    void* kept = nullptr;
    {
        PageMemory block(4096);
        ASSERT_TRUE(block);
        for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(block.as<unsigned char>()[i], 0) << i;
        block.as<unsigned char>()[10] = 7;
        kept = block.release();
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(kept)[10], 7);  // still ours after the owner went
    {
        PageMemory back = PageMemory::adopt(kept);
        EXPECT_EQ(back.get(), kept);
    }
    // Released once: a second release of the same block is refused.
    EXPECT_FALSE(VirtualFree(kept, 0, MEM_RELEASE));
    EXPECT_FALSE(PageMemory(0));
    EXPECT_FALSE(PageMemory::adopt(nullptr));
}

// Anything released by one function, such as a record with a block of its
// own.
struct Thing {
    int released = 0;
};
void releaseThing(Thing* t) { ++t->released; }

TEST(GdiOwners, OwnedTakesAnyReleaseFunction) {
    Thing t;
    {
        Owned<Thing*, releaseThing> owner(&t);
        Owned<Thing*, releaseThing> moved(std::move(owner));
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(t.released, 1);
}

}  // namespace
