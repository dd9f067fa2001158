// The G-code machine model without a window: the parameter fetch and the geometry it gives, the
// status rotation, the program image, the refusals of a write, and the transfer's answers.
#include "core/tick_counter.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "modules/gmachine/gmachine.h"
#include "tests/harness/harness.h"

#include <QtTest>

#include <memory>

using namespace zrb_test;
using __zrb_m_gmachine::CZRB_gmachine;

namespace {

// Runs the module's real logic with gui_update emptied, so ticks and answers drive its state while
// nothing is drawn.
class model : public CZRB_gmachine {
public:
    explicit model(link_context* c) : CZRB_gmachine(0x6E07, c, 0, nullptr) {}
    void gui_update() override {}
};

using settings_counter = class_tick_counter<CZRB_gmachine, 0>;
using status_counter = class_tick_counter<CZRB_gmachine, 1>;

// Every line the module logs begins with this prefix, two spaces included; line() builds expected
// entries from it so whole log lines can be compared.
const QString name = QStringLiteral("Процессор g-кодов:  ");

log_line line(const QString& text, int level) {
    return log_line{name + text, level};
}

// Lowest byte first, as the device's answers are read: le(4096, 4) gives 00 10 00 00; bits above
// width bytes are dropped, so le(0x12345, 2) gives 45 23.
QByteArray le(quint32 v, int width) {
    QByteArray b;
    for (int k = 0; k < width; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
    return b;
}

// Keeps only the command byte of each record, in queue order, so a test can check which queries
// went out without their payloads.
QVector<quint8> commands(const QVector<record>& rs) {
    QVector<quint8> out;
    for (const record& r : rs)
        out << r.command;
    return out;
}

} // namespace

class test_gmachine_model : public QObject {
    Q_OBJECT

    std::unique_ptr<harness> h;
    // Set by start() in each test and used only while the harness from that start() is alive.
    model* m = nullptr;

    // On, not shown, counters at 0.
    void start() {
        // A new harness for each test, since cleanup destroys the previous one.
        h = std::make_unique<harness>();
        m = h->add(new model(h->ctx()));
        h->show(1);
        // Both counters are zeroed so the every-second-tick settings query and the status rotation
        // start at the same phase in every test; the tick counts asserted below depend on it.
        settings_counter::set(0);
        status_counter::set(0);
        // Answers the state query 3 with 0, the switched-on value; the tests later send 1 to
        // switch the module off. The log() call then drops the lines written so far.
        h->answer(0, 3, {0});
        h->log();
    }
    // Clears the queue after reading it, so each call reports only what that one tick added.
    QVector<quint8> tick_and_take() {
        h->tick();
        const QVector<quint8> q = commands(h->queued());
        h->clear_queue();
        return q;
    }
    // Through the fetch with the given geometry and the settings block; queue and log emptied.
    void load(quint32 image, quint32 page, quint8 slot_count, link_base* link = nullptr) {
        start();
        h->ctx()->link = link;
        h->tick(2);
        h->answer(0, 26, le(image, 4));
        h->tick();
        h->answer(0, 27, le(page, 4));
        h->tick();
        h->answer(0, 28, {slot_count});
        h->tick();
        h->answer(0, 42, {5});
        h->answer(0, 7, QByteArray(32, '\0'));
        h->clear_queue();
        h->log();
    }

private slots:
    // Draining the log after the harness is gone keeps lines written during teardown out of the
    // next test.
    void cleanup() {
        h.reset();
        take_log();
    }

    void fetch_asks_one_query_at_a_time() {
        start();
        QCOMPARE(tick_and_take(), QVector<quint8>{});
        // The first tick queues nothing and the second asks 26; the third asks nothing more while
        // the answer is awaited.
        QCOMPARE(tick_and_take(), QVector<quint8>{26});
        QCOMPARE(tick_and_take(), QVector<quint8>{});
        // Stray answers of the other queries change nothing.
        h->answer(0, 27, {0, 1, 0, 0});
        h->answer(0, 28, {4});
        // Answers to 27 and 28 arriving while 26 is awaited leave param_state at 2.
        QCOMPARE(m->param_state, 2u);
        h->answer(0, 26, {0, 0x10, 0}); // wrong length: asked again
        QCOMPARE(tick_and_take(), QVector<quint8>{26});
        // 0x1000 = 4096 is taken; the 0x2000 answer after it is dropped because 26 is no longer
        // awaited.
        h->answer(0, 26, {0, 0x10, 0, 0});
        h->answer(0, 26, {0, 0x20, 0, 0}); // a duplicate is not taken
        QCOMPARE(m->image_size, 4096u);
        QCOMPARE(tick_and_take(), QVector<quint8>{27});
        // Only the low two bytes count: 00 02 gives 512, and the FF FF above it are ignored.
        h->answer(0, 27, {0x00, 0x02, 0xFF, 0xFF});
        QCOMPARE(m->page_size, 512u);
        QVERIFY(!m->geometry_valid()); // not before the slot count
        QCOMPARE(tick_and_take(), QVector<quint8>{28});
        // 4096 / 512 = 8 pages with 4 slots is a valid geometry, and the image is resized to 4096
        // bytes at this point.
        h->answer(0, 28, {4});
        QVERIFY(m->geometry_valid());
        QCOMPARE(m->image.size(), 4096);
        QCOMPARE(tick_and_take(), QVector<quint8>{42});
        h->answer(0, 42, {3});
        QCOMPARE(m->temp_param_count, quint8(3));
        // Settings on every second tick until a 32-byte block comes.
        QCOMPARE(tick_and_take(), QVector<quint8>{});
        QCOMPARE(tick_and_take(), QVector<quint8>{7});
        // A short block leaves the settings pending; only exactly 32 bytes are copied into the
        // settings struct, byte for byte.
        h->answer(0, 7, QByteArray(31, '\1'));
        QVERIFY(m->settings_pending());
        QByteArray block(32, '\0');
        block[0] = 3;
        block[4] = 0x55; // spare bytes are kept
        h->answer(0, 7, block);
        QVERIFY(!m->settings_pending());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&m->settings), 32), block);
        QCOMPARE(h->log().size(), 2); // "обновление настроек модуля...", "настройки модуля обновлены"
        QCOMPARE(tick_and_take(), QVector<quint8>{});
    }

    // A query whose answer does not come is asked once more, unlogged; the second silence fails
    // the fetch once, and then "Обновить" or switching the module on again starts it over.
    void fetch_asks_again_then_fails_and_restarts() {
        start();
        // The second tick sends 26; ten silent ticks follow and the eleventh asks again.
        h->tick(2);
        h->clear_queue();
        h->tick(10);
        QCOMPARE(h->queued().size(), 0);
        QCOMPARE(tick_and_take(), QVector<quint8>{26}); // the same query once more
        // After the repeat, the tenth silent tick logs the failure at level 3 and sets param_state
        // to 10; the repeat itself logs nothing.
        h->tick(9);
        QCOMPARE(h->log(), QVector<log_line>{});
        h->tick();
        QCOMPARE(h->log(),
                 (QVector<log_line>{line(QStringLiteral("не удалось получить параметры модуля"), 3)}));
        // Once failed and hidden, the module neither asks again nor logs again.
        h->show(0);
        h->tick(5);
        QCOMPARE(h->queued().size(), 0);
        QCOMPARE(h->log(), QVector<log_line>{});
        h->answer(0, 26, {0, 0x10, 0, 0}); // late: not taken
        QCOMPARE(m->param_state, 10u);

        // The request queues nothing by itself; 26 goes out on the next tick.
        m->request_settings(); // "Обновить"
        QCOMPARE(commands(h->queued()), QVector<quint8>{});
        h->show(1);
        QCOMPARE(tick_and_take(), QVector<quint8>{26});
        h->answer(0, 26, {0, 0x10, 0, 0});
        QCOMPARE(m->image_size, 4096u);

        // Failed again at 27; off and on starts over from 26.
        h->tick(22);
        QCOMPARE(m->param_state, 10u);
        // Off, then on again, restarts the fetch at 26 even after a failure.
        h->answer(0, 3, {1});
        h->answer(0, 3, {0});
        h->clear_queue();
        QCOMPARE(tick_and_take(), QVector<quint8>{26});
    }

    // "Обновить" after a failed fetch asks the memory's geometry again. Until the slot count
    // comes, a write still fits the image it has; when it comes, a write under way goes on over
    // the same memory and ends over another.
    void fetch_again_keeps_the_image_geometry_data() {
        QTest::addColumn<quint32>("image");
        QTest::addColumn<quint32>("page");
        QTest::newRow("same memory") << 4096u << 512u;
        QTest::newRow("larger memory and pages") << 8192u << 1024u;
    }
    void fetch_again_keeps_the_image_geometry() {
        QFETCH(quint32, image);
        QFETCH(quint32, page);
        // Answers a fresh settings request so that pending settings do not block the write checks
        // below.
        const auto settings_read = [this] {
            m->request_settings();
            h->answer(0, 7, QByteArray(32, '\0'));
            QVERIFY(!m->settings_pending());
        };
        start();
        h->tick(2);
        h->answer(0, 26, le(4096, 4));
        h->tick();
        h->answer(0, 27, le(512, 4));
        h->tick();
        h->answer(0, 28, {3});
        settings_read();
        // 42 stays unanswered, so the fetch ends in state 10 while the geometry from 26–28 is
        // kept.
        h->tick(22); // 42 never answered
        QCOMPARE(m->param_state, 10u);
        // 8 pages minus the directory page, times 512, minus the 2 CRC bytes: 7 * 512 - 2 = 3582.
        QCOMPARE(m->max_program_length(), 7 * 512 - 2);

        m->request_settings();
        settings_read();
        // 26 and 27 get the row's sizes but 28 is not yet answered, so the write below is still
        // checked against the old 3582-byte limit.
        h->tick();
        h->answer(0, 26, le(image, 4));
        h->tick();
        h->answer(0, 27, le(page, 4));
        h->log();
        QVERIFY(!m->write_programs({QByteArray(7 * 512 - 1, 'G')}));
        QCOMPARE(h->log(), (QVector<log_line>{line(
                               QStringLiteral("размер вводимых программ превышает допустимый объем"), 3)}));
        QVERIFY(m->write_programs({QByteArray(7 * 512 - 2, 'G')}));
        h->clear_queue();
        h->tick();
        // One tick both asks the slot count and sends the first chunk of the accepted write.
        QCOMPARE(commands(h->queued()), (QVector<quint8>{28, 36}));
        h->log();
        // The image takes the new size when 28 arrives; with equal memory the transfer stays at
        // chunk_sent without a line, otherwise it stops with an error line and the limit becomes 7
        // * 1024 - 2.
        h->answer(0, 28, {3});
        QCOMPARE(m->image.size(), int(image));
        if (image == 4096) {
            QCOMPARE(m->transfer_state, quint32(CZRB_gmachine::chunk_sent));
            QCOMPARE(h->log(), QVector<log_line>{});
        } else {
            QCOMPARE(m->transfer_state, quint32(CZRB_gmachine::transfer_idle));
            QCOMPARE(h->log(), (QVector<log_line>{line(QStringLiteral("ошибка при записи программы"), 3)}));
            QCOMPARE(m->max_program_length(), 7 * 1024 - 2);
        }
    }

    // Each parameter query moves the fetch on only once it has gone out.
    // The directory is only written (its answer is one byte): 31 entries (248 bytes) go wherever a
    // request record carries them, the smaller answer side does not count; 32 never.
    void directory_limit_per_link_data() {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("slot_count");
        QTest::addColumn<bool>("valid");
        const char* names[] = {"serial", "ethernet protocol 0", "ethernet protocol 1", "usb"};
        for (int l = 0; l < 4; ++l)
            for (int n : {30, 31, 32})
                QTest::addRow("%s, %d slots", names[l], n) << l << n << (n == 30 || (n == 31 && l != 3));
    }
    void directory_limit_per_link() {
        QFETCH(int, link);
        QFETCH(int, slot_count);
        QFETCH(bool, valid);
        std::unique_ptr<link_base> l;
        if (link == 0) {
            l = std::make_unique<link_com>();
        } else if (link == 3) {
            l = std::make_unique<link_usb>();
        } else {
            auto eth = std::make_unique<link_eth>();
            // The protocol number is link - 1, so rows 1 and 2 cover protocols 0 and 1.
            eth_settings e{{127, 0, 0, 1}, 9090, link - 1, 247};
            eth->configure(&e, sizeof e);
            l = std::move(eth);
        }
        // 32 pages of 256 bytes leave 31 program pages, so only the directory's size decides
        // validity.
        load(32 * 256, 256, quint8(slot_count), l.get());
        const bool taken = m->geometry_valid();
        const bool written = m->write_programs(QVector<QByteArray>(slot_count));
        const QVector<log_line> lines = h->log();
        // l is destroyed when this function returns, before cleanup destroys the harness, so the
        // context must stop pointing at it first.
        h->ctx()->link = nullptr; // the link goes before the harness
        QCOMPARE(taken, valid);
        QCOMPARE(written, valid);
        if (!valid)
            QCOMPARE(lines, (QVector<log_line>{line("неверная геометрия памяти программ устройства", 3)}));
    }

    void a_query_turned_away_stays_due() {
        start();
        h->tick();
        // With the queue full, 26 cannot be queued and param_state stays at 1; the query goes out
        // on the first tick after room is made, and only then does the state move to 2.
        h->fill_queue(2);
        h->tick();
        QCOMPARE(m->param_state, 1u);
        h->clear_queue();
        QCOMPARE(tick_and_take(), QVector<quint8>{26});
        QCOMPARE(m->param_state, 2u);
    }

    void status_rotation_and_answers() {
        load(4096, 256, 4);
        h->show(0);
        QVector<quint8> seen;
        for (int i = 0; i < 6; ++i)
            seen += tick_and_take();
        // While hidden, the module sends one status query per tick in this fixed order.
        QCOMPARE(seen, (QVector<quint8>{20, 22, 23, 25, 24, 21}));
        h->answer(0, 5, {1}); // manual frame switching, shown by the window
        QCOMPARE(m->get_active_submodule(), quint8(1));
        h->answer(0, 22, {7});
        QCOMPARE(m->cycle, quint16(0));
        // The cycle is two little-endian bytes: 7 + 1 * 256 = 263; the one-byte answer before it
        // was ignored, which left 0.
        h->answer(0, 22, {7, 1});
        QCOMPARE(m->cycle, quint16(263));
        h->answer(0, 24, QByteArray("G1 X5\0", 6));
        QCOMPARE(m->frame_text, QByteArray("G1 X5\0", 6));
        // An empty answer clears frame_text.
        h->answer(0, 24, QByteArray());
        QVERIFY(m->frame_text.isEmpty());
        h->answer(0, 29, {0xF0, 0});
        h->answer(0, 30, {0xF0});
        h->answer(0, 41, {1, 2});
        // A two-byte 41 answer logs the refusal; a four-byte one is read as signed little-endian,
        // so FE FF FF FF gives -2.
        h->answer(0, 41, {0xFE, 0xFF, 0xFF, 0xFF});
        QCOMPARE(m->temp_param_value, -2);
        // Only three lines are logged: the 29 answer F0 00 logs the start, and the answers to 5,
        // 22, 24 and 30 add none.
        QCOMPARE(h->log(),
                 (QVector<log_line>{line(QStringLiteral("программа запущена"), 2),
                                    line(QStringLiteral("в обновлении временного параметра отказано"), 3),
                                    line(QStringLiteral("значение временного параметра обновлено"), 2)}));
        QCOMPARE(m->input_function_name(1), QStringLiteral("Старт программы"));
        // Codes without a name map to "Неизвестный", for inputs and for outputs.
        QCOMPARE(m->input_function_name(200), QStringLiteral("Неизвестный"));
        QCOMPARE(m->output_function_name(0), QStringLiteral("Ошибка выполнения программы"));
        QCOMPARE(m->output_function_name(5), QStringLiteral("Неизвестный"));
    }

    void image_holds_directory_programs_and_crc() {
        QCOMPARE(CZRB_gmachine::program_crc("abc"), quint16(0x5749));
        // 1280 / 256 = 5 pages: page 0 holds the directory, and pages 1 to 4 hold the programs.
        load(1280, 256, 4);
        QVERIFY(m->write_programs({QByteArray(), QByteArray("G0 X1\nM30\n")}));
        const QByteArray& img = m->image;
        // Each entry has 8 bytes: length (4), first page (2) and two zero bytes. The empty program
        // still takes page 1 for its 2 CRC bytes, so the 10-byte one starts at page 2.
        QCOMPARE(img.left(16), le(0, 4) + le(1, 2) + le(0, 2) + le(10, 4) + le(2, 2) + le(0, 2));
        QCOMPARE(img.mid(16, 240), QByteArray(240, '\0')); // slot_count 3 and 4 and the rest of page 0
        // The empty text's CRC is FF FF, followed by a zero byte.
        QCOMPARE(img.mid(256, 3), QByteArray("\xFF\xFF\0", 3));
        const quint16 crc = CZRB_gmachine::program_crc("G0 X1\nM30\n");
        // The text, its CRC low byte first, then a zero byte; pages 3 and 4 stay zero.
        QCOMPARE(img.mid(512, 13), QByteArray("G0 X1\nM30\n") + le(crc, 2) + '\0');
        QCOMPARE(img.mid(768), QByteArray(512, '\0'));
        QCOMPARE(h->log(),
                 (QVector<log_line>{line(
                     QStringLiteral("запись кода программы в энергонезависимую память устройства..."), 1)}));
    }

    void program_size_against_free_pages_data() {
        QTest::addColumn<QVector<int>>("lengths");
        QTest::addColumn<bool>("fits");
        // 4 pages of 256: three for programs, as many as there are slots.
        QTest::newRow("page - 2 takes one page") << QVector<int>{254, 254, 254} << true;
        // 255 + 2 CRC bytes = 257 needs two pages; with the other two programs that makes 4, one
        // more than the 3 free pages.
        QTest::newRow("page - 1 takes two") << QVector<int>{255, 254, 254} << false;
        // 766 + 2 = 768 = 3 * 256 exactly.
        QTest::newRow("one program over all pages") << QVector<int>{766} << true;
        QTest::newRow("one byte more") << QVector<int>{767} << false;
    }
    void program_size_against_free_pages() {
        QFETCH(QVector<int>, lengths);
        QFETCH(bool, fits);
        load(1024, 256, 3);
        QVector<QByteArray> texts;
        for (int l : lengths)
            texts << QByteArray(l, 'G');
        QCOMPARE(m->write_programs(texts), fits);
        // 1 marks a write accepted and waiting to start; 0 marks the idle transfer.
        QCOMPARE(m->transfer_state, fits ? 1u : 0u);
        if (!fits)
            QCOMPARE(h->log(),
                     (QVector<log_line>{
                         line(QStringLiteral("размер вводимых программ превышает допустимый объем"), 3)}));
        // The limit does not depend on the texts: 3 * 256 - 2.
        QCOMPARE(m->max_program_length(), 766);
    }

    void refusals_keep_their_order_data() {
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("text");
        QTest::newRow("parameters") << 0
                                    << QStringLiteral(
                                           "необходимо дождаться окончания получения параметров модуля");
        QTest::newRow("geometry") << 1 << QStringLiteral("неверная геометрия памяти программ устройства");
        QTest::newRow("running")
            << 2 << QStringLiteral("для изменения кода программы необходимо остановить выполнение текущей");
        QTest::newRow("transfer") << 3
                                  << QStringLiteral(
                                         "необходимо дождаться окончания выполнения предыдущей записи");
        QTest::newRow("count") << 4 << QStringLiteral("модуль позволяет одновременно хранить до 4 программ");
    }
    void refusals_keep_their_order() {
        QFETCH(int, condition);
        QFETCH(QString, text);
        // A 100-byte page makes the geometry invalid during the load; that line is dropped so only
        // the refusal's line is compared.
        load(condition == 1 ? 1000 : 1280, condition == 1 ? 100 : 256, 4);
        if (condition == 1)
            h->log();
        if (condition == 0)
            m->update_state(1), m->update_state(0); // settings needed again
        // Every later condition holds too: the first in order is the one reported.
        m->program_state = condition <= 2 ? 12 : 0;
        if (condition <= 3)
            m->transfer_state = 4;
        const QByteArray before = m->image;
        // Five programs exceed the 4 slots, the last condition in the order.
        QVERIFY(!m->write_programs(QVector<QByteArray>(5, "G0")));
        QCOMPARE(h->log(), (QVector<log_line>{line(text, 3)}));
        // A refused write leaves the image as it was.
        QCOMPARE(m->image, before);
    }

    void transfer_answers_act_only_when_awaited() {
        // 384 / 128 = 3 pages; "abc" with its CRC is 5 bytes, one chunk on page 1.
        load(384, 128, 2); // pages 1 and 2, one chunk each
        QVERIFY(m->write_programs({QByteArray("abc")}));
        h->log();
        // State 1 awaits no answer, so neither answer moves it.
        h->answer(0, 36, {0xF0}); // nothing sent yet
        h->answer(0, 37, {0xF0});
        QCOMPARE(m->transfer_state, 1u);
        h->tick();
        const QVector<record> q = h->queued();
        QCOMPARE(q.size(), 1);
        QCOMPARE(q.at(0).command, quint8(36));
        // 129 bytes: one leading byte, then the 128-byte page, where "abc" is followed by its CRC
        // 0x5749 low byte first.
        QCOMPARE(q.at(0).payload.size(), 129);
        QCOMPARE(q.at(0).payload.mid(1, 5), QByteArray("abc\x49\x57"));
        h->clear_queue();
        h->answer(0, 36, {0x00}); // any single byte advances
        h->answer(0, 36, {0x00}); // a duplicate does not
        QCOMPARE(m->transfer_state, 3u);
        // In state 3 the page record 37 is due, carrying page number 1.
        h->tick();
        QCOMPARE(h->queued(), (QVector<record>{{0, 37, {1}}}));
        h->clear_queue();
        // State 4 takes only a one-byte answer; F0 then moves the transfer on to page 2.
        h->answer(0, 37, {0xF0, 0}); // ignored, still waiting
        QCOMPARE(m->transfer_state, 4u);
        h->answer(0, 37, {0xF0});
        QCOMPARE(m->transfer_page, quint16(2));
        // Ten ticks without an answer send the same chunk again, three times; the fourth silence
        // ends the transfer.
        h->tick();
        const QVector<record> chunk = h->queued();
        h->clear_queue();
        h->log();
        // Each round: nine ticks still in state 2, a tenth silent one, and the eleventh sends the
        // identical chunk again.
        for (int resend = 0; resend < 3; ++resend) {
            h->tick(9);
            QCOMPARE(m->transfer_state, 2u);
            h->tick();
            QCOMPARE(h->queued().size(), 0);
            h->tick();
            QCOMPARE(h->queued(), chunk);
            h->clear_queue();
        }
        // After the third resend, ten more silent ticks end the transfer.
        h->tick(10);
        QCOMPARE(m->transfer_state, 0u);
        h->answer(0, 36, {0xF0}); // late: the transfer stays idle
        QCOMPARE(m->transfer_state, 0u);
        const QVector<log_line> lines = h->log();
        QCOMPARE(lines.size(), 1); // no line for the chunks sent again
        QCOMPARE(lines.last(), line(QStringLiteral("ошибка при записи программы"), 3));
    }

    void transfer_end_answers_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<quint32>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::newRow("chunk, 2 bytes")
            << 36 << QByteArray(2, '\xF0') << 0u
            << QStringLiteral("ошибка при записи кода программы в энергонезависимую память устройства") << 3;
        QTest::newRow("page refused")
            << 37 << QByteArray(1, '\x01') << 0u << QStringLiteral("ошибка при записи программы") << 3;
        // The directory's success moves on to state 7; every other row ends idle.
        QTest::newRow("directory ok") << 34 << QByteArray(1, '\xF0') << 7u
                                      << QStringLiteral("структура программ успешно записана") << 2;
        QTest::newRow("validation 0")
            << 38 << QByteArray(1, '\0') << 0u
            << QStringLiteral("программы успешно записаны в память устройства") << 2;
        QTest::newRow("validation 1") << 38 << QByteArray(1, '\1') << 0u
                                      << QStringLiteral("исходный код программ записан с ошибками") << 3;
        // A validation answer without any byte counts as a failed write.
        QTest::newRow("validation, empty")
            << 38 << QByteArray() << 0u << QStringLiteral("ошибка при записи программы") << 3;
    }
    void transfer_end_answers() {
        QFETCH(int, command);
        QFETCH(QByteArray, answer);
        QFETCH(quint32, state);
        QFETCH(QString, text);
        QFETCH(int, level);
        load(384, 128, 2);
        QVERIFY(m->write_programs({QByteArray("abc")}));
        // Each answer arrives in the state that awaits it: 2 for a chunk, 4 for a page record, 6
        // for the directory, 8 for the validation.
        m->transfer_state = command == 36 ? 2 : command == 37 ? 4 : command == 34 ? 6 : 8;
        h->log();
        h->answer(0, quint8(command), answer);
        QCOMPARE(m->transfer_state, state);
        QCOMPARE(h->log(), (QVector<log_line>{line(text, level)}));
    }
};

QTEST_MAIN(test_gmachine_model)
#include "test_gmachine_model.moc"
