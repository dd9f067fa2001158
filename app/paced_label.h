#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QLabel>

// A label whose text changes on every poll tick, far more often than anyone can read it. The
// text is taken at once (text() always tells the latest), but the label draws itself at most
// once per frame interval, 40 ms (25 frames a second) unless set otherwise, with the latest text,
// and then with the next frame of the other fast displays (one window pass for all of them).
// It fills its own background, so drawing it never makes its parent draw beneath it.
class paced_label : public QLabel {
    Q_OBJECT

public:
    static constexpr int default_frame_ms = 40;

    explicit paced_label(QWidget* parent = nullptr);

    // Takes the text; the label shows it with its next frame.
    void set_text(const QString& text);
    // Also reschedules a frame that is due.
    void set_frame_interval(int ms);

    // Times the label has been drawn.
    int frames() const { return drawn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void schedule_frame();

    QBasicTimer frame_timer;
    QElapsedTimer since_frame;
    int frame_ms = default_frame_ms;
    int drawn = 0;
};
