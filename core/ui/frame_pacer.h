#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

class QLCDNumber;
class QLabel;
class QWidget;

// A display whose value changes on every poll tick, far more often than anyone can read it. The
// new value goes into the widget at once (the widget always tells the latest), but the widget is
// drawn with the next frame: frames come at most once per 40 ms (25 a second), at once when the
// last one is longer ago, and every paced widget changed meanwhile is drawn in the same frame, so
// that the window draws once for all of them. A value equal to the one the widget holds draws
// nothing. Works on any widget of a form:
//
//   frame_pacer::lcd(ui->Sensor_ResultDisplay_Lcd, text);
//   frame_pacer::label(ui->Status_Txt, text);
//   frame_pacer::of(widget)->change(key, [&] { ... });   // key: what the widget is to show
//
// An LCD or label set through lcd() or label() fills its background, from its first frame, with
// the colour it sits on (where that is one colour), so that the widgets beneath it are not drawn
// with it. The pacer is a child of its widget, made on first use, and goes with it.
class frame_pacer : public QObject {
    Q_OBJECT

public:
    static constexpr int frame_ms = 40;

    // The widget's pacer, made on first use.
    static frame_pacer* of(QWidget* widget);

    // Shows a text on an LCD, with `digits` digits or as many as the text has if more; with digits
    // below 0 the display keeps its digit count unless the text needs more.
    static void lcd(QLCDNumber* display, const QString& text, int digits = -1);
    // A number in the display's own mode (decimal, binary ...).
    static void lcd(QLCDNumber* display, int value);
    // A label's text (whoever else sets it).
    static void label(QLabel* label, const QString& text);
    // Gives a label whose text changes often the size of the widest of `texts`, fixed, so that a
    // change of its text makes its window lay itself out again no more.
    static void fix_label_size(QLabel* label, const QStringList& texts);
    // Draws the widget with the next frame (a widget that paces its changes itself, so that it
    // draws in the same pass as the others).
    static void draw_with_next_frame(QWidget* widget);

    // Runs `apply` (which changes the widget and would draw it at once) when `key` differs from
    // the last one given; the widget is drawn with the next frame. Every change of the widget's
    // value then goes through the pacer, or the key would be stale.
    template <class Apply> void change(const QString& key, Apply&& apply) {
        if (has_key && key == shown_key)
            return;
        shown_key = key;
        has_key = true;
        draw_later(std::forward<Apply>(apply));
    }

    // Runs `apply` at once, the widget is drawn with the next frame (the caller knows that the
    // value changed).
    template <class Apply> void draw_later(Apply&& apply) {
        const bool held = hold_updates();
        apply();
        release_updates(held);
        request_frame();
    }

    // Times the widget has been drawn since the pacer was made.
    int frames() const { return drawn; }
    // True while a change waits for its frame.
    bool frame_due() const;

    // Called by the frame clock just before the widget is drawn.
    void before_frame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frame_pacer(QWidget* widget);
    // The pacer of a display the kit fills: it draws its own background.
    static frame_pacer* of_display(QWidget* display);
    bool hold_updates();
    void release_updates(bool held);
    void request_frame();

    QWidget* const widget;
    QString shown_key;
    bool has_key = false;
    bool fill_open = false; // a display whose fill is still to be decided
    int drawn = 0;
};
