/*
 * Builds the effect-controls panel from the session's parameter definitions and keeps it in step
 * with the effect instance. rebuild() makes a fresh body widget and walks the definitions, nesting
 * the rows of groups through a stack of layouts, while buildRow() makes each parameter's row and
 * records in a Row how to show a value, how to redraw a plug-in drawn control and which button is
 * its keyframe toggle. Every user edit goes straight to the ViewWindow (changeValue,
 * toggleKeyframe, selectParam, goToKey, pickPoint, clickControl). refresh() then pushes the values
 * at the current frame back into the widgets with their signals blocked, so that showing a value
 * is never sent back as an edit. Editors are named "edit:INDEX[:part]" so that editor() can find
 * them.
 */
#include "host/view/controls_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <memory>

#include "host/core/error.h"
#include "host/core/session.h"
#include "host/core/strips.h"
#include "host/view/view_window.h"

namespace zolview {

namespace {

using zolhost::Kind;
using zolhost::Value;

// Converts to 16.16 fixed point, rounding to the nearest step: 1.5 gives 98304 and -0.25 gives
// -16384.
PF_Fixed toFixed(double v) { return static_cast<PF_Fixed>(std::lround(v * 65536.0)); }

// The name is a fixed array that may fill its whole size with no terminator; strnlen stops at the
// array's end, so such a name is still read in full and no further.
QString nameOf(const PF_ParamDef& def) { return QString::fromLatin1(def.name, static_cast<int>(strnlen(def.name, sizeof def.name))); }

// Only red, green and blue go into the swatch; the colour's alpha does not show.
QString colorStyle(const PF_Pixel& c) {
    return QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid #888; min-width: 48px;")
        .arg(c.red)
        .arg(c.green)
        .arg(c.blue);
}

// The plug-in's own control: a picture it drew, clicked where the user
// clicks.
class StripLabel : public QLabel {
public:
    StripLabel(ViewWindow* window, int32_t index) : window_(window), index_(index) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Only left presses are forwarded. The x is counted from the label's left edge, where the
    // plug-in's picture starts because the label aligns it left and top; the y of the click is
    // dropped.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_->clickControl(index_, static_cast<int>(event->position().x()));
    }

private:
    ViewWindow* window_;
    int32_t index_;
};

}  // namespace

// With the horizontal bar off and the body resizable, rows are laid out to the viewport's width
// instead of scrolling sideways.
ControlsPanel::ControlsPanel(ViewWindow* window, QWidget* parent) : QScrollArea(parent), window_(window) {
    setObjectName("controlsPanel");
    setWidgetResizable(true);
    setMinimumWidth(560);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A linear search over the rows. Group headers are rows too, so a group's index gives its header
// button; index 0, group ends and unknown indexes give nullptr.
QWidget* ControlsPanel::row(int32_t index) const {
    for (const Row& r : rows_)
        if (r.index == index) return r.widget;
    return nullptr;
}

// Searches only the current body, which is null before the first rebuild. For example editor(3,
// "x") finds "edit:3:x", the X box of a point, and editor(5, "slider") the slider next to
// parameter 5's spin box.
QWidget* ControlsPanel::editor(int32_t index, const QString& part) const {
    if (!body_) return nullptr;
    QString name = QStringLiteral("edit:%1").arg(index);
    if (!part.isEmpty()) name += ":" + part;
    return body_->findChild<QWidget*>(name);
}

// The rows are dropped first because their pointers lead into the old body, which setWidget below
// replaces and the scroll area destroys.
void ControlsPanel::rebuild() {
    rows_.clear();
    body_ = new QWidget;
    body_->setObjectName("controlsBody");
    auto* top = new QVBoxLayout(body_);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(2);
    zolhost::Session* s = window_->session();
    if (s) {
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromStdString(s->plugin->name()))), 1);
        // The effect's options command: its editor in real windows.
        auto* edit = new QPushButton(tr("Edit Text..."));
        edit->setObjectName("editTextButton");
        ViewWindow* win = window_;
        connect(edit, &QPushButton::clicked, this, [win] { win->editText(); });
        head->addWidget(edit);
        top->addLayout(head);
        // The back of the stack is the layout of the innermost open group; rows are added there.
        // Only definitions from index 1 on get rows, and a row's index is its position in the
        // definitions.
        std::vector<QVBoxLayout*> stack{top};
        const std::vector<PF_ParamDef> defs = s->instance->definitions();
        for (size_t i = 1; i < defs.size(); ++i) {
            const PF_ParamDef& def = defs[i];
            const auto index = static_cast<int32_t>(i);
            const Kind kind = zolhost::kindOf(def);
            // A group becomes a checkable header and a box holding its rows, shown open unless the
            // definition asks to be collapsed; toggling the header flips the arrow and the box's
            // visibility. Its Row has no show callback but keeps the box, so refresh can grey out
            // the whole group.
            if (kind == Kind::GroupStart) {
                auto* header = new QToolButton;
                header->setObjectName(QStringLiteral("group:%1").arg(nameOf(def)));
                header->setText(nameOf(def));
                header->setCheckable(true);
                header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                header->setAutoRaise(true);
                const bool open = !(def.flags & PF_ParamFlag_COLLAPSE_TWIRLY);
                header->setChecked(open);
                header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
                auto* box = new QWidget;
                box->setObjectName(QStringLiteral("groupBody:%1").arg(nameOf(def)));
                auto* inner = new QVBoxLayout(box);
                inner->setContentsMargins(18, 0, 0, 0);
                inner->setSpacing(2);
                box->setVisible(open);
                connect(header, &QToolButton::toggled, box, [header, box](bool on) {
                    header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
                    box->setVisible(on);
                });
                stack.back()->addWidget(header);
                stack.back()->addWidget(box);
                // Later rows go into this group's box until its GroupEnd.
                stack.push_back(inner);
                Row r;
                r.index = index;
                r.widget = header;
                r.body = box;
                rows_.push_back(std::move(r));
                continue;
            }
            if (kind == Kind::GroupEnd) {
                // The top layout is never popped, so an unmatched end leaves later rows at the top
                // level; a group never ended just holds every row after it.
                if (stack.size() > 1) stack.pop_back();
                continue;
            }
            Row r;
            r.index = index;
            QWidget* w = buildRow(index, def, r);
            r.widget = w;
            stack.back()->addWidget(w);
            rows_.push_back(std::move(r));
        }
    }
    // The stretch keeps the rows packed at the top. refresh(true) then fills in the values and
    // draws the plug-in's controls of the new rows.
    top->addStretch(1);
    setWidget(body_);
    refresh(true);
}

// Lays out one row left to right: the keyframe toggle (or a 26-pixel gap, its 22-pixel width plus
// the 4-pixel spacing, so names line up), a name button that selects the parameter, the editor for
// the kind, and previous and next key buttons. Fills in the Row's key, show and redraw.
QWidget* ControlsPanel::buildRow(int32_t index, const PF_ParamDef& def, Row& r) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("param:%1").arg(nameOf(def)));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const Kind kind = zolhost::kindOf(def);
    ViewWindow* win = window_;
    const QString id = QStringLiteral("edit:%1").arg(index);

    if (zolhost::hasValue(kind)) {
        r.key = new QToolButton;
        r.key->setObjectName(QStringLiteral("key:%1").arg(index));
        r.key->setCheckable(true);
        r.key->setAutoRaise(true);
        r.key->setToolTip(tr("Keyframe at this frame (on: the parameter is animated)"));
        r.key->setFixedWidth(22);
        connect(r.key, &QToolButton::clicked, this, [win, index] { win->toggleKeyframe(index); });
        line->addWidget(r.key);
    } else {
        line->addSpacing(26);
    }
    auto* name = new QPushButton(nameOf(def));
    name->setFlat(true);
    name->setStyleSheet("text-align: left;");
    name->setFixedWidth(190);
    name->setToolTip(nameOf(def));
    connect(name, &QPushButton::clicked, this, [win, index] { win->selectParam(index); });
    line->addWidget(name);

    switch (kind) {
        // Popup values count choices from 1 and the combo box from 0, so choice 1 is row 0: one is
        // added when sending and taken off when showing.
        case Kind::Popup: {
            auto* combo = new QComboBox;
            combo->setObjectName(id);
            for (const std::string& c : zolhost::splitChoices(def.u.pd.choices)) combo->addItem(QString::fromLatin1(c.c_str()));
            connect(combo, &QComboBox::currentIndexChanged, this, [win, index](int k) {
                Value v;
                v.i = k + 1;
                win->changeValue(index, v);
            });
            r.show = [combo](const Value& v) { combo->setCurrentIndex(v.i - 1); };
            line->addWidget(combo, 1);
            break;
        }
        case Kind::Checkbox: {
            // The box gets the definition's label text, or none when the label is null or empty.
            auto* box = new QCheckBox(def.u.bd.label && *def.u.bd.label ? QString::fromLatin1(def.u.bd.label) : QString());
            box->setObjectName(id);
            connect(box, &QCheckBox::toggled, this, [win, index](bool on) {
                Value v;
                v.i = on ? 1 : 0;
                win->changeValue(index, v);
            });
            r.show = [box](const Value& v) { box->setChecked(v.i != 0); };
            line->addWidget(box, 1);
            break;
        }
        // The slider covers the definition's slider range and the spin box its wider valid range,
        // and both send the same integer. Showing 150 with a slider maximum of 100 pins the slider
        // at 100 while the box shows 150. With keyboard tracking off, typed numbers are sent only
        // when finished.
        case Kind::Slider: {
            const PF_SliderDef& d = def.u.sd;
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(id + ":slider");
            slider->setRange(d.slider_min, d.slider_max);
            auto* spin = new QSpinBox;
            spin->setObjectName(id);
            spin->setRange(d.valid_min, d.valid_max);
            spin->setKeyboardTracking(false);
            auto set = [win, index](int k) {
                Value v;
                v.i = k;
                win->changeValue(index, v);
            };
            connect(slider, &QSlider::valueChanged, this, set);
            connect(spin, &QSpinBox::valueChanged, this, set);
            r.show = [slider, spin](const Value& v) {
                slider->setValue(v.i);
                spin->setValue(v.i);
            };
            spin->setFixedWidth(100);
            line->addWidget(slider, 1);
            line->addWidget(spin);
            break;
        }
        case Kind::FloatSlider: {
            const PF_FloatSliderDef& d = def.u.fs_d;
            // QSlider holds integers, so values are scaled by 10 to the precision: with precision
            // 2 a range of 0 to 1 becomes 0 to 100 and position 37 sends 0.37. The precision is
            // kept to 0 to 6.
            const int precision = std::clamp<int>(d.precision, 0, 6);
            const double scale = std::pow(10.0, precision);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(id + ":slider");
            slider->setRange(static_cast<int>(std::lround(zolhost::floatDecimal(d.slider_min) * scale)),
                             static_cast<int>(std::lround(zolhost::floatDecimal(d.slider_max) * scale)));
            // The page step is a tenth of the scaled range, at least 1.
            slider->setPageStep(std::max(1, (slider->maximum() - slider->minimum()) / 10));
            auto* spin = new QDoubleSpinBox;
            spin->setObjectName(id);
            spin->setDecimals(precision);
            spin->setRange(zolhost::floatDecimal(d.valid_min), zolhost::floatDecimal(d.valid_max));
            spin->setSingleStep(1.0 / scale);
            spin->setKeyboardTracking(false);
            if (d.display_flags & PF_ValueDisplayFlag_PERCENT) spin->setSuffix("%");
            connect(slider, &QSlider::valueChanged, this, [win, index, scale](int k) {
                Value v;
                v.d = k / scale;
                win->changeValue(index, v);
            });
            connect(spin, &QDoubleSpinBox::valueChanged, this, [win, index](double x) {
                Value v;
                v.d = x;
                win->changeValue(index, v);
            });
            r.show = [slider, spin, scale](const Value& v) {
                slider->setValue(static_cast<int>(std::lround(v.d * scale)));
                spin->setValue(v.d);
            };
            spin->setFixedWidth(100);
            line->addWidget(slider, 1);
            line->addWidget(spin);
            break;
        }
        // The angle travels as 16.16 fixed degrees. The spin box takes up to ±32767 in tenths
        // while the slider covers only ±360 whole degrees: 45.6 shows the slider at 46, and values
        // past 360 pin it at its end.
        case Kind::Angle: {
            auto* spin = new QDoubleSpinBox;
            spin->setObjectName(id);
            spin->setRange(-32767.0, 32767.0);
            spin->setDecimals(1);
            spin->setSuffix(QStringLiteral("°"));
            spin->setKeyboardTracking(false);
            spin->setWrapping(false);
            auto* dial = new QSlider(Qt::Horizontal);
            dial->setObjectName(id + ":slider");
            dial->setRange(-360, 360);
            connect(spin, &QDoubleSpinBox::valueChanged, this, [win, index](double deg) {
                Value v;
                v.fixed = toFixed(deg);
                win->changeValue(index, v);
            });
            connect(dial, &QSlider::valueChanged, this, [win, index](int deg) {
                Value v;
                v.fixed = toFixed(deg);
                win->changeValue(index, v);
            });
            r.show = [spin, dial](const Value& v) {
                spin->setValue(zolhost::fixedToDouble(v.fixed));
                dial->setValue(static_cast<int>(std::lround(zolhost::fixedToDouble(v.fixed))));
            };
            spin->setFixedWidth(100);
            line->addWidget(dial, 1);
            line->addWidget(spin);
            break;
        }
        case Kind::Color: {
            auto* button = new QPushButton;
            button->setObjectName(id);
            button->setToolTip(tr("Choose a colour"));
            // The colour last shown is shared between the show callback and the click handler, so
            // the picker opens at the current value.
            auto current = std::make_shared<PF_Pixel>();
            connect(button, &QPushButton::clicked, this, [this, win, index, current] {
                QColor c = QColorDialog::getColor(QColor(current->red, current->green, current->blue, current->alpha),
                                                  this, tr("Colour"), QColorDialog::ShowAlphaChannel);
                // Cancelling the picker gives an invalid colour, and then nothing is sent.
                if (!c.isValid()) return;
                Value v;
                // The fields are given in the order alpha, red, green, blue.
                v.color = PF_Pixel{static_cast<uint8_t>(c.alpha()), static_cast<uint8_t>(c.red()),
                                   static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
                win->changeValue(index, v);
            });
            r.show = [button, current](const Value& v) {
                *current = v.color;
                button->setStyleSheet(colorStyle(v.color));
                button->setText(QString::fromStdString(zolhost::colorText(v.color)));
            };
            line->addWidget(button, 1);
            break;
        }
        case Kind::Point: {
            auto* x = new QDoubleSpinBox;
            auto* y = new QDoubleSpinBox;
            x->setObjectName(id + ":x");
            y->setObjectName(id + ":y");
            for (QDoubleSpinBox* b : {x, y}) {
                b->setRange(-100000.0, 100000.0);
                b->setDecimals(1);
                b->setKeyboardTracking(false);
                b->setFixedWidth(100);
            }
            // Either box changing sends both coordinates together, each as 16.16 fixed point.
            auto set = [win, index, x, y] {
                Value v;
                v.x = toFixed(x->value());
                v.y = toFixed(y->value());
                win->changeValue(index, v);
            };
            connect(x, &QDoubleSpinBox::valueChanged, this, set);
            connect(y, &QDoubleSpinBox::valueChanged, this, set);
            auto* pick = new QToolButton;
            pick->setObjectName(id + ":pick");
            pick->setText(tr("Pick"));
            pick->setToolTip(tr("Click in the viewer to place the point"));
            connect(pick, &QToolButton::clicked, this, [win, index] { win->pickPoint(index); });
            r.show = [x, y](const Value& v) {
                x->setValue(zolhost::fixedToDouble(v.x));
                y->setValue(zolhost::fixedToDouble(v.y));
            };
            line->addWidget(new QLabel("X"));
            line->addWidget(x);
            line->addWidget(new QLabel("Y"));
            line->addWidget(y);
            line->addStretch(1);
            line->addWidget(pick);
            break;
        }
        // Kinds without a case of their own get a picture drawn by the plug-in only when the
        // definition has PF_PUI_CONTROL; otherwise the row is just its name.
        default: {
            if (def.ui_flags & PF_PUI_CONTROL) {
                auto* strip = new StripLabel(win, index);
                strip->setObjectName(id);
                // The area may be wider than the panel: the plug-in draws
                // from the left, and clicks count from there.
                strip->setFixedHeight(std::max<int>(1, def.ui_height));
                strip->setMinimumWidth(std::min<int>(200, std::max<int>(1, def.ui_width)));
                strip->setMaximumWidth(std::max<int>(1, def.ui_width));
                strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                // Asks the plug-in for the picture and copies it pixel by pixel into an RGB32
                // image, setting the top byte to 0xFF as that format expects. When drawing fails,
                // the error's text is shown in place of the picture.
                r.redraw = [win, strip, index] {
                    zolhost::Session* s = win->session();
                    if (!s) return;
                    try {
                        zolhost::StripPicture pic = zolhost::drawControl(*s, index);
                        QImage img(pic.width, pic.height, QImage::Format_RGB32);
                        for (int yy = 0; yy < pic.height; ++yy) {
                            auto* out = reinterpret_cast<uint32_t*>(img.scanLine(yy));
                            for (int xx = 0; xx < pic.width; ++xx) out[xx] = 0xFF000000u | pic.at(xx, yy);
                        }
                        strip->setPixmap(QPixmap::fromImage(img));
                    } catch (const std::exception& e) {
                        strip->setText(QString::fromStdString(e.what()));
                    }
                };
                line->addWidget(strip, 1);
            } else {
                line->addStretch(1);
            }
            break;
        }
    }
    // The key buttons come only with parameters that have values, as does the keyframe toggle;
    // false steps to the previous key and true to the next.
    if (zolhost::hasValue(kind)) {
        auto* prev = new QToolButton;
        prev->setObjectName(QStringLiteral("prevKey:%1").arg(index));
        prev->setText(QStringLiteral("◀"));
        prev->setToolTip(tr("Previous keyframe"));
        prev->setAutoRaise(true);
        connect(prev, &QToolButton::clicked, this, [win, index] { win->goToKey(index, false); });
        auto* next = new QToolButton;
        next->setObjectName(QStringLiteral("nextKey:%1").arg(index));
        next->setText(QStringLiteral("▶"));
        next->setToolTip(tr("Next keyframe"));
        next->setAutoRaise(true);
        connect(next, &QToolButton::clicked, this, [win, index] { win->goToKey(index, true); });
        line->addWidget(prev);
        line->addWidget(next);
    }
    return w;
}

// Nothing is done without a session. Each row's enabled state follows the instance's rules, and a
// group's box is greyed with its header.
void ControlsPanel::refresh(bool strips) {
    zolhost::Session* s = window_->session();
    if (!s) return;
    const zolhost::Instance& inst = *s->instance;
    const int32_t frame = window_->frame();
    for (Row& r : rows_) {
        r.widget->setEnabled(inst.enabled(r.index));
        if (r.body) r.body->setEnabled(inst.enabled(r.index));
        if (r.show) {
            // The program shows a value; only the user's changes are changes.
            std::vector<std::unique_ptr<QSignalBlocker>> quiet;
            // Every child of the row is blocked while the value is shown, and the blockers last to
            // the end of this block, so setting widgets calls no changeValue.
            for (QObject* child : r.widget->findChildren<QObject*>()) quiet.push_back(std::make_unique<QSignalBlocker>(child));
            r.show(inst.valueAt(r.index, frame));
        }
        if (r.key) {
            QSignalBlocker quiet(r.key);
            // The toggle is checked when there is a key at this frame; its mark is ◆ for a key
            // here, ◇ for an animated parameter with no key here, and ○ for one not animated.
            const bool animated = !inst.params()[static_cast<size_t>(r.index)].keys.empty();
            const bool here = window_->hasKeyAt(r.index, frame);
            r.key->setChecked(here);
            r.key->setText(here ? QStringLiteral("◆") : animated ? QStringLiteral("◇") : QStringLiteral("○"));
        }
        // Plug-in controls are drawn again only when asked, as each draw calls into the plug-in.
        if (r.redraw && strips) r.redraw();
    }
}

}  // namespace zolview
