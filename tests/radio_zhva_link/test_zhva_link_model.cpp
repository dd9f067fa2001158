#include "submodules/radio_zhva_link/radio_zhva_link.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <functional>
#include <limits>

using namespace zrb_test;
using __zrb_sm_radio_zhva_link::CZRB_sm_radio_zhva_link;

namespace {

struct model : CZRB_sm_radio_zhva_link {
    using CZRB_sm_radio_zhva_link::CZRB_sm_radio_zhva_link;
    void gui_update() override {}
};

using counter = class_tick_counter<CZRB_sm_radio_zhva_link>;

void feed(model& m, quint8 command, const QByteArray& payload) {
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

// A settings block with `n` sensors.
QByteArray block(quint8 n) {
    QByteArray b = hex("01 AA BB 00 14 00 01 CC");
    b[3] = char(n);
    return b;
}

// The commands of one tick's packet, after which the packet is emptied.
QVector<quint8> tick(harness& h, model& m) {
    h.clear_queue();
    m.periodic_request();
    QVector<quint8> out;
    for (const record& r : h.queued())
        out << r.command;
    h.clear_queue();
    return out;
}

const QString name = QStringLiteral("ЖВА Линк:  ");

} // namespace

class test_zhva_link_model : public QObject {
    Q_OBJECT
private slots:
    void identity_and_start_values() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        QCOMPARE(m.get_name(), QStringLiteral("ЖВА Линк"));
        QVERIFY(h.log().isEmpty());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&m.settings), 8), hex("00 00 00 01 14 00 00 00"));
        QCOMPARE(int(m.confirmed_sensor_count), 1);
        QCOMPARE(int(m.link_state), 3);
        model newer(0x0B01, h.ctx(), 4, nullptr);
        QCOMPARE(h.log_texts(),
                 (QStringList{name + "подмодуль имеет более новую версию, чем поддерживает программа",
                              name + "рекомендуется обновить программу"}));
    }

    // 9 and a poll on the first tick; nothing while the answer is awaited; the time-out on the
    // 10th tick after; a late answer restarts the polling; re-activation asks again.
    void settings_fetch() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        counter::set(0);
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{4, 9}, {4, 63}}));
        QCOMPARE(h.log(), (QVector<log_line>{{name + "обновление настроек подмодуля...", 0}}));
        // The first wait runs out silently and 9 goes again without a line; the second fails.
        for (int t = 1; t <= 10; ++t)
            QVERIFY2(tick(h, m).isEmpty(), qPrintable(QString::number(t)));
        QCOMPARE(tick(h, m), (QVector<quint8>{9, 64}));
        QVERIFY(h.log().isEmpty());
        for (int t = 1; t < 10; ++t)
            QVERIFY2(tick(h, m).isEmpty(), qPrintable(QString::number(t)));
        QVERIFY(h.log().isEmpty());
        QVERIFY(tick(h, m).isEmpty());
        QCOMPARE(h.log(), (QVector<log_line>{{name + "не удалось получить параметры подмодуля", 3}}));
        QVERIFY(tick(h, m).isEmpty());
        QVERIFY(tick(h, m).isEmpty());
        QVERIFY(h.log().isEmpty());

        feed(m, 9, block(2).left(7)); // wrong length: still stopped
        QVERIFY(tick(h, m).isEmpty());
        // "Обновить" starts the fetch again, with its line, on the next tick.
        m.request_settings();
        QVERIFY(h.queued().isEmpty());
        QCOMPARE(tick(h, m), (QVector<quint8>{9, 65}));
        QCOMPARE(h.log(), (QVector<log_line>{{name + "обновление настроек подмодуля...", 0}}));
        feed(m, 9, block(2));
        QCOMPARE(h.log(), (QVector<log_line>{{name + "настройки подмодуля обновлены", 2}}));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&m.settings), 8), block(2));
        QCOMPARE(int(m.confirmed_sensor_count), 2);
        QCOMPARE(tick(h, m), QVector<quint8>{66});
        QCOMPARE(tick(h, m), QVector<quint8>{67});

        // The module switched to another mode and back.
        m.deactivate();
        QCOMPARE(tick(h, m), QVector<quint8>{60});
        m.activate();
        QCOMPARE(tick(h, m), (QVector<quint8>{9, 61}));
        QVERIFY(tick(h, m).isEmpty());
        feed(m, 9, block(3));
        QCOMPARE(tick(h, m), QVector<quint8>{69});
        QCOMPARE(int(m.confirmed_sensor_count), 3);
    }

    // One poll a tick in the fixed cycle; a poll left out of a full packet goes out next tick; the
    // class counter past 2^31 still indexes inside the cycle.
    void poll_cycle() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        feed(m, 9, block(1));
        h.log();
        counter::set(0);
        QVector<quint8> seen;
        for (int t = 0; t < 10; ++t)
            seen += tick(h, m);
        QCOMPARE(seen, (QVector<quint8>{63, 64, 65, 66, 67, 60, 61, 69, 68, 63}));

        h.fill_queue(2);
        m.periodic_request();
        QCOMPARE(h.queued().size(), 1); // the filler alone: 64 stays due
        QCOMPARE(tick(h, m), QVector<quint8>{64});
        QCOMPARE(tick(h, m), QVector<quint8>{65});
        QVERIFY(h.log().isEmpty());

        counter::set(std::numeric_limits<qint32>::max()); // 2^31 − 1 ≡ 1 (mod 9)
        QCOMPARE(tick(h, m), QVector<quint8>{64});
        QCOMPARE(tick(h, m), QVector<quint8>{65}); // 2^31 ≡ 2
        counter::set(-1);                          // 2^32 − 1 ≡ 3
        QCOMPARE(tick(h, m), QVector<quint8>{66});
        QCOMPARE(tick(h, m), QVector<quint8>{63}); // wrapped to 0
    }

    // Lists are taken only at n + 1 entries of the count as held now, and never past 30 sensors.
    void status_lists() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        feed(m, 9, block(1));
        struct list_case {
            quint8 command;
            std::function<int(const model&)> first; // entry 1 of the list
        };
        const list_case lists[] = {
            {60, [](const model& x) { return int(x.total_errors[1]); }},
            {61, [](const model& x) { return int(x.series_errors[1]); }},
            {63, [](const model& x) { return int(x.position[1]); }},
            {64, [](const model& x) { return int(x.voltage[1]); }},
            {65, [](const model& x) { return int(x.temperature[1]); }},
            {66, [](const model& x) { return int(x.rssi[1]); }},
            {67, [](const model& x) { return int(x.lqi[1]); }},
        };
        for (const list_case& c : lists) {
            const QByteArray tag = QByteArray::number(c.command);
            feed(m, c.command, hex("01 00 02 00 03"));
            feed(m, c.command, hex("01 00 02"));
            QVERIFY2(c.first(m) == 0, tag);
            feed(m, c.command, hex("01 00 BA FF"));
            QVERIFY2(c.first(m) == (c.command == 66 ? -70 : 0xFFBA), tag);
        }
        QCOMPARE(int(m.position[0]), 1);
        feed(m, 68, hex("02 02 01"));
        QCOMPARE(int(m.device_states[1]), 0);
        feed(m, 68, hex("02 01"));
        QCOMPARE(int(m.device_states[0]), 2);
        QCOMPARE(int(m.device_states[1]), 1);

        // An unapplied count: lists of the confirmed length are ignored meanwhile.
        m.settings.sensor_count = 3;
        feed(m, 63, hex("05 00 06 00"));
        QCOMPARE(int(m.position[0]), 1);
        feed(m, 63, hex("05 00 06 00 07 00 08 00"));
        QCOMPARE(int(m.position[3]), 8);
        QCOMPARE(int(m.confirmed_sensor_count), 1);

        // 30 sensors fill the lists; a device count of 40 takes none and shows 30 rows.
        feed(m, 9, block(30));
        QByteArray full;
        for (int i = 0; i < 31; ++i)
            full += char(i) + QByteArray(1, 0);
        feed(m, 63, full);
        QCOMPARE(int(m.position[30]), 30);
        feed(m, 9, block(40));
        QCOMPARE(int(m.confirmed_sensor_count), 30);
        QCOMPARE(int(m.settings.sensor_count), 40);
        feed(m, 63, QByteArray(82, 0x11));
        feed(m, 68, QByteArray(41, 0x11));
        QCOMPARE(int(m.position[30]), 30);
        QCOMPARE(int(m.device_states[0]), 2);

        // The link state takes exactly one byte.
        feed(m, 69, hex("01 00"));
        QCOMPARE(int(m.link_state), 3);
        feed(m, 69, hex("02"));
        QCOMPARE(int(m.link_state), 2);
    }

    // The settings write: an accepted answer confirms the count of the block as held then.
    void settings_write() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        feed(m, 9, block(4));
        h.log();
        m.settings.sensor_count = 6;
        feed(m, 10, hex("01"));
        QCOMPARE(int(m.confirmed_sensor_count), 4);
        feed(m, 10, hex("F0 00"));
        QCOMPARE(int(m.confirmed_sensor_count), 4);
        QCOMPARE(h.log(), (QVector<log_line>{{name + "в изменении настроек отказано", 3}}));
        m.settings.sensor_count = 2;
        feed(m, 10, hex("F0"));
        QCOMPARE(int(m.confirmed_sensor_count), 2);
        QCOMPARE(h.log(), (QVector<log_line>{{name + "настройки установлены", 2}}));
    }

    // The sensor commands: blocked above link state 2 (62 never), their payloads, texts and answers.
    void sensor_commands() {
        harness h;
        model m(0x0A01, h.ctx(), 4, nullptr);
        const auto press_all = [&m] {
            m.reset_error_counters();
            m.power_off_sensors();
            m.switch_to_relative();
            m.set_task(2500);
            m.switch_to_absolute();
            m.set_offset(0xFFFF);
        };
        press_all();
        QCOMPARE(h.queued(), (QVector<record>{{4, 62}}));
        QCOMPARE(h.log_texts(), QStringList{name + "запрос обнуления счетчиков ошибок"});
        h.clear_queue();
        feed(m, 69, hex("03"));
        press_all();
        QCOMPARE(h.queued().size(), 1);
        h.clear_queue();
        h.log();

        feed(m, 69, hex("02"));
        press_all();
        QCOMPARE(h.queued(),
                 (QVector<record>{
                     {4, 62}, {4, 70}, {4, 71}, {4, 72, {0xC4, 0x09}}, {4, 73}, {4, 74, {0xFF, 0xFF}}}));
        QCOMPARE(h.log(), (QVector<log_line>{
                              {name + "запрос обнуления счетчиков ошибок", 0},
                              {name + "запрос выключения преобразователей", 0},
                              {name + "запрос переключения на относительную СО с обнулением", 0},
                              {name + "запрос установки задания", 0},
                              {name + "запрос переключения на абсолютную СО", 0},
                              {name + "запрос установки смещения", 0},
                          }));
        // A full packet: nothing queued, nothing logged.
        h.clear_queue();
        h.fill_queue(2);
        press_all();
        QCOMPARE(h.queued().size(), 1);
        QVERIFY(h.log().isEmpty());

        const struct {
            quint8 command;
            const char* accepted;
            const char* refused;
        } answers[] = {
            {62, "счетчики ошибок сброшены", "в сбросе счетчиков ошибок отказано"},
            {70, "команда на выключение преобразователей принята", "в выключении преобразователей отказано"},
            {71, "команда на переключение в относительную СО принята",
             "в переключении в относительную СО отказано"},
            {72, "команда на установку задания принята", "в установке задания отказано"},
            {73, "команда на переключения на абсолютную СО принята",
             "в переключении на абсолютную СО отказано"},
            {74, "команда на установку смещения принята", "в установке смещения отказано"},
        };
        for (const auto& a : answers) {
            feed(m, a.command, hex("F0"));
            feed(m, a.command, hex("05"));
            feed(m, a.command, hex("F0 F0"));
            QCOMPARE(h.log(), (QVector<log_line>{{name + QString::fromUtf8(a.accepted), 2},
                                                 {name + QString::fromUtf8(a.refused), 3}}));
        }
        // Answers to commands it does not know change nothing.
        feed(m, 75, hex("F0"));
        feed(m, 8, hex("F0"));
        QVERIFY(h.log().isEmpty());
    }
};

QTEST_MAIN(test_zhva_link_model)
#include "test_zhva_link_model.moc"
