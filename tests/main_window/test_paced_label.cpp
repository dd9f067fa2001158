// The counters label: its text follows every change at once, it draws itself once per frame with
// the latest text, and drawing it does not draw the window beneath it.
#include "app/mainwindow.h"
#include "app/paced_label.h"
#include "core/ui/frame_pacer.h"
#include "tests/harness/event_count.h"

#include <QLCDNumber>
#include <QtTest>

#include <memory>

class test_paced_label : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> parent;
    paced_label* label = nullptr;

private slots:
    void init() {
        parent = std::make_unique<QWidget>();
        parent->resize(300, 60);
        label = new paced_label(parent.get());
        label->setText(QStringLiteral("start"));
        label->setGeometry(10, 10, 200, 20);
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent.get()));
        QTRY_VERIFY(label->frames() > 0);
    }
    void cleanup() { parent.reset(); }

    void changes_within_a_frame_draw_once_with_the_latest_text() {
        zrb_test::event_count beneath(QEvent::Paint);
        beneath.watch(parent.get());
        label->set_frame_interval(60 * 1000); // no frame comes due during the changes
        QCoreApplication::processEvents();
        const int frames = label->frames();
        for (int i = 1; i <= 100; ++i) {
            label->set_text(QStringLiteral("Пакетов всего: %1").arg(i));
            QCOMPARE(label->text(), QStringLiteral("Пакетов всего: %1").arg(i));
            QCoreApplication::processEvents();
        }
        QCOMPARE(label->frames(), frames);

        // The frame that was due draws the last text, once; the window beneath is not drawn.
        label->set_frame_interval(0);
        QTRY_COMPARE(label->frames(), frames + 1);
        QTest::qWait(50);
        QCOMPARE(label->frames(), frames + 1);
        QCOMPARE(beneath.count, 0);
        QImage shown = label->grab().toImage();
        paced_label reference;
        reference.setText(QStringLiteral("Пакетов всего: 100"));
        reference.resize(label->size());
        QCOMPARE(shown, reference.grab().toImage());
    }

    void same_text_schedules_nothing() {
        label->set_frame_interval(0);
        QTest::qWait(20);
        const int frames = label->frames();
        label->set_text(label->text());
        QTest::qWait(20);
        QCOMPARE(label->frames(), frames);
    }

    // Other causes of drawing (exposure, a resize) draw the label as any widget.
    void drawn_when_the_window_needs_it() {
        const int frames = label->frames();
        label->resize(220, 24);
        QTRY_VERIFY(label->frames() > frames);
    }

    // With another fast display on the window, the label draws in the display's frames: the
    // window makes one pass for both.
    void drawn_in_the_frames_of_the_other_displays() {
        auto* lcd = new QLCDNumber(6, parent.get());
        lcd->setGeometry(220, 10, 70, 40);
        lcd->show();
        label->set_frame_interval(50); // its own pace, out of step with the frames
        QTest::qWait(100);
        zrb_test::event_count window_passes(QEvent::UpdateRequest);
        window_passes.watch(parent.get());
        const int label_frames = label->frames();
        int value = 0;
        QTimer changes;
        connect(&changes, &QTimer::timeout, [&] {
            ++value;
            frame_pacer::lcd(lcd, value);
            label->set_text(QStringLiteral("Пакетов всего: %1").arg(value));
        });
        changes.start(10);
        QTest::qWait(600);
        changes.stop();
        QTest::qWait(3 * frame_pacer::frame_ms);
        const int lcd_frames = frame_pacer::of(lcd)->frames();
        QVERIFY(lcd_frames >= 3 && label->frames() - label_frames >= 3);
        QVERIFY2(window_passes.count <= lcd_frames + 1,
                 qPrintable(QStringLiteral("%1 passes, %2 display frames, %3 label frames")
                                .arg(window_passes.count)
                                .arg(lcd_frames)
                                .arg(label->frames() - label_frames)));
        QCOMPARE(label->text(), QStringLiteral("Пакетов всего: %1").arg(value));
    }

    void the_main_windows_counters_label() {
        MainWindow window;
        window.get_poll_timer()->stop();
        auto* counters = window.findChild<paced_label*>(QStringLiteral("ConnectionStatus_TxtLb"));
        QVERIFY(counters);
        QVERIFY(counters->autoFillBackground()); // opaque
        window.screen_update();
        QCOMPARE(counters->text(),
                 QStringLiteral("Пакетов всего: 0, из них с ошибкой: 0, макс. серия ошибок: 0"));
    }
};

QTEST_MAIN(test_paced_label)
#include "test_paced_label.moc"
