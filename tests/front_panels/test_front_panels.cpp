// The front panels of both GUI modules in the real main window over TCP against the simulated
// indicators: the mirrored screen against the device's, the pace of the screen requests, the
// zod41m keys, opening, raising and closing a panel, and a window deleted with its panel open.
#include "core/ui/frame_pacer.h"
#include "modules/gui_zod41m/module_gui_zod41m_wnd.h"
#include "modules/gui_zod72_03/module_gui_zod72_03_wnd.h"
#include "panels/front_panels/screen_view.h"
#include "panels/front_panels/zod41_front_panel.h"
#include "panels/front_panels/zod72_03_front_panel.h"
#include "tests/harness/event_count.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/gui_zod41m.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using zrb_sim::device_profile;
using zrb_sim::gui_zod41m_behaviour;
using zrb_sim::gui_zod72_03_behaviour;
using zrb_sim::indicator_screen_behaviour;
using zrb_test::window_fixture;

namespace {

constexpr quint8 gui = 1;

device_profile profile(const char* path) {
    device_profile p;
    QString why;
    if (!device_profile::load(QString::fromUtf8(path), p, &why))
        qFatal("profile: %s", qPrintable(why));
    return p;
}

bool logged(const window_fixture& f, const QString& text) {
    for (const QString& line : f.log_lines())
        if (line.contains(text))
            return true;
    return false;
}

template <class W> W* shown_and_on(window_fixture& f) {
    if (!f.connect_and_discover())
        return nullptr;
    auto* w = f.show_module_as<W>(gui);
    return w && f.switch_on(gui) ? w : nullptr;
}

QPushButton* button(QWidget* in, const char* name) {
    return in->findChild<QPushButton*>(QString::fromLatin1(name));
}

void deliver_deferred_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every pixel of the device's screen against the panel's label: the label's pixel in the middle of
// the block that shows it, foreground or background.
bool label_shows(QLabel* label, const indicator_screen_behaviour& device) {
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    if (shown.isNull())
        return false;
    const QRgb fg = 0xFF000000u | device.foreground, bg = 0xFF000000u | device.background;
    for (int y = 0; y < device.height; ++y)
        for (int x = 0; x < device.width; ++x) {
            const int sx = int((x + 0.5) * shown.width() / device.width);
            const int sy = int((y + 0.5) * shown.height() / device.height);
            if (shown.pixel(sx, sy) != (device.pixel(x, y) ? fg : bg)) {
                qWarning("pixel %d, %d differs", x, y);
                return false;
            }
        }
    return true;
}

// Screen requests per tick over `ticks` ticks.
QVector<int> screen_requests_per_tick(window_fixture& f, int ticks) {
    QVector<int> counts;
    for (int i = 0; i < ticks; ++i) {
        f.clear_requests();
        f.tick();
        counts << f.requests(gui, 21).size();
    }
    return counts;
}

bool alternating(const QVector<int>& counts) {
    for (int i = 0; i < counts.size(); ++i)
        if (counts.at(i) != counts.at(i % 2) || counts.at(i) + counts.at((i + 1) % 2) != 1)
            return false;
    return true;
}

// Runs until a whole round of chunks asked after now has arrived, then refreshes the panel.
template <class W> bool one_round(window_fixture& f, W* w) {
    f.clear_requests();
    const int chunks = w->mirror.chunks();
    if (f.run_until([&] { return f.requests(gui, 21).size() >= chunks; }, 4 * chunks) < 0)
        return false;
    f.tick(); // the last answer is taken on the next tick
    return QMetaObject::invokeMethod(w, "panel_upd");
}

} // namespace

class test_front_panels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(zrb_demo); }
    void zod41m_panel_mirrors_the_device();
    void zod41m_keys();
    void zod72_03_console_mirrors_the_device();
    void zod72_03_silent_geometry_data();
    void zod72_03_silent_geometry();
    void zod72_03_answers();
    void open_raise_close();
    void window_deleted_with_its_panel_open();
    void screen_drawn_at_a_readable_pace();
};

void test_front_panels::zod41m_panel_mirrors_the_device() {
    window_fixture f(profile(ZRB_ZOD41M_PROFILE));
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    QVERIFY(w);
    // Opened before the module is on: nothing streams while the parameters are fetched.
    button(w, "PanelView_Btn")->click();
    QVERIFY(w->front_panel());
    QCOMPARE(w->panel_open, quint8(1));
    QVERIFY(w->panel_refreshing());
    QVERIFY(f.switch_on(gui));
    // No chunk is asked before the geometry, nor on a tick that waits for a parameter answer.
    for (int i = 0; i < 40 && !w->counts_known(); ++i) {
        const quint32 before = w->param_state;
        f.clear_requests();
        f.tick();
        const bool waited = (before == 2 || before == 4) && w->param_state == before;
        if (!w->mirror.ready() || waited)
            QVERIFY(f.requests(gui, 21).isEmpty());
    }
    QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);

    QVERIFY(alternating(screen_requests_per_tick(f, 8)));
    auto* device = f.device().behaviour_as<gui_zod41m_behaviour>(gui);
    QVERIFY(device);
    device->frozen = true;
    QVERIFY(one_round(f, w));
    auto* label = w->front_panel()->findChild<QLabel*>("Screen_Lb");
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(640, 160));
    QVERIFY(label_shows(label, *device));
    f.screenshot(QStringLiteral("zod41m_panel"), w->front_panel());

    // Off: no request at all; the panel keeps its picture.
    const QImage before = label->pixmap(Qt::ReturnByValue).toImage();
    f.device().module(gui).state = 1;
    QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
    f.clear_requests();
    f.tick(4);
    QMetaObject::invokeMethod(w, "panel_upd");
    for (const auto& r : f.requests(gui))
        QCOMPARE(r.command, quint8(3));
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), before);
}

void test_front_panels::zod41m_keys() {
    window_fixture f(profile(ZRB_ZOD41M_PROFILE));
    auto* w = shown_and_on<module_gui_zod41m_wnd>(f);
    QVERIFY(w);
    QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);
    button(w, "PanelView_Btn")->click();
    auto* device = f.device().behaviour_as<gui_zod41m_behaviour>(gui);
    device->frozen = true;
    QVERIFY(one_round(f, w));
    const struct {
        const char* name;
        quint8 code;
    } keys[] = {{"Zero_Btn", 0}, {"ABS_Btn", 1},  {"Delta_Btn", 2},
                {"Menu_Btn", 3}, {"Down_Btn", 4}, {"Up_Btn", 5}};
    for (const auto& key : keys) {
        const QByteArray screen_before = w->mirror.buffer;
        f.clear_requests();
        button(w->front_panel(), key.name)->click();
        f.tick();
        const auto sent = f.requests(gui, 22);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).payload, QByteArray(1, char(key.code)));
        QCOMPARE(device->keys.last(), key.code);
        QVERIFY(one_round(f, w));
        QVERIFY2(w->mirror.buffer != screen_before, key.name);
        QVERIFY(label_shows(w->front_panel()->findChild<QLabel*>("Screen_Lb"), *device));
    }
    // Off, a key still goes out.
    f.device().module(gui).state = 1;
    QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
    f.clear_requests();
    button(w->front_panel(), "Up_Btn")->click();
    f.tick();
    QCOMPARE(f.requests(gui, 22).size(), 1);

    // Beside a read that waits for answer room the key takes the room held for it; with the answer
    // packet full it is postponed aloud.
    f.clear_requests();
    QVERIFY(f.hold_room_for_a_waiting_read());
    button(w->front_panel(), "Down_Btn")->click();
    f.tick();
    QCOMPARE(f.requests(gui, 22).size(), 1);
    f.tick(10);
    f.clear_requests();
    const int mark = f.log_lines().size();
    QVERIFY(f.fill_answer_packet());
    button(w->front_panel(), "Down_Btn")->click();
    f.tick();
    QVERIFY(f.requests(gui, 22).isEmpty());
    QCOMPARE(f.log_lines().mid(mark),
             QStringList{QStringLiteral("Графический интерфейс:  запрос выполнения команды "
                                        "отложен, т.к. буфер связи переполнен")});
}

void test_front_panels::zod72_03_console_mirrors_the_device() {
    window_fixture f(profile(ZRB_ZOD72_03_PROFILE));
    auto* w = shown_and_on<module_gui_zod72_03_wnd>(f);
    QVERIFY(w);
    QVERIFY(f.run_until([&] { return w->param_state == 3; }, 20) >= 0);
    QCOMPARE(w->get_name(), QStringLiteral("Графический интерфейс"));
    QCOMPARE(w->mirror.chunks(), 8);
    f.tick();
    QCOMPARE(f.widget<QLabel>("GUI_State_Txt")->text(), QStringLiteral("Состояние: включен"));
    QCOMPARE(f.widget<QPushButton>("GUI_StateChange_Btn")->text(), QStringLiteral("Выключить"));
    f.screenshot(QStringLiteral("zod72_03_tab"));

    // Closed: no screen requests.
    QCOMPARE(screen_requests_per_tick(f, 4), (QVector<int>{0, 0, 0, 0}));
    button(w, "PanelView_Btn")->click();
    auto* console = w->front_panel();
    QVERIFY(console);
    QVERIFY(alternating(screen_requests_per_tick(f, 10)));
    auto* device = f.device().behaviour_as<gui_zod72_03_behaviour>(gui);
    QVERIFY(device);
    device->frozen = true;
    QVERIFY(one_round(f, w));
    auto* label = console->findChild<QLabel*>("Screen_Lb");
    QVERIFY(label_shows(label, *device));
    f.screenshot(QStringLiteral("zod72_03_console"), console);

    // Off: nothing is asked, the picture stays.
    const QImage before = label->pixmap(Qt::ReturnByValue).toImage();
    device->frozen = false;
    f.widget<QPushButton>("GUI_StateChange_Btn")->click();
    QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
    f.tick();
    QCOMPARE(f.widget<QLabel>("GUI_State_Txt")->text(), QStringLiteral("Состояние: выключен"));
    f.clear_requests();
    f.tick(6);
    QMetaObject::invokeMethod(w, "panel_upd");
    for (const auto& r : f.requests(gui))
        QCOMPARE(r.command, quint8(3));
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), before);

    // On again: the geometry is not asked again, the stream goes on.
    f.widget<QPushButton>("GUI_StateChange_Btn")->click();
    QVERIFY(f.run_until([&] { return w->get_state() == 0; }, 10) >= 0);
    f.clear_requests();
    QVERIFY(alternating(screen_requests_per_tick(f, 6)));
    QVERIFY(f.requests(gui, 20).isEmpty());
}

// A geometry answer lost once is asked again without a failure line; lost for good, the fetch
// fails after the second wait, and switching the module on again (the tab has no "Обновить")
// starts it over.
void test_front_panels::zod72_03_silent_geometry_data() {
    QTest::addColumn<int>("lost");
    QTest::newRow("lost once") << 1;
    QTest::newRow("lost for good") << -1;
}

void test_front_panels::zod72_03_silent_geometry() {
    QFETCH(int, lost);
    window_fixture f(profile(ZRB_ZOD72_03_PROFILE));
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod72_03_wnd>(gui);
    QVERIFY(w);
    f.device().set_fault(zrb_sim::fault::no_answer, gui, 20, lost);
    button(w, "PanelView_Btn")->click();
    QVERIFY(f.switch_on(gui));
    const QString failed = QStringLiteral("Графический интерфейс:  не удалось получить параметры модуля");
    if (lost == 1) {
        QVERIFY(f.run_until([&] { return w->param_state == 3; }, 40) >= 0);
        QCOMPARE(f.requests(gui, 20).size(), 2);
        QVERIFY(!logged(f, failed));
        QVERIFY(f.run_until([&] { return !f.requests(gui, 21).isEmpty(); }, 10) >= 0);
        return;
    }
    // The tick that saw the module on moved to state 1; the next asked; asked again on the 11th
    // tick after, given up on the 11th after that.
    QCOMPARE(f.run_until([&] { return logged(f, failed); }, 40), 1 + 11 + 1 + 11);
    QCOMPARE(w->param_state, 4);
    f.tick(20);
    QCOMPARE(f.requests(gui, 20).size(), 2);
    QVERIFY(f.requests(gui, 21).isEmpty());
    // Off: silent; on again: the geometry is asked anew and the screen streams.
    f.device().module(gui).state = 1;
    QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
    f.tick(5);
    QCOMPARE(f.requests(gui, 20).size(), 2);
    f.device().clear_faults();
    f.device().module(gui).state = 0;
    QVERIFY(f.run_until([&] { return w->param_state == 3; }, 20) >= 0);
    QCOMPARE(f.requests(gui, 20).size(), 3);
    QVERIFY(f.run_until([&] { return !f.requests(gui, 21).isEmpty(); }, 10) >= 0);
}

void test_front_panels::zod72_03_answers() {
    device_profile p = profile(ZRB_ZOD72_03_PROFILE);
    p.modules[gui].answers[20] = QByteArray::fromHex("8000400001000000");
    window_fixture f(p);
    auto* w = shown_and_on<module_gui_zod72_03_wnd>(f);
    QVERIFY(w);
    // A geometry of the wrong length is asked again, one request at a time.
    f.tick(9);
    QVERIFY(f.requests(gui, 20).size() >= 3);
    QVERIFY(!w->mirror.ready());
    QVERIFY(!logged(f, "не удалось получить параметры модуля"));
    // 3 and 5 without a payload byte change nothing; stray answers of other modules' commands
    // neither.
    command_data empty;
    for (quint8 c : {quint8(3), quint8(5), quint8(7), quint8(23), quint8(31)}) {
        empty.command = c;
        w->process_answer(empty);
    }
    QCOMPARE(w->get_state(), quint8(0));
    QCOMPARE(w->input_function_name(0), QStringLiteral("Неизвестный"));
    QCOMPARE(w->input_function_name(255), QStringLiteral("Неизвестный"));
}

void test_front_panels::open_raise_close() {
    // The same for both windows: one panel at a time, the press raises it; closing stops the refresh
    // and the stream; opening again works.
    auto check = [](window_fixture& f, QWidget* w, auto* model, auto panel_of, auto refreshing) {
        button(w, "PanelView_Btn")->click();
        QPointer<QDialog> first = panel_of();
        QVERIFY(first);
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!first->isModal());
        first->showMinimized();
        button(w, "PanelView_Btn")->click();
        QCOMPARE(QPointer<QDialog>(panel_of()), first);
        QCOMPARE(w->findChildren<QDialog*>().size(), 1);
        QVERIFY(!first->isMinimized());
        first->close();
        deliver_deferred_deletes();
        QVERIFY(first.isNull());
        QVERIFY(!panel_of());
        QVERIFY(!refreshing());
        QCOMPARE(model->panel_open, quint8(0));
        f.clear_requests();
        f.tick(4);
        QVERIFY(f.requests(gui, 21).isEmpty());
        button(w, "PanelView_Btn")->click();
        QVERIFY(panel_of() && refreshing());
        QCOMPARE(model->panel_open, quint8(1));
        f.clear_requests();
        f.tick(4);
        QCOMPARE(f.requests(gui, 21).size(), 2);
    };
    {
        window_fixture f(profile(ZRB_ZOD41M_PROFILE));
        auto* w = shown_and_on<module_gui_zod41m_wnd>(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);
        check(
            f, w, w, [w] { return w->front_panel(); }, [w] { return w->panel_refreshing(); });
    }
    if (QTest::currentTestFailed())
        return;
    {
        window_fixture f(profile(ZRB_ZOD72_03_PROFILE));
        auto* w = shown_and_on<module_gui_zod72_03_wnd>(f);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->param_state == 3; }, 20) >= 0);
        check(
            f, w, w, [w] { return w->front_panel(); }, [w] { return w->panel_refreshing(); });
    }
}

void test_front_panels::window_deleted_with_its_panel_open() {
    // The dialog must be gone before the window's model half: the sanitizer tree sees any late
    // `destroyed` reaching it.
    link_context context;
    auto* zod41m = new module_gui_zod41m_wnd(nullptr, 0x0A0B, &context, 0, nullptr);
    button(zod41m, "PanelView_Btn")->click();
    QPointer<QDialog> panel = zod41m->front_panel();
    QVERIFY(panel);
    delete zod41m;
    QVERIFY(panel.isNull());

    auto* zod72 = new module_gui_zod72_03_wnd(nullptr, 0x0A0B, &context, 0, nullptr);
    button(zod72, "PanelView_Btn")->click();
    QPointer<QDialog> console = zod72->front_panel();
    QVERIFY(console);
    delete zod72;
    QVERIFY(console.isNull());

    // And through the program: closing it deletes every module, this one with its panel open.
    QPointer<QDialog> open;
    {
        window_fixture f(profile(ZRB_ZOD41M_PROFILE));
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
        QVERIFY(w);
        button(w, "PanelView_Btn")->click();
        open = w->front_panel();
        QVERIFY(open);
    }
    QVERIFY(open.isNull());
}

// A mirror that changes faster than anyone reads: the screen holds every picture at once, and is
// drawn at most once per frame of the fast displays.
void test_front_panels::screen_drawn_at_a_readable_pace() {
    zod41_front_panel panel(nullptr);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto* label = panel.findChild<QLabel*>("Screen_Lb");
    QTest::qWait(100);
    zrb_test::event_count drawn(QEvent::Paint);
    drawn.watch(label);
    QElapsedTimer span;
    span.start();
    const int pictures = 80;
    for (int i = 0; i < pictures; ++i) {
        QImage picture = blank_screen(128, 32);
        picture.setPixel(i, 5, qRgb(0, 255, 0));
        panel.set_screen(picture);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().pixel(5 * i + 2, 5 * 5 + 2), qRgb(0, 255, 0));
        QTest::qWait(5);
    }
    const qint64 ms = span.elapsed();
    QTest::qWait(3 * frame_pacer::frame_ms);
    QVERIFY2(
        drawn.count >= 3 && drawn.count <= ms / frame_pacer::frame_ms + 2,
        qPrintable(
            QStringLiteral("%1 paints for %2 pictures in %3 ms").arg(drawn.count).arg(pictures).arg(ms)));
}

QTEST_MAIN(test_front_panels)
#include "test_front_panels.moc"
