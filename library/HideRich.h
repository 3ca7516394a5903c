// The hidden document: a rich-text control laid out at a width, and one
// record per display line measured character by character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/richedit/richedit.h"

namespace zol {

struct TLineInfo {
    int32_t AllHeight;  // heights of every character so far, through this line
    int32_t StartPos;   // position of the line's first character
    int32_t Width;
    int32_t Height;     // tallest character plus 1
    int32_t LineIndex;
    int32_t Top;        // tallest characters of the lines above
    int32_t Left;       // indent times Scale
    int32_t Justify;    // 0 left, 1 centre, 2 right
};
static_assert(sizeof(TLineInfo) == 32);

// One character of the control and its format, as the selection reads them.
struct SelectedChar {
    char text[4] = {};  // the character, or empty at a paragraph break / the end
    int length = 0;
    CHARFORMATA format{};
};

// A document: a hidden, borderless form holding the rich-text control the
// text is laid out in, made a child of the caller's window (its
// ParentWindow), and the records of its display lines.
class THideForm : public forms::TForm {
public:
    explicit THideForm(forms::TComponent* owner);
    ~THideForm() override;

    void FormCreate(forms::TObject* Sender);

    forms::TRichEdit* RichEdit1;
    // Kept with the form; no operation uses it.
    forms::TSaveDialog* SaveDialog1;

    // The control's window, which the effects read characters from.
    HWND TextWindow() const { return RichEdit1->Handle(); }
    // The form and its control take the layout size.
    void SetSize(int32_t width, int32_t height);
    void SetWordWrap(bool wrap);
    bool LoadFromFile(const std::string& path);

    void CreateInfo();
    void DeleteInfo();

    // The display lines as the queries count them: the control's, less an
    // empty last one.
    int32_t LineCount();
    TLineInfo* Info(int32_t line);
    SelectedChar ReadChar(int32_t pos);
    // Characters of the line, without the break that ends it.
    int32_t LineLength(int32_t line);
    int32_t PixelsPerInch() const { return pixelsPerInch_; }

    std::string StreamFile;
    std::string Stream2File;
    int32_t RandomBase = 0;
    int32_t InvertMode = 0;
    double Reserved = 0;
    double Scale = 1;
    double InvertChance = 0;
    TLineInfo* CurrentInfo = nullptr;
    std::vector<std::unique_ptr<TLineInfo>> Infos;

private:
    int32_t pixelsPerInch_ = 96;
};

}  // namespace zol
