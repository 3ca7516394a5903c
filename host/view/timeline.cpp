/*
 * Builds the timeline row: transport buttons, a frame spin box, a Scrubber slider that paints
 * keyframe marks, a time label and a rate label. Input from any of these goes through go, which
 * clamps the frame and reports it through onFrame. The timeline does not move itself; it waits for
 * its owner to call setFrame. setDuration and setFrame update the slider and spin box under signal
 * blockers, so changes made by code do not loop back into onFrame. The play button asks onPlay for
 * the opposite of the state last given to setPlaying.
 */
#include "host/view/timeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace zolview {

Scrubber::Scrubber(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName("scrubber");
    // The extra height holds the diamonds, which are drawn down to one pixel above the bottom
    // edge.
    setMinimumHeight(28);
}

void Scrubber::setMarks(std::vector<int32_t> marks) {
    marks_ = std::move(marks);
    update();
}

void Scrubber::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    // With no marks, or a range of a single value, there is nothing to draw, and the division
    // below would be by zero.
    if (marks_.empty() || maximum() <= minimum()) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle inside the groove's left edge across the
    // groove's width less one handle. Marks use the same span, so each one sits under the handle's
    // position for its frame.
    const int left = groove.left() + handle.width() / 2, span = groove.width() - handle.width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(QColor(0xf0, 0xc0, 0x30));
    for (int32_t m : marks_) {
        // Linear map from frame to x: with range 0..99, left 10 and span 198, frame 50 lands at 10
        // + 50 × 198 / 99 = 110.
        const double x = left + static_cast<double>(m - minimum()) * span / (maximum() - minimum());
        const double y = height() - 6;
        // A diamond 10 pixels across, centred 6 pixels above the bottom edge.
        QPolygonF diamond{{x, y - 5}, {x + 5, y}, {x, y + 5}, {x - 5, y}};
        p.drawPolygon(diamond);
    }
}

Timeline::Timeline(QWidget* parent) : QWidget(parent) {
    setObjectName("timeline");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    auto button = [&](const QString& name, const QString& text, const QString& tip, auto action) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    button("startButton", QStringLiteral("|◀"), tr("Go to start (Home)"), [this] { go(0); });
    // Back and forward step from the scrubber's value, which is the frame last given to setFrame.
    button("backButton", QStringLiteral("◀|"), tr("One frame back (Page Up)"), [this] { go(scrubber_->value() - 1); });
    playButton_ = button("playButton", QStringLiteral("▶"), tr("Play or pause (Space)"), [this] {
        if (onPlay) onPlay(!playing_);
    });
    button("forwardButton", QStringLiteral("|▶"), tr("One frame on (Page Down)"), [this] { go(scrubber_->value() + 1); });
    button("endButton", QStringLiteral("▶|"), tr("Go to end (End)"), [this] { go(duration_ - 1); });
    frameBox_ = new QSpinBox(this);
    frameBox_->setObjectName("frameBox");
    frameBox_->setToolTip(tr("Current frame"));
    // valueChanged fires only on Enter or when focus leaves, not on each digit typed.
    frameBox_->setKeyboardTracking(false);
    row->addWidget(frameBox_);
    scrubber_ = new Scrubber(this);
    row->addWidget(scrubber_, 1);
    timeLabel_ = new QLabel(this);
    row->addWidget(timeLabel_);
    rateLabel_ = new QLabel(this);
    rateLabel_->setObjectName("rateLabel");
    rateLabel_->setMinimumWidth(150);
    row->addWidget(rateLabel_);
    connect(scrubber_, &QSlider::valueChanged, this, [this](int v) { go(v); });
    connect(frameBox_, &QSpinBox::valueChanged, this, [this](int v) { go(v); });
}

// Clamps to 0..duration_ − 1. duration_ is at least 1, so the range is never empty: with 120
// frames, −1 becomes 0 and 200 becomes 119. The widgets change only when the owner calls setFrame.
void Timeline::go(int32_t frame) {
    frame = std::clamp(frame, 0, duration_ - 1);
    if (onFrame) onFrame(frame);
}

void Timeline::setDuration(int32_t frames, double fps) {
    duration_ = std::max(1, frames);
    fps_ = fps;
    // The blockers keep the value clamping done by setRange from firing valueChanged into go.
    QSignalBlocker a(scrubber_), b(frameBox_);
    scrubber_->setRange(0, duration_ - 1);
    frameBox_->setRange(0, duration_ - 1);
    // Reapplies the slider's value, already clamped by setRange, so the spin box and the label
    // follow the new range.
    setFrame(scrubber_->value());
}

void Timeline::setFrame(int32_t frame) {
    QSignalBlocker a(scrubber_), b(frameBox_);
    scrubber_->setValue(frame);
    frameBox_->setValue(frame);
    // An fps of zero or less shows 0 seconds instead of dividing; frame 45 at 30 fps shows 1.50 s.
    const double seconds = fps_ > 0 ? frame / fps_ : 0;
    timeLabel_->setText(QStringLiteral("%1 / %2  (%3 s at %4 fps)")
                            .arg(frame)
                            .arg(duration_ - 1)
                            .arg(seconds, 0, 'f', 2)
                            .arg(fps_, 0, 'g', 6));
}

void Timeline::setPlaying(bool playing) {
    playing_ = playing;
    // The button shows the action a click would take: pause while playing, play while stopped.
    playButton_->setText(playing ? QStringLiteral("❚❚") : QStringLiteral("▶"));
}

void Timeline::setRate(const QString& text) { rateLabel_->setText(text); }

}  // namespace zolview
