// The function remapping tab over TCP against the simulated device: the fetch, the block whole or
// signal by signal by the link's ceiling, the window's lists named by the owning modules and its edits.
#include "core/event_log.h"
#include "modules/func_remap/module_func_remap_wnd.h"
#include "tests/harness/harness.h"
#include "tests/harness/sim_session.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace zrb_test;

namespace {

// Same prefix the module puts on its lines; last_own looks for it to tell them apart from other
// modules' lines.
QString text(const char* t) {
    return QStringLiteral("Функциональные сигналы:  ") + QString::fromUtf8(t);
}

// A simulated module known only by its type word, with default settings and answers.
zrb_sim::module_profile module(quint16 type_word) {
    zrb_sim::module_profile m;
    m.type_word = type_word;
    return m;
}

// Modules 0 system, 1 inputs/outputs, 2 zones, 3 an unknown type, 4 remapping with these counts;
// lists and block made by the simulated device unless given.
zrb_sim::device_profile profile(int in, int out, int by, const QByteArray& inputs_list = {},
                                const QByteArray& outputs_list = {}, const QByteArray& block = {}) {
    // The module order puts remapping at index 4, matching remap_module; the counts answer
    // commands 20, 21 and 22 with one byte each, and since a default QByteArray is null, lists 23
    // and 24 are set only when the caller passes them.
    zrb_sim::device_profile p;
    zrb_sim::module_profile zones = module(0x0B09);
    zones.settings = QByteArray(40, '\0');
    zrb_sim::module_profile remap = module(0x0C05);
    remap.answers.insert(20, QByteArray(1, char(in)));
    remap.answers.insert(21, QByteArray(1, char(out)));
    remap.answers.insert(22, QByteArray(1, char(by)));
    if (!inputs_list.isNull())
        remap.answers.insert(23, inputs_list);
    if (!outputs_list.isNull())
        remap.answers.insert(24, outputs_list);
    remap.settings = block;
    p.modules = {module(0x0A00), module(0x0B03), zones, module(0x0A14), remap};
    return p;
}
// Index of the remapping module both in the profile's module list and in the discovered structure.
constexpr int remap_module = 4;

// A test-set behaviour for the remapping type, seen before the module's own: one wrong answer.
struct one_wrong_answer : zrb_sim::module_behaviour {
    quint8 command;
    quint8 index;
    QByteArray payload;
    int times = 1;
    one_wrong_answer(quint8 c, quint8 i, QByteArray p) : command(c), index(i), payload(std::move(p)) {}
    bool handle(zrb_sim::module_state&, const zrb_sim::request_record& r, QByteArray& answer) override {
        // Intercepts only while times is above 0, and only a request whose command and first
        // payload byte match; returning false hands the request to the module's usual answer, so
        // the device answers wrongly exactly once.
        if (times == 0 || r.command != command || r.payload.isEmpty() || quint8(r.payload[0]) != index)
            return false;
        --times;
        answer = payload;
        return true;
    }
};

// One simulated device behind the chosen transport, the remapping window found after discovery,
// and every log line taken so far.
struct session {
    sim_session s;
    module_func_remap_wnd* wnd = nullptr;
    QStringList log;

    explicit session(const zrb_sim::device_profile& p,
                     sim_session::transport how = sim_session::tcp_serial_frame)
        : s(p, how) {}

    // Opens the transport and runs discovery for up to 400 ticks until its state is 0, then finds
    // the remapping window at module 4 and makes it current; returns false if any step fails.
    bool start() {
        if (!s.open())
            return false;
        s.discover();
        if (s.run_until([&] { return s.discovery->state() == 0; }, 400) < 0)
            return false;
        // Keeps the discovery's log lines in log before the tests start counting.
        take();
        wnd = dynamic_cast<module_func_remap_wnd*>(s.structure.modules.at(remap_module));
        s.structure.current_module = remap_module;
        return wnd != nullptr;
    }
    // The remapping module's latest line (the other modules of the device log their own fetches).
    QString last_own() const {
        const QString prefix = QStringLiteral("Функциональные сигналы:  ");
        // Scans from the end, so the latest remapping line is found even when other modules logged
        // after it.
        for (int i = log.size() - 1; i >= 0; --i)
            if (log.at(i).startsWith(prefix))
                return log.at(i);
        return QString();
    }
    // Moves new event log lines into log and returns just those, so a test can check what a single
    // action logged.
    QStringList take() {
        QStringList now;
        for (const log_line& l : take_log())
            now << l.text;
        log += now;
        return now;
    }
    // Each tick advances the device and link, refreshes the window from the module, and collects
    // the log.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            s.tick();
            wnd->gui_update();
            take();
        }
    }
    // Ticks while the state is not 0 or settings are still needed, at most limit times, then once
    // more so the window shows the result; returns true when the settings are loaded.
    bool load(int limit = 400) {
        for (int i = 0; i < limit && (wnd->get_state() != 0 || wnd->needs_settings()); ++i)
            tick();
        tick();
        return !wnd->needs_settings();
    }
    // The remapping module's requests so far (commands 20 and up, 7 and 8), in order.
    QVector<int> commands() const {
        QVector<int> c;
        for (const auto& r : s.device.received())
            if (r.module == remap_module && (r.command >= 7 && r.command != 9 && r.command != 10))
                c << r.command;
        return c;
    }
    // Looks up a widget by object name inside the window; null when nothing matches.
    template <class T> T* w(const char* name) { return wnd->findChild<T*>(QLatin1String(name)); }
    QComboBox* combo(const char* name) { return w<QComboBox>(name); }
    QStringList items(const char* name) {
        QStringList l;
        for (int i = 0; i < combo(name)->count(); ++i)
            l << combo(name)->itemText(i);
        return l;
    }
    // The simulated device's current block, read after a write to see what arrived.
    const QByteArray& device_block() { return s.device.module(remap_module).settings; }
};

} // namespace

class test_func_remap_window : public QObject {
    Q_OBJECT
private slots:
    // Drains lines left by the previous test, so take() only ever sees this test's lines.
    void init() { take_log(); }

    void fetch_order_and_130_bytes_whole() {
        session r(profile(10, 10, 10));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // Counts and lists in the order 20, 23, 21, 24, 22, then a single whole read with 7,
        // because 130 bytes fit.
        QCOMPARE(r.commands(), (QVector<int>{20, 23, 21, 24, 22, 7}));
        QVERIFY(r.log.contains(text("получено количество функций байпаса")));
        QVERIFY(r.log.contains(text("настройки модуля обновлены")));
        QCOMPARE(r.combo("Remap_InFunc_func_CmbBx")->count(), 10);
        // Bypass functions are listed by number starting at 1, so entry 9 shows 10.
        QCOMPARE(r.combo("Remap_Bypass_func_CmbBx")->itemText(9), QStringLiteral("10"));
        QVERIFY(r.w<QGroupBox>("Remap_InFunc_GrpBx")->isEnabled());
        QCOMPARE(r.w<QLabel>("Remap_State_Txt")->text(), QStringLiteral("Состояние: включен"));

        // An edit of each group goes out whole with "Установить".
        r.combo("Remap_InFunc_func_CmbBx")->setCurrentIndex(2);
        r.combo("Remap_OutFunc_func_CmbBx")->setCurrentIndex(1);
        r.combo("Remap_Bypass_func_CmbBx")->setCurrentIndex(9);
        // The tick lets the window show input 2, output 1 and bypass 9 before their fields are
        // edited.
        r.tick();
        r.combo("Remap_InFunc_trg_CmbBx")->setCurrentIndex(4);
        r.combo("Remap_OutFunc_state_CmbBx")->setCurrentIndex(0);
        r.combo("Remap_Bypass_dst_addr_CmbBx")->setCurrentIndex(31);
        // Block offsets: input 2's third byte is 4 x 2 + 2 = 10, output 1 starts at 40 + 3 = 43,
        // and bypass 9's sixth byte is 40 + 30 + 54 + 5 = 129.
        QByteArray expected = r.device_block();
        expected[4 * 2 + 2] = 4;
        expected[40 + 3 * 1] = 0;
        expected[40 + 30 + 6 * 9 + 5] = 31;
        r.w<QPushButton>("Remap_Settings_set_Btn")->click();
        // Two ticks are enough for the whole write and the device's answer to it.
        r.tick(2);
        QVERIFY(r.log.contains(text("настройки изменены")));
        QCOMPARE(r.device_block(), expected);
    }

    // Whole up to the link's record ceiling, signal by signal past it, on each framing.
    void ceiling_per_link_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<bool>("whole");
        // Same pairs as the model test: 60 x 4 + 2 x 3 = 246 fits protocol 0 and the serial line,
        // 59 x 4 + 2 x 3 = 242 fits protocol 1, and each second row is one byte over.
        QTest::newRow("protocol 0, 246") << int(sim_session::tcp_serial_frame) << 60 << 2 << true;
        QTest::newRow("protocol 0, 247") << int(sim_session::tcp_serial_frame) << 61 << 1 << false;
        QTest::newRow("protocol 1, 242") << int(sim_session::tcp_header_frame) << 59 << 2 << true;
        QTest::newRow("protocol 1, 243") << int(sim_session::tcp_header_frame) << 60 << 1 << false;
        QTest::newRow("serial line, 246") << int(sim_session::serial_line) << 60 << 2 << true;
        QTest::newRow("serial line, 247") << int(sim_session::serial_line) << 61 << 1 << false;
    }
    void ceiling_per_link() {
        QFETCH(int, how);
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(bool, whole);
        session r(profile(inputs, outputs, 0), sim_session::transport(how));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // A whole load uses 7 and no per-signal reads; a per-signal load uses one 25 per input and
        // never 7.
        QCOMPARE(r.commands().contains(7), whole);
        QCOMPARE(r.commands().count(25), whole ? 0 : inputs);
        // The test expects the last input's address to be its index modulo 32: 61 inputs give 60 %
        // 32 = 28.
        QCOMPARE(r.wnd->inputs.back().address, quint8((inputs - 1) % 32));
        // And written back the same way.
        r.s.device.clear_received();
        r.w<QPushButton>("Remap_Settings_set_Btn")->click();
        // i == 0 forces the first tick, since a whole write need not set needs_settings; 200
        // bounds a per-signal write.
        for (int i = 0; i < 200 && (i == 0 || r.wnd->needs_settings()); ++i)
            r.tick();
        r.tick(2);
        QCOMPARE(r.commands().contains(8), whole);
        QCOMPARE(r.commands().count(28), whole ? 0 : inputs);
        // The whole and per-signal writes end with different lines.
        QVERIFY(r.log.contains(whole ? text("настройки изменены") : text("настройки модуля изменены")));
    }

    void per_signal_270_one_a_tick() {
        session r(profile(30, 30, 10));
        QVERIFY(r.start());
        // Runs until the state reaches 11, where the per-signal read begins.
        QVERIFY(r.s.run_until([&] { return r.wnd->get_init_state() >= 11; }, 100) > 0);
        r.take();
        QVERIFY(
            r.log.contains(text("размер настроек модуля превышает размер пакета управления. Настройки будут "
                                "считаны посигнально")));
        QCOMPARE(r.wnd->get_init_state(), 12); // the first read went out with the tick that took the count
        int ticks = 0;
        while (r.wnd->needs_settings() && ticks < 200) {
            // Cleared before each tick, so commands() sees only that tick's requests, and there
            // must be at most one.
            r.s.device.clear_received();
            r.tick();
            ++ticks;
            QVERIFY(r.commands().size() <= 1);
        }
        // 30 + 30 + 10 signals, one per tick.
        QCOMPARE(ticks, 70);
        QCOMPARE(r.last_own(), text("настройки модуля обновлены"));
        // One more tick so the window fills its combos.
        r.tick();
        QCOMPARE(r.combo("Remap_OutFunc_func_CmbBx")->count(), 30);
        // The window's ten bypass records, read as 60 raw bytes, must equal the last 60 bytes of
        // the device's block.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.wnd->bypasses.data()), 60),
                 r.device_block().right(60));
    }

    // The profile a user can give the demo (ZRB_DEMO_PROFILE) to see the signal-by-signal transfer.
    void profile_of_270_bytes() {
        zrb_sim::device_profile p;
        QString error;
        // Loads the profile from the folder ZRB_SIM_PROFILES names; if it fails, the error text is
        // reported.
        QVERIFY2(zrb_sim::device_profile::load(QString::fromUtf8(ZRB_SIM_PROFILES "/func_remap_270.json"), p,
                                               &error),
                 qPrintable(error));
        p.modules.insert(2, module(0x0B03)); // the remapping module as module 4, as in the other cases
        p.modules.insert(3, module(0x0A14));
        session r(p);
        QVERIFY(r.start());
        QVERIFY(r.load());
        QCOMPARE(r.wnd->settings_size(), 270);
        // Reads 25, 26 and 27 together make the 70 per-signal requests.
        QCOMPARE(r.commands().count(25) + r.commands().count(26) + r.commands().count(27), 70);
        QCOMPARE(r.items("Remap_OutFunc_func_CmbBx").at(1), QStringLiteral("Зона 2"));
    }

    void no_inputs() {
        session r(profile(0, 3, 0));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // No input list request 23 appears in the sequence.
        QCOMPARE(r.commands(), (QVector<int>{20, 21, 24, 22, 7}));
        QCOMPARE(r.combo("Remap_InFunc_func_CmbBx")->count(), 0);
        QCOMPARE(r.combo("Remap_Bypass_func_CmbBx")->count(), 0);
        // The bypass combos change nothing without bypasses.
        r.combo("Remap_Bypass_state_CmbBx")->setCurrentIndex(1);
        // With no inputs, an input combo changes nothing either.
        r.combo("Remap_InFunc_src_CmbBx")->setCurrentIndex(3);
        QVERIFY(r.wnd->bypasses.empty() && r.wnd->inputs.empty());
    }

    void wrong_read_index_is_asked_again() {
        session r(profile(30, 30, 10));
        // The device answers input 4's first read with index 5, once; the window must reject that
        // answer and ask again.
        r.s.device.set_behaviour(
            5, std::make_shared<one_wrong_answer>(25, 4, QByteArray::fromHex("0501020304")));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // 30 input reads plus the one repeat for input 4.
        QCOMPARE(r.commands().count(25), 31);
        QCOMPARE(r.wnd->inputs.at(4).trigger, quint8(4)); // the device's, not the stray answer's
    }

    void refused_write_of_input_3_is_logged_and_repeated() {
        session r(profile(30, 30, 10));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // The device refuses input 3's first write, once.
        r.s.device.set_behaviour(5, std::make_shared<one_wrong_answer>(28, 3, QByteArray(1, '\x01')));
        r.s.device.clear_received();
        r.w<QPushButton>("Remap_Settings_set_Btn")->click();
        r.take();
        QVERIFY(r.log.contains(text(
            "размер настроек превышает размер пакета управления. Настройки будут записаны посигнально")));
        for (int i = 0; i < 200 && r.wnd->needs_settings(); ++i)
            r.tick();
        QVERIFY(r.log.contains(text("ошибка записи настроек входного сигнала 3")));
        QCOMPARE(r.log.count(text("настройки входного сигнала 3 записаны")), 1);
        // 30 input writes plus the repeat for input 3, and one bypass write with 30 for each of
        // the 10 bypasses.
        QCOMPARE(r.commands().count(28), 31);
        QCOMPARE(r.commands().count(30), 10);
        QCOMPARE(r.last_own(), text("настройки модуля изменены"));
    }

    void buttons_mid_transfer() {
        session r(profile(30, 30, 10));
        QVERIFY(r.start());
        // Waits until the state is at least 13, past the start of the per-signal read.
        QVERIFY(r.s.run_until([&] { return r.wnd->get_init_state() >= 13; }, 100) > 0);
        r.take();
        r.w<QPushButton>("Remap_Settings_upd_Btn")->click();
        r.w<QPushButton>("Remap_Settings_set_Btn")->click();
        // Neither button is silent while the transfer runs.
        QCOMPARE(r.take(), (QStringList{text("необходимо дождаться получения всех параметров модуля"),
                                        text("необходимо дождаться получения всех параметров модуля")}));
        QVERIFY(r.load());
        // The load finishes as if the buttons had not been pressed: each input and output is read
        // once and nothing is written.
        QCOMPARE(r.commands().count(25), 30);
        QCOMPARE(r.commands().count(26), 30);
        QCOMPARE(r.commands().count(28), 0);
    }

    void off_and_on_at_270_reads_signal_by_signal() {
        session r(profile(30, 30, 10));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // The first click switches the signals off; after three ticks the groups are disabled and
        // the button offers to switch them on.
        r.w<QPushButton>("Remap_StateChange_Btn")->click();
        r.tick(3);
        QVERIFY(!r.w<QGroupBox>("Remap_OutFunc_GrpBx")->isEnabled());
        QCOMPARE(r.w<QPushButton>("Remap_StateChange_Btn")->text(), QStringLiteral("Включить"));
        r.s.device.clear_received();
        r.w<QPushButton>("Remap_StateChange_Btn")->click();
        // Switching on again reads the 270 bytes signal by signal: no 7, and ten bypass reads.
        QVERIFY(r.load());
        QVERIFY(!r.commands().contains(7));
        QCOMPARE(r.commands().count(27), 10);
        QVERIFY(r.w<QGroupBox>("Remap_OutFunc_GrpBx")->isEnabled()); // usable again once loaded
    }

    void functions_named_by_their_modules() {
        // Module 2 is the zones module, 0 the system module; 5 is the discovery object's place, 7 is
        // past everything.
        const QByteArray in = QByteArray::fromHex("0200"
                                                  "0500"
                                                  "0000");
        const QByteArray out = QByteArray::fromHex("0200"
                                                   "0209"
                                                   "020C"
                                                   "0500"
                                                   "0700"
                                                   "0300");
        // The lists given in the profile replace the ones the simulated device would otherwise
        // build.
        session r(profile(3, 6, 0, in, out));
        QVERIFY(r.start());
        QVERIFY(r.load());
        QCOMPARE(
            r.items("Remap_OutFunc_func_CmbBx"),
            (QStringList{"Зона 1", "Зона 10", "Неизвестный", "Неизвестный", "Неизвестный", "Неизвестный"}));
        QCOMPARE(r.items("Remap_InFunc_func_CmbBx"),
                 (QStringList{"Неизвестный", "Неизвестный", "Запись в буфер"}));
    }

    void codes_the_combos_lack_go_back_unchanged() {
        // Input 0: trigger 7, source 9, address 40; output 0: destination 5; bypass 0: all off the lists.
        const QByteArray block = QByteArray::fromHex("01090728"
                                                     "010502"
                                                     "0A0B0C2D0E2F");
        session r(profile(1, 1, 1, {}, {}, block));
        QVERIFY(r.start());
        QVERIFY(r.load());
        // Codes missing from a combo leave it with no current item (index -1), yet the write below
        // still sends the stored byte back unchanged.
        QCOMPARE(r.combo("Remap_InFunc_trg_CmbBx")->currentIndex(), -1);
        QCOMPARE(r.combo("Remap_Bypass_src_type_CmbBx")->currentIndex(), -1);
        QCOMPARE(r.combo("Remap_InFunc_state_CmbBx")->currentIndex(), 1);
        r.tick(3);
        r.w<QPushButton>("Remap_Settings_set_Btn")->click();
        r.tick(2);
        QVERIFY(r.log.contains(text("настройки изменены")));
        QByteArray expected = block;
        // 13 - 6 = 7 = 4 + 3: the bypass record's first byte comes right after one input and one
        // output.
        expected[13 - 6] = 1; // the bypass state shows as "Вкл" and comes back as 1
        QCOMPARE(r.device_block(), expected);
    }

    void screenshot() {
        // Runs only when ZRB_SCREENSHOTS names a folder; the PNG is saved there.
        const QByteArray dir = qgetenv("ZRB_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("ZRB_SCREENSHOTS names no folder");
        session r(profile(4, 12, 2));
        QVERIFY(r.start());
        QVERIFY(r.load());
        r.combo("Remap_OutFunc_func_CmbBx")->setCurrentIndex(9);
        r.combo("Remap_InFunc_func_CmbBx")->setCurrentIndex(2);
        r.tick();
        // A fixed size makes every saved picture the same size.
        r.wnd->resize(760, 420);
        QVERIFY(r.wnd->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/func_remap.png")));
    }
};

// Unlike the model test, this one needs a full application, because the window has widgets.
QTEST_MAIN(test_func_remap_window)
#include "test_func_remap_window.moc"
