#include "submodules/radio_sync/submodule_radio_sync_wnd.h"
#include "tests/harness/harness.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace zrb_test;
using __zrb_sm_radio_sync::CZRB_sm_radio_sync;

namespace {

constexpr quint8 radio_number = 3;
const QString name = QStringLiteral("Синхро");

struct bare : CZRB_sm_radio_sync {
    using CZRB_sm_radio_sync::CZRB_sm_radio_sync;
    void gui_update() override {}
};

using settings_counter = class_tick_counter<CZRB_sm_radio_sync, 0>;
using debug_counter = class_tick_counter<CZRB_sm_radio_sync, 1>;

void feed(CZRB_sm_radio_sync& m, quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.kind = packet_buffer::answer_kind;
    a.length = quint8(payload.size());
    a.data = payload.isEmpty() ? nullptr : reinterpret_cast<const quint8*>(payload.constData());
    m.process_answer(a);
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray block_of(const CZRB_sm_radio_sync& m) {
    return QByteArray(reinterpret_cast<const char*>(&m.settings), int(sizeof m.settings));
}

// A settings block with n devices.
QByteArray block_with(int n) {
    QByteArray b(52, 0);
    b[4] = char(n);
    return b;
}

// The commands of one tick each (-1 for a tick that queued nothing, 63 followed by its kind as
// 630 / 631).
QVector<int> ticks(harness& h, CZRB_sm_radio_sync& m, int count) {
    QVector<int> out;
    for (int t = 0; t < count; ++t) {
        h.clear_queue();
        m.periodic_request();
        const QVector<record> q = h.queued();
        if (q.isEmpty())
            out << -1;
        for (const record& r : q)
            out << (r.command == 63 && r.payload.size() == 1 ? 630 + quint8(r.payload[0]) : int(r.command));
    }
    return out;
}

// A model whose settings have come, with n devices, debug page shown and the rotation at 0.
void ready(harness& h, CZRB_sm_radio_sync& m, int n) {
    feed(m, 65, hex("14"));
    feed(m, 9, block_with(n));
    m.debug_page_shown = 1;
    debug_counter::set(0);
    h.clear_queue();
    h.log();
}

} // namespace

class test_radio_sync_model : public QObject {
    Q_OBJECT
private slots:
    // Start values, written before any read; the wait for 65 with its time-out, a late 65, then 9
    // on every 4th tick.
    void settings_phases() {
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        QCOMPARE(m.get_name(), name);
        QCOMPARE(block_of(m).toHex(' '),
                 QByteArray("00 00 01 01 01 04 0a 00 c8 00 00") + QByteArray(" 00").repeated(41));
        // Nothing read yet: the start values go out all the same, with no wait line.
        m.set_settings(reinterpret_cast<const quint8*>(&m.settings), 52);
        QCOMPARE(h.queued(), (QVector<record>{{radio_number, 10, block_of(m)}}));
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  изменение настроек подмодуля...", 0}}));

        // Tick 1 only leaves the start; 65, asked once more after 10 silent ticks; the 10th tick
        // after the second gives up.
        QCOMPARE(ticks(h, m, 2), (QVector<int>{-1, 65}));
        QCOMPARE(ticks(h, m, 10), QVector<int>(10, -1));
        QCOMPARE(ticks(h, m, 1), QVector<int>{65});
        QCOMPARE(ticks(h, m, 9), QVector<int>(9, -1));
        QVERIFY(h.log().isEmpty());
        QCOMPARE(ticks(h, m, 1), QVector<int>{-1});
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  не удалось получить параметры подмодуля", 3}}));
        // Given up: silent, debug page or not.
        m.debug_page_shown = 1;
        QCOMPARE(ticks(h, m, 6), QVector<int>(6, -1));
        m.debug_page_shown = 0;

        // Wrong lengths of 65 and 9 change nothing.
        feed(m, 65, QByteArray());
        feed(m, 65, hex("05 05"));
        QCOMPARE(ticks(h, m, 2), (QVector<int>{-1, -1}));
        feed(m, 65, hex("05"));
        QCOMPARE(m.placement_limit, quint8(5));
        settings_counter::set(0);
        QCOMPARE(ticks(h, m, 9), (QVector<int>{9, -1, -1, -1, 9, -1, -1, -1, 9}));
        for (int wrong : {51, 53, 0})
            feed(m, 9, QByteArray(wrong, char(0x11)));
        QCOMPARE(quint8(m.settings.mode), quint8(1));
        h.log();
        QByteArray device = block_with(7);
        device[0] = 3;
        device[51] = char(0x5A);
        feed(m, 9, device);
        QCOMPARE(block_of(m), device);
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  настройки подмодуля обновлены", 2}}));
        QCOMPARE(ticks(h, m, 8), QVector<int>(8, -1));
        // Activated again: the settings are fetched again, 65 is not asked again.
        m.activate();
        settings_counter::set(0);
        QCOMPARE(ticks(h, m, 5), (QVector<int>{9, -1, -1, -1, 9}));
    }

    // 63(1) 60 61 64 60 61 63(0): the kind waits for its acceptance, 64 repeats until it fits.
    void debug_rotation() {
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        ready(h, m, 2);
        QCOMPARE(ticks(h, m, 4), (QVector<int>{631, 60, 61, -1}));
        feed(m, 63, hex("F0"));
        QCOMPARE(ticks(h, m, 4), (QVector<int>{64, 60, 61, 64}));
        feed(m, 64, hex("01 03 00 00 0A 00 0B")); // one byte short for n = 2
        QCOMPARE(ticks(h, m, 3), (QVector<int>{60, 61, 64}));
        feed(m, 64, hex("01 01 00 00 0A 00 F6 FF"));
        QCOMPARE(ticks(h, m, 3), (QVector<int>{60, 61, 630}));
        QCOMPARE(m.quality_kind, quint8(1));
        QVERIFY(m.quality_valid(0) && !m.quality_valid(1));
        QCOMPARE(m.quality[1], qint16(-10));

        // Refused kind: back to idle, the other kind next; unanswered: ten ticks, then the other.
        feed(m, 63, hex("01"));
        QCOMPARE(ticks(h, m, 3), (QVector<int>{60, 61, 631}));
        QCOMPARE(ticks(h, m, 12), (QVector<int>{60, 61, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
        QCOMPARE(ticks(h, m, 2), (QVector<int>{630, 60}));

        // Hidden page: nothing; the exchange waits in its state and goes on when shown again.
        feed(m, 63, hex("F0"));
        m.debug_page_shown = 0;
        QCOMPARE(ticks(h, m, 5), QVector<int>(5, -1));
        m.debug_page_shown = 1;
        QCOMPARE(ticks(h, m, 3), (QVector<int>{61, 64, 60}));
        QVERIFY(h.log().isEmpty());
    }

    // The rotation goes on across 2^31 ticks.
    void rotation_past_sign() {
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        ready(h, m, 1);
        debug_counter::set(std::numeric_limits<qint32>::max()); // 2^31 − 1: remainder 1
        QCOMPARE(ticks(h, m, 3), (QVector<int>{60, 61, 631}));
        debug_counter::set(-1);                     // 2^32 − 1: remainder 0
        QCOMPARE(ticks(h, m, 1), QVector<int>{-1}); // awaiting 63
        feed(m, 63, hex("F0"));
        QCOMPARE(ticks(h, m, 3), (QVector<int>{64, 64, 60})); // 2^32 wraps to 0: remainder 0 again
    }

    // Lengths follow n of the block (also an edit not yet sent); n above 20 takes nothing.
    void answer_lengths_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("n0 60 empty") << 0 << 60 << 0 << true;
        QTest::newRow("n0 61 two") << 0 << 61 << 2 << false;
        QTest::newRow("n0 64 four") << 0 << 64 << 4 << true;
        QTest::newRow("n3 60") << 3 << 60 << 6 << true;
        QTest::newRow("n3 60 short") << 3 << 60 << 5 << false;
        QTest::newRow("n3 61 long") << 3 << 61 << 8 << false;
        QTest::newRow("n3 64") << 3 << 64 << 10 << true;
        QTest::newRow("n3 64 as 60") << 3 << 64 << 6 << false;
        QTest::newRow("n20 61") << 20 << 61 << 40 << true;
        QTest::newRow("n20 64") << 20 << 64 << 44 << true;
        QTest::newRow("n21 60") << 21 << 60 << 42 << false;
        QTest::newRow("n25 61") << 25 << 61 << 50 << false;
        QTest::newRow("n25 64") << 25 << 64 << 54 << false;
        QTest::newRow("n255 60") << 255 << 60 << 250 << false;
    }
    void answer_lengths() {
        QFETCH(int, n);
        QFETCH(int, command);
        QFETCH(int, length);
        QFETCH(bool, taken);
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        ready(h, m, 1);
        m.settings.device_count = quint8(n); // the user's edit, not yet applied
        feed(m, 63, hex("F0"));
        QByteArray answer(length, char(0x07));
        if (command == 64)
            answer[0] = 0;
        feed(m, quint8(command), answer);

        const auto value = [&](int i) {
            return command == 60   ? m.total_errors[i]
                   : command == 61 ? m.series_errors[i]
                                   : quint16(m.quality[i]);
        };
        QCOMPARE(value(0), quint16(taken && n > 0 ? 0x0707 : 0));
        QCOMPARE(value(19), quint16(taken && n >= 20 ? 0x0707 : 0));
        if (command == 64) // a taken 64 ends the exchange
            QCOMPARE(m.exchange,
                     taken ? qint32(CZRB_sm_radio_sync::idle) : qint32(CZRB_sm_radio_sync::fetch_values));
    }

    // A kind of 2 or more is kept with no device valid.
    void unknown_kind() {
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        ready(h, m, 1);
        feed(m, 64, hex("02 FF FF FF 05 00"));
        QCOMPARE(m.quality_kind, quint8(2));
        QVERIFY(!m.quality_valid(0));
        QCOMPARE(m.quality[0], qint16(5));
    }

    // 62: logged when queued, silent when the packet is full; its answers.
    void reset_counters() {
        harness h;
        bare m(0x0A00, h.ctx(), radio_number, nullptr);
        h.log();
        m.reset_error_counters();
        QCOMPARE(h.queued(), (QVector<record>{{radio_number, 62}}));
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  запрос обнуления счетчиков ошибок", 0}}));
        h.clear_queue();
        h.fill_queue(2);
        m.reset_error_counters();
        QCOMPARE(h.queued().size(), 1);
        QVERIFY(h.log().isEmpty());

        feed(m, 62, hex("F0"));
        feed(m, 62, hex("00"));
        feed(m, 62, hex("F0 F0"));
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  счетчики ошибок сброшены", 2},
                                             {name + ":  в сбросе счетчиков ошибок отказано", 3}}));
    }

    // The page before any answer shows the block's start values, and "Установить" sends them;
    // codes without an item leave the combos and the bytes alone.
    void page_start_and_unknown_codes() {
        harness h;
        submodule_radio_sync_wnd w(nullptr, 0x0A00, h.ctx(), radio_number, nullptr);
        const auto combo = [&](const char* n) { return w.findChild<QComboBox*>(QString::fromLatin1(n)); };
        const auto spin = [&](const char* n) { return w.findChild<QSpinBox*>(QString::fromLatin1(n)); };
        QCOMPARE(combo("SyncMode_CmbBx")->currentText(), QStringLiteral("Ведомый"));
        QCOMPARE(spin("SyncAddress_SpnBx")->value(), 1);
        QCOMPARE(spin("SyncAxisNum_SpnBx")->value(), 1);
        QCOMPARE(spin("SyncCoordinateSize_SpnBx")->value(), 4);
        QCOMPARE(spin("SyncErrorCriticalSeries_SpnBx")->value(), 10);
        QCOMPARE(spin("SyncTimeout_SpnBx")->value(), 200);
        const QByteArray start = block_of(w);
        // Written before the device's block has come, as shown.
        w.findChild<QPushButton*>(QStringLiteral("SettingsSet_Btn"))->click();
        QCOMPARE(h.queued().value(0).payload.toHex(' '), start.toHex(' '));
        h.clear_queue();
        feed(w, 9, start);
        h.log();
        spin("SyncTimeout_SpnBx")->setValue(150);
        w.findChild<QPushButton*>(QStringLiteral("SettingsSet_Btn"))->click();
        QByteArray expected = start;
        expected[8] = char(150);
        QCOMPARE(h.queued().value(0).payload.toHex(' '), expected.toHex(' '));

        combo("RadioSpeed_CmbBx")->setCurrentIndex(3);
        combo("SyncLvl_CmbBx")->setCurrentIndex(2);
        QByteArray device = start;
        device[0] = 9;  // speed
        device[2] = 2;  // mode
        device[10] = 4; // level
        feed(w, 9, device);
        w.gui_update();
        QCOMPARE(combo("RadioSpeed_CmbBx")->currentIndex(), 3);
        QCOMPARE(combo("SyncMode_CmbBx")->currentIndex(), 1);
        QCOMPARE(combo("SyncLvl_CmbBx")->currentIndex(), 2);
        QCOMPARE(block_of(w).toHex(' '), device.toHex(' '));
        // Out of a spin box's range: limited, and the limit goes into the block.
        device[1] = 7;
        feed(w, 9, device);
        w.gui_update();
        QCOMPARE(spin("RadioChannel_SpnBx")->value(), 4);
        QCOMPARE(int(w.settings.channel), 4);
    }
};

QTEST_MAIN(test_radio_sync_model)
#include "test_radio_sync_model.moc"
