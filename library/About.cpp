/*
 * Builds the About dialog: a form holding a lowered panel that shows image 0 of an image list,
 * plus a Close button. The constructor lays out the controls, and FormCreate draws the picture
 * with GDI and adds it to the list. ShowAboutForm creates the form with the application as owner
 * and shows it modally.
 */
#include "library/About.h"

#include <cstring>

#include "platform/gdi/owners.h"

namespace zol {

namespace {

constexpr int kPictureWidth = 340;
constexpr int kPictureHeight = 400;

// The product's picture: a dark field with the product's name, drawn once
// per window so nothing outlives it.
HBITMAP makePicture() {
    gdi::ScreenDC screen;
    // With no screen context, memory context or bitmap, null is returned in place of a picture.
    if (!screen) return nullptr;
    gdi::MemoryDC dc(screen.get());
    gdi::OwnedBitmap bitmap(CreateCompatibleBitmap(screen.get(), kPictureWidth, kPictureHeight));
    if (!dc || !bitmap) return nullptr;
    {
        // The selection lasts only for this block, so the bitmap is out of the memory context
        // before it is released.
        gdi::Selection onBitmap(dc.get(), bitmap.get());
        for (int band = 0; band < 8; ++band) {
            // Eight equal bands of 400/8 = 50 rows each; band 3, for example, covers rows 150 to
            // 200.
            RECT r{0, band * kPictureHeight / 8, kPictureWidth, (band + 1) * kPictureHeight / 8};
            // The blue rises from 64 in band 0 to 204 in band 7, so it stays within a byte.
            gdi::OwnedBrush brush(CreateSolidBrush(RGB(0, 0, static_cast<BYTE>(64 + band * 20))));
            if (brush) FillRect(dc.get(), &r, brush.get());
        }
        SetBkMode(dc.get(), TRANSPARENT);
        auto line = [&](const char* text, int height, int top, COLORREF colour) {
            // A negative height asks GDI for the character height, not the cell height. The font
            // is selected for one line only and let go when the lambda returns.
            gdi::SelectedFont font(dc.get(), gdi::OwnedFont(CreateFontA(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
                                                                        0, 0, PROOF_QUALITY, 0, "Arial")));
            SetTextColor(dc.get(), colour);
            TextOutA(dc.get(), 20, top, text, static_cast<int>(std::strlen(text)));
        };
        line("Quendrasil", 40, 120, RGB(255, 220, 96));
        line("ZOL Quillarine", 24, 180, RGB(255, 255, 255));
        line("ZOL Morphing", 24, 215, RGB(255, 255, 255));
        line("ZOL Digitalizer", 24, 250, RGB(255, 255, 255));
    }
    // The picture leaves the context before it goes to its owner.
    return bitmap.release();
}

}  // namespace

TAboutFrm::TAboutFrm(TComponent* owner) : TForm(owner) {
    Name = "AboutFrm";
    Caption = "About";
    BorderStyle = bsDialog;
    SetBounds(0, 0, 370, 490);
    ClientWidth = 362;
    ClientHeight = 463;

    // The lowered frame around the picture.
    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    // The panel is 6 pixels larger than the picture each way, which leaves room for its lowered
    // border.
    Panel1->SetBounds(8, 8, kPictureWidth + 6, kPictureHeight + 6);

    Picture = new TImageList(this);
    Picture->Name = "Picture";
    Picture->Width = kPictureWidth;
    Picture->Height = kPictureHeight;
    Panel1->Images = Picture;
    Panel1->ImageIndex = 0;

    BtnClose = new TButton(this);
    BtnClose->Name = "BtnClose";
    BtnClose->Caption = "Close";
    BtnClose->SetParent(this);
    BtnClose->SetBounds(144, 424, 75, 25);
    BtnClose->ModalResult = mrOk;
    BtnClose->Default = true;
    // Because the button is both Default and Cancel, Enter and Escape each press Close, which ends
    // the modal loop with mrOk.
    BtnClose->Cancel = true;

    OnCreate = Bind(this, &TAboutFrm::FormCreate);
}

void TAboutFrm::FormCreate(TObject*) { Picture->Add(makePicture()); }

void ShowAboutForm() {
    TFormPtr<TAboutFrm> form = CreateForm<TAboutFrm>(Application());
    form->ShowModal();
}

}  // namespace zol
