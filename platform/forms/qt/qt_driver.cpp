// The window driver: every modal form in a real top-level window of Qt
// widgets. The form framework stays the one place that knows what the
// controls do: the widgets show the controls' state and hand the user's
// input to the controls' user methods (Click, UserSetText, Choose, Press),
// which fire the forms' events. The rich-text area is painted by our own
// rich-text control through the graphics stand-in, so what the user sees is
// what the layout engine measured; its keys, mouse selection, clipboard and
// input-method text become the control's messages.
//
// Worked by a script, each step is delivered as input events to the real
// widgets (mouse clicks, key presses), and the script answers the dialogs.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/script.h"
#include "platform/forms/windows.h"
#include "platform/richedit/codepage.h"
#include "platform/win/testhooks.h"

namespace zol::forms {
namespace {

// Shows each modal form of the form framework as a real Qt top-level window, either for a person
// or driven by a script. Window builds widgets from the form's control tree with make and fill,
// and keeps two-way maps between controls and widgets. It also keeps a list of syncer closures
// that copy each control's state onto its widget. Widget signals call the control's user method
// and then afterInput, which makes the Driver re-sync every open window. RichView paints a
// TRichEdit by having it draw into an offscreen bitmap, and turns keys, mouse, clipboard and
// input-method text into the control's messages. run installs either UserDriver or
// ScriptWindowsDriver with its message-box and dialog hooks for the length of the body, then
// restores the previous ones.
class Window;
class Driver;

// ---------------------------------------------------------------- pictures

QImage bitmapImage(HBITMAP bitmap) {
    // Only 32-bit bitmaps with a positive size are converted. A null handle, a failed bits query
    // or any other format gives a null QImage, which callers treat as having no picture.
    ZolBitmapBits bits{};
    if (!bitmap || !ZolGetBitmapBits(bitmap, &bits) || bits.bitsPerPixel != 32 || bits.width <= 0 ||
        bits.height <= 0)
        return {};
    QImage img(bits.width, bits.height, QImage::Format_RGB32);
    for (LONG y = 0; y < bits.height; ++y) {
        // Each row is found through the bitmap's own stride in bytes rather than width times four,
        // so padded rows are read correctly.
        auto* src = reinterpret_cast<const uint32_t*>(static_cast<const char*>(bits.bits) + y * bits.stride);
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // The source's top byte is not taken as alpha. Forcing it to 0xFF makes every pixel
        // opaque, so 0x00336699 becomes 0xFF336699.
        for (LONG x = 0; x < bits.width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    return img;
}

QColor toQColor(TColor c) {
    // ColorToRGB turns the TColor, which may name a system colour, into a plain COLORREF before
    // its three components are split out.
    COLORREF rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Draws through the graphics stand-in onto a fresh 32-bit bitmap and hands
// the pixels back; `draw` gets the memory context.
template <class F>
QImage drawOffscreen(int width, int height, F draw) {
    // A zero or negative size returns a null image before any device context or bitmap is created.
    if (width <= 0 || height <= 0) return {};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, width, height);
    QImage img;
    if (dc && bm) {
        // The context's previous object is put back before the pixels are read and the bitmap is
        // deleted, so the bitmap is no longer selected when DeleteObject runs.
        HGDIOBJ old = SelectObject(dc, bm);
        draw(dc);
        SelectObject(dc, old);
        img = bitmapImage(bm);
    }
    // Each GDI object is released on its own test, so a partly failed setup (a context but no
    // bitmap) is still cleaned up and simply yields a null image.
    if (bm) DeleteObject(bm);
    if (dc) DeleteDC(dc);
    if (screen) ReleaseDC(nullptr, screen);
    return img;
}

QPixmap listPicture(TImageList* list, int index) {
    // A missing list or an index outside 0..Count-1 gives an empty pixmap. Callers test isNull and
    // then fall back to a caption or to no icon.
    if (!list || index < 0 || index >= list->Count()) return {};
    QImage img = drawOffscreen(list->Width, list->Height, [&](HDC dc) {
        TCanvas canvas(dc);
        list->Draw(&canvas, 0, 0, index);
    });
    return QPixmap::fromImage(img);
}

// Latin-1 maps bytes 0 to 255 one to one onto the first 256 code points, so framework byte strings
// pass through Qt unchanged. Going back, toLatin1 turns characters above U+00FF into '?'.
QString qs(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }
std::string bytes(const QString& s) { return s.toLatin1().toStdString(); }

// ---------------------------------------------------------------- rich text

class RichView : public QAbstractScrollArea {
public:
    // The view keeps its own copy of the control's selection as anchor_ (the fixed end) and caret_
    // (the moving end). follow re-reads it from the control, and setSel writes it back, so Shift
    // with arrows or clicks extends from the anchor.
    RichView(TRichEdit* r, Window* w);
    TRichEdit* control() const { return r_; }
    int caret() const { return caret_; }
    QPoint pointOf(int pos);  // viewport coordinates of a position

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void scrollContentsBy(int, int) override { viewport()->update(); }
    // With WantTabs, returning false keeps Tab from moving the focus, so the key reaches
    // keyPressEvent and types a tab.
    bool focusNextPrevChild(bool next) override { return r_->WantTabs ? false : QAbstractScrollArea::focusNextPrevChild(next); }
    void focusInEvent(QFocusEvent* e) override { QAbstractScrollArea::focusInEvent(e); viewport()->update(); }
    void focusOutEvent(QFocusEvent* e) override { QAbstractScrollArea::focusOutEvent(e); viewport()->update(); }

private:
    int length() const { return r_->GetTextLen(); }
    std::string range(int a, int b) const;
    // A "\r\n" pair is crossed as one position, so the caret never stops between its two bytes. In
    // "a\r\nb", nextPos(1) is 3 and prevPos(3) is 1, and both stop at the text's ends.
    int nextPos(int p) const { return p >= length() ? length() : range(p, p + 2) == "\r\n" ? p + 2 : p + 1; }
    int prevPos(int p) const { return p <= 0 ? 0 : (p >= 2 && range(p - 2, p) == "\r\n") ? p - 2 : p - 1; }
    // EM_EXLINEFROMCHAR gives the zero-based line that holds character index p.
    int lineOf(int p) const { return static_cast<int>(r_->Perform(EM_EXLINEFROMCHAR, 0, p)); }
    int charAt(QPoint viewportPoint) const;
    void follow();  // picks up a selection the program moved
    void setSel(int anchor, int caret);
    void moveTo(int pos, bool extend) { setSel(extend ? anchor_ : pos, pos); }
    void typeText(const QString& text);
    void typeBytes(const std::string& s);
    void erase(bool forward);
    void shortcut(char letter);
    void snapshot(bool typing);
    void undo();
    void ensureVisible();
    void done();

    TRichEdit* r_;
    Window* w_;
    // These are character indexes into the control's text. anchor_ is greater than caret_ while
    // selecting backwards.
    int anchor_ = 0, caret_ = 0;
    bool dragging_ = false;
    // A run of typed characters shares one undo snapshot. Any move, deletion, Ctrl key or click
    // clears this flag, so the next typing starts a new snapshot.
    bool lastWasTyping_ = false;
    struct Snapshot {
        std::string rtf;
        int anchor, caret;
    };
    // Each entry holds the whole document as RTF plus the selection from before an edit. snapshot
    // drops the oldest entry once there are more than 100.
    std::vector<Snapshot> undo_;
};

// ---------------------------------------------------------------- window

class Window : public QWidget {
public:
    // One window per form. widgets_ maps each control to its outer widget, while controls_ may
    // also map inner widgets, such as a spin edit's line edit, to the same control. The
    // constructor registers the window in the driver's windows list and the destructor removes it.
    Window(TForm& form, Driver& driver);
    ~Window() override;
    TForm& form() const { return form_; }
    // Shows every control's state as the program left it.
    void sync();
    // After the user's input was handed to the form.
    void afterInput();
    QWidget* widgetOf(TControl* c) const {
        auto it = widgets_.find(c);
        return it == widgets_.end() ? nullptr : it->second;
    }
    RichView* viewOf(TRichEdit* r) const;
    void popup(TPopupMenu* menu, QPoint global);
    // menu_ is a QPointer, so once the menu deletes itself on closing this returns null rather
    // than a dangling pointer.
    QMenu* openMenu() const { return menu_; }
    QAction* actionOf(TMenuItem* item) const {
        auto it = actions_.find(item);
        return it == actions_.end() ? nullptr : it->second;
    }
    // The control behind a widget (or one of its ancestors), null for none.
    TControl* controlAt(QWidget* w) const;
    void focusMoved(QWidget* now);
    QWidget* backgroundSpot() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* make(TControl* c, QWidget* parent);
    void fill(TControl* container, QWidget* w);
    bool absolute(const std::vector<TControl*>& controls) const;
    void pressButton(bool isDefault);
    // At the control's bounds; a label as wide as its caption needs.
    static void place(TControl* c, QWidget* x) {
        int width = c->Width;
        // A label is widened to its Qt size hint when its caption needs more than the form's
        // Width; it is never narrowed.
        if (dynamic_cast<TLabel*>(c)) width = std::max(width, x->sizeHint().width());
        x->setGeometry(c->Left, c->Top, width, c->Height);
    }
    void bind(TControl* c, QWidget* w) {
        widgets_[c] = w;
        controls_[w] = c;
    }

    TForm& form_;
    Driver& driver_;
    std::map<TControl*, QWidget*> widgets_;
    // controlAt walks parents through this map, so focus inside an inner widget is still credited
    // to its control.
    std::map<QWidget*, TControl*> controls_;
    // The closures run in the order the widgets were made, on every sync.
    std::vector<std::function<void()>> syncers_;
    std::vector<RichView*> views_;
    QPointer<QMenu> menu_;
    // Rebuilt on each popup, so it only holds the actions of the menu most recently opened.
    std::map<TMenuItem*, QAction*> actions_;
};

// ---------------------------------------------------------------- driver core

class Driver {
public:
    virtual ~Driver() = default;
    std::string screenshotDir;
    // Window's constructor appends to this list and its destructor removes from it. afterInputAll
    // syncs all of these windows because an event on one form may change controls shown in another
    // open window.
    std::vector<Window*> windows;

    Window* windowOf(TForm& f) const {
        for (Window* w : windows)
            if (&w->form() == &f) return w;
        return nullptr;
    }
    void afterInputAll() {
        for (Window* w : windows) w->sync();
    }
    // Handlers run while events are processed may change controls without going through
    // afterInput, so a sync follows every batch.
    void pump() {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        afterInputAll();
    }
    // ApplicationModal blocks input to the other windows. Syncing before show means the first
    // paint already shows the form's state.
    std::unique_ptr<Window> open(TForm& form) {
        auto w = std::make_unique<Window>(form, *this);
        w->setWindowModality(Qt::ApplicationModal);
        w->sync();
        w->show();
        w->activateWindow();
        w->raise();
        // The window's first focus: the text, as the user starts in it.
        if (TRichEdit* r = form.ActiveText())
            if (RichView* v = w->viewOf(r)) v->setFocus(Qt::ActiveWindowFocusReason);
        (void)QTest::qWaitForWindowExposed(w.get(), 2000);
        // The exposure wait above is capped at 2000 ms and its result is discarded, so the run
        // continues either way. pump then delivers the show and focus events and re-syncs.
        pump();
        return w;
    }
    void screenshot(Window* w, const std::string& tag) {
        if (screenshotDir.empty() || !w) return;
        w->sync();
        QCoreApplication::processEvents();
        QDir().mkpath(QString::fromStdString(screenshotDir));
        char n[16];
        // Each shot takes the next three-digit number, so the files sort in the order they were
        // taken: the first is 001. Past 999 the number simply grows longer.
        std::snprintf(n, sizeof n, "%03d", ++shots_);
        std::string caption = w->form().Caption;
        // Any character that is not a letter or digit becomes '_'. A caption "Find & Replace" with
        // tag "open" gives "001-Find___Replace-open.png".
        for (char& c : caption)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        QString path = QString::fromStdString(screenshotDir + "/" + n + "-" + caption + "-" + tag + ".png");
        w->grab().save(path, "PNG");
    }

private:
    int shots_ = 0;
};

// ---------------------------------------------------------------- RichView

RichView::RichView(TRichEdit* r, Window* w) : r_(r), w_(w) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Always there, so the width the text wraps at never jumps.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One click on a scroll-bar arrow moves the view by 16 pixels.
    verticalScrollBar()->setSingleStep(16);
    // Starting from the control's current selection means the first key acts where the program
    // left the caret.
    follow();
}

// Both ends are clamped to 0..length, and an empty or reversed range gives "" without a message.
// The buffer has one extra byte for the terminating NUL that EM_GETTEXTRANGE writes. It is then
// cut to the count returned, so a negative count gives "".
std::string RichView::range(int a, int b) const {
    a = std::max(a, 0);
    b = std::min(b, length());
    if (b <= a) return {};
    std::string buf(static_cast<size_t>(b - a) + 1, '\0');
    TEXTRANGEA tr{{a, b}, buf.data(), static_cast<DWORD>(buf.size())};
    LRESULT n = r_->Perform(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
    buf.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
    return buf;
}

// The view's pair is replaced only when it differs from the control's range taken as an unordered
// pair, so a backwards selection keeps its direction. With anchor 5 and caret 2, a control range
// of 2..5 changes nothing, while 3..3 sets both to 3. An adopted range always runs forwards.
void RichView::follow() {
    CHARRANGE cr{};
    r_->Perform(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    if (std::min(anchor_, caret_) != cr.cpMin || std::max(anchor_, caret_) != cr.cpMax) {
        anchor_ = cr.cpMin;
        caret_ = cr.cpMax;
    }
}

// This EM_POSFROMCHAR form takes a POINT pointer in wParam and fills in document coordinates.
// Subtracting the scroll bar's pixel value gives viewport coordinates.
QPoint RichView::pointOf(int pos) {
    POINT pt{};
    r_->Perform(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), pos);
    return QPoint(pt.x, pt.y - verticalScrollBar()->value());
}

// This is the inverse of pointOf: the scroll offset is added back before the control hit-tests the
// point.
int RichView::charAt(QPoint p) const {
    POINT pt{p.x(), p.y() + verticalScrollBar()->value()};
    return static_cast<int>(r_->Perform(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&pt)));
}

// Both ends are clamped to the text, so setSel(-3, 999) on 10 characters selects 0..10. The
// control, the scroll position and every window are then updated.
void RichView::setSel(int anchor, int caret) {
    anchor_ = std::clamp(anchor, 0, length());
    caret_ = std::clamp(caret, 0, length());
    r_->Perform(EM_SETSEL, static_cast<WPARAM>(anchor_), caret_);
    ensureVisible();
    done();
}

// Every change to the text or selection ends here, so all windows re-sync after it, not just this
// one.
void RichView::done() {
    viewport()->update();
    w_->afterInput();
}

// The caret line is taken as 20 pixels tall. With a viewport 300 high and the caret at y=310, the
// bar moves down by 310+20-300 = 30, and a caret above the top moves it up by the overshoot.
// QScrollBar clamps the value to its range.
void RichView::ensureVisible() {
    QPoint p = pointOf(caret_);
    int h = 20;
    QScrollBar* sb = verticalScrollBar();
    if (p.y() < 0) sb->setValue(sb->value() + p.y());
    else if (p.y() + h > viewport()->height()) sb->setValue(sb->value() + p.y() + h - viewport()->height());
}

// Keeping the control's Width and Height equal to the viewport makes the control wrap lines at the
// width that is actually drawn. Left and Top are left unchanged.
void RichView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The control lays its lines out at the width the user sees.
    QSize s = viewport()->size();
    if (r_->Width != s.width() || r_->Height != s.height()) r_->SetBounds(r_->Left, r_->Top, s.width(), s.height());
}

void RichView::paintEvent(QPaintEvent*) {
    QSize s = viewport()->size();
    // The same check is repeated before painting, so the control never draws at a width other than
    // the viewport's.
    if (r_->Width != s.width() || r_->Height != s.height()) r_->SetBounds(r_->Left, r_->Top, s.width(), s.height());
    // The scroll offset and whether the view has focus go in. The last field starts at 0 and is
    // read back as contentHeight after the control has painted.
    ZOLPAINT p{verticalScrollBar()->value(), hasFocus() ? TRUE : FALSE, 0};
    QImage img = drawOffscreen(s.width(), s.height(), [&](HDC dc) {
        r_->Perform(EM_ZOLPAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&p));
    });
    QPainter painter(viewport());
    if (!img.isNull()) painter.drawImage(0, 0, img);
    QScrollBar* sb = verticalScrollBar();
    // Only the part taller than the viewport can be scrolled. Content 900 high in a viewport 300
    // high gives a range of 0..600 with a page step of 300, and shorter content gives 0..0. The
    // range is set only when its maximum changes.
    int max = std::max(0, static_cast<int>(p.contentHeight) - s.height());
    if (sb->maximum() != max) {
        sb->setRange(0, max);
        sb->setPageStep(s.height());
    }
}

// Consecutive typing edits keep only the first snapshot. After typing "abc", one Ctrl+Z restores
// the text from before the 'a'.
void RichView::snapshot(bool typing) {
    if (typing && lastWasTyping_) return;
    lastWasTyping_ = typing;
    undo_.push_back({r_->Lines().SaveToString(), anchor_, caret_});
    if (undo_.size() > 100) undo_.erase(undo_.begin());
}

// The restored selection goes through setSel, so the form and every window see the undone state.
// The typing flag is cleared even when there is nothing to undo.
void RichView::undo() {
    lastWasTyping_ = false;
    if (undo_.empty()) return;
    Snapshot s = std::move(undo_.back());
    undo_.pop_back();
    r_->Lines().LoadFromString(s.rtf);
    setSel(s.anchor, s.caret);
}

// SetSelText replaces the selection (an empty string deletes it). follow then picks up the caret
// that the control placed after the new bytes.
void RichView::typeBytes(const std::string& s) {
    r_->SetSelText(s);
    follow();
    ensureVisible();
    done();
}

// The snapshot is taken once per call. A commit string of several characters becomes several
// insertions that one undo removes together.
void RichView::typeText(const QString& text) {
    snapshot(true);
    for (uint cp : text.toUcs4()) {
        // A CR and an LF each type a "\r\n" pair, which is the form the position helpers step over
        // as a unit.
        if (cp == '\r' || cp == '\n') {
            typeBytes("\r\n");
            continue;
        }
        // Other control characters below the space are dropped without a sound; only tab gets
        // through.
        if (cp < 0x20 && cp != '\t') continue;
        int byte = static_cast<int>(cp);
        // A character beyond ASCII becomes its byte in the character set of
        // the place it is typed at; one the set lacks is not typed.
        if (cp >= 0x80) byte = zolrich::fromUnicode(r_->SelAttributes().Charset(), cp);
        // A character the set cannot hold beeps and is skipped, and the characters after it are
        // still typed.
        if (byte < 0) {
            QApplication::beep();
            continue;
        }
        typeBytes(std::string(1, static_cast<char>(byte)));
    }
}

// With a selection, erasing deletes it. Without one, it first selects the single position in the
// given direction, so a "\r\n" goes as a whole. At the start with Backspace, or at the end with
// Delete, the text is left as it was.
void RichView::erase(bool forward) {
    follow();
    snapshot(false);
    if (anchor_ == caret_) {
        int other = forward ? nextPos(caret_) : prevPos(caret_);
        if (other == caret_) return;
        r_->Select(std::min(other, caret_), std::max(other, caret_));
    }
    typeBytes("");
}

void RichView::shortcut(char letter) {
    snapshot(false);
    r_->Shortcut(letter);
    follow();
    done();
}

// follow runs first, so each key acts on the selection the program may have moved since the last
// event.
void RichView::keyPressEvent(QKeyEvent* e) {
    follow();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Ctrl combinations never type anything. Ones not handled here are ignored, so Qt passes them
    // up to the parent widgets and finally to Window::keyPressEvent.
    if (ctrl) {
        lastWasTyping_ = false;
        switch (e->key()) {
            case Qt::Key_B: return shortcut('B');
            case Qt::Key_I: return shortcut('I');
            case Qt::Key_U: return shortcut('U');
            case Qt::Key_A: return setSel(0, length());
            case Qt::Key_Z: return undo();
            case Qt::Key_C:
            case Qt::Key_Insert: {
                // Ctrl+C and Ctrl+Insert both copy through the control, so its own clipboard is
                // filled first.
                r_->CopyToClipboard();
                // The desktop's clipboard gets the plain text as well.
                DWORD n = ZolClipboardGetText(nullptr, 0);
                std::string text(n + 1, '\0');
                ZolClipboardGetText(text.data(), n + 1);
                text.resize(n);
                QGuiApplication::clipboard()->setText(qs(text));
                return;
            }
            case Qt::Key_X: {
                snapshot(false);
                r_->CutToClipboard();
                follow();
                return done();
            }
            case Qt::Key_V: {
                snapshot(false);
                // Text another program put on the desktop's clipboard comes in as plain text.
                DWORD n = ZolClipboardGetText(nullptr, 0);
                std::string ours(n + 1, '\0');
                ZolClipboardGetText(ours.data(), n + 1);
                ours.resize(n);
                QString desktop = QGuiApplication::clipboard()->text();
                // Desktop text that differs from the framework's plain text is written into the
                // framework's clipboard first, so it is what gets pasted. When the two match, what
                // the control copied is left there and pasted as it is.
                if (!desktop.isEmpty() && desktop != qs(ours)) ZolClipboardSetText(bytes(desktop).c_str());
                r_->PasteFromClipboard();
                follow();
                ensureVisible();
                return done();
            }
            // Ctrl+Home and Ctrl+End go to the start and end of the whole text, extending the
            // selection when Shift is held.
            case Qt::Key_Home: return moveTo(0, shift);
            case Qt::Key_End: return moveTo(length(), shift);
            default: break;
        }
        e->ignore();
        return;
    }
    switch (e->key()) {
        // With a selection and no Shift, Left collapses to the selection's left end and Right to
        // its right end. With anchor 7 and caret 3, Left gives 3 and Right gives 7; otherwise the
        // caret moves by one position.
        case Qt::Key_Left: lastWasTyping_ = false; return moveTo(anchor_ != caret_ && !shift ? std::min(anchor_, caret_) : prevPos(caret_), shift);
        case Qt::Key_Right: lastWasTyping_ = false; return moveTo(anchor_ != caret_ && !shift ? std::max(anchor_, caret_) : nextPos(caret_), shift);
        case Qt::Key_Up:
        case Qt::Key_Down: {
            lastWasTyping_ = false;
            // EM_LINEINDEX gives -1 for a line past the last one. Up on the first line therefore
            // goes to position 0, and Down on the last line goes to the end of the text.
            int line = lineOf(caret_) + (e->key() == Qt::Key_Up ? -1 : 1);
            LRESULT start = r_->Perform(EM_LINEINDEX, static_cast<WPARAM>(std::max(line, 0)), 0);
            if (line < 0 || start < 0) return moveTo(line < 0 ? 0 : length(), shift);
            QPoint at = pointOf(caret_);
            QPoint row = pointOf(static_cast<int>(start));
            // The caret's x is kept and the hit test is made one pixel below the top of the target
            // line, so the column follows pixels rather than character counts.
            return moveTo(charAt(QPoint(at.x(), row.y() + 1)), shift);
        }
        case Qt::Key_Home: {
            lastWasTyping_ = false;
            // Home goes to the first character of the caret's line; a failed lookup falls back to
            // 0.
            LRESULT start = r_->Perform(EM_LINEINDEX, static_cast<WPARAM>(lineOf(caret_)), 0);
            return moveTo(static_cast<int>(std::max<LRESULT>(start, 0)), shift);
        }
        case Qt::Key_End: {
            lastWasTyping_ = false;
            LRESULT start = r_->Perform(EM_LINEINDEX, static_cast<WPARAM>(lineOf(caret_)), 0);
            // End adds the line's length to its start. EM_LINELENGTH takes a character index and
            // measures the line that holds it.
            LRESULT n = r_->Perform(EM_LINELENGTH, static_cast<WPARAM>(std::max<LRESULT>(start, 0)), 0);
            return moveTo(static_cast<int>(std::max<LRESULT>(start, 0) + n), shift);
        }
        case Qt::Key_Backspace: return erase(false);
        case Qt::Key_Delete: return erase(true);
        case Qt::Key_Return:
        // Enter becomes a "\n", which typeText stores as "\r\n".
        case Qt::Key_Enter: return typeText(QStringLiteral("\n"));
        case Qt::Key_Tab:
            // Without WantTabs the key falls through; tab text starts below 0x20, so it ends up
            // ignored.
            if (r_->WantTabs) return typeText(QStringLiteral("\t"));
            break;
        default: break;
    }
    QString text = e->text();
    // Any other key types its text when that text starts with a printable character; function keys
    // and the like are ignored.
    if (!text.isEmpty() && !text.at(0).isNull() && (text.at(0).unicode() >= 0x20)) return typeText(text);
    e->ignore();
}

// Only the left button selects. A Shift click keeps the anchor and moves the caret, and dragging_
// makes later moves extend the selection until release.
void RichView::mousePressEvent(QMouseEvent* e) {
    follow();
    lastWasTyping_ = false;
    if (e->button() != Qt::LeftButton) return;
    int p = charAt(e->position().toPoint());
    dragging_ = true;
    setSel((e->modifiers() & Qt::ShiftModifier) ? anchor_ : p, p);
}

void RichView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    int p = charAt(e->position().toPoint());
    // Moves that stay on the same character are skipped, so the form is not re-synced for every
    // pixel.
    if (p != caret_) setSel(anchor_, p);
}

// The selection grows both ways over bytes that are not space, tab, CR, LF or vertical tab, so
// punctuation counts as part of the word. A double click on the 'o' of "foo, bar" selects "foo,".
void RichView::mouseDoubleClickEvent(QMouseEvent* e) {
    int p = charAt(e->position().toPoint());
    int a = p, b = p;
    auto word = [&](int at) {
        std::string c = range(at, at + 1);
        return c.size() == 1 && c[0] != ' ' && c[0] != '\t' && c[0] != '\r' && c[0] != '\n' && c[0] != '\v';
    };
    while (a > 0 && word(a - 1)) --a;
    while (b < length() && word(b)) ++b;
    setSel(a, b);
}

void RichView::contextMenuEvent(QContextMenuEvent* e) {
    // The menu opens only when the control has one, at the event's screen position.
    if (r_->PopupMenu) w_->popup(r_->PopupMenu, e->globalPos());
}

void RichView::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed text is typed. Pre-edit text from a composition is not shown, and the event
    // is accepted either way.
    if (!e->commitString().isEmpty()) typeText(e->commitString());
    e->accept();
}

QVariant RichView::inputMethodQuery(Qt::InputMethodQuery q) const {
    if (q == Qt::ImCursorRectangle) {
        POINT pt{};
        r_->Perform(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), caret_);
        // The rectangle is 1 pixel wide and 16 high at the caret in viewport coordinates, so the
        // input method places its window by the caret.
        return QRect(pt.x, pt.y - verticalScrollBar()->value(), 1, 16);
    }
    if (q == Qt::ImEnabled) return true;
    return QAbstractScrollArea::inputMethodQuery(q);
}

// ---------------------------------------------------------------- small widgets

// A panel: its colour or picture; a click is the control's.
class PanelWidget : public QFrame {
public:
    explicit PanelWidget(TPanel* p) : p_(p) { setFrameShape(QFrame::Panel); setFrameShadow(QFrame::Sunken); }
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        painter.fillRect(contentsRect(), toQColor(p_->Color));
        if (p_->Images && p_->ImageIndex >= 0) {
            // The picture is built on the first paint that needs it and reused on later paints.
            if (picture_.isNull()) picture_ = listPicture(p_->Images, p_->ImageIndex);
            painter.drawPixmap(contentsRect().topLeft() + QPoint(2, 2), picture_);
        }
        // The painter is ended before QFrame::paintEvent, which paints the frame with its own
        // painter on the same widget.
        painter.end();
        QFrame::paintEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The click fires only when the left button is released inside the panel, so a press
        // dragged out of the panel does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked) clicked();
    }

private:
    TPanel* p_;
    QPixmap picture_;
};

// The up and down arrows of an up-down or spin edit.
class Arrows : public QWidget {
public:
    Arrows() {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // The up button is made first, then the down one. Neither takes focus, so clicking an
        // arrow leaves the focus where it was.
        for (QToolButton** b : {&up, &down}) {
            *b = new QToolButton(this);
            (*b)->setArrowType(b == &up ? Qt::UpArrow : Qt::DownArrow);
            (*b)->setFocusPolicy(Qt::NoFocus);
            (*b)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            (*b)->setIconSize(QSize(6, 6));
            v->addWidget(*b);
        }
        setFixedWidth(15);
    }
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};

// Owner-drawn items: the form's OnMeasureItem and OnDrawItem draw the list
// (through the graphics stand-in) as it drops down; each row shows its part.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(TComboBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}
    void forget() { list_ = QImage(); }
    // Rows use ItemHeight, or OnMeasureItem's height for the variable style, with at least 1
    // pixel. They are as wide as the box or the view's row, whichever is wider.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int h = box_->ItemHeight;
        if (box_->Style == csOwnerDrawVariable && box_->OnMeasureItem) box_->OnMeasureItem(box_, index.row(), h);
        return QSize(std::max(box_->Width, option.rect.width()), std::max(h, 1));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int n = static_cast<int>(box_->Items.size());
        // The whole list is drawn once by DrawList into list_. tops_ holds n+1 running row tops,
        // so heights 16, 20 and 16 give 0, 16, 36, 52. The drawing is redone after forget or when
        // the item count changes.
        if (list_.isNull() || tops_.size() != static_cast<size_t>(n) + 1) {
            tops_.assign(1, 0);
            for (int i = 0; i < n; ++i) {
                int h = box_->ItemHeight;
                if (box_->Style == csOwnerDrawVariable && box_->OnMeasureItem) box_->OnMeasureItem(box_, i, h);
                tops_.push_back(tops_.back() + std::max(h, 1));
            }
            list_ = drawOffscreen(std::max(box_->Width, 1), std::max(tops_.back(), 1), [&](HDC dc) {
                TCanvas canvas(dc);
                canvas.Brush.Color = clWindow;
                canvas.FillRect(TRect{0, 0, box_->Width, tops_.back()});
                box_->DrawList(&canvas);
            });
        }
        const int row = index.row();
        if (row < 0 || row >= n || list_.isNull()) return QStyledItemDelegate::paint(painter, option, index);
        // Each row copies its own band of the drawn list, so row 1 in the example above takes y 16
        // to 36.
        QRect src(0, tops_[static_cast<size_t>(row)], list_.width(), tops_[static_cast<size_t>(row) + 1] - tops_[static_cast<size_t>(row)]);
        painter->drawImage(option.rect.topLeft(), list_, src);
        // Hover and selection are shown as the palette's highlight colour at alpha 70 out of 255,
        // laid over the owner-drawn row.
        if (option.state & QStyle::State_MouseOver || option.state & QStyle::State_Selected) {
            QColor c = option.palette.highlight().color();
            c.setAlpha(70);
            painter->fillRect(option.rect, c);
        }
    }

private:
    TComboBox* box_;
    mutable QImage list_;
    mutable std::vector<int> tops_;
};

class ComboWidget : public QComboBox {
public:
    OwnerDrawDelegate* delegate = nullptr;
    // The drawn list is dropped each time the list drops down, so the form's OnDrawItem draws the
    // current items again.
    void showPopup() override {
        if (delegate) delegate->forget();
        QComboBox::showPopup();
    }
};

// ---------------------------------------------------------------- Window

Window::Window(TForm& form, Driver& driver) : QWidget(nullptr, Qt::Window), form_(form), driver_(driver) {
    setWindowTitle(qs(form.Caption));
    setFocusPolicy(Qt::ClickFocus);
    // The forms were laid out for a small dialog font.
    QFont small = QApplication::font();
    // Every widget inherits this 11-pixel font from the window.
    small.setPixelSize(11);
    setFont(small);
    driver_.windows.push_back(this);
    const std::vector<TControl*> children = form.Controls();
    // When every top-level control has a positive size, each one is placed at its own bounds and
    // the window gets a fixed size.
    if (absolute(children)) {
        int w = form.ClientWidth, h = form.ClientHeight;
        for (TControl* c : children) {
            QWidget* x = make(c, this);
            place(c, x);
            // A nonzero ClientWidth keeps that width; with zero, the window widens to the furthest
            // right edge. Children ending at 200 and 340 give 340, and the same rule applies to
            // the height.
            w = std::max(w, form.ClientWidth ? 0 : c->Left + c->Width);
            h = std::max(h, form.ClientHeight ? 0 : c->Top + c->Height);
        }
        setFixedSize(w, h);
    } else {
        // Bars on top, the texts in the middle, the rest in a row at the bottom.
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(1);
        // Otherwise the layout flows: bars, panels and group boxes are stacked in order, and the
        // rest wait for the bottom row.
        std::vector<TControl*> texts, bottom;
        TSplitter* splitter = nullptr;
        for (TControl* c : children) {
            if (dynamic_cast<TRichEdit*>(c)) texts.push_back(c);
            else if (auto* s = dynamic_cast<TSplitter*>(c)) splitter = s;
            else if ((dynamic_cast<TToolBar*>(c) || dynamic_cast<TPanel*>(c) || dynamic_cast<TGroupBox*>(c)))
                v->addWidget(make(c, this));
            else bottom.push_back(c);
        }
        int textWidth = 0, textHeight = 0;
        // The splitter is used only with at least two texts. They are stacked with their Heights
        // as starting sizes and a handle as thick as the TSplitter's height, with a minimum of 3.
        if (splitter && texts.size() >= 2) {
            auto* split = new QSplitter(Qt::Vertical, this);
            split->setHandleWidth(std::max(splitter->Height, 3));
            QList<int> sizes;
            for (TControl* t : texts) {
                split->addWidget(make(t, split));
                sizes << t->Height;
                textWidth = std::max(textWidth, t->Width);
                textHeight += t->Height;
            }
            split->setSizes(sizes);
            split->setChildrenCollapsible(false);
            v->addWidget(split, 1);
        } else {
            for (TControl* t : texts) {
                v->addWidget(make(t, this), 1);
                textWidth = std::max(textWidth, t->Width);
                textHeight += t->Height;
            }
        }
        auto* row = new QHBoxLayout;
        row->setContentsMargins(4, 4, 4, 4);
        for (TControl* c : bottom) {
            QWidget* x = make(c, this);
            if (dynamic_cast<TProgressBar*>(c)) {
                x->setFixedHeight(18);
                row->addWidget(x, 1);
            } else {
                // A control with no size of its own gets 75 by 25 in the bottom row, while a
                // progress bar stretches to take the row's spare width.
                x->setFixedSize(c->Width > 0 ? c->Width : 75, c->Height > 0 ? c->Height : 25);
                row->addWidget(x);
            }
        }
        v->addLayout(row);
        // The texts start exactly as wide as the form lays them out, so
        // they wrap where they wrap without a window.
        int extra = 0;
        if (!views_.empty()) {
            RichView* first = views_.front();
            first->ensurePolished();
            // extra is the view's frame on both sides plus the vertical scroll bar, which is
            // always shown. This leaves the viewport exactly as wide as the widest text control.
            extra = 2 * first->frameWidth() + first->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, first);
        }
        // A form height gives the window's height less 27; without one, the texts' total height
        // plus 120 is used. The window is never smaller than 300 by 200.
        int height = form.Height > 0 ? form.Height - 27 : textHeight + 120;
        resize(std::max(textWidth + extra, 300), std::max(height, 200));
    }
    // focusChanged is application-wide, and each window filters for its own widgets in focusMoved.
    // Connecting with this as the context drops the connection when the window is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

// Once removed, afterInputAll no longer syncs this window.
Window::~Window() {
    auto& list = driver_.windows;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// An empty list counts as not absolute, so a form or container without children takes the flowing
// layout.
bool Window::absolute(const std::vector<TControl*>& controls) const {
    if (controls.empty()) return false;
    for (TControl* c : controls)
        if (c->Width <= 0 || c->Height <= 0) return false;
    return true;
}

RichView* Window::viewOf(TRichEdit* r) const {
    for (RichView* v : views_)
        if (v->control() == r) return v;
    return nullptr;
}

// The walk stops at this window, so a widget outside any bound control gives null.
TControl* Window::controlAt(QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        auto it = controls_.find(w);
        if (it != controls_.end()) return it->second;
        if (w == this) break;
    }
    return nullptr;
}

// Focus in another window is ignored, and so is focus in a control that does not take it. Focus on
// a widget with no control, such as the window's own background, clears the form's active control.
void Window::focusMoved(QWidget* now) {
    if (!now || now->window() != this) return;
    TControl* c = controlAt(now);
    if (c && !c->TakesFocus()) return;
    if (form_.ActiveControl() == c) return;
    form_.SetActiveControl(c);
    afterInput();
}

// The same rule as the constructor: children with sizes are placed at their bounds, and a
// container without a height is made 2 pixels taller than its lowest child. Otherwise the children
// form a left-packed row.
void Window::fill(TControl* container, QWidget* w) {
    const std::vector<TControl*> children = container->Controls();
    if (absolute(children)) {
        int h = 0;
        for (TControl* c : children) {
            QWidget* x = make(c, w);
            place(c, x);
            h = std::max(h, c->Top + c->Height);
        }
        if (container->Height <= 0) w->setFixedHeight(h + 2);
        return;
    }
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (TControl* c : children) {
        QWidget* x = make(c, w);
        // A label shows its whole caption; the rest keep their widths.
        if (c->Width > 0 && dynamic_cast<TLabel*>(c)) x->setMinimumWidth(c->Width);
        else if (c->Width > 0) x->setFixedWidth(c->Width);
        row->addWidget(x);
    }
    row->addStretch(1);
}

// Branches are tried in order and the first type that matches wins. Every result is then bound,
// gets the Hint as its tooltip, and gets a syncer for Visible and Enabled.
QWidget* Window::make(TControl* c, QWidget* parent) {
    QWidget* w = nullptr;
    if (auto* r = dynamic_cast<TRichEdit*>(c)) {
        auto* v = new RichView(r, this);
        v->setParent(parent);
        views_.push_back(v);
        w = v;
    } else if (auto* g = dynamic_cast<TGroupBox*>(c)) {
        auto* box = new QGroupBox(qs(g->Caption), parent);
        fill(c, box);
        w = box;
    } else if (auto* bar = dynamic_cast<TToolBar*>(c)) {
        auto* x = new QWidget(parent);
        fill(c, x);
        if (bar->Height <= 0) x->setFixedHeight(28);
        w = x;
    } else if (auto* p = dynamic_cast<TPanel*>(c)) {
        auto* x = new PanelWidget(p);
        x->setParent(parent);
        // Every input follows this pattern: the control's user method runs first, and then every
        // window re-syncs.
        x->clicked = [this, p] {
            p->Click();
            afterInput();
        };
        if (!p->Controls().empty()) fill(c, x);
        w = x;
    } else if (auto* b = dynamic_cast<TButton*>(c)) {
        auto* x = new QPushButton(qs(b->Caption), parent);
        // autoDefault is off, so a focused button does not become the default. Enter instead
        // reaches Window::keyPressEvent, which picks the Default button.
        x->setAutoDefault(false);
        x->setDefault(b->Default);
        QObject::connect(x, &QPushButton::clicked, this, [this, b] {
            b->Click();
            afterInput();
        });
        syncers_.push_back([x, b] { x->setText(qs(b->Caption)); });
        w = x;
    } else if (auto* t = dynamic_cast<TToolButton*>(c)) {
        if (t->Style == tbsSeparator || t->Style == tbsDivider) {
            auto* x = new QFrame(parent);
            x->setFrameShape(QFrame::VLine);
            x->setFrameShadow(QFrame::Sunken);
            x->setFixedWidth(t->Width > 0 ? t->Width : 8);
            w = x;
        } else {
            auto* x = new QToolButton(parent);
            TToolBar* owner = t->ToolBar();
            QPixmap pic = listPicture(owner ? owner->Images : nullptr, t->ImageIndex);
            if (!pic.isNull()) {
                x->setIcon(QIcon(pic));
                x->setIconSize(pic.size());
            } else {
                // Without a picture the button shows its caption, or the first character of its
                // Hint when the caption is empty.
                x->setText(qs(t->Caption.empty() ? t->Hint.substr(0, 1) : t->Caption));
            }
            // A button with no toolbar, or on a flat toolbar, gets the raised-on-hover flat look.
            x->setAutoRaise(!owner || owner->Flat);
            x->setFocusPolicy(Qt::NoFocus);
            x->setCheckable(t->Style == tbsCheck);
            x->setFixedSize(t->Width > 0 ? t->Width : 23, 22);
            QObject::connect(x, &QToolButton::clicked, this, [this, t] {
                t->Click();
                afterInput();
            });
            syncers_.push_back([x, t] {
                // The widget's signals are blocked while the control's state is copied in, so
                // syncing is never taken for a user's click.
                QSignalBlocker block(x);
                if (x->isCheckable()) x->setChecked(t->Down());
            });
            w = x;
        }
    } else if (auto* s = dynamic_cast<TSpeedButton*>(c)) {
        auto* x = new QToolButton(parent);
        // With no caption, the hint picks the text: one starting with "Decr" shows "-", one
        // starting with "Inr" shows "+", and any other shows its first character.
        x->setText(qs(s->Caption.empty() ? (s->Hint.find("Decr") == 0 ? "-" : s->Hint.find("Inr") == 0 ? "+" : s->Hint.substr(0, 1)) : s->Caption));
        x->setFocusPolicy(Qt::NoFocus);
        // Only a button with a nonzero GroupIndex can stay down.
        x->setCheckable(s->GroupIndex != 0);
        x->setAutoRaise(s->Flat);
        QObject::connect(x, &QToolButton::clicked, this, [this, s] {
            s->Click();
            afterInput();
        });
        syncers_.push_back([x, s] {
            QSignalBlocker block(x);
            if (x->isCheckable()) x->setChecked(s->Down());
        });
        w = x;
    } else if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
        auto* x = new QCheckBox(qs(cb->Caption), parent);
        QObject::connect(x, &QCheckBox::clicked, this, [this, cb] {
            cb->Click();
            afterInput();
        });
        syncers_.push_back([x, cb] {
            QSignalBlocker block(x);
            x->setChecked(cb->Checked());
        });
        w = x;
    } else if (auto* sp = dynamic_cast<TSpinEdit*>(c)) {
        auto* x = new QWidget(parent);
        auto* h = new QHBoxLayout(x);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* edit = new QLineEdit(x);
        auto* arrows = new Arrows;
        h->addWidget(edit, 1);
        h->addWidget(arrows);
        // textEdited comes only from the user's editing, not from setText, so the syncer's updates
        // never loop back into UserSetText.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, sp](const QString& s) {
            sp->UserSetText(bytes(s));
            afterInput();
        });
        for (QToolButton* a : {arrows->up, arrows->down}) {
            TUDBtnType which = a == arrows->up ? btNext : btPrev;
            QObject::connect(a, &QToolButton::clicked, this, [this, sp, edit, which] {
                // Focus moves to the edit first, as a click into the spin edit would do, so the
                // form sees it active before Press runs.
                edit->setFocus(Qt::MouseFocusReason);
                sp->Press(which);
                afterInput();
            });
        }
        syncers_.push_back([edit, sp] {
            // The text is replaced only when it differs, so syncing does not reset the user's
            // cursor on each pass.
            if (edit->text() != qs(sp->Text())) {
                QSignalBlocker block(edit);
                edit->setText(qs(sp->Text()));
            }
        });
        // The inner edit maps to the same control, so focus inside the edit is credited to the
        // spin edit. The outer widget is bound below, which keeps the later check from binding it
        // again.
        controls_[edit] = c;
        // Without a width of its own, the spin edit is made 52 pixels wide.
        if (sp->Width <= 0) x->setFixedWidth(52);
        bind(c, x);
        w = x;
    } else if (auto* e = dynamic_cast<TEdit*>(c)) {
        auto* x = new QLineEdit(parent);
        QObject::connect(x, &QLineEdit::textEdited, this, [this, e](const QString& s) {
            e->UserSetText(bytes(s));
            afterInput();
        });
        syncers_.push_back([x, e] {
            if (x->text() != qs(e->Text())) {
                QSignalBlocker block(x);
                x->setText(qs(e->Text()));
            }
        });
        w = x;
    } else if (auto* u = dynamic_cast<TUpDown*>(c)) {
        auto* x = new Arrows;
        x->setParent(parent);
        for (QToolButton* a : {x->up, x->down}) {
            TUDBtnType which = a == x->up ? btNext : btPrev;
            QObject::connect(a, &QToolButton::clicked, this, [this, u, which] {
                u->Press(which);
                afterInput();
            });
        }
        w = x;
    } else if (auto* box = dynamic_cast<TComboBox*>(c)) {
        auto* x = new ComboWidget;
        x->setParent(parent);
        // The drop-down shows at least 12 items, or DropDownCount if that is larger.
        x->setMaxVisibleItems(std::max(box->DropDownCount, 12));
        if (box->Style == csOwnerDrawFixed || box->Style == csOwnerDrawVariable) {
            x->delegate = new OwnerDrawDelegate(box, x);
            x->setItemDelegate(x->delegate);
        }
        // activated fires only for the user's choice, not for setCurrentIndex from the syncer.
        QObject::connect(x, QOverload<int>::of(&QComboBox::activated), this, [this, box](int i) {
            box->Choose(i);
            afterInput();
        });
        // shown is the item list last put into the widget, shared with the syncer. The widget is
        // rebuilt only when the control's items differ from it.
        auto shown = std::make_shared<std::vector<std::string>>();
        syncers_.push_back([x, box, shown] {
            QSignalBlocker block(x);
            if (*shown != box->Items) {
                x->clear();
                for (const std::string& s : box->Items) x->addItem(qs(s));
                *shown = box->Items;
            }
            // An ItemIndex of -1 leaves the widget with no current item.
            if (x->currentIndex() != box->ItemIndex()) x->setCurrentIndex(box->ItemIndex());
        });
        w = x;
    } else if (auto* l = dynamic_cast<TLabel*>(c)) {
        auto* x = new QLabel(qs(l->Caption), parent);
        syncers_.push_back([x, l] { x->setText(qs(l->Caption)); });
        w = x;
    } else if (auto* pb = dynamic_cast<TProgressBar*>(c)) {
        auto* x = new QProgressBar(parent);
        // The range is set once when the widget is made; only the position follows the control
        // afterwards.
        x->setRange(pb->Min, pb->Max);
        x->setTextVisible(false);
        syncers_.push_back([x, pb] { x->setValue(pb->Position()); });
        w = x;
    } else {
        // A control of any other type gets an empty widget, which is still bound and kept visible
        // or enabled like the others.
        w = new QWidget(parent);
    }
    if (!c->Hint.empty()) w->setToolTip(qs(c->Hint));
    if (controls_.find(w) == controls_.end()) bind(c, w);
    syncers_.push_back([w, c] {
        // Visibility is compared relative to the parent, so a hidden ancestor does not cause
        // setVisible to be called again on every sync.
        if (w->isVisibleTo(w->parentWidget()) != c->Visible) w->setVisible(c->Visible);
        if (w->isEnabled() != c->Enabled) w->setEnabled(c->Enabled);
    });
    return w;
}

// Views are repainted after the syncers because the program may have changed a text without any
// input to the view.
void Window::sync() {
    for (auto& s : syncers_) s();
    for (RichView* v : views_) v->viewport()->update();
}

// Input on any window re-syncs every open window, not only this one.
void Window::afterInput() { driver_.afterInputAll(); }

// The first visible label found in widgets_ is used. That map is ordered by pointer value, so
// which label comes first does not follow the form's order. Without a visible label, the window
// itself is used.
QWidget* Window::backgroundSpot() const {
    for (auto& [c, w] : widgets_)
        if (dynamic_cast<TLabel*>(c) && w->isVisible()) return w;
    return const_cast<Window*>(this);
}

// A menu still open is closed first. Each menu deletes itself when closed, and menu_ then reads
// null. Hidden items are left out, and a "-" caption becomes a separator.
void Window::popup(TPopupMenu* m, QPoint global) {
    if (menu_) menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    actions_.clear();
    for (TMenuItem* item : m->Items()) {
        if (!item->Visible) continue;
        if (item->Caption == "-") {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(qs(item->Caption));
        QPixmap pic = listPicture(m->Images, item->ImageIndex);
        if (!pic.isNull()) a->setIcon(QIcon(pic));
        a->setEnabled(item->Enabled);
        QObject::connect(a, &QAction::triggered, this, [this, item] {
            item->Click();
            afterInput();
        });
        actions_[item] = a;
    }
    menu_ = menu;
    menu->popup(global);
}

// Only the first TButton in widgets_ that is Default (or Cancel) and usable is considered. It is
// clicked through its QPushButton, so the usual clicked handler runs.
void Window::pressButton(bool isDefault) {
    for (auto& [c, w] : widgets_) {
        auto* b = dynamic_cast<TButton*>(c);
        if (!b || !(isDefault ? b->Default : b->Cancel) || !b->CanUse()) continue;
        if (auto* pb = qobject_cast<QPushButton*>(w)) pb->click();
        return;
    }
}

void Window::keyPressEvent(QKeyEvent* e) {
    // Any modifier other than Shift or the keypad leaves the key to QWidget, so Ctrl+Enter presses
    // no button.
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return QWidget::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return pressButton(true);
        case Qt::Key_Escape: return pressButton(false);
        default: QWidget::keyPressEvent(e);
    }
}

// Ignoring the event keeps Qt from hiding the window. Close asks the form, and the modal loop ends
// once the form allows it.
void Window::closeEvent(QCloseEvent* e) {
    // The form decides; its run ends it when it may close.
    e->ignore();
    form_.Close();
}

// ---------------------------------------------------------------- message boxes

int messageBox(const char* text, const char* caption, UINT type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromLatin1(caption ? caption : ""));
    box.setText(QString::fromLatin1(text ? text : ""));
    // Win32 keeps the icon in bits 0xF0 and the button set in bits 0x0F of the type.
    UINT icon = type & 0xF0;
    box.setIcon(icon == MB_ICONERROR ? QMessageBox::Critical
                : icon == MB_ICONWARNING ? QMessageBox::Warning
                : icon == MB_ICONQUESTION ? QMessageBox::Question
                : icon == MB_ICONINFORMATION ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    UINT buttons = type & 0x0F;
    // Only the Yes/No and OK/Cancel sets are mapped; every other set shows OK alone. Any answer
    // not mapped below comes back as IDOK.
    if (buttons == MB_YESNO) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else if (buttons == MB_OKCANCEL) box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else box.setStandardButtons(QMessageBox::Ok);
    switch (box.exec()) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return IDOK;
    }
}

// Any exception from the box is caught here and reported as 0 rather than leaving the hook.
int userBoxHook(HWND, const char* text, const char* caption, UINT type, void*) {
    try {
        return messageBox(text, caption, type);
    } catch (...) {
        return 0;
    }
}

// "Rich Text Format|rtf|Text File|txt" as Qt writes filters.
QString qtFilter(const std::string& filter) {
    // Parts are taken in pairs, and a trailing odd part is dropped. "Rich Text Format|rtf|Text
    // File|txt" becomes "Rich Text Format (rtf);;Text File (txt)", and a pattern "*.a;*.b" becomes
    // "*.a *.b".
    QStringList parts = qs(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

// ---------------------------------------------------------------- the user's driver

class UserDriver : public TFormDriver, public Driver {
public:
    // The loop ends when the form stops showing, or when it has a modal result and TryEndModal
    // accepts it. If that is refused, the loop goes on waiting. WaitForMoreEvents blocks until the
    // next event, and the window is destroyed when w goes out of scope.
    void RunModal(TForm& form) override {
        std::unique_ptr<Window> w = open(form);
        screenshot(w.get(), "open");
        while (form.Showing()) {
            if (form.ModalResult() != mrNone && form.TryEndModal()) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        w->hide();
    }
    void ProcessMessages() override { pump(); }
    bool ExecuteFileDialog(TOpenDialog& d) override {
        QString start = qs(d.InitialDir);
        // Cancelling returns an empty name, and then FileName is left unchanged.
        QString name = d.IsSave() ? QFileDialog::getSaveFileName(nullptr, qs(d.Title), start, qtFilter(d.Filter))
                                  : QFileDialog::getOpenFileName(nullptr, qs(d.Title), start, qtFilter(d.Filter));
        if (name.isEmpty()) return false;
        // toStdString gives the path as UTF-8.
        d.FileName = name.toStdString();
        return true;
    }
    bool ExecuteColorDialog(TColorDialog& d) override {
        QColor c = QColorDialog::getColor(toQColor(d.Color));
        // A cancelled colour dialog returns an invalid colour, so the old colour stays.
        if (!c.isValid()) return false;
        d.Color = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
        return true;
    }
    bool ExecuteFontDialog(TFontDialog& d) override {
        bool ok = false;
        // A font size of 0 or less opens the dialog at 12 points.
        QFont initial(qs(d.Font.Name), d.Font.Size > 0 ? d.Font.Size : 12);
        QFont f = QFontDialog::getFont(&ok, initial);
        if (!ok) return false;
        d.Font.Name = bytes(f.family());
        // pointSize is -1 for a font sized in pixels, and then the old size is kept.
        d.Font.Size = f.pointSize() > 0 ? f.pointSize() : d.Font.Size;
        TFontStyles style = 0;
        if (f.bold()) style |= fsBold;
        if (f.italic()) style |= fsItalic;
        if (f.underline()) style |= fsUnderline;
        if (f.strikeOut()) style |= fsStrikeOut;
        d.Font.Style = style;
        return true;
    }
};

// ---------------------------------------------------------------- the script's driver

class ScriptWindowsDriver : public TScriptDriver, public Driver {
public:
    using TScriptDriver::TScriptDriver;

    // The framework's script run delivers the steps through DeliverStep while the window is up,
    // and the window is hidden once that returns.
    void RunModal(TForm& form) override {
        std::unique_ptr<Window> w = open(form);
        TScriptDriver::RunModal(form);
        w->hide();
    }
    // Qt's events are handled first, so the script's processing sees widgets that are already
    // synced.
    void ProcessMessages() override {
        pump();
        TScriptDriver::ProcessMessages();
    }

protected:
    void FormShown(TForm& form) override { screenshot(windowOf(form), "open"); }
    void StepDone(TForm& form, size_t index) override {
        pump();
        // Each step gets its own shot, tagged with the step's index, after a pump so the picture
        // shows its effect.
        screenshot(windowOf(form), "step-" + std::to_string(index));
    }
    bool DeliverStep(TForm& form, size_t index, const TScriptStep& step) override;

private:
    // The press and release are sent straight to the given widget, whether or not it has the
    // focus.
    void key(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
    }
    void click(QWidget* w, QPoint at = QPoint(), Qt::MouseButton b = Qt::LeftButton) {
        // A null point means the widget's centre.
        QTest::mouseClick(w, b, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    }
    // Puts the focus into a text as a click at its caret would, without
    // moving its selection.
    void focusText(RichView* v) {
        // A view that already has focus is left alone; setting focus again would not move the
        // selection but is skipped anyway.
        if (v->hasFocus()) return;
        v->setFocus(Qt::MouseFocusReason);
        pump();
    }
};

// Returns true once a step has been handled, even when it was reported through Fail. False comes
// back when the window, the widget or the action itself is missing.
bool ScriptWindowsDriver::DeliverStep(TForm& form, size_t index, const TScriptStep& step) {
    Window* w = windowOf(form);
    if (!w) return false;
    pump();
    auto find = [&](const std::string& name) -> TComponent* {
        TComponent* c = form.FindComponent(name);
        if (!c) Fail(index, "nothing named \"" + name + "\" on the form");
        return c;
    };
    // A control that is disabled or hidden is reported, and the step ends without input.
    auto usable = [&](TControl* c) {
        if (c->CanUse()) return true;
        Fail(index, "\"" + c->Name + "\" is disabled or hidden");
        return false;
    };
    // Always true, so return wrong(...) ends the step as handled and reported.
    auto wrong = [&](const std::string& name, const char* what) {
        Fail(index, "\"" + name + "\" is not " + std::string(what));
        return true;
    };
    // A null control is reported; either way the result is null when no view shows the control.
    auto textView = [&](TRichEdit* r) -> RichView* {
        RichView* v = r ? w->viewOf(r) : nullptr;
        if (!r) Fail(index, "the form has no rich-text control");
        return v;
    };
    // The rich-text control a step names (the active one when it names
    // none), ready for input; without a view the step ends, with `result`.
    struct TextTarget {
        TRichEdit* rich = nullptr;
        RichView* view = nullptr;
        bool result = true;
    };
    auto textTarget = [&](const std::string& name) {
        TextTarget t;
        if (!name.empty()) {
            TComponent* c = find(name);
            if (!c) return t;
            t.rich = dynamic_cast<TRichEdit*>(c);
            if (!t.rich) {
                wrong(name, "a rich-text control");
                return t;
            }
        } else {
            t.rich = form.ActiveText();
        }
        RichView* v = textView(t.rich);
        if (!v) {
            // With no rich-text control at all, the failure was already reported, so the step
            // counts as handled. A control with no view gives false.
            t.result = t.rich == nullptr;
            return t;
        }
        // A disabled or hidden control leaves view null with result true, after usable has
        // reported it.
        if (usable(t.rich)) t.view = v;
        return t;
    };

    if (step.action == "click") {
        TComponent* c = find(step.name);
        if (!c) return true;
        if (auto* m = dynamic_cast<TMenuItem*>(c)) {
            // The comma expression reports the failure and still returns true.
            if (!m->Enabled || !m->Visible) return Fail(index, "\"" + step.name + "\" is disabled or hidden"), true;
            auto* menu = dynamic_cast<TPopupMenu*>(m->Owner());
            RichView* v = textView(form.ActiveText());
            if (!v || !menu) return false;
            // A right click on the text opens its menu; the item is clicked in it.
            QPoint at = v->pointOf(v->caret());
            at.setX(std::clamp(at.x(), 1, v->viewport()->width() - 2));
            at.setY(std::clamp(at.y() + 2, 1, v->viewport()->height() - 2));
            click(v->viewport(), at, Qt::RightButton);
            QContextMenuEvent ev(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
            // The context-menu event is sent as well, and contextMenuEvent opens the menu through
            // popup.
            QApplication::sendEvent(v->viewport(), &ev);
            pump();
            QMenu* open = w->openMenu();
            QAction* a = w->actionOf(m);
            if (!open || !a) return Fail(index, "the menu of \"" + step.name + "\" did not open"), true;
            // The mouse moves over the item before clicking, so it is the menu's active action
            // when the click lands.
            QPoint p = open->actionGeometry(a).center();
            QTest::mouseMove(open, p);
            QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, p);
            pump();
            return true;
        }
        auto* ctl = dynamic_cast<TControl*>(c);
        // A form is a control too, but it is refused here.
        if (!ctl || dynamic_cast<TForm*>(c)) return wrong(step.name, "a control, tool button or menu item");
        if (!usable(ctl)) return true;
        QWidget* x = w->widgetOf(ctl);
        if (!x) return false;
        click(x);
        return true;
    }
    if (step.action == "select") {
        const TextTarget t = textTarget(step.name);
        if (!t.view) return t.result;
        TRichEdit* r = t.rich;
        RichView* v = t.view;
        // Focus and the active text are set first. The selection is then made with Ctrl+Home and
        // arrow keys, the way a user would make it.
        focusText(v);
        form.SetActiveText(r);
        // The keyboard: to the start, then with Shift to the end.
        const int length = r->GetTextLen();
        const int start = std::min(step.start, length);
        const int end = step.end < 0 ? length : std::min(step.end, length);
        key(v, Qt::Key_Home, Qt::ControlModifier);
        // Each loop is capped at length+1 presses, so a caret that stops moving still ends it.
        // "\r\n" moves two positions per press.
        for (int guard = 0; v->caret() < start && guard <= length; ++guard) key(v, Qt::Key_Right);
        // A selection ending at the text's end uses one Ctrl+Shift+End. Otherwise Shift+Right or
        // Shift+Left is pressed until the caret reaches end.
        if (end == length && start != length) {
            key(v, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            for (int guard = 0; v->caret() < end && guard <= length; ++guard) key(v, Qt::Key_Right, Qt::ShiftModifier);
            for (int guard = 0; v->caret() > end && guard <= length; ++guard) key(v, Qt::Key_Left, Qt::ShiftModifier);
        }
        return true;
    }
    if (step.action == "drag") {
        const TextTarget t = textTarget(step.name);
        if (!t.view) return t.result;
        TRichEdit* r = t.rich;
        RichView* v = t.view;
        // Pressed on the first character, moved and let go at the end.
        const int length = r->GetTextLen();
        // A negative end means the end of the text.
        const int end = step.end < 0 ? length : std::min(step.end, length);
        auto inside = [&](int pos) {
            QPoint p = v->pointOf(std::min(pos, length));
            // Points are kept inside the viewport, 3 pixels below the character's line top, so the
            // press and release fall on that line.
            return QPoint(std::clamp(p.x(), 0, v->viewport()->width() - 1), std::clamp(p.y() + 3, 0, v->viewport()->height() - 1));
        };
        QPoint from = inside(step.start), to = inside(end);
        QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // Passing through the midpoint makes RichView's move handler extend the selection before
        // the release.
        QTest::mouseMove(v->viewport(), (from + to) / 2);
        QTest::mouseMove(v->viewport(), to);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        pump();
        return true;
    }
    if (step.action == "key") {
        QWidget* to = QApplication::focusWidget();
        // The key goes to the focused widget in this window, or to the window itself when focus is
        // elsewhere.
        if (!to || to->window() != w) to = w;
        const std::string& k = step.text;
        if (k == "Enter") key(to, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else if (k == "Escape") key(to, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
        else if (k == "Tab") key(to, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        else {
            // Any other key is taken as a Ctrl letter at its sixth character. "Ctrl+B" gives 'B',
            // sent as Key_B with Ctrl and the control character 'B'-'A'+1 = 0x02 as text.
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(k[5])));
            key(to, Qt::Key_A + (letter - 'A'), Qt::ControlModifier, QString(QChar(letter - 'A' + 1)));
        }
        pump();
        return true;
    }
    if (step.action == "type") {
        const TextTarget t = textTarget("");
        if (!t.view) return t.result;
        TRichEdit* r = t.rich;
        RichView* v = t.view;
        focusText(v);
        form.SetActiveText(r);
        // Each code point becomes a key event carrying its text, which RichView's keyPressEvent
        // types. CR is dropped, LF goes as Return, and tab goes as Tab.
        for (uint cp : QString::fromStdString(step.text).toUcs4()) {
            if (cp == '\r') continue;
            if (cp == '\n') {
                key(v, Qt::Key_Return);
                continue;
            }
            if (cp == '\t') {
                key(v, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                continue;
            }
            // A character the current character set cannot hold fails the step before it is sent.
            // The characters before it remain typed.
            if (cp >= 0x80) {
                BYTE charset = r->SelAttributes().Charset();
                if (zolrich::fromUnicode(charset, cp) < 0) {
                    char hex[16];
                    // The code point is shown with at least four hex digits, so 0x3A9 gives
                    // "U+03A9".
                    std::snprintf(hex, sizeof hex, "%04X", cp);
                    return Fail(index, std::string("U+") + hex + " cannot be typed in character set " + std::to_string(charset)), true;
                }
            }
            char32_t c32 = cp;
            key(v, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c32, 1));
        }
        return true;
    }
    if (step.action == "set") {
        TComponent* c = find(step.name);
        if (!c) return true;
        auto* e = dynamic_cast<TEdit*>(c);
        if (!e) return wrong(step.name, "an edit box");
        if (!usable(e)) return true;
        QWidget* x = w->widgetOf(e);
        QLineEdit* edit = qobject_cast<QLineEdit*>(x);
        // A spin edit's widget is a composite, so its line edit is found among the children.
        if (!edit && x) edit = x->findChild<QLineEdit*>();
        if (!edit) return false;
        click(edit);
        // The click focuses the edit first. When the text already matches, no keys are sent.
        if (e->Text() == step.text) return true;
        // Ctrl+A selects all, so the typed characters replace the old text. Each one fires
        // textEdited and then UserSetText, and an empty value is cleared with Delete.
        key(edit, Qt::Key_A, Qt::ControlModifier);
        if (step.text.empty()) key(edit, Qt::Key_Delete);
        else QTest::keyClicks(edit, QString::fromStdString(step.text));
        return true;
    }
    if (step.action == "exit") {
        TComponent* c = find(step.name);
        if (!c) return true;
        auto* ctl = dynamic_cast<TControl*>(c);
        if (!ctl || !ctl->TakesFocus()) return wrong(step.name, "a control that takes the focus");
        if (form.ActiveControl() != ctl) return Fail(index, "\"" + step.name + "\" does not have the focus"), true;
        // A click on the form's background takes the focus away.
        click(w->backgroundSpot());
        pump();
        // If the focus is still credited to the control after the click, it is cleared directly.
        if (form.ActiveControl() == ctl) form.SetActiveControl(nullptr);
        return true;
    }
    if (step.action == "up" || step.action == "down") {
        TComponent* c = find(step.name);
        if (!c) return true;
        auto* ctl = dynamic_cast<TControl*>(c);
        if (!dynamic_cast<TUpDown*>(c) && !dynamic_cast<TSpinEdit*>(c)) return wrong(step.name, "an up-down or spin edit");
        if (!usable(ctl)) return true;
        QWidget* x = w->widgetOf(ctl);
        // An up-down's widget is itself an Arrows; a spin edit's Arrows is a child of its
        // composite.
        auto* arrows = x ? (dynamic_cast<Arrows*>(x) ? dynamic_cast<Arrows*>(x) : x->findChild<Arrows*>()) : nullptr;
        if (!arrows) return false;
        click(step.action == "up" ? arrows->up : arrows->down);
        return true;
    }
    if (step.action == "choose") {
        TComponent* c = find(step.name);
        if (!c) return true;
        auto* box = dynamic_cast<TComboBox*>(c);
        if (!box) return wrong(step.name, "a combo box");
        if (!usable(box)) return true;
        int i = box->IndexOf(step.text);
        if (i < 0) return Fail(index, "\"" + step.name + "\" has no item \"" + step.text + "\""), true;
        auto* x = qobject_cast<QComboBox*>(w->widgetOf(box));
        if (!x) return false;
        // Opened with a click, walked with the arrow keys, taken with Enter.
        click(x);
        pump();
        QAbstractItemView* view = x->view();
        if (!view->isVisible()) {
            x->showPopup();
            pump();
        }
        // With no current row, Home moves to the first row before the walk starts.
        int at = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
        if (at < 0) {
            key(view, Qt::Key_Home);
            at = view->currentIndex().row();
        }
        // The walk is capped at the item count. Return then takes the row, which fires activated
        // and Choose.
        for (int guard = 0; at < i && guard < static_cast<int>(box->Items.size()); ++guard, ++at) key(view, Qt::Key_Down);
        for (int guard = 0; at > i && guard < static_cast<int>(box->Items.size()); ++guard, --at) key(view, Qt::Key_Up);
        key(view, Qt::Key_Return);
        pump();
        return true;
    }
    if (step.action == "check") {
        TComponent* c = find(step.name);
        if (!c) return true;
        auto* box = dynamic_cast<TCheckBox*>(c);
        if (!box) return wrong(step.name, "a check box");
        if (!usable(box)) return true;
        QWidget* x = w->widgetOf(box);
        if (!x) return false;
        // Only a state that differs gets a click; otherwise the box just gets the focus, so the
        // focus change is still seen.
        if (box->Checked() != step.value) click(x);
        else x->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return false;
}

// context is the script driver given when the hook was installed; an exception gives 0.
int scriptBoxHook(HWND, const char* text, const char* caption, UINT type, void* context) {
    try {
        return static_cast<TScriptDriver*>(context)->AnswerMessageBox(text, caption, type);
    } catch (...) {
        return 0;
    }
}

void scriptDialogHook(HWND dialog, int id, DLGPROC proc, void* context) {
    try {
        // An exception while answering a dialog is swallowed, so it never leaves the hook.
        static_cast<TScriptDriver*>(context)->AnswerDialog(dialog, id, proc);
    } catch (...) {
    }
}

// Installs a driver and the message-box and dialog hooks for a while.
class Installed {
public:
    // The current driver and both hooks are saved before the new ones go in. The dialog hook is
    // replaced only when one is given, while the destructor restores all three regardless.
    Installed(TFormDriver* d, ZolMessageBoxDriver box, ZolDialogDriver dialog, void* context) {
        dialog_ = ZolGetDialogDriver(&dialogContext_);
        box_ = ZolGetMessageBoxDriver(&boxContext_);
        previous_ = SetDriver(d);
        ZolSetMessageBoxDriver(box, context);
        if (dialog) ZolSetDialogDriver(dialog, context);
    }
    ~Installed() {
        SetDriver(previous_);
        ZolSetDialogDriver(dialog_, dialogContext_);
        ZolSetMessageBoxDriver(box_, boxContext_);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    TFormDriver* previous_ = nullptr;
    ZolDialogDriver dialog_ = nullptr;
    void* dialogContext_ = nullptr;
    ZolMessageBoxDriver box_ = nullptr;
    void* boxContext_ = nullptr;
};

// Qt's own remarks (what the offscreen platform cannot do, and the like)
// would break the host's rule of one line per failure on standard error;
// ZOL_QT_MESSAGES=1 shows them.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The variable is read on each message, so it can be set while the program runs.
    const char* show = std::getenv("ZOL_QT_MESSAGES");
    if (type == QtFatalMsg) {
        // Qt gives up (a display that cannot be reached, no platform plugin)
        // and would abort: one line and a plain exit instead. Nothing was
        // saved yet, so the project is as it was.
        QString line = text.simplified();
        std::fprintf(stderr, "no window can be shown: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        // _Exit ends the process at once, without exit handlers or static destructors, and with
        // status 1.
        std::_Exit(1);
    }
    // Other messages are dropped unless the variable's first character is '1'.
    if (show && *show == '1') std::fprintf(stderr, "qt: %s\n", text.toLocal8Bit().constData());
}

struct QuietQt {
    // The previous handler is saved when the object is made and put back when it is destroyed.
    QtMessageHandler previous = qInstallMessageHandler(qtMessage);
    ~QuietQt() { qInstallMessageHandler(previous); }
};

void run(const TWindowsOptions& options, const std::function<void()>& body, TScriptResult& result) {
    // Declared first, quiet is destroyed last, after the QApplication below, so Qt's teardown
    // messages still go through qtMessage.
    QuietQt quiet;
    // Static because QApplication keeps references to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "zolhost";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    // An existing application is reused; one created here is destroyed when run returns.
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    // Windows are hidden and destroyed form by form, so closing the last one must not quit the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    if (options.scriptPath.empty()) {
        UserDriver driver;
        driver.screenshotDir = options.screenshotDir;
        Installed on(&driver, userBoxHook, nullptr, nullptr);
        if (body) body();
        // In user mode the result is reset to its default once the body returns.
        result = {};
        return;
    }
    TScript script;
    // A script that fails to load is returned as the result, and the body never runs.
    if (TScriptResult loaded = script.LoadFromFile(options.scriptPath); !loaded) {
        result = loaded;
        return;
    }
    ScriptWindowsDriver driver(std::move(script));
    driver.screenshotDir = options.screenshotDir;
    {
        Installed on(&driver, scriptBoxHook, scriptDialogHook, &driver);
        if (body) body();
    }
    result = driver.Result();
}

}  // namespace
}  // namespace zol::forms

// An exported C entry point that runs run and turns any exception into a failed result. A standard
// exception adds its message after "the windows failed: ".
extern "C" __attribute__((visibility("default"))) void ZolFormsQtRun(const zol::forms::TWindowsOptions* options,
                                                                     const std::function<void()>* body,
                                                                     zol::forms::TScriptResult* result) {
    try {
        zol::forms::run(*options, *body, *result);
    } catch (const std::exception& e) {
        *result = {false, std::string("the windows failed: ") + e.what()};
    } catch (...) {
        *result = {false, "the windows failed"};
    }
}
