// The timeline: the current frame, a scrubber with the selected
// parameter's keyframes as marks, step, start and end, play and pause, and
// how fast playing goes.
#pragma once

#include <QSlider>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QSpinBox;
class QToolButton;

namespace zolview {

class Scrubber : public QSlider {
    Q_OBJECT
public:
    explicit Scrubber(QWidget* parent = nullptr);
    void setMarks(std::vector<int32_t> marks);
    const std::vector<int32_t>& marks() const { return marks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int32_t> marks_;
};

class Timeline : public QWidget {
    Q_OBJECT
public:
    explicit Timeline(QWidget* parent = nullptr);
    void setDuration(int32_t frames, double fps);
    void setFrame(int32_t frame);
    void setMarks(std::vector<int32_t> marks) { scrubber_->setMarks(std::move(marks)); }
    void setPlaying(bool playing);
    void setRate(const QString& text);
    Scrubber* scrubber() { return scrubber_; }

    std::function<void(int32_t)> onFrame;
    std::function<void(bool)> onPlay;

private:
    void go(int32_t frame);
    Scrubber* scrubber_;
    QSpinBox* frameBox_;
    QLabel* timeLabel_;
    QLabel* rateLabel_;
    QToolButton* playButton_;
    int32_t duration_ = 1;
    double fps_ = 30;
    bool playing_ = false;
};

}  // namespace zolview
