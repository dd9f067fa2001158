// The telemetry model against fed answers: the description fetch one query at a time, its
// failure, the value polls round the channels, and the texts the channels show.
#include "core/tick_counter.h"
#include "modules/telemetry/module_telemetry.h"
#include "tests/harness/harness.h"

#include <QtTest>

using namespace zrb_test;
using value_ticks = class_tick_counter<__zrb_m_telemetry::CZRB_telemetry>;

namespace {
// The model without its window.
class CZRB_telemetry : public __zrb_m_telemetry::CZRB_telemetry {
public:
    using __zrb_m_telemetry::CZRB_telemetry::CZRB_telemetry;
    void gui_update() override {}
    quint8 needs_settings() const { return settings_needed; }
};

QByteArray value_le(qint32 v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(quint32(v) >> (8 * i)));
    return b;
}

// One tick: the queued records, then a fresh packet.
QVector<record> tick(harness& h) {
    h.tick();
    const QVector<record> out = h.queued();
    h.clear_queue();
    return out;
}

struct channel {
    QByteArray name, unit;
    quint8 decimals;
};

// An on module whose fetch has read `channels`; the counter is left at 0.
CZRB_telemetry* fetched_module(harness& h, const QVector<channel>& channels) {
    auto* m = h.add(new CZRB_telemetry(0x0A08, h.ctx(), 0, nullptr));
    h.answer(0, 3, {0});
    tick(h); // not started -> count due
    tick(h);
    h.answer(0, 20, {quint8(channels.size())});
    for (const channel& c : channels) {
        tick(h);
        h.answer(0, 22, c.name);
        tick(h);
        h.answer(0, 23, c.unit);
        tick(h);
        h.answer(0, 21, {c.decimals});
    }
    value_ticks::set(0);
    return m;
}
} // namespace

class test_telemetry_model : public QObject {
    Q_OBJECT
private slots:
    void init() { event_log::instance().reset(); }

    // 20; 22, 23, 21 for each channel, one query per answer; then 24 round the channels every
    // fourth tick, the first on the third tick of the value phase.
    void fetch_order_and_value_polls() {
        harness h;
        auto* m = h.add(new CZRB_telemetry(0x0A08, h.ctx(), 0, nullptr));
        h.show(1);                  // values are polled whichever tab is shown
        QVERIFY(tick(h).isEmpty()); // off
        h.answer(0, 3, {0});
        QVERIFY(tick(h).isEmpty()); // the fetch starts
        QCOMPARE(tick(h), (QVector<record>{{0, 20}}));
        QVERIFY(tick(h).isEmpty()); // waiting: one query at a time
        h.answer(0, 20, {3});
        const QByteArray names[3] = {"A", "\xCD\xE0", "Ccc"}; // Windows-1251 "На"
        for (quint8 i = 0; i < 3; ++i) {
            QCOMPARE(tick(h), (QVector<record>{{0, 22, {i}}}));
            h.answer(0, 22, names[i]);
            QCOMPARE(tick(h), (QVector<record>{{0, 23, {i}}}));
            h.answer(0, 23, QByteArray("u") + char('0' + i));
            QCOMPARE(tick(h), (QVector<record>{{0, 21, {i}}}));
            h.answer(0, 21, {quint8(i + 1)});
        }
        QCOMPARE(m->get_names(), (QStringList{"A", "На", "Ccc"}));
        QCOMPARE(m->get_units(), (QStringList{"u0", "u1", "u2"}));
        QCOMPARE(m->get_decimals(), (QVector<quint8>{1, 2, 3}));
        QCOMPARE(m->get_values(), (QVector<qint32>{0, 0, 0}));
        QCOMPARE(m->needs_settings(), quint8(1));

        value_ticks::set(0);
        QVector<int> sent_on;
        QVector<record> polls;
        for (int t = 1; t <= 16; ++t) {
            const QVector<record> r = tick(h);
            if (!r.isEmpty()) {
                sent_on << t;
                polls += r;
                h.answer(0, 24, value_le(-t));
            }
        }
        QCOMPARE(m->needs_settings(), quint8(0));
        QCOMPARE(sent_on, (QVector<int>{3, 7, 11, 15}));
        QCOMPARE(polls, (QVector<record>{{0, 24, {0}}, {0, 24, {1}}, {0, 24, {2}}, {0, 24, {0}}}));
        QCOMPARE(m->get_values(), (QVector<qint32>{-15, -7, -11}));
        QCOMPARE(h.log(), QVector<log_line>{});
    }

    // Empty names and units and decimals of another length are asked again; answers outside
    // their own wait (a duplicate of an earlier one) are dropped.
    void repeated_and_stray_answers() {
        harness h;
        auto* m = h.add(new CZRB_telemetry(0x0A08, h.ctx(), 0, nullptr));
        h.answer(0, 3, {0});
        tick(h);
        tick(h);
        h.answer(0, 20, {2});
        h.answer(0, 20, {5}); // duplicate: not waiting for a count any more
        QCOMPARE(tick(h), (QVector<record>{{0, 22, {0}}}));
        h.answer(0, 22, QByteArray());
        QCOMPARE(tick(h), (QVector<record>{{0, 22, {0}}}));
        h.answer(0, 22, "Name5");
        h.answer(0, 22, "Other"); // duplicate
        QCOMPARE(tick(h), (QVector<record>{{0, 23, {0}}}));
        h.answer(0, 21, {4}); // out of turn
        h.answer(0, 23, QByteArray());
        QCOMPARE(tick(h), (QVector<record>{{0, 23, {0}}}));
        h.answer(0, 23, "V");
        QCOMPARE(tick(h), (QVector<record>{{0, 21, {0}}}));
        h.answer(0, 21, {1, 2});
        QCOMPARE(tick(h), (QVector<record>{{0, 21, {0}}}));
        h.answer(0, 21, {2});
        h.answer(0, 23, "dup");
        QCOMPARE(tick(h), (QVector<record>{{0, 22, {1}}}));
        h.answer(0, 22, "Second");
        tick(h);
        h.answer(0, 23, "W");
        tick(h);
        h.answer(0, 21, {0});
        QCOMPARE(m->get_channel_count(), quint8(2));
        QCOMPARE(m->get_names(), (QStringList{"Name5", "Second"}));
        QCOMPARE(m->get_units(), (QStringList{"V", "W"}));
        QCOMPARE(m->get_decimals(), (QVector<quint8>{2, 0}));
        QCOMPARE(m->get_fetch_state(), int(CZRB_telemetry::fetched));
    }

    // A value answer counts only while a request is out; wrong lengths and duplicates do not
    // move the channel; an unanswered request repeats its channel.
    void value_answers() {
        harness h;
        auto* m = fetched_module(h, {{"a", "x", 0}, {"b", "y", 0}});
        h.answer(0, 24, value_le(99)); // nothing asked yet
        QCOMPARE(m->get_values(), (QVector<qint32>{0, 0}));
        QCOMPARE(tick(h), QVector<record>{}); // 1: the fetch ends
        tick(h);
        QCOMPARE(tick(h), (QVector<record>{{0, 24, {0}}}));
        h.answer(0, 24, value_le(5).left(3));
        QCOMPARE(m->get_channel(), quint8(0));
        h.answer(0, 24, value_le(0x12345678));
        h.answer(0, 24, value_le(1)); // duplicate
        QCOMPARE(m->get_values(), (QVector<qint32>{0x12345678, 0}));
        QCOMPARE(m->get_channel(), quint8(1));
        tick(h);
        tick(h);
        tick(h);
        QCOMPARE(tick(h), (QVector<record>{{0, 24, {1}}}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(tick(h).isEmpty());
        QCOMPARE(tick(h), (QVector<record>{{0, 24, {1}}})); // unanswered: the same channel again
        h.answer(0, 24, value_le(-2));
        QCOMPARE(m->get_values(), (QVector<qint32>{0x12345678, -2}));
        QCOMPARE(m->get_channel(), quint8(0));
    }

    // No channels: the fetch ends at once and no value is ever asked.
    void no_channels() {
        harness h;
        auto* m = fetched_module(h, {});
        for (int i = 0; i < 12; ++i)
            QVERIFY(tick(h).isEmpty());
        QCOMPARE(m->needs_settings(), quint8(0));
        h.answer(0, 24, value_le(1));
        QVERIFY(m->get_values().isEmpty());
    }

    // Ten ticks without an answer: the query once more, silently; ten more end the fetch until the
    // module is switched on again.
    void fetch_failure() {
        harness h;
        auto* m = h.add(new CZRB_telemetry(0x0A08, h.ctx(), 0, nullptr));
        h.answer(0, 3, {0});
        tick(h);
        QCOMPARE(tick(h), (QVector<record>{{0, 20}}));
        for (int i = 1; i < 10; ++i)
            QVERIFY(tick(h).isEmpty());
        QVERIFY(tick(h).isEmpty());
        QCOMPARE(tick(h), (QVector<record>{{0, 20}}));
        for (int i = 1; i < 10; ++i) {
            tick(h);
            QCOMPARE(h.log(), QVector<log_line>{});
        }
        tick(h);
        QCOMPARE(h.log(), (QVector<log_line>{{"Телеметрия:  не удалось получить параметры модуля", 3}}));
        QCOMPARE(m->get_fetch_state(), int(CZRB_telemetry::failed));
        h.answer(0, 20, {1});
        for (int i = 0; i < 8; ++i)
            QVERIFY(tick(h).isEmpty());
        QCOMPARE(m->get_channel_count(), quint8(0));

        h.answer(0, 3, {1});
        h.answer(0, 3, {0});
        QCOMPARE(tick(h), (QVector<record>{{0, 20}}));
        h.answer(0, 20, {1});
        QCOMPARE(tick(h), (QVector<record>{{0, 22, {0}}}));
    }

    void value_text_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("12345/2") << 12345 << 2 << "123.45";
        QTest::newRow("7/0") << 7 << 0 << "7";
        QTest::newRow("-1500/3") << -1500 << 3 << "-1.500";
        QTest::newRow("1234567/0") << 1234567 << 0 << "1.23457e+06";
        QTest::newRow("123456789/2") << 123456789 << 2 << "1234567.89";
        QTest::newRow("7/3") << 7 << 3 << "0.007";
        QTest::newRow("-5/1") << -5 << 1 << "-0.5";
        QTest::newRow("0/2") << 0 << 2 << "0.00";
        QTest::newRow("min/1") << std::numeric_limits<qint32>::min() << 1 << "-214748364.8";
        QTest::newRow("1/12") << 1 << 12 << "0.000000000001";
    }
    void value_text() {
        QFETCH(qint32, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(CZRB_telemetry::value_text(value, quint8(decimals)), text);
    }
};

QTEST_MAIN(test_telemetry_model)
#include "test_telemetry_model.moc"
