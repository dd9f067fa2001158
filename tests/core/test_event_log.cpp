/*
 * Tests the event_log singleton: a ring of pending entries filled by write and emptied by take,
 * the static line format and the colour for each level. The instance persists between test
 * functions, so init resets it before each one. drain reads every pending entry's text, oldest
 * first, until take returns false. The ring holds 50 entries; when it is full a new write is
 * dropped, and later writes are accepted again once space is free.
 */
#include "core/event_log.h"

#include <QtTest>

class test_event_log : public QObject {
    Q_OBJECT
private:
    // Takes entries until take returns false, so the ring is empty afterwards and the texts come
    // back in write order.
    static QStringList drain() {
        QStringList texts;
        event_log_entry e;
        while (event_log::instance().take(e))
            texts << e.text;
        return texts;
    }

private slots:
    // The singleton keeps entries and its read position between test functions; resetting here
    // makes each test start from an empty ring.
    void init() { event_log::instance().reset(); }

    void full_ring_drops_the_newest() {
        // 51 writes into a ring of 50: writes "0" to "49" are kept and the 51st, "50", is dropped,
        // not the oldest entry.
        for (int i = 0; i < 51; ++i)
            event_log::instance().write(QString::number(i), 1);
        QCOMPARE(int(event_log::instance().pending()), 50);
        const QStringList texts = drain();
        QCOMPARE(texts.size(), 50);
        QCOMPARE(texts.first(), QStringLiteral("0"));
        QCOMPARE(texts.last(), QStringLiteral("49"));
        // the dropped message is gone for good, and the ring takes messages again
        event_log::instance().write("after", 1);
        QCOMPARE(drain(), QStringList{"after"});
    }

    void ring_wraps_in_write_order() {
        // 49 writes followed by a drain leave the read position at slot 49 of 50.
        for (int i = 0; i < 49; ++i)
            event_log::instance().write("x", 1);
        drain();
        QCOMPARE(int(event_log::instance().first()), 49);
        // "a" fills slot 49 and "b" wraps round to slot 0; after the drain the read position is
        // (49 + 2) mod 50 = 1.
        event_log::instance().write("a", 1);
        event_log::instance().write("b", 1);
        QCOMPARE(drain(), (QStringList{"a", "b"}));
        QCOMPARE(int(event_log::instance().first()), 1);
    }

    void line_form_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // Hours, minutes and seconds are padded to two digits, a tab separates time and text, a
        // newline ends the line, and Cyrillic text passes through unchanged.
        QTest::newRow("padded") << QTime(9, 5, 7) << QString::fromUtf8("Запуск программы")
                                << QString::fromUtf8("09:05:07\tЗапуск программы\n");
        QTest::newRow("empty text") << QTime(23, 59, 0) << QString() << QString("23:59:00\t\n");
        // format_line inserts the text as it is, so %1 and %2 are not replaced.
        QTest::newRow("placeholders in the text stay")
            << QTime(0, 0, 0) << QString("%1 %2") << QString("00:00:00\t%1 %2\n");
    }
    void line_form() {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QFETCH(QString, line);
        event_log_entry e;
        e.time = time;
        e.text = text;
        QCOMPARE(event_log::format_line(e), line);
    }

    void time_is_that_of_the_write() {
        event_log::instance().write("t", 2);
        const QTime written = QTime::currentTime();
        // The sleep separates the write from the take by more than a second, so a time taken at
        // take would miss the 1000 ms window.
        QTest::qSleep(1100);
        event_log_entry e;
        QVERIFY(event_log::instance().take(e));
        QVERIFY(qAbs(e.time.msecsTo(written)) < 1000);
        QCOMPARE(e.level, 2);
    }

    void level_colours() {
        QCOMPARE(event_log::level_color(0), QColor(Qt::blue));
        QCOMPARE(event_log::level_color(1), QColor(Qt::black));
        QCOMPARE(event_log::level_color(2), QColor(Qt::darkGreen));
        QCOMPARE(event_log::level_color(3), QColor(Qt::red));
        // A level outside 0 to 3 falls back to black, the same colour as level 1.
        QCOMPARE(event_log::level_color(7), QColor(Qt::black));
    }
};

QTEST_APPLESS_MAIN(test_event_log)
#include "test_event_log.moc"
