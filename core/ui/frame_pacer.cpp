#include "core/ui/frame_pacer.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QTimerEvent>
#include <QVector>

namespace {

// The one frame clock of the program: it draws the widgets changed since the last frame.
class frame_clock : public QObject {
public:
    static frame_clock& instance() {
        // A child of the application, so that it goes with it (tests make more than one).
        static QPointer<frame_clock> clock;
        if (!clock)
            clock = new frame_clock(QCoreApplication::instance());
        return *clock;
    }

    void request(QWidget* widget) {
        if (!due.contains(widget))
            due.append(widget);
        if (timer.isActive())
            return;
        const qint64 since = last_frame.isValid() ? last_frame.elapsed() : qint64(frame_pacer::frame_ms);
        timer.start(int(qBound<qint64>(0, frame_pacer::frame_ms - since, frame_pacer::frame_ms)),
                    Qt::PreciseTimer, this);
    }

    bool is_due(const QWidget* widget) const {
        for (const QPointer<QWidget>& w : due)
            if (w == widget)
                return true;
        return false;
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        timer.stop();
        last_frame.start();
        const QVector<QPointer<QWidget>> drawn = std::move(due);
        due.clear();
        // All in one pass: the window draws once for every widget changed.
        for (const QPointer<QWidget>& w : drawn)
            if (w) {
                if (auto* pacer = w->findChild<frame_pacer*>(QString(), Qt::FindDirectChildrenOnly))
                    pacer->before_frame();
                w->update();
            }
    }

private:
    explicit frame_clock(QObject* parent) : QObject(parent) {}

    QBasicTimer timer;
    QElapsedTimer last_frame;
    QVector<QPointer<QWidget>> due;
};

// The colour of what lies beneath `display` when it is one colour there: the widgets under it
// drawn as Qt draws them for a see-through display (from the nearest one that fills its background,
// or the window, down to the display's parent), without their children. Invalid where they draw
// more than one colour there (a group box's title, a frame's edge, a picture) or the display is
// not laid out yet: the display then stays see-through.
QColor colour_beneath(QWidget* display) {
    QVector<QWidget*> beneath;
    for (QWidget* w = display->parentWidget(); w; w = w->parentWidget()) {
        beneath.prepend(w);
        if (w->isWindow() || w->autoFillBackground())
            break;
    }
    if (beneath.isEmpty() || display->size().isEmpty())
        return QColor();
    QImage image(display->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    for (QWidget* w : beneath) {
        const QRect area(display->mapTo(w, QPoint(0, 0)), display->size());
        if (!w->rect().contains(area))
            return QColor();
        w->render(&image, QPoint(), QRegion(area), flags);
        flags = QWidget::RenderFlags();
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return QColor();
    return qAlpha(first) == 255 ? QColor(first) : QColor();
}

} // namespace

frame_pacer::frame_pacer(QWidget* widget) : QObject(widget), widget(widget) {
    widget->installEventFilter(this);
}

frame_pacer* frame_pacer::of(QWidget* widget) {
    frame_pacer* pacer = widget->findChild<frame_pacer*>(QString(), Qt::FindDirectChildrenOnly);
    return pacer ? pacer : new frame_pacer(widget);
}

frame_pacer* frame_pacer::of_display(QWidget* display) {
    frame_pacer* pacer = display->findChild<frame_pacer*>(QString(), Qt::FindDirectChildrenOnly);
    if (pacer)
        return pacer;
    pacer = new frame_pacer(display);
    // Decided with its first frame, once the display is laid out and shown.
    pacer->fill_open = true;
    return pacer;
}

void frame_pacer::before_frame() {
    if (!fill_open || !widget->isVisible())
        return;
    fill_open = false;
    // A display that does not fill its background makes the widgets beneath it draw with it on
    // every frame (the whole tab, for an LCD on a page). It fills with the colour it sits on.
    const QColor colour = colour_beneath(widget);
    if (!colour.isValid())
        return;
    if (colour != widget->palette().color(widget->backgroundRole())) {
        QPalette palette = widget->palette();
        palette.setColor(widget->backgroundRole(), colour);
        widget->setPalette(palette);
    }
    widget->setAutoFillBackground(true);
}

void frame_pacer::lcd(QLCDNumber* display, const QString& text, int digits) {
    // Too few digits would show only the text's tail.
    const int wanted =
        digits < 0 ? qMax(display->digitCount(), int(text.size())) : qMax(digits, int(text.size()));
    of_display(display)->change(QString::number(wanted) + QLatin1Char(':') + text, [&] {
        if (display->digitCount() != wanted)
            display->setDigitCount(wanted);
        display->display(text);
    });
}

void frame_pacer::lcd(QLCDNumber* display, int value) {
    of_display(display)->change(QString::number(value), [&] { display->display(value); });
}

void frame_pacer::label(QLabel* label, const QString& text) {
    // The label itself tells what it shows.
    if (label->text() == text)
        return;
    frame_pacer* pacer = of_display(label);
    pacer->has_key = false;
    pacer->change(text, [&] { label->setText(text); });
}

void frame_pacer::fix_label_size(QLabel* label, const QStringList& texts) {
    const QString kept = label->text();
    QSize size;
    for (const QString& text : texts) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    label->setText(kept);
    label->setFixedSize(size);
}

void frame_pacer::draw_with_next_frame(QWidget* widget) {
    frame_clock::instance().request(widget);
}

bool frame_pacer::frame_due() const {
    return frame_clock::instance().is_due(widget);
}

bool frame_pacer::hold_updates() {
    // QWidget::update does nothing while updates are disabled. A form that disabled them itself
    // keeps them so.
    const bool held = widget->testAttribute(Qt::WA_UpdatesDisabled);
    widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    return held;
}

void frame_pacer::release_updates(bool held) {
    widget->setAttribute(Qt::WA_UpdatesDisabled, held);
}

void frame_pacer::request_frame() {
    frame_clock::instance().request(widget);
}

bool frame_pacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget && event->type() == QEvent::Paint)
        ++drawn;
    return false;
}
