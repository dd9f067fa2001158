// The window-side pieces: on/off header, write-back of model values into editors, the submodule
// page stack and rows that follow a count.
#include "core/dummy.h"
#include "core/ui/follow_count.h"
#include "core/ui/frame_pacer.h"
#include "core/ui/on_off_header.h"
#include "core/ui/submodule_pages.h"
#include "core/ui/write_back.h"
#include "tests/harness/event_count.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <limits>

namespace {

// A submodule window as the module windows will have them.
class page_submodule : public QWidget, public __zrb_sm_dummy::CZRB_submodule_dummy {
public:
    // The page is both a widget and a submodule, which lets submodule_pages put the submodule
    // itself into the stack instead of a placeholder.
    explicit page_submodule(quint16 type_word) : CZRB_submodule_dummy(type_word, nullptr, 0, nullptr) {}
};

} // namespace

// Tests of the widget helpers, each run on bare Qt widgets without a module, device or main
// window.
class test_kit_windows : public QObject {
    Q_OBJECT

private slots:
    // Values set every 10 ms in a shown window: each display is drawn at most once per 40 ms, the
    // displays changed together are drawn in one pass of the window, the last value is drawn, an
    // equal value draws nothing, and what lies beneath the displays (the window, a group box's
    // panel) is not drawn with them: they fill their background with its colour.
    void paced_displays() {
        // The panel covers 0–200 by 0–90, and the LCD sits inside it at x 10–160. The label lies
        // below the panel, at y 100–120, directly on the window.
        QWidget window;
        window.resize(300, 130);
        auto* panel = new QGroupBox(QStringLiteral("Каналы"), &window);
        panel->setGeometry(0, 0, 200, 90);
        auto* lcd = new QLCDNumber(6, panel);
        lcd->setGeometry(10, 36, 150, 40); // within the panel, clear of its title and edges
        auto* label = new QLabel(&window);
        label->setGeometry(5, 100, 200, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        // Grabbed before any pacing so the background colours can be sampled. Point (185, 60) is
        // panel beside the LCD, and (250, 110) is window beside the label.
        const QImage shown = window.grab().toImage();
        frame_pacer::lcd(lcd, QStringLiteral("0"));
        frame_pacer::label(label, QStringLiteral("Значение: 0"));
        QTRY_VERIFY(lcd->autoFillBackground() && label->autoFillBackground());
        QCOMPARE(lcd->palette().color(lcd->backgroundRole()), shown.pixelColor(185, 60));
        QCOMPARE(label->palette().color(label->backgroundRole()), shown.pixelColor(250, 110));
        // Three frames of waiting let the first paints finish before paint events start being
        // counted.
        QTest::qWait(3 * frame_pacer::frame_ms);
        zrb_test::event_count beneath(QEvent::Paint);
        beneath.watch(&window);
        beneath.watch(panel);

        int value = 0;
        // Firing every 10 ms for 600 ms gives about 60 changes, far more than the frames allowed
        // in that time.
        QTimer changes;
        connect(&changes, &QTimer::timeout, [&] {
            ++value;
            frame_pacer::lcd(lcd, QString::number(value));
            frame_pacer::label(label, QStringLiteral("Значение: %1").arg(value));
        });
        QElapsedTimer span;
        span.start();
        changes.start(10);
        QTest::qWait(600);
        changes.stop();
        const qint64 ms = span.elapsed();
        QCOMPARE(lcd->intValue(), value);
        QCOMPARE(label->text(), QStringLiteral("Значение: %1").arg(value));
        frame_pacer* lcd_pacer = frame_pacer::of(lcd);
        frame_pacer* label_pacer = frame_pacer::of(label);
        // Waits until no frame is pending, so the frame counts below are final.
        QTRY_VERIFY(!lcd_pacer->frame_due() && !label_pacer->frame_due());
        const int frames = lcd_pacer->frames();
        // With 40 ms frames, as stated above, a 600 ms run allows at most 15 + 3 = 18 frames while
        // more than 20 values change.
        QVERIFY2(
            value > 20 && frames >= 3 && frames <= ms / frame_pacer::frame_ms + 3,
            qPrintable(QStringLiteral("%1 frames for %2 values in %3 ms").arg(frames).arg(value).arg(ms)));
        // The two displays are drawn in the same passes, so their frame counts differ by at most
        // one.
        QVERIFY(qAbs(label_pacer->frames() - frames) <= 1);
        QCOMPARE(beneath.count, 0);

        // Setting the value already shown must neither schedule nor draw a frame.
        frame_pacer::lcd(lcd, QString::number(value));
        frame_pacer::label(label, QStringLiteral("Значение: %1").arg(value));
        QTest::qWait(3 * frame_pacer::frame_ms);
        QCOMPARE(lcd_pacer->frames(), frames);
        QVERIFY(!lcd_pacer->frame_due() && !label_pacer->frame_due());
    }

    // State 0 means on; any other state means off. Only the widgets listed to the header are
    // enabled or disabled with it.
    void on_off_header_follows_the_state() {
        QLabel text(QStringLiteral("Состояние:"));
        QPushButton button(QStringLiteral("Включить"));
        QWidget group, other;
        on_off_header header(&text, &button, {&group});
        QVERIFY(header.show(0));
        QCOMPARE(text.text(), QStringLiteral("Состояние: включен"));
        QCOMPARE(button.text(), QStringLiteral("Выключить"));
        QVERIFY(group.isEnabled());
        QVERIFY(!header.show(5)); // any state but 0 is off
        QCOMPARE(text.text(), QStringLiteral("Состояние: выключен"));
        QCOMPARE(button.text(), QStringLiteral("Включить"));
        QVERIFY(!group.isEnabled() && other.isEnabled());
        // toggled gives the state to request: from 0 it asks for 1, and from any other state it
        // asks for 0.
        QCOMPARE(on_off_header::toggled(0), quint8(1));
        QCOMPARE(on_off_header::toggled(1), quint8(0));
        QCOMPARE(on_off_header::toggled(7), quint8(0));
        // This header was given no widget list and keeps the button text, so show(0) leaves
        // "Включить" on the button.
        on_off_header fixed(&text, &button);
        fixed.keep_button_text();
        fixed.show(0);
        QCOMPARE(button.text(), QStringLiteral("Включить"));
    }

    void values_outside_the_range_come_back_limited() {
        QSpinBox box;
        box.setRange(0, 100);
        QSignalSpy changed(&box, qOverload<int>(&QSpinBox::valueChanged));
        // 150 is above the range, so the box shows 100 and the model field gets 100 back, which
        // emits one valueChanged.
        quint8 cycle = 150;
        cycle = write_back::spin(&box, cycle);
        QCOMPARE(box.value(), 100);
        QCOMPARE(cycle, quint8(100));
        QCOMPARE(changed.count(), 1);
        // The editor already shows 100: the model is limited all the same, and nothing is emitted.
        cycle = 200;
        cycle = write_back::spin(&box, cycle);
        QCOMPARE(cycle, quint8(100));
        QCOMPARE(changed.count(), 1);
        // In range: the model keeps its value; an equal value emits nothing.
        cycle = 42;
        cycle = write_back::spin(&box, cycle);
        cycle = write_back::spin(&box, cycle);
        QCOMPARE(box.value(), 42);
        // Two emissions in total: 42 changed the box once, and writing the same 42 again emitted
        // nothing.
        QCOMPARE(changed.count(), 2);
        // Wide fields are limited without wrapping through int.
        box.setRange(-5, 5);
        // Read as int, 0xFFFFFFF0 is −16 and would come back as −5. The expected 5 shows the value
        // is compared as unsigned.
        quint32 wide = 0xFFFFFFF0u;
        wide = write_back::spin(&box, wide);
        QCOMPARE(wide, 5u);
        qint64 negative = std::numeric_limits<qint64>::min();
        negative = write_back::spin(&box, negative);
        QCOMPARE(negative, qint64(-5));
    }

    // 1.005, 0.29 and 2.675 have no exact double and are stored just below their decimals. The
    // expected results therefore need real rounding rather than truncation. A value too large for
    // the result saturates to the maximum, and NaN gives 0.
    void scaled_decimals_are_rounded_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("1.005") << 1.005 << qint64(1005);
        QTest::newRow("-1.005") << -1.005 << qint64(-1005);
        QTest::newRow("0.29") << 0.29 << qint64(290);
        QTest::newRow("2.675") << 2.675 << qint64(2675);
        QTest::newRow("half away from zero") << 0.0005 << qint64(1);
        QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("nan") << std::nan("") << qint64(0);
    }
    void scaled_decimals_are_rounded() {
        QFETCH(double, value);
        QFETCH(qint64, stored);
        QCOMPARE(write_back::round_scaled(value, 1000), stored);
    }

    void scaled_editors_write_back_limited_values() {
        QDoubleSpinBox box;
        box.setDecimals(3);
        // 65.535 is the largest quint16, 65535, at a scale of 1000.
        box.setRange(0, 65.535);
        quint16 bias = 1005;
        bias = write_back::scaled(&box, bias, 1000);
        QCOMPARE(box.value(), 1.005);
        QCOMPARE(bias, quint16(1005));
        QCOMPARE(write_back::scaled_value<quint16>(box.value(), 1000), quint16(1005));
        // Lowering the maximum to 10 means 60000 (60.000) comes back as 10.000, which is stored as
        // 10000.
        box.setMaximum(10);
        bias = 60000;
        bias = write_back::scaled(&box, bias, 1000);
        QCOMPARE(bias, quint16(10000));
        // −3.0 saturates to 0 for an unsigned field, and 1.0 × 1000 = 1000 saturates to 127 for
        // qint8.
        QCOMPARE(write_back::scaled_value<quint16>(-3.0, 1000), quint16(0)); // saturated to the field
        QCOMPARE(write_back::scaled_value<qint8>(1.0, 1000), qint8(127));
    }

    // In a packed struct, filter sits at offset 1. It is passed in by value and the result is
    // assigned back, which takes it from 700 down to 500.
    void packed_fields_are_written_back_by_value() {
#pragma pack(push, 1)
        struct block {
            quint8 mode;
            quint16 filter;
        } b{0, 700};
#pragma pack(pop)
        QSpinBox box;
        box.setRange(0, 500);
        b.filter = write_back::spin(&box, b.filter);
        QCOMPARE(quint16(b.filter), quint16(500));
    }

    void a_combo_without_the_code_leaves_the_field() {
        QComboBox box;
        box.addItems({QStringLiteral("G52"), QStringLiteral("G53"), QStringLiteral("G54")});
        quint8 system = 2;
        // With offset 1, code 2 selects index 1. Code 9 would need index 8, and code 0 would need
        // −1, so both clear the selection.
        write_back::combo(&box, system, 1); // index = value − 1
        QCOMPARE(box.currentIndex(), 1);
        system = 9; // a code the combo has no item for
        write_back::combo(&box, system, 1);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(system, quint8(9));
        system = write_back::from_combo(box.currentIndex(), system, 1); // −1 is never stored as 255
        QCOMPARE(system, quint8(9));
        system = 0; // below the offset: no item either
        write_back::combo(&box, system, 1);
        QCOMPARE(box.currentIndex(), -1);
        // Index 2 plus offset 1 gives code 3.
        system = write_back::from_combo(2, system, 1);
        QCOMPARE(system, quint8(3));
    }

    // Code 8 is at index 4 in the table. For code 3, which has no entry, the combo keeps index 4.
    // Index 5 maps to code 10, while −1 and 6 fall outside the table and return the fallback 1.
    void a_code_combo_keeps_its_item_for_an_unknown_code() {
        static const quint8 codes[] = {1, 2, 4, 5, 8, 10};
        QComboBox box;
        box.addItems({"1 MHz", "500 KHz", "250 KHz", "200 KHz", "125 KHz", "100 KHz"});
        write_back::code_combo(&box, quint8(8), codes);
        QCOMPARE(box.currentIndex(), 4);
        write_back::code_combo(&box, quint8(3), codes); // no item: the combo stays where it was
        QCOMPARE(box.currentIndex(), 4);
        QCOMPARE(write_back::from_code_combo(5, codes, quint8(1)), quint8(10));
        QCOMPARE(write_back::from_code_combo(-1, codes, quint8(1)), quint8(1));
        QCOMPARE(write_back::from_code_combo(6, codes, quint8(1)), quint8(1));
    }

    // Equal text is not set again, so the cursor stays at 2 and textChanged is not emitted.
    void a_line_edit_keeps_the_cursor_while_equal() {
        QLineEdit edit;
        edit.setText(QStringLiteral("abcdef"));
        edit.setCursorPosition(2);
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        write_back::text(&edit, QStringLiteral("abcdef"));
        QCOMPARE(edit.cursorPosition(), 2);
        QCOMPARE(changed.count(), 0);
        write_back::text(&edit, QStringLiteral("xyz"));
        QCOMPARE(edit.text(), QStringLiteral("xyz"));
    }

    // The items are "1" to n. A call with the same count keeps the current index, and a negative
    // count leaves the combo empty.
    void numbered_combos_refill_only_on_a_new_count() {
        QComboBox box;
        write_back::numbered(&box, 3);
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemText(2), QStringLiteral("3"));
        box.setCurrentIndex(2);
        write_back::numbered(&box, 3);
        QCOMPARE(box.currentIndex(), 2); // the user's choice survives the refresh
        write_back::numbered(&box, 1);
        QCOMPARE(box.count(), 1);
        write_back::numbered(&box, -4);
        QCOMPARE(box.count(), 0);
    }

    // The minimum qint64 takes 20 characters with its sign, so the digit count grows from 5 to 20.
    // It does not shrink again for a short value, and setting a check box to its current state
    // emits no toggled.
    void sixty_four_bit_values_are_shown_whole() {
        QLCDNumber lcd;
        lcd.setDigitCount(5);
        const qint64 v = std::numeric_limits<qint64>::min();
        QCOMPARE(write_back::int64_text(v), QStringLiteral("-9223372036854775808"));
        write_back::lcd(&lcd, v);
        QCOMPARE(lcd.digitCount(), 20);
        QVERIFY(!lcd.checkOverflow(double(v)) || lcd.digitCount() >= 20);
        write_back::lcd(&lcd, qint64(7)); // never shrinks below what the form set
        QCOMPARE(lcd.digitCount(), 20);
        QCheckBox box;
        QSignalSpy toggled(&box, &QCheckBox::toggled);
        write_back::check(&box, true);
        write_back::check(&box, true);
        QCOMPARE(toggled.count(), 1);
    }

    // The unknown submodule is not a widget, so a "Неизвестный" placeholder takes index 0. The
    // known one becomes page 1 under the stack. A mode without a page, such as 5, leaves the
    // current page where it is.
    void a_placeholder_before_a_known_submodule_keeps_indexes() {
        QStackedWidget stack;
        QComboBox modes;
        submodule_pages pages(&stack, &modes);
        auto* unknown = new __zrb_sm_dummy::CZRB_submodule_dummy(0x0A07, nullptr, 0, nullptr);
        auto* known = new page_submodule(0x0A01);
        pages.add(unknown);
        pages.add(known);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(modes.count(), 2);
        QCOMPARE(modes.itemText(0), QStringLiteral("Неизвестный"));
        QCOMPARE(stack.widget(1), static_cast<QWidget*>(known));
        QCOMPARE(known->parentWidget(), &stack);
        pages.show(1);
        QCOMPARE(stack.currentWidget(), static_cast<QWidget*>(known)); // mode 1 shows submodule 1
        pages.show(0);
        QCOMPARE(stack.currentIndex(), 0);
        pages.show(5); // a mode without a page
        QCOMPARE(stack.currentIndex(), 0);
        delete unknown; // not a widget: its owner (the module) deletes it; the page goes with the stack
    }

    // Trace: 3 rows are made. Shrinking to 2 deletes the last row, and growing to 4 makes only
    // rows 2 and 3, so 5 are made in all and row 0 keeps its check. For the table, the setup call
    // runs only for rows that are new: 0 and 1, nothing on the repeat, then 2.
    void rows_follow_a_count_at_the_end() {
        QWidget parent;
        QVector<QCheckBox*> rows;
        int made = 0;
        auto make = [&](int i) {
            ++made;
            return new QCheckBox(QString::number(i + 1), &parent);
        };
        follow_count(rows, 3, make);
        QCOMPARE(rows.size(), 3);
        rows[0]->setChecked(true);
        QPointer<QCheckBox> last = rows[2];
        follow_count(rows, 2, make);
        QVERIFY(last.isNull()); // surplus rows are deleted
        follow_count(rows, 4, make);
        QCOMPARE(made, 5); // only the new rows were made
        QVERIFY(rows[0]->isChecked());
        QCOMPARE(rows[3]->text(), QStringLiteral("4"));
        QTableWidget table(0, 2);
        QVector<int> setup;
        follow_count(&table, 2, [&](int row) { setup << row; });
        follow_count(&table, 2, [&](int row) { setup << row; });
        follow_count(&table, 3, [&](int row) { setup << row; });
        QCOMPARE(setup, (QVector<int>{0, 1, 2}));
    }
};

// These tests create widgets, so they need the full GUI application.
QTEST_MAIN(test_kit_windows)
#include "test_kit_windows.moc"
