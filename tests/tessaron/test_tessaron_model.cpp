// The Тессарон model on a real link_context: the settings fetch every fourth tick, the status poll
// while shown, the answers it must not take, the command records, and the derived position and skew
// over the whole int64 range.
#include "core/tick_counter.h"
#include "modules/tessaron/tessaron.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <limits>

using namespace zrb_test;
using __zrb_m_custom_zod64_tessaron::CZRB_tessaron;

namespace {

// Prefix of every log line the model writes; the expected log lines below are this plus the
// message text.
const QString name = QStringLiteral("Тессарон:  ");

// A whole 24-byte settings answer; shorter copies of it are used to check that wrong lengths are
// ignored.
QByteArray settings_bytes() {
    return QByteArray::fromHex("6400112210270000204E000000000000E8030000640001EE");
}

// One model as module 0 on the harness's context, so every answer and queued record below names
// module 0.
struct fixture {
    harness h;
    CZRB_tessaron* t;
    fixture() {
        t = h.add(new CZRB_tessaron(0x0A0D, h.ctx(), 0, nullptr));
        // log() hands back the lines gathered since its previous call, so this drops whatever
        // construction wrote and each test starts with an empty log.
        h.log();
    }
    // On, settings loaded, queue and log empty.
    void loaded() {
        // A one-byte state answer of 0 puts the model on; the full settings answer then ends the
        // fetch.
        h.answer(0, 3, {0});
        h.answer(0, 7, settings_bytes());
        h.clear_queue();
        h.log();
    }
};

// Keeps the records of one command number, in queue order.
QVector<record> commands(const QVector<record>& rs, int command) {
    QVector<record> out;
    for (const record& r : rs)
        if (r.command == command)
            out << r;
    return out;
}

} // namespace

class test_tessaron_model : public QObject {
    Q_OBJECT
private slots:
    void settings_every_fourth_tick_then_status_each_tick_while_shown() {
        fixture f;
        f.h.show(0);
        f.h.tick(4); // off: nothing, and the counter stays
        QVERIFY(f.h.queued().isEmpty());
        f.h.answer(0, 3, {0});
        // The tick counter is per class, so zeroing it fixes the schedule: with the model on and
        // counting from 0, the settings query goes out on ticks 4 and 8.
        class_tick_counter<CZRB_tessaron>::set(0);
        QVector<int> asked;
        for (int tick = 1; tick <= 9; ++tick) {
            f.h.tick();
            if (!commands(f.h.queued(), 7).isEmpty())
                asked << tick;
            // No status poll is queued while settings are still pending, even though the tab is
            // shown.
            QVERIFY(commands(f.h.queued(), 30).isEmpty());
            f.h.clear_queue();
        }
        QCOMPARE(asked, (QVector<int>{4, 8}));
        QCOMPARE(f.h.log().first(), (log_line{name + "обновление настроек модуля...", 0}));

        f.h.answer(0, 7, settings_bytes().left(23)); // wrong length: still needed
        QVERIFY(f.t->settings_pending());
        f.h.answer(0, 7, settings_bytes());
        QVERIFY(!f.t->settings_pending());
        // The settings field ends up equal to the answer byte for byte.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&f.t->settings), 24), settings_bytes());
        QCOMPARE(f.h.log(), (QVector<log_line>{{name + "настройки модуля обновлены", 2}}));
        // With settings loaded and the tab shown, each tick queues exactly one status query and
        // nothing else.
        for (int i = 0; i < 3; ++i) {
            f.h.tick();
            QCOMPARE(f.h.queued(), (QVector<record>{{0, 30}}));
            f.h.clear_queue();
        }
        f.h.show(5); // another tab: no status
        f.h.tick(3);
        QVERIFY(f.h.queued().isEmpty());
        QVERIFY(f.h.log().isEmpty()); // the poll is never logged
    }

    void answers_of_wrong_length_change_nothing() {
        fixture f;
        f.loaded();
        // A 24-byte status: byte 0 is mode_and_state, and bytes 4–5 hold 0xDC, 0x05, read low byte
        // first as 0x05DC = 1500 for left_gap.
        QByteArray status(24, '\0');
        status[0] = 0x13;
        status[4] = char(0xDC);
        status[5] = 0x05;
        f.h.answer(0, 30, status);
        QCOMPARE(f.t->status.mode_and_state, quint8(0x13));
        QCOMPARE(qint64(f.t->status.left_gap), qint64(1500));
        // 23 and 25 bytes are both ignored, and a two-byte state answer is ignored as well, so the
        // state stays 0 from loaded().
        f.h.answer(0, 30, QByteArray(23, '\x7F'));
        f.h.answer(0, 30, QByteArray(25, '\x7F'));
        QCOMPARE(f.t->status.mode_and_state, quint8(0x13));
        f.h.answer(0, 3, {1, 0}); // two bytes: still on
        QCOMPARE(f.t->get_state(), quint8(0));
        f.h.answer(0, 31, {0xF0, 0}); // no verdict
        f.h.answer(0, 38, {0xF0});    // past its commands
        f.h.answer(0, 2, {0xF0});
        QVERIFY(f.h.log().isEmpty());
    }

    void verdicts_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::newRow("8") << 8 << "настройки изменены"
                           << "в изменении настроек отказано";
        QTest::newRow("31") << 31 << "позиция принята"
                            << "в привязке к позиции отказано";
        QTest::newRow("32") << 32 << "начато позиционирование"
                            << "в изменении позиции отказано";
        QTest::newRow("33") << 33 << "команда остановки принята"
                            << "в остановке отказано";
        QTest::newRow("34") << 34 << "аварийный роздвиг одобрен"
                            << "в аварийном роздвиге отказано";
        QTest::newRow("36") << 36 << "статус сброшен"
                            << "в сбросе статуса отказано";
        QTest::newRow("37") << 37 << "устройство переведено в режим инициализации"
                            << "в переходе в режим ввода позиции отказано";
    }
    void verdicts() {
        QFETCH(int, command);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        fixture f;
        // A 0xF0 verdict logs the acceptance at level 2, and a 0x01 verdict logs the refusal at
        // level 3.
        f.h.answer(0, quint8(command), {0xF0});
        f.h.answer(0, quint8(command), {0x01});
        QCOMPARE(f.h.log(), (QVector<log_line>{{name + accepted, 2}, {name + refused, 3}}));
    }

    void command_records() {
        fixture f;
        f.t->request_input_position(1, -2);
        f.t->request_start(12500);
        f.t->request_stop();
        f.t->request_emergency_spread();
        f.t->request_clear_error(5);
        f.t->request_position_input_mode();
        // Each payload begins with a 0 byte. Position input sends 1, then -2 as eight bytes low
        // first. Start sends 12500 = 0x30D4 as D4 30 followed by six zero bytes.
        QCOMPARE(f.h.queued(), (QVector<record>{
                                   {0, 31, QByteArray::fromHex("0001FEFFFFFFFFFFFFFF")},
                                   {0, 32, QByteArray::fromHex("00D430000000000000")},
                                   {0, 33, {0}},
                                   {0, 34, {0}},
                                   {0, 36, {0, 5}},
                                   {0, 37, {0}},
                               }));
        const QVector<log_line> log = f.h.log();
        // One "..." line at level 0 per request, six in all.
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.first(), (log_line{name + "запрос выполнения команды...", 0}));
    }

    // "Применить" is never refused: while the fetch waits, after the module went off without a
    // block, and once one was read.
    void settings_written_before_and_after_a_read() {
        fixture f;
        f.h.answer(0, 3, {0});
        const QByteArray block = settings_bytes();
        // Clears the queue first, so the returned count is just the write records this call
        // queued.
        const auto set = [&] {
            f.h.clear_queue();
            f.t->set_settings(reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()));
            return commands(f.h.queued(), 8).size();
        };
        const QVector<log_line> sent{{name + "изменение настроек модуля...", 0}};
        QVERIFY(f.t->settings_pending());
        QCOMPARE(set(), 1);
        QCOMPARE(f.h.log(), sent);
        // State 1 switches the model off, and the settings fetch stops waiting.
        f.h.answer(0, 3, {1});
        QVERIFY(!f.t->settings_pending());
        QCOMPARE(set(), 1);
        QCOMPARE(f.h.log(), sent);
        f.h.answer(0, 3, {0});
        f.h.answer(0, 7, block);
        // Drops the load's log lines so the next write is checked alone.
        f.h.log();
        QCOMPARE(set(), 1);
        // Still a block read since the connection when the module has gone off and on again.
        f.h.answer(0, 3, {1});
        f.h.answer(0, 3, {0});
        QCOMPARE(set(), 1);
    }

    void position_and_skew_over_the_int64_range() {
        using L = std::numeric_limits<qint64>;
        const qint64 values[] = {L::min(), L::min() + 1, -2501,        -3,      -1, 0, 1, 2,
                                 3,        1500,         L::max() - 1, L::max()};
        for (qint64 l : values)
            for (qint64 r : values) {
                // __int128 holds every sum and difference of two int64 values exactly, so it
                // serves as the reference.
                const __int128 sum = __int128(l) + r;
                const __int128 diff = __int128(l) - r;
                // The mean truncates toward zero. For example, -3 and 0 give -1, not -2.
                QCOMPARE(CZRB_tessaron::mean_position(l, r), qint64(sum / 2));
                // The skew is the absolute difference as quint64. For min and max it is 2^64 − 1,
                // which still fits.
                QCOMPARE(CZRB_tessaron::skew(l, r), quint64(diff < 0 ? -diff : diff));
            }
    }

    void function_names() {
        fixture f;
        QCOMPARE(f.t->input_function_name(0), QStringLiteral("Тессарон стоп"));
        QCOMPARE(f.t->input_function_name(6), QStringLiteral("Тессарон режим ПТК"));
        // Numbers past the known functions, 7 and 255 here for inputs and 9 and 200 below for
        // outputs, give "Неизвестный".
        QCOMPARE(f.t->input_function_name(7), QStringLiteral("Неизвестный"));
        QCOMPARE(f.t->input_function_name(255), QStringLiteral("Неизвестный"));
        QCOMPARE(f.t->output_function_name(8), QStringLiteral("Тессарон система готова"));
        QCOMPARE(f.t->output_function_name(9), QStringLiteral("Неизвестный"));
        QCOMPARE(f.t->output_function_name(200), QStringLiteral("Неизвестный"));
    }
};

// The model is tested without widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(test_tessaron_model)
#include "test_tessaron_model.moc"
