// The virtual sensor model alone: pacing of the settings fetch and of the reading/status polls,
// answers whose length follows the count the device confirmed, the indication window's requests
// with room in the packet and without, and the answer texts.
#include "core/tick_counter.h"
#include "modules/virtual_sensor/virtual_sensor.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <cstring>
#include <functional>

using __zrb_m_virtual_sensor::CZRB_virtual_sensor;
using zrb_test::harness;
using zrb_test::log_line;
using zrb_test::record;

namespace {

// A field of a packed wire record as a value (the test macros bind references).
template <class T> T value(T v) {
    return v;
}

using settings_counter = class_tick_counter<CZRB_virtual_sensor, 0>;
using poll_counter = class_tick_counter<CZRB_virtual_sensor, 1>;

const QString prefix = QStringLiteral("Виртуальные преобразователи:  ");

class model final : public CZRB_virtual_sensor {
public:
    model(link_context* ctx) : CZRB_virtual_sensor(0x0A0F, ctx, 0, nullptr) {}
    void gui_update() override {}
    void open_indication(bool open) { indication_open = open ? 1 : 0; }
    // What the window's channel check box does.
    void tick_channel(int c, bool on) { settings.axis_enable[c] = on ? 1 : 0; }
};

QByteArray settings_block(std::initializer_list<int> channels) {
    QByteArray b(24, '\0');
    for (int c : channels)
        b[c] = 1;
    b[20] = char(0xE8);
    b[21] = 0x03;
    b[22] = 1;
    return b;
}

QByteArray reading(qint64 coordinate, quint16 status) {
    QByteArray out(10, '\0');
    std::memcpy(out.data(), &coordinate, 8);
    std::memcpy(out.data() + 8, &status, 2);
    return out;
}

QVector<quint8> commands(const QVector<record>& records) {
    QVector<quint8> out;
    for (const record& r : records)
        out << r.command;
    return out;
}

// A model at number 0, switched on; with `channels` its settings have arrived.
struct on_model {
    harness h;
    model* m;
    explicit on_model(const QByteArray& settings = {}) {
        m = h.add(new model(h.ctx()));
        h.answer(0, 3, {0});
        if (!settings.isEmpty())
            h.answer(0, 7, settings);
        h.log();
    }
    // One tick each, the module's records of every tick.
    QVector<QVector<quint8>> ticks(int n) {
        QVector<QVector<quint8>> out;
        for (int i = 0; i < n; ++i) {
            h.clear_queue();
            h.tick();
            out << commands(h.queued());
        }
        return out;
    }
};

} // namespace

class test_virtual_sensor_model : public QObject {
    Q_OBJECT

private slots:
    // The settings go out on the fourth tick when the counter is at 5 (5, 6, 7, 8); readings and
    // statuses alternate every two ticks from the poll counter, only while the indication is open;
    // neither counter moves on the ticks that do not use it.
    void pacing() {
        settings_counter::set(5);
        on_model t;
        using ticks = QVector<QVector<quint8>>;
        QCOMPARE(t.ticks(5), (ticks{{}, {}, {}, {7}, {}}));
        QCOMPARE(settings_counter::value(), 10);
        QCOMPARE(t.h.log(), (QVector<log_line>{{prefix + "обновление настроек модуля...", 0}}));

        t.h.answer(0, 7, settings_block({2, 5, 17}));
        QVERIFY(!t.m->settings_awaited());
        t.h.log();
        QCOMPARE(int(t.m->get_enabled_count()), 3);
        poll_counter::set(2);
        QCOMPARE(t.ticks(2), (ticks{{}, {}}));
        QCOMPARE(poll_counter::value(), 2);
        t.m->open_indication(true);
        QCOMPARE(t.ticks(6), (ticks{{23}, {}, {22}, {}, {23}, {}}));
        QCOMPARE(settings_counter::value(), 10);
        QCOMPARE(t.h.log(), QVector<log_line>{});

        // Off: nothing, the counters stand.
        t.h.answer(0, 3, {1});
        QCOMPARE(t.ticks(3), (ticks{{}, {}, {}}));
        QCOMPARE(poll_counter::value(), 8);
        t.m->open_indication(false);
        t.h.answer(0, 3, {0}); // on again: the settings are fetched anew
        settings_counter::set(0);
        QCOMPARE(t.ticks(2), (ticks{{7}, {}}));
    }

    // Entries go to the channels ticked now; a length other than the confirmed count × entry
    // size stores nothing and fetches the settings again.
    void answers_follow_the_confirmed_count() {
        on_model t(settings_block({2, 5, 17}));
        t.h.answer(0, 22, reading(1, 0x0200) + reading(-2, 0) + reading(3, 0xFFFF));
        t.h.answer(0, 23, QByteArray("\x02\x09\x00", 3));
        QCOMPARE(value(t.m->get_channel_data(5).coordinate), qint64(-2));
        QCOMPARE(value(t.m->get_channel_data(17).status), quint16(0xFFFF));
        QCOMPARE(int(t.m->get_channel_status(5)), 9);
        QVERIFY(!t.m->settings_awaited());

        for (const QByteArray& wrong : {reading(9, 9) + reading(9, 9), QByteArray(31, '\x09')}) {
            t.h.answer(0, 22, wrong);
            QVERIFY(t.m->settings_awaited());
            QCOMPARE(value(t.m->get_channel_data(2).coordinate), qint64(1));
            t.h.answer(0, 7, settings_block({2, 5, 17}));
        }
        t.h.answer(0, 23, QByteArray(2, '\x04'));
        QVERIFY(t.m->settings_awaited());
        QCOMPARE(int(t.m->get_channel_status(2)), 2);

        // A settings answer of another length is no settings answer.
        t.h.answer(0, 7, settings_block({1}).left(23));
        QVERIFY(t.m->settings_awaited());
        QCOMPARE(int(t.m->get_enabled_count()), 3);
        QCOMPARE(t.h.log(), QVector<log_line>(2, {prefix + "настройки модуля обновлены", 2}));

        // No channel in use: only empty answers fit, and they store nothing.
        t.h.answer(0, 7, settings_block({}));
        QCOMPARE(int(t.m->get_enabled_count()), 0);
        t.h.answer(0, 22, QByteArray());
        t.h.answer(0, 23, QByteArray());
        QVERIFY(!t.m->settings_awaited());
        t.h.answer(0, 23, QByteArray(1, '\x02'));
        QVERIFY(t.m->settings_awaited());
    }

    // An edited channel set maps axes at once, but the expected answer length changes only when
    // the device accepts the written settings.
    void written_settings_count_once_accepted() {
        on_model t(settings_block({2}));
        t.m->tick_channel(7, true);
        QCOMPARE(int(t.m->channel_of_axis(1)), 7);
        QCOMPARE(int(t.m->get_enabled_count()), 1);
        t.h.answer(0, 8, {0x01});
        QCOMPARE(int(t.m->get_enabled_count()), 1);
        t.h.answer(0, 22, reading(4, 0));
        QVERIFY(!t.m->settings_awaited());
        t.h.answer(0, 8, {0xF0});
        QCOMPARE(int(t.m->get_enabled_count()), 2);
        t.h.answer(0, 22, reading(4, 0) + reading(8, 0));
        QVERIFY(!t.m->settings_awaited());
        QCOMPARE(value(t.m->get_channel_data(7).coordinate), qint64(8));
        QCOMPARE(int(t.m->channel_of_axis(2)), 20);
        t.h.log();
    }

    // The requests of the indication window: the record first, then its text at level 0; in a
    // full packet, nothing queued and the text with "отложен" at level 3. Axes map to the
    // channels ticked (2, 5, 17); an axis without a channel sends and logs nothing.
    void window_requests_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<quint8>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        QByteArray offset(9, '\0');
        offset[0] = 5;
        const qint64 value = -123456789012345LL;
        std::memcpy(offset.data() + 1, &value, 8);
        QTest::newRow("25 axis 2") << 0 << quint8(25) << QByteArray(1, 17)
                                   << "запрос поиска референтной метки";
        QTest::newRow("26 axis 0") << 1 << quint8(26) << QByteArray(1, 2)
                                   << "запрос отмены поиска референтной метки";
        QTest::newRow("27") << 2 << quint8(27) << QByteArray(1, 3) << "запрос смены системы отсчета";
        QTest::newRow("28 axis 1") << 3 << quint8(28) << offset << "запрос установки смещения оси";
        QTest::newRow("29") << 4 << quint8(29) << QByteArray()
                            << "запрос установки начала координат действующей системы отсчета";
    }
    void window_requests() {
        QFETCH(int, op);
        QFETCH(quint8, command);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        on_model t(settings_block({2, 5, 17}));
        const std::function<void()> ops[] = {
            [&] { t.m->start_ref_search(2); }, [&] { t.m->stop_ref_search(0); },
            [&] { t.m->set_coordinate_system(3); }, [&] { t.m->set_axis_offset(1, -123456789012345LL); },
            [&] { t.m->set_origin(); }};
        t.h.clear_queue();
        ops[op]();
        QCOMPARE(t.h.queued(), (QVector<record>{record(0, command, payload)}));
        QCOMPARE(t.h.log(), (QVector<log_line>{{prefix + text, 0}}));

        t.h.clear_queue();
        t.h.fill_queue(payload.size() + 2);
        const QVector<record> full = t.h.queued();
        ops[op]();
        QCOMPARE(t.h.queued(), full);
        QCOMPARE(t.h.log(),
                 (QVector<log_line>{{prefix + text + " отложен, т.к. буфер связи переполнен", 3}}));
        t.h.clear_queue();
        t.h.fill_queue(payload.size() + 3);
        ops[op]();
        QCOMPARE(t.h.queued().size(), 2);
        t.h.log();
    }

    void axes_without_channel_send_nothing() {
        on_model t(settings_block({19}));
        t.h.clear_queue();
        t.m->start_ref_search(1);
        t.m->stop_ref_search(1);
        t.m->set_axis_offset(1, 0);
        t.m->set_axis_offset(255, 0);
        QCOMPARE(t.h.queued(), QVector<record>{});
        QCOMPARE(t.h.log(), QVector<log_line>{});
        t.m->set_axis_offset(0, 0);
        QCOMPARE(t.h.queued().value(0).payload, QByteArray("\x13\0\0\0\0\0\0\0\0", 9));
        t.h.log();
    }

    void answer_texts_data() {
        QTest::addColumn<quint8>("command");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::newRow("25") << quint8(25) << "запущен процесс поиска референтной метки"
                            << "в поиске референтной метки отказано";
        QTest::newRow("26") << quint8(26) << "поиск рефрентной метки остановлен"
                            << "в освтановке поиска референтной метки отказано";
        QTest::newRow("27") << quint8(27) << "система отсчета изменена"
                            << "в изменении системы отсчета отказано";
        QTest::newRow("28") << quint8(28) << "смещение установлено"
                            << "в установке смещения отказано";
        QTest::newRow("29") << quint8(29) << "начало координат текущей системы отсчета установлено"
                            << "в установке начала координат отказано";
        QTest::newRow("8") << quint8(8) << "настройки изменены"
                           << "в изменении настроек отказано";
        QTest::newRow("4") << quint8(4) << "состояние изменено"
                           << "в изменении состояния отказано";
    }
    void answer_texts() {
        QFETCH(quint8, command);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        on_model t(settings_block({2}));
        t.h.answer(0, command, {0xF0});
        t.h.answer(0, command, {0x00});
        t.h.answer(0, command, {0xF0, 0x00});
        t.h.answer(0, command, QByteArray());
        QCOMPARE(t.h.log(), (QVector<log_line>{{prefix + accepted, 2}, {prefix + refused, 3}}));
    }
};

QTEST_MAIN(test_virtual_sensor_model)
#include "test_virtual_sensor_model.moc"
