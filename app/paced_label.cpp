#include "app/paced_label.h"

#include "core/ui/frame_pacer.h"

#include <QTimerEvent>

paced_label::paced_label(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(true);
    // Counts, never markup: a change of text need not be looked at for it.
    setTextFormat(Qt::PlainText);
}

void paced_label::set_text(const QString& new_text) {
    if (new_text == text())
        return;
    // QLabel would schedule a repaint for every change; the frame timer schedules one instead.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(new_text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (!frame_timer.isActive())
        schedule_frame();
}

void paced_label::set_frame_interval(int ms) {
    frame_ms = ms;
    if (frame_timer.isActive())
        schedule_frame();
}

void paced_label::schedule_frame() {
    // A frame interval after the last one, or at once when that is past.
    const qint64 since = since_frame.isValid() ? since_frame.elapsed() : qint64(frame_ms);
    frame_timer.start(int(qBound<qint64>(0, frame_ms - since, frame_ms)), Qt::PreciseTimer, this);
}

void paced_label::timerEvent(QTimerEvent* event) {
    if (event->timerId() != frame_timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    frame_timer.stop();
    // In the same pass as the other fast displays: the window draws once for all of them.
    frame_pacer::draw_with_next_frame(this);
}

void paced_label::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    ++drawn;
    since_frame.start();
}
