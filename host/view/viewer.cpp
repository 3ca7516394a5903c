/*
 * Paints the composition's frame over a tiled checkerboard, either scaled to fit the widget or
 * pinned at the composition's own pixel size, and turns one left click into composition
 * coordinates. setFrame stores the image and the composition size, and frameRect derives from them
 * where the frame lies. Painting and clicks both use frameRect, so the drawn frame and the picked
 * point always agree. In fixed mode the widget's size follows the composition only when that size
 * changes.
 */
#include "host/view/viewer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zolview {

// A 16x16 tile with two darker 8x8 squares in opposite corners; a brush tiles it into a
// checkerboard.
Viewer::Viewer(QWidget* parent) : QWidget(parent), checker_(16, 16) {
    setObjectName("viewer");
    checker_.fill(QColor(0x99, 0x99, 0x99));
    QPainter p(&checker_);
    p.fillRect(0, 0, 8, 8, QColor(0x66, 0x66, 0x66));
    p.fillRect(8, 8, 8, 8, QColor(0x66, 0x66, 0x66));
    setMinimumSize(160, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Viewer::setFrame(const QImage& image, int compWidth, int compHeight) {
    // Only a new composition size resizes the widget; a new image at the same size, such as
    // another downsample, leaves the size alone.
    const bool resized = compWidth != compWidth_ || compHeight != compHeight_;
    image_ = image;
    compWidth_ = compWidth;
    compHeight_ = compHeight;
    if (resized && !fit_) setFixedSize(compWidth_, compHeight_);
    update();
}

void Viewer::setFit(bool fit) {
    fit_ = fit;
    if (fit) {
        setMinimumSize(160, 90);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (compWidth_ > 0) {
        setFixedSize(compWidth_, compHeight_);
    }
    updateGeometry();
    update();
}

void Viewer::pickPoint(std::function<void(double, double)> pick) {
    pick_ = std::move(pick);
    setCursor(pick_ ? Qt::CrossCursor : Qt::ArrowCursor);
}

QSize Viewer::sizeHint() const {
    if (!fit_ && compWidth_ > 0) return {compWidth_, compHeight_};
    return {640, 360};
}

QRectF Viewer::frameRect() const {
    if (compWidth_ <= 0 || compHeight_ <= 0) return {};
    if (!fit_) return QRectF(0, 0, compWidth_, compHeight_);
    // Worked example: an 800x360 widget and a 1920x1080 composition give a scale of min(0.417,
    // 0.333) = 1/3, a 640x360 frame, and an 80-pixel margin on each side.
    const double scale = std::min(static_cast<double>(width()) / compWidth_, static_cast<double>(height()) / compHeight_);
    const double w = compWidth_ * scale, h = compHeight_ * scale;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void Viewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1e, 0x1e, 0x1e));
    const QRectF r = frameRect();
    if (r.isEmpty()) return;
    p.save();
    // The tiles start at the frame's corner, not the widget's, so the pattern stays put when the
    // frame moves.
    p.setBrushOrigin(r.topLeft());
    p.fillRect(r, QBrush(checker_));
    p.restore();
    if (!image_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(r, image_);
    }
}

void Viewer::mousePressEvent(QMouseEvent* event) {
    if (!pick_ || event->button() != Qt::LeftButton) return;
    const QRectF r = frameRect();
    if (!r.contains(event->position())) return;
    // This inverts frameRect: with the frame at left 80 and 640 wide for 1920 pixels, a click at
    // x=400 maps to (400-80)*1920/640 = 960.
    const double x = (event->position().x() - r.left()) * compWidth_ / r.width();
    const double y = (event->position().y() - r.top()) * compHeight_ / r.height();
    // The callback is taken out and picking is cleared before the call, so the callback can start
    // a new pick.
    auto pick = std::move(pick_);
    pickPoint({});
    pick(x, y);
}

}  // namespace zolview
