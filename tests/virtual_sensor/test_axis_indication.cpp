// The axis indication window and its rows alone: rows following the axis count, button states and
// status texts from the device's words, the signals the buttons send, and exact coordinates.
#include "core/ui/axis_indication_wnd.h"
#include "core/ui/axis_widget.h"

#include <QComboBox>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

using __zrb_m_sensor::__SENS_DATA_TYPEDEF;
using axis_status = __zrb_m_virtual_sensor::__VIRTUAL_AXIS_STATUS::__TYPEDEF;

Q_DECLARE_METATYPE(__zrb_m_sensor::__G_SYSTEM::__TYPEDEF)

namespace {

// Finds a descendant by object name at any depth; Qt returns nullptr when no object has that name,
// and the tests dereference the result without checking it.
template <class T> T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// What an LCD of the same size and digit count shows for `text`.
QImage lcd_picture(QLCDNumber* like, const QString& text) {
    // Builds a separate LCD with the same digit count, segment style, mode and size, so its
    // rendering of the expected text can be compared pixel by pixel with the real one; both images
    // are converted to RGB32 so the QImage comparison does not depend on the grab format.
    QLCDNumber reference;
    reference.setDigitCount(like->digitCount());
    reference.setSegmentStyle(like->segmentStyle());
    reference.setMode(like->mode());
    reference.resize(like->size());
    reference.display(text);
    return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class test_axis_indication : public QObject {
    Q_OBJECT

private slots:
    // Runtime registration, done before any spy on set_g_system is created in
    // buttons_send_signals.
    void initTestCase() { qRegisterMetaType<__zrb_m_sensor::__G_SYSTEM::__TYPEDEF>(); }

    // Rows are added with axis numbers counting on and removed from the last one; data for an
    // axis without a row goes nowhere.
    void rows_follow_the_axis_count() {
        axis_indication_wnd w;
        w.set_axis_num(3);
        QCOMPARE(w.row_count(), 3);
        QList<axis_widget*> rows;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(w.row(i)->get_axis_number()), i);
            QCOMPARE(w.row(i)->parentWidget(), &w);
            rows << w.row(i);
        }
        QPointer<axis_widget> second = rows[1], third = rows[2];
        w.set_axis_num(1);
        QCOMPARE(w.row_count(), 1);
        QVERIFY(second.isNull() && third.isNull());
        // The surviving row is the same object, so shrinking does not rebuild the rows that are
        // kept.
        QCOMPARE(w.row(0), rows[0]);
        w.set_axis_num(1);
        QCOMPARE(w.row(0), rows[0]);
        QCOMPARE(w.findChildren<axis_widget*>().size(), 1);

        w.set_coordinate(1, __SENS_DATA_TYPEDEF{77, 0x0200});
        w.set_status(5, axis_status(2));
        QCOMPARE(w.row(0)->get_coordinate(), qint64(0));
        QCOMPARE(child<QLabel>(w.row(0), "Status_Lbl")->text(), QStringLiteral("TextLabel"));
        w.set_coordinate(0, __SENS_DATA_TYPEDEF{77, 0x0200});
        QCOMPARE(w.row(0)->get_coordinate(), qint64(77));

        // Grown again: the new rows are fresh and wired like the first ones.
        w.set_axis_num(2);
        // Spy created only after growing, so it counts just the click below.
        QSignalSpy offset(&w, &axis_indication_wnd::set_offset);
        // Status word 0 leaves the offset button enabled (see the "nothing" row in the data
        // below), so the click reaches the signal.
        w.set_coordinate(1, __SENS_DATA_TYPEDEF{1, 0});
        child<QPushButton>(w.row(1), "SetOffset_Btn")->click();
        QCOMPARE(offset.size(), 1);
        QCOMPARE(offset[0][0].value<quint8>(), quint8(1));
        // The offset argument is 0, not the coordinate 1 that was just set.
        QCOMPARE(offset[0][1].value<qint64>(), qint64(0));
    }

    void buttons_follow_the_status_word_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("search_text");
        QTest::addColumn<bool>("search_enabled");
        QTest::addColumn<bool>("offset_enabled");
        const QString start = QStringLiteral("Поиск реф. метки"), stop = QStringLiteral("Остановить поиск");
        // 0xFFFF is handled as "no data" even though bits 0x0800 and 0x0200 are set: both buttons
        // are off. Otherwise 0x0800 selects the stop text and 0x0200 enables search; 0xF5FF has
        // neither bit, so search stays disabled.
        QTest::newRow("no data") << 0xFFFF << start << false << false;
        QTest::newRow("searching, can search") << 0x0A00 << stop << true << true;
        QTest::newRow("searching") << 0x0800 << stop << true << true;
        QTest::newRow("can search") << 0x0200 << start << true << true;
        QTest::newRow("nothing") << 0x0000 << start << false << true;
        QTest::newRow("other bits") << 0xF5FF << start << false << true;
    }
    void buttons_follow_the_status_word() {
        QFETCH(int, word);
        QFETCH(QString, search_text);
        QFETCH(bool, search_enabled);
        QFETCH(bool, offset_enabled);
        axis_widget row(nullptr, 4);
        // From the opposite state first, so that every property has to change.
        row.set_coordinate(__SENS_DATA_TYPEDEF{5, quint16(word == 0xFFFF ? 0x0800 : 0xFFFF)});
        row.set_coordinate(__SENS_DATA_TYPEDEF{5, quint16(word)});
        auto* search = child<QPushButton>(&row, "RefSearch_Btn");
        QCOMPARE(search->text(), search_text);
        QCOMPARE(search->isEnabled(), search_enabled);
        QCOMPARE(child<QPushButton>(&row, "SetOffset_Btn")->isEnabled(), offset_enabled);
        // get_status returns the raw word unchanged, including 0xFFFF.
        QCOMPARE(row.get_status(), quint16(word));
    }

    void status_texts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Codes 0 to 6 each have their own text; 7, 8 and 255 all fall back to the same text for
        // an unknown code.
        QTest::newRow("0") << 0 << "нет соединения";
        QTest::newRow("1") << 1 << "ошибка";
        QTest::newRow("2") << 2 << "нормальный";
        QTest::newRow("3") << 3 << "ожидание установки смещения";
        QTest::newRow("4") << 4 << "ожидание старта поиска реф.метки";
        QTest::newRow("5") << 5 << "ожидание остановки поиска реф.метки";
        QTest::newRow("6") << 6 << "ожидание смены СО";
        QTest::newRow("7") << 7 << "неверный";
        QTest::newRow("8") << 8 << "неверный";
        QTest::newRow("255") << 255 << "неверный";
    }
    void status_texts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        axis_indication_wnd w;
        w.set_axis_num(1);
        w.set_status(0, axis_status(code));
        // The label shows a fixed prefix followed by the text for the code.
        QCOMPARE(child<QLabel>(w.row(0), "Status_Lbl")->text(), QStringLiteral("Статус: ") + text);
    }

    // Each row's buttons reach the window's signals with the row's axis; the window's own buttons
    // send the global offset and the coordinate system as 1 to 3.
    void buttons_send_signals() {
        axis_indication_wnd w;
        w.set_axis_num(3);
        QSignalSpy start(&w, &axis_indication_wnd::start_ref_search);
        QSignalSpy stop(&w, &axis_indication_wnd::stop_ref_search);
        QSignalSpy offset(&w, &axis_indication_wnd::set_offset);
        QSignalSpy all(&w, &axis_indication_wnd::set_offset_all);
        QSignalSpy system(&w, &axis_indication_wnd::set_g_system);
        // With status 0x0200 the button offers to start the search, so this click sends
        // start_ref_search; after 0x0800 the same button sends stop_ref_search instead.
        w.set_coordinate(2, __SENS_DATA_TYPEDEF{-9, 0x0200});
        child<QPushButton>(w.row(2), "RefSearch_Btn")->click();
        w.set_coordinate(2, __SENS_DATA_TYPEDEF{-9, 0x0800});
        child<QPushButton>(w.row(2), "RefSearch_Btn")->click();
        w.set_coordinate(1, __SENS_DATA_TYPEDEF{-9, 0});
        child<QPushButton>(w.row(1), "SetOffset_Btn")->click();
        QCOMPARE(start.size(), 1);
        // Both search signals carry the row's index 2 as the axis.
        QCOMPARE(start[0][0].value<quint8>(), quint8(2));
        QCOMPARE(stop.size(), 1);
        QCOMPARE(stop[0][0].value<quint8>(), quint8(2));
        QCOMPARE(offset.size(), 1);
        QCOMPARE(offset[0][0].value<quint8>(), quint8(1));
        QCOMPARE(offset[0][1].value<qint64>(), qint64(0));

        child<QPushButton>(&w, "SetGlobalOffset_Btn")->click();
        QCOMPARE(all.size(), 1);
        auto* combo = child<QComboBox>(&w, "GSysSelect_CmbBx");
        QCOMPARE(combo->count(), 3);
        for (int i = 0; i < 3; ++i) {
            combo->setCurrentIndex(i);
            child<QPushButton>(&w, "GSysSet_Btn")->click();
        }
        QCOMPARE(system.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(int(system[i][0].value<__zrb_m_sensor::__G_SYSTEM::__TYPEDEF>()), i + 1);
        // The expected text begins with a Latin 'c' followed by Cyrillic letters, matching the
        // label character for character.
        QCOMPARE(child<QLabel>(&w, "label")->text(),
                 QString(QLatin1Char('c')) + QStringLiteral("истему отсчета:"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Индикация"));
    }

    // The coordinate display shows the 64-bit value's own digits: through a double, 2^53 + 1
    // would show as …992. The status display shows the word in base 2.
    void coordinates_are_exact_data() {
        QTest::addColumn<qint64>("coordinate");
        // 2^53 + 1 = 9007199254740993 becomes 9007199254740992 as a double. The maximum,
        // 9223372036854775807, rounds up to 9223372036854775808. The minimum, -2^63, is exact as a
        // double, and so is -42.
        QTest::newRow("2^53 + 1") << qint64((1LL << 53) + 1);
        QTest::newRow("minimum") << std::numeric_limits<qint64>::min();
        QTest::newRow("maximum") << std::numeric_limits<qint64>::max();
        QTest::newRow("small negative") << qint64(-42);
    }
    void coordinates_are_exact() {
        QFETCH(qint64, coordinate);
        axis_widget row(nullptr, 0);
        // Shown with a real size so the grabbed LCD actually draws its digits.
        row.resize(700, 120);
        row.show();
        row.set_coordinate(__SENS_DATA_TYPEDEF{coordinate, 0x0A05});
        auto* lcd = child<QLCDNumber>(&row, "SensorCoordinate_LcdNbr");
        // 32 digits are enough for the 20 characters of the minimum value, including its sign.
        QCOMPARE(lcd->digitCount(), 32);
        const QImage shown = lcd->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, lcd_picture(lcd, QString::number(coordinate)));
        const QString through_double = QString::number(double(coordinate), 'f', 0);
        // The negative check runs only when the double rounding changes the text, so it is skipped
        // for the minimum and -42.
        if (through_double != QString::number(coordinate))
            QVERIFY(shown != lcd_picture(lcd, through_double));
        auto* status = child<QLCDNumber>(&row, "SensorStatus_LcdNbr");
        QCOMPARE(status->mode(), QLCDNumber::Bin);
        QCOMPARE(status->digitCount(), 16);
        QCOMPARE(status->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 lcd_picture(status, QStringLiteral("101000000101")));
    }
};

// QTEST_MAIN creates the application and runs every private slot, feeding each *_data table to its
// test. The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(test_axis_indication)
#include "test_axis_indication.moc"
