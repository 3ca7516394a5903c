// The frame over a checkerboard (the frame is transparent where the effect
// draws nothing), fitted to the window or at 100% of the composition's
// pixels whatever the resolution it was rendered at. A click can pick a
// point in layer pixels.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace zolview {

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    // `image` is at 1/downsample of the composition's `compWidth` x `compHeight`.
    void setFrame(const QImage& image, int compWidth, int compHeight);
    void setFit(bool fit);
    bool fit() const { return fit_; }
    // The next click goes to `pick` in layer pixels, then picking ends.
    void pickPoint(std::function<void(double x, double y)> pick);
    QSize sizeHint() const override;
    // Where the composition lies in the widget.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
    int compWidth_ = 0, compHeight_ = 0;
    bool fit_ = true;
    QPixmap checker_;
    std::function<void(double, double)> pick_;
};

}  // namespace zolview
