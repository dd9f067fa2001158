// The wheel over a tab page in the real main window: a combo box or spin box that has no keyboard
// focus lets the page scroll and keeps its value; one that has focus takes the turn. Outside the
// pages (the poll interval) the wheel acts as anywhere else.
#include "tests/harness/window_fixture.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

using namespace zrb_test;

namespace {

// One notch of the wheel over the middle of `w`, as the window system brings it: to the widget
// under the pointer, and on to its parents while none takes it. `notches` > 0 turns away from the
// user (up the page).
void turn_wheel(QWidget* w, int notches) {
    QWidget* top = w->window();
    const QPoint global = w->mapToGlobal(w->rect().center());
    QWidget* under = top->childAt(top->mapFromGlobal(global));
    QVERIFY(under == w || w->isAncestorOf(under));
    QWheelEvent turn(under->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(under, &turn);
}

// What a box shows: its text (a combo's current item, a spin box's number).
QString shown(const QWidget* w) {
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return static_cast<const QAbstractSpinBox*>(w)->text();
}

} // namespace

class test_page_wheel : public QObject {
    Q_OBJECT
private slots:
    // Pages taller than the tab: the virtual I/O settings page (its "Источник2" combo and timer
    // divider), and the RS-485 Modbus page, a submodule's window put into the tab after it was made.
    void box_takes_the_wheel_only_with_focus_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("focused");
        const int virtual_io = 4, rs485 = 2;
        QTest::newRow("combo, no focus") << virtual_io << "VirtualIO_log_inputs_src2_type_CmbBx" << false;
        QTest::newRow("spin box, no focus") << virtual_io << "VirtualIO_timers_time_SpnBx" << false;
        QTest::newRow("combo, focused") << virtual_io << "VirtualIO_log_inputs_src2_type_CmbBx" << true;
        QTest::newRow("spin box, focused") << virtual_io << "VirtualIO_timers_time_SpnBx" << true;
        QTest::newRow("submodule combo, no focus") << rs485 << "Modbus_Parity_CmbBx" << false;
        QTest::newRow("submodule spin box, no focus") << rs485 << "Modbus_FarmeTimeout_SpnBx" << false;
    }
    void box_takes_the_wheel_only_with_focus() {
        QFETCH(int, type);
        QFETCH(QString, box);
        QFETCH(bool, focused);
        const zrb_sim::device_profile profile = zrb_sim::device_profile::demo();
        const int n = profile.module_of_type(quint8(type));
        window_fixture f(profile);
        QVERIFY(f.connect_and_discover());
        QVERIFY(f.show_module(quint8(n)));
        QVERIFY(f.switch_on(quint8(n)));
        f.tick(4);
        auto* w = f.widget<QWidget>(box);
        QVERIFY(w);
        // The stacks turned to the pages that hold the box.
        for (QWidget* p = w; p->parentWidget(); p = p->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
                stack->setCurrentWidget(p);
        QApplication::processEvents();
        QVERIFY(w->isVisible());
        // A value that either way of the wheel would change.
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            QVERIFY(c->count() >= 3);
            c->setCurrentIndex(1);
        } else {
            auto* spin = qobject_cast<QSpinBox*>(w);
            QVERIFY(spin && spin->maximum() - spin->minimum() >= 2);
            spin->setValue(spin->minimum() + 1);
        }

        auto* page = qobject_cast<QScrollArea*>(f.widget<QTabWidget>("CtrlSwitch_TabBx")->currentWidget());
        QVERIFY(page);
        QScrollBar* bar = page->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the page does not scroll");
        // The box in sight, the page able to scroll towards the way the wheel turns.
        page->ensureWidgetVisible(w);
        const int notches = bar->value() > 0 ? 1 : -1;

        QApplication::setActiveWindow(&f.main_window());
        QVERIFY(QTest::qWaitForWindowActive(&f.main_window()));
        if (focused)
            w->setFocus(Qt::MouseFocusReason);
        else
            page->setFocus(Qt::OtherFocusReason);
        QCOMPARE(w->hasFocus(), focused);

        const QString before = shown(w);
        const int scrolled = bar->value();
        turn_wheel(w, notches);
        QApplication::processEvents();
        QCOMPARE(shown(w) != before, focused);
        QCOMPARE(bar->value() != scrolled, !focused);
        // The turn gave no focus: the next one scrolls the page again.
        QCOMPARE(w->hasFocus(), focused);
    }

    // The poll interval at the bottom of the window is no page's: the wheel changes it unfocused.
    void poll_interval_keeps_the_wheel() {
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        QVERIFY(f.show_module(0));
        auto* interval = f.widget<QSpinBox>("ReqInterval_SpnBx");
        QVERIFY(!interval->hasFocus());
        const int before = interval->value();
        turn_wheel(interval, 1);
        QCOMPARE(interval->value(), before + 1);
    }
};

QTEST_MAIN(test_page_wheel)
#include "test_page_wheel.moc"
