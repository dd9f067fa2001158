// The sensor model alone: settings block by version, coordinate relay, the correction-table read
// with answers that come short, late, twice or unasked, answer texts and function names.
#include "core/submodule_base.h"
#include "modules/sensor/module_sensor.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <cstring>

using __zrb_m_sensor::CZRB_sensor;
using zrb_test::harness;
using zrb_test::log_line;
using zrb_test::record;

namespace {

// A field of a packed wire block as a value (the test macros bind references).
template <class T> T value(T v) {
    return v;
}

class sensor_model final : public CZRB_sensor {
public:
    using CZRB_sensor::CZRB_sensor;
    void gui_update() override {}
};

// A submodule that records what its module hands it and reports a data width when `sensor`.
class probe_submodule : public __zrb_submodule::CZRB_submodule_base {
public:
    probe_submodule() : CZRB_submodule_base(QStringLiteral("probe"), 0x0A00, 10, nullptr, 0, nullptr) {}
    void process_answer(const command_data& a) override {
        answers.append(record(0, a.command, QByteArray(reinterpret_cast<const char*>(a.data), a.length)));
    }
    void periodic_request() override { ++ticks; }
    void gui_update() override {}
    QVector<record> answers;
    int ticks = 0;
};

class probe_sensor_submodule : public probe_submodule,
                               public __zrb_m_sensor::CZRB_sensor_submodule_interface {
public:
    int get_data_bits() override { return bits; }
    int bits = 0;
};

QByteArray bytes(int n, char fill) {
    return QByteArray(n, fill);
}

QByteArray point(qint64 coordinate, qint64 correction) {
    QByteArray out(16, '\0');
    std::memcpy(out.data(), &coordinate, 8);
    std::memcpy(out.data() + 8, &correction, 8);
    return out;
}

QByteArray coordinate_answer(qint64 coordinate, quint16 status) {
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

// A sensor at module number 0, switched on, its settings taken (so a table read has started and
// the first tick after this asks for the count).
struct on_sensor {
    harness h;
    sensor_model* m;
    explicit on_sensor(quint8 version = 15) {
        m = h.add(new sensor_model(quint16(version << 8 | 1), h.ctx(), 0, nullptr));
        h.answer(0, 3, {0});
        h.answer(0, 7, bytes(__zrb_m_sensor::axis_settings_length(version), 0));
        h.clear_queue();
        h.log();
    }
    // One tick; the records it queued for commands 51 and 52.
    QVector<record> table_tick() {
        h.clear_queue();
        h.tick();
        QVector<record> out;
        for (const record& r : h.queued())
            if (r.command == 51 || r.command == 52)
                out << r;
        return out;
    }
};

} // namespace

class test_sensor_model : public QObject {
    Q_OBJECT

private slots:
    // Only the length of the module's version is taken; fields past it read 0; command 8 carries
    // the same length; the first settings answer starts a table read.
    void settings_block_by_version_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("length");
        QTest::newRow("12") << 12 << 23;
        QTest::newRow("13") << 13 << 32;
        QTest::newRow("14") << 14 << 37;
        QTest::newRow("15") << 15 << 39;
        QTest::newRow("16") << 16 << 23;
    }
    void settings_block_by_version() {
        QFETCH(int, version);
        QFETCH(int, length);
        harness h;
        auto* m = h.add(new sensor_model(quint16(version << 8 | 1), h.ctx(), 0, nullptr));
        h.answer(0, 3, {0});
        for (int wrong : {length - 1, length + 1, 39 == length ? 23 : 39}) {
            h.answer(0, 7, bytes(wrong, char(0x11)));
            QVERIFY(m->settings_awaited());
        }
        QCOMPARE(value(m->get_axis_settings().ka), 1);
        // A full block of 0x22: the prefix is taken, the rest of the block is zeroed.
        QByteArray full(39, char(0x22));
        h.log();
        h.answer(0, 7, full.left(length));
        QVERIFY(!m->settings_awaited());
        QCOMPARE(h.log(), (QVector<log_line>{{"Преобразователь:  настройки модуля обновлены", 2}}));
        QByteArray held(reinterpret_cast<const char*>(&m->get_axis_settings()), 39);
        QCOMPARE(held, full.left(length) + QByteArray(39 - length, '\0'));
        QCOMPARE(m->get_table_state(), int(CZRB_sensor::ask_count));

        h.clear_queue();
        m->apply_axis_settings();
        QCOMPARE(h.queued(), (QVector<record>{{0, 8, full.left(length) + QByteArray()}}));
        // A later settings answer does not restart the table read.
        h.tick();
        h.answer(0, 7, full.left(length));
        QCOMPARE(m->get_table_state(), int(CZRB_sensor::wait_count));
    }

    // While off nothing goes out and a table read stands still; once on: settings every second
    // tick, the coordinate every tick in the chosen system, the submodule's tick, the table step.
    void tick_order_and_off_state() {
        harness h;
        auto* m = h.add(new sensor_model(0x0F01, h.ctx(), 0, nullptr));
        auto* sub = new probe_submodule;
        m->add_submodule(sub);
        h.tick(3);
        QCOMPARE(h.queued(), QVector<record>{});
        h.answer(0, 3, {0});
        h.answer(0, 5, {0});
        QVector<int> sevens;
        for (int i = 0; i < 4; ++i) {
            h.clear_queue();
            h.tick();
            sevens << commands(h.queued()).count(7);
            QCOMPARE(h.queued().last(), (record{0, 21, {2}}));
        }
        QCOMPARE(sevens[0] + sevens[1], 1);
        QCOMPARE(sevens[2] + sevens[3], 1);
        QCOMPARE(sub->ticks, 4);
        h.answer(0, 7, bytes(39, 0));
        h.clear_queue();
        h.tick();
        QCOMPARE(h.queued(), (QVector<record>{{0, 21, {2}}, {0, 52}}));
        // Off in the middle of the read: frozen, wait ticks do not run out.
        h.log();
        h.answer(0, 3, {1});
        h.clear_queue();
        h.tick(20);
        QCOMPARE(h.queued(), QVector<record>{});
        QCOMPARE(m->get_table_state(), int(CZRB_sensor::wait_count));
        QCOMPARE(h.log(), QVector<log_line>{});
    }

    // Coordinate answers of 10 bytes are kept and handed to the active submodule even before
    // its mode is known; other lengths are dropped; unknown codes go to the submodule, and are
    // dropped without one.
    void coordinate_relay_and_other_answers() {
        harness h;
        auto* m = h.add(new sensor_model(0x0F01, h.ctx(), 0, nullptr));
        h.answer(0, 21, coordinate_answer(-5, 0x0A00));
        QCOMPARE(value(m->get_sensor_data().coordinate), qint64(-5));
        h.answer(0, 60, {1});
        auto* sub = new probe_sensor_submodule;
        m->add_submodule(sub);
        const QByteArray reading = coordinate_answer(std::numeric_limits<qint64>::min(), 0xFFFF);
        h.answer(0, 21, reading);
        h.answer(0, 21, reading.left(9));
        h.answer(0, 21, reading + 'x');
        h.answer(0, 60, {7});
        QCOMPARE(value(m->get_sensor_data().coordinate), std::numeric_limits<qint64>::min());
        QCOMPARE(value(m->get_sensor_data().status), quint16(0xFFFF));
        QCOMPARE(sub->answers, (QVector<record>{{0, 21, reading}, {0, 60, {7}}}));
        QCOMPARE(h.log(), QVector<log_line>{});
    }

    // The data width of the active submodule only, and 0 without the sensor interface or past
    // the list.
    void data_bits_of_the_active_submodule() {
        harness h;
        auto* m = h.add(new sensor_model(0x0F01, h.ctx(), 0, nullptr));
        QCOMPARE(m->active_submodule_data_bits(), 0);
        m->add_submodule(new probe_submodule);
        auto* sensor = new probe_sensor_submodule;
        sensor->bits = 26;
        m->add_submodule(sensor);
        QCOMPARE(m->active_submodule_data_bits(), 0);
        h.answer(0, 5, {1});
        QCOMPARE(m->active_submodule_data_bits(), 26);
        h.answer(0, 5, {2});
        QCOMPARE(m->active_submodule_data_bits(), 0);
    }

    // Count, then one point per answer; each request on the tick after the previous answer.
    void table_read_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("255") << 255;
    }
    void table_read() {
        QFETCH(int, count);
        on_sensor s;
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 52}}));
        s.h.answer(0, 52, {quint8(count)});
        for (int i = 0; i < count; ++i) {
            QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {quint8(i)}}}));
            s.h.answer(0, 51, point(i * 1000 - 7, -i));
        }
        QCOMPARE(s.table_tick(), QVector<record>{});
        QCOMPARE(s.m->get_correction_points().size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(value(s.m->get_correction_points()[i].coordinate), qint64(i * 1000 - 7));
            QCOMPARE(value(s.m->get_correction_points()[i].correction), qint64(-i));
        }
        QCOMPARE(s.h.log(), (QVector<log_line>{{"Преобразователь:  таблица коррекции обновлена", 2}}));
    }

    // Answers of the wrong length ask the same again; a repeated or unasked point answer changes
    // nothing; silence asks once more, then ends the read, and a late answer resumes it.
    void table_answers_that_go_wrong() {
        on_sensor s;
        s.table_tick();
        s.h.answer(0, 52, {3, 0});
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 52}}));
        s.h.answer(0, 52, {3});
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {0}}}));
        s.h.answer(0, 51, point(10, 1).left(15));
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {0}}}));
        s.h.answer(0, 51, point(10, 1));
        s.h.answer(0, 51, point(99, 9)); // the same answer twice: not point 1
        QCOMPARE(s.m->get_point_index(), quint8(1));
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {1}}}));
        // Point 1 never comes: asked once more after 10 ticks, silently; the failure line on the 10th
        // tick of the second wait, the points so far stay.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(s.table_tick(), QVector<record>{});
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {1}}}));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(s.table_tick(), QVector<record>{});
        QCOMPARE(s.h.log(), QVector<log_line>{});
        s.table_tick();
        QCOMPARE(s.h.log(),
                 (QVector<log_line>{{"Преобразователь:  не удалось обновить таблицу коррекции", 3}}));
        QCOMPARE(s.m->get_table_state(), int(CZRB_sensor::table_idle));
        // Its late answer resumes the read; a second one is not awaited any more.
        s.h.answer(0, 51, point(20, 2));
        s.h.answer(0, 51, point(98, 8));
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {2}}}));
        s.h.answer(0, 51, point(30, -3));
        const QVector<__zrb_m_sensor::correction_point>& p = s.m->get_correction_points();
        QCOMPARE(p.size(), 3);
        QCOMPARE((QVector<qint64>{p[0].coordinate, p[1].coordinate, p[2].coordinate}),
                 (QVector<qint64>{10, 20, 30}));
        QCOMPARE(value(p[2].correction), qint64(-3));
        // Done: a point answer now is not awaited at all, whatever its length.
        s.h.answer(0, 51, point(1, 1));
        s.h.answer(0, 51, {1});
        QCOMPARE(s.table_tick(), QVector<record>{});
        QCOMPARE(value(p[0].coordinate), qint64(10));

        // A count that comes after its wait ran out resumes the read as well.
        s.m->update_correction_table();
        s.table_tick();
        for (int i = 0; i < 10; ++i)
            s.table_tick();
        s.h.log();
        s.h.answer(0, 52, {1});
        QCOMPARE(s.table_tick(), (QVector<record>{{0, 51, {0}}}));
        // ... but a point answer after a count timeout is not one that was asked for.
        s.m->update_correction_table();
        for (int i = 0; i < 11; ++i)
            s.table_tick();
        s.h.answer(0, 51, point(5, 5));
        QCOMPARE(s.m->get_point_index(), quint8(0));
    }

    void answer_texts_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::newRow("24") << 24 << "смещение установлено"
                            << "в установке смещения отказано";
        QTest::newRow("30") << 30 << "позиция сохранена"
                            << "в сохранении позиции отказано";
        QTest::newRow("31") << 31 << "позиция восстановлена"
                            << "в востановлении позиции отказано";
        QTest::newRow("50") << 50 << "таблица коррекции очищена"
                            << "в очистке таблицы коррекции отказано";
        QTest::newRow("54") << 54 << "таблица коррекции сохранена"
                            << "в сохранении таблицы коррекции отказано";
        QTest::newRow("58") << 58 << "точка добавлена в таблицу коррекции"
                            << "в добавлении точки в таблицу коррекции отказано";
    }
    void answer_texts() {
        QFETCH(int, command);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        harness h;
        h.add(new sensor_model(0x0F01, h.ctx(), 0, nullptr));
        h.answer(0, quint8(command), {0xF0});
        h.answer(0, quint8(command), {0x01});
        h.answer(0, quint8(command), {0xF0, 0});
        const QString p = QStringLiteral("Преобразователь:  ");
        QCOMPARE(h.log(), (QVector<log_line>{{p + accepted, 2}, {p + refused, 3}}));
    }

    void function_names() {
        harness h;
        auto* m = h.add(new sensor_model(0x0F01, h.ctx(), 0, nullptr));
        QCOMPARE(m->input_function_name(0), QStringLiteral("Обнуление"));
        QCOMPARE(m->input_function_name(2), QStringLiteral("Сохранить текущую позицию"));
        QCOMPARE(m->output_function_name(1), QStringLiteral("Референтная метка не захвачена"));
        for (quint8 code : {3, 4, 255})
            QCOMPARE(m->input_function_name(code), QStringLiteral("Неизвестный"));
        for (quint8 code : {2, 3, 255})
            QCOMPARE(m->output_function_name(code), QStringLiteral("Неизвестный"));
    }

    // A version above 15 gets the base's warning.
    void newer_version_warns() {
        harness h;
        h.log();
        h.add(new sensor_model(0x1001, h.ctx(), 0, nullptr));
        QCOMPARE(h.log().size(), 2);
    }
};

QTEST_GUILESS_MAIN(test_sensor_model)
#include "test_sensor_model.moc"
