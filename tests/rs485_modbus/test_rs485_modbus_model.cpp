/*
 * Tests the RS-485 Modbus submodule model without any window: how it builds request frames and
 * refuses ones that are too large, how it checks responses, and how one exchange moves through its
 * states. A harness provides the link context, the queue of outgoing records and a log. `feed`
 * pushes answers in through `process_answer`, and `periodic_request` stands for one timer tick. An
 * exchange sends the frame with command 63 and waits for a one-byte acceptance. It then asks for
 * the status with 62 and fetches the slave's response with 64.
 */
#include "submodules/rs485_modbus/rs485_modbus.h"
#include "tests/harness/harness.h"

#include <QtTest>

using namespace zrb_test;
using __zrb_sm_rs485_modbus::CZRB_sm_rs485_modbus;
using __zrb_sm_rs485_modbus::modbus_request;

namespace {

// The model under test. It is deactivated right after construction, and its 3 reappears as the
// first field of every queued record. `gui_update` does nothing, so the tests drive it only
// through its public calls.
struct model : CZRB_sm_rs485_modbus {
    model(link_context* ctx) : CZRB_sm_rs485_modbus(0x0B00, ctx, 3, nullptr) { deactivate(); }
    void gui_update() override {}
};

// Spaces are removed before decoding, so rows can be written as "11 03 00 0A" and still compare
// byte for byte.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The slave address is fixed at 0x11, so every expected frame and every response below starts with
// 11. `repeat` sets `auto_update` to 1.
modbus_request make_request(quint32 function, quint16 start, quint16 count, bool repeat = false) {
    modbus_request r;
    r.slave_address = 0x11;
    r.function = function;
    r.start_address = start;
    r.count = count;
    r.auto_update = repeat ? 1 : 0;
    return r;
}

// The built frame is the first `request_length` bytes of `request_pdu`.
QByteArray frame(const model& m) {
    return QByteArray(reinterpret_cast<const char*>(m.request_pdu), m.request_length);
}

// Elements are signed 16-bit values, so a register FF FF comes back as -1 in these lists.
QVector<int> elements(const model& m, int n) {
    QVector<int> out;
    for (int k = 0; k < n; ++k)
        out << m.elements[k];
    return out;
}

// Wraps the payload as an answer record for `command`. An empty payload passes null data with
// length 0.
void feed(model& m, quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.kind = packet_buffer::answer_kind;
    a.length = quint8(payload.size());
    a.data = payload.isEmpty() ? nullptr : reinterpret_cast<const quint8*>(payload.constData());
    m.process_answer(a);
}

// The level-3 line logged each time an exchange ends in failure: a time-out or a failed status.
const QString exchange_error = QStringLiteral("Modbus:  во время операции обмена произошла ошибка");

} // namespace

class test_rs485_modbus_model : public QObject {
    Q_OBJECT
private slots:
    void build_request_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("data");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("read 10 coils") << 1 << 0x0102 << 10 << QVector<int>{} << hex("11 01 01 02 00 0A");
        // The most whose response (3 + data bytes) fits one answer record: 251 bytes here.
        QTest::newRow("read inputs") << 2 << 0 << 1984 << QVector<int>{} << hex("11 02 00 00 07 C0");
        // A read is refused once its response (3 bytes plus data) would exceed 251 bytes. For
        // example, 124 registers give 3 + 248 = 251 and are accepted, while 125 give 253. Likewise
        // 1984 inputs give 3 + 248 and 1985 give 3 + 249.
        QTest::newRow("read registers") << 3 << 10 << 124 << QVector<int>{} << hex("11 03 00 0A 00 7C");
        QTest::newRow("read input registers") << 4 << 99 << 1 << QVector<int>{} << hex("11 04 00 63 00 01");
        // Any nonzero element forces the coil on as FF 00; -5 shows that the sign plays no part.
        QTest::newRow("force coil on") << 5 << 7 << 1 << QVector<int>{-5} << hex("11 05 00 07 FF 00");
        QTest::newRow("force coil off") << 5 << 7 << 1 << QVector<int>{0} << hex("11 05 00 07 00 00");
        QTest::newRow("write register") << 6 << 1 << 1 << QVector<int>{-1} << hex("11 06 00 01 FF FF");
        QTest::newRow("write 3 coils")
            << 15 << 0 << 3 << QVector<int>{1, 0, 1} << hex("11 0F 00 00 00 03 01 05");
        // Only the first 9 elements count. Elements 0 to 7 (1,1,0,0,0,0,0,1) are packed least
        // significant bit first into 0x83. The ninth element, 7, is nonzero and gives 0x01. The
        // tenth is ignored.
        QTest::newRow("write 9 coils") << 15 << 0 << 9 << QVector<int>{1, 1, 0, 0, 0, 0, 0, 1, 7, 1}
                                       << hex("11 0F 00 00 00 09 02 83 01");
        QTest::newRow("write registers")
            << 16 << 5 << 2 << QVector<int>{0x1234, -1} << hex("11 10 00 05 00 02 04 12 34 FF FF");
        // An unknown function gets only the address, function and start address; no count is
        // appended.
        QTest::newRow("unknown function") << 7 << 3 << 9 << QVector<int>{} << hex("11 07 00 03");
        // Each refused row must leave the previously built frame, the exchange state and the
        // stored count as they were.
        QTest::newRow("2001 coils") << 1 << 0 << 2001 << QVector<int>{} << QByteArray();
        QTest::newRow("1985 inputs: response too long") << 2 << 0 << 1985 << QVector<int>{} << QByteArray();
        QTest::newRow("125 registers: response too long") << 3 << 0 << 125 << QVector<int>{} << QByteArray();
        QTest::newRow("126 registers") << 4 << 0 << 126 << QVector<int>{} << QByteArray();
        QTest::newRow("1985 coils written") << 15 << 0 << 1985 << QVector<int>{} << QByteArray();
        QTest::newRow("125 registers written") << 16 << 0 << 125 << QVector<int>{} << QByteArray();
    }
    void build_request() {
        QFETCH(int, function);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QVector<int>, data);
        QFETCH(QByteArray, expected);
        harness h;
        model m(h.ctx());
        // Write functions take their values from `elements`, so the elements are set before the
        // build.
        for (int k = 0; k < data.size(); ++k)
            m.elements[k] = qint16(data[k]);
        // A valid read is built and sent first, which leaves the model in state 2. That way a
        // refused build can be shown to keep the old frame, state 2 and count 1.
        m.build_request(make_request(3, 0, 1));
        m.periodic_request(); // waiting for the acceptance
        const QByteArray before = frame(m);
        // Reading the log empties it, so the checks below see only the lines of the build under
        // test.
        h.log();

        const bool built = m.build_request(make_request(quint32(function), quint16(start), quint16(count)));
        QCOMPARE(built, !expected.isEmpty());
        if (built) {
            QCOMPARE(frame(m).toHex(' '), expected.toHex(' '));
            // State 1: the frame is built and waits for the next tick to be sent.
            QCOMPARE(m.exchange_state, 1u);
            QCOMPARE(int(m.request.count), count);
            QVERIFY(h.log().isEmpty());
        } else {
            QCOMPARE(frame(m), before);
            QCOMPARE(m.exchange_state, 2u);
            QCOMPARE(int(m.request.count), 1);
            QCOMPARE(h.log(), (QVector<log_line>{
                                  {"Modbus:  запрос не выполнен: недопустимое количество элементов", 3}}));
        }
    }

    // The longest frames are built whole, but never fit into a request packet: the exchange ends
    // in the time-out.
    void longest_frames() {
        // The longest writes still build. 1984 coils need 7 header bytes plus 248 data bytes,
        // which is 255. 124 registers also make 7 + 248 = 255, with the byte count 248 at
        // `pdu[6]`.
        harness h;
        model m(h.ctx());
        QVERIFY(m.build_request(make_request(15, 0, 1984)));
        QCOMPARE(int(m.request_length), 255);
        QVERIFY(m.build_request(make_request(16, 0, 124)));
        QCOMPARE(int(m.request_length), 255);
        QCOMPARE(quint8(m.request_pdu[6]), quint8(248));
        h.log();
        // Across 11 ticks nothing is ever queued, so the frame is never sent. The wait for its
        // acceptance then runs out, logs `exchange_error` and returns to state 0.
        for (int t = 0; t < 11; ++t) { // the sending tick, then 10 waiting
            h.clear_queue();
            m.periodic_request();
            QVERIFY(h.queued().isEmpty());
        }
        QCOMPARE(h.log(), (QVector<log_line>{{exchange_error, 3}}));
        QCOMPARE(m.exchange_state, 0u);
    }

    void check_response_data() {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("code");             // 11: accepted
        QTest::addColumn<QVector<int>>("decoded"); // elements afterwards (they start at 7)
        // `kept` is what the elements still hold when nothing is decoded. In the "10 coils" row,
        // 05 unpacks least significant bit first to 1,0,1,0,0,0,0,0. 03 makes elements 8 and 9
        // equal to 1, and element 10 stays 7.
        const QVector<int> kept{7, 7, 7};
        // Reads.
        QTest::newRow("10 coils") << 1 << 10 << hex("11 01 02 05 03") << 11
                                  << QVector<int>{1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 7};
        // FE read least significant bit first with a count of 3 gives 0,1,1; the other bits are
        // not stored.
        QTest::newRow("inputs") << 2 << 3 << hex("11 02 01 FE") << 11 << QVector<int>{0, 1, 1, 7};
        QTest::newRow("registers") << 3 << 2 << hex("11 03 04 12 34 FF FF") << 11
                                   << QVector<int>{0x1234, -1, 7};
        // A byte count of 3 for one register is still accepted, decoding 00 2A as 42. A count of 8
        // for 3 registers, or 1 byte for 10 coils, gives code 3.
        QTest::newRow("odd byte count") << 4 << 1 << hex("11 04 03 00 2A 00") << 11 << QVector<int>{42, 7};
        QTest::newRow("byte count 8 for 3") << 3 << 3 << hex("11 03 08 0000 0000 0000 0000") << 3 << kept;
        QTest::newRow("coil byte count") << 1 << 10 << hex("11 01 01 FF") << 3 << kept;
        // Exceptions and strangers.
        QTest::newRow("exception 2") << 3 << 2 << hex("11 83 02") << 2 << kept;
        // An exception is the function with 0x80 set, followed by a code. Codes 2 and 8 become the
        // result as they are. 0x0B and 0 come out as 256 plus the code, so exception 0x0B gives
        // 267 rather than the success code 11.
        QTest::newRow("exception 8") << 16 << 2 << hex("11 90 08") << 8 << kept;
        QTest::newRow("exception 0x0B") << 3 << 2 << hex("11 83 0B") << 256 + 11 << kept;
        QTest::newRow("exception 0") << 3 << 2 << hex("11 83 00") << 256 << kept;
        QTest::newRow("other slave") << 3 << 2 << hex("12 83") << 13 << kept;
        QTest::newRow("other function") << 3 << 2 << hex("11 04 04 12 34 FF FF") << 1 << kept;
        // Writes: the echo.
        QTest::newRow("coil echo") << 5 << 1 << hex("11 05 00 0A FF 00") << 11 << kept;
        // Write echoes are checked against the request, which `check_response` builds at address
        // 10. A different address gives code 2 and a different count gives code 3.
        QTest::newRow("register echo other address") << 6 << 1 << hex("11 06 00 0B 00 01") << 2 << kept;
        QTest::newRow("registers written") << 16 << 2 << hex("11 10 00 0A 00 02") << 11 << kept;
        QTest::newRow("coils other address") << 15 << 2 << hex("11 0F 00 0B 00 02") << 2 << kept;
        QTest::newRow("coils other count") << 15 << 2 << hex("11 0F 00 0A 00 03") << 3 << kept;
        QTest::newRow("unknown function") << 7 << 2 << hex("11 07") << 11 << kept;
        // Shorter than its fields: nothing past the end is read.
        QTest::newRow("empty") << 3 << 2 << QByteArray() << 3 << kept;
        // Each truncated response gives code 3. The exact-size copy in `check_response` makes any
        // read past its end visible.
        QTest::newRow("address only") << 3 << 2 << hex("11") << 3 << kept;
        QTest::newRow("exception without code") << 3 << 2 << hex("11 83") << 3 << kept;
        QTest::newRow("read without count") << 1 << 2 << hex("11 01") << 3 << kept;
        QTest::newRow("registers cut") << 3 << 2 << hex("11 03 04 12 34 FF") << 3 << kept;
        QTest::newRow("coils cut") << 1 << 10 << hex("11 01 02 05") << 3 << kept;
        QTest::newRow("echo cut") << 6 << 1 << hex("11 06 00") << 3 << kept;
        QTest::newRow("multiple echo cut") << 16 << 2 << hex("11 10 00 0A 00") << 3 << kept;
    }
    void check_response() {
        QFETCH(int, function);
        QFETCH(int, count);
        QFETCH(QByteArray, response);
        QFETCH(int, code);
        QFETCH(QVector<int>, decoded);
        harness h;
        model m(h.ctx());
        std::fill(std::begin(m.elements), std::end(m.elements), qint16(7));
        QVERIFY(m.build_request(make_request(quint32(function), 10, quint16(count))));
        // An exact-size copy: a read past it is caught by the sanitizers.
        std::unique_ptr<quint8[]> exact(new quint8[size_t(qMax(1, response.size()))]);
        // `qMax(1, ...)` avoids a zero-length array; an empty response is passed as null anyway.
        memcpy(exact.get(), response.constData(), size_t(response.size()));
        const bool reads = function <= 4;
        QCOMPARE(m.check_response(response.isEmpty() ? nullptr : exact.get(), response.size()), code == 11);
        QCOMPARE(int(m.result_code), code);
        QCOMPARE(elements(m, decoded.size()), decoded);
        // `values_updated` is set only for accepted reads, that is, functions 1 to 4.
        QCOMPARE(int(m.values_updated), code == 11 && reads ? 1 : 0);
    }

    void result_texts() {
        QCOMPARE(CZRB_sm_rs485_modbus::result_text(11), QStringLiteral("Результат:\nуспех"));
        QCOMPARE(CZRB_sm_rs485_modbus::result_text(7),
                 QStringLiteral("Результат:\nневерная программная\nфункция"));
        QCOMPARE(CZRB_sm_rs485_modbus::result_text(13), QStringLiteral("Результат:\nневерное устройство"));
        // Codes without a text, including 0, 14, 267 and -1, all give the same "unknown" text.
        for (int code : {0, 14, 256 + 11, -1})
            QCOMPARE(CZRB_sm_rs485_modbus::result_text(code), QStringLiteral("Результат: неизвестен"));
    }

    // One exchange step by step, the answers' lengths and states, the time-outs.
    void exchange() {
        // A fresh model starts with result 11. With no request built, a tick queues nothing.
        harness h;
        model m(h.ctx());
        QCOMPARE(int(m.result_code), 11);
        m.periodic_request();
        QVERIFY(h.queued().isEmpty());

        QVERIFY(m.build_request(make_request(3, 10, 2)));
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 63, hex("11 03 00 0A 00 02")}}));
        // The acceptance answer to 63 must be exactly one byte. F0 moves the state to 3, while the
        // two-byte answer is ignored and leaves it at 2.
        feed(m, 63, hex("F0 00")); // wrong length: ignored
        QCOMPARE(m.exchange_state, 2u);
        feed(m, 63, hex("F0"));
        QCOMPARE(m.exchange_state, 3u);
        h.clear_queue();
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 62}}));
        // A status answer must be four bytes. Three bytes put the state back to 3, so the next
        // tick asks again. A first byte of 0B lets the next tick fetch the response with 64.
        feed(m, 62, hex("0B 00 00")); // wrong length: the status is asked again
        QCOMPARE(m.exchange_state, 3u);
        h.clear_queue();
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 62}}));
        feed(m, 62, hex("0B 00 00 00"));
        h.clear_queue();
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 64}}));
        feed(m, 64, hex("11 03 04 00 01 00 02"));
        // An accepted response ends the exchange in state 0. It decodes 00 01 00 02 into 1 and 2
        // and logs the two level-2 lines.
        QCOMPARE(m.exchange_state, 0u);
        QCOMPARE(elements(m, 2), (QVector<int>{1, 2}));
        QCOMPARE(h.log(), (QVector<log_line>{{"Modbus:  запрос одобрен", 2},
                                             {"Modbus:  операция обмена завершилась успешно", 2}}));

        // Answers outside their own wait state move nothing.
        for (quint8 c : {quint8(62), quint8(63), quint8(64)})
            feed(m, c, c == 62 ? hex("0B 00 00 00") : c == 63 ? hex("F0") : hex("11 03 04 00 09 00 09"));
        // In state 0, answers to 62, 63 and 64 change neither the state, the elements nor the log.
        QCOMPARE(m.exchange_state, 0u);
        QCOMPARE(elements(m, 2), (QVector<int>{1, 2}));
        QVERIFY(h.log().isEmpty());

        // Refused frame: on to the status all the same; a failed status ends it.
        m.build_request(make_request(3, 10, 2));
        // An acceptance byte other than F0 is logged as refused, but the exchange still goes on to
        // the status. A status starting with 0C ends it with result 12 and `exchange_error`.
        m.periodic_request();
        feed(m, 63, hex("01"));
        QCOMPARE(m.exchange_state, 3u);
        m.periodic_request();
        feed(m, 62, hex("0C 00 00 00"));
        QCOMPARE(m.exchange_state, 0u);
        QCOMPARE(int(m.result_code), 12);
        QCOMPARE(h.log(), (QVector<log_line>{{"Modbus:  запрос отклонен", 3}, {exchange_error, 3}}));

        // A rejected response ends silently; its reason is the result.
        m.build_request(make_request(3, 10, 2));
        // An exception response ends the exchange in state 0 with result 2. It logs no success
        // line and no error line.
        m.periodic_request();
        feed(m, 63, hex("F0"));
        m.periodic_request();
        feed(m, 62, hex("0B 00 00 00"));
        m.periodic_request();
        feed(m, 64, hex("11 83 02"));
        QCOMPARE(m.exchange_state, 0u);
        QCOMPARE(int(m.result_code), 2);
        QCOMPARE(h.log(), (QVector<log_line>{{"Modbus:  запрос одобрен", 2}}));

        // Each waiting state gives up on the 10th tick; the two reads (status 4, response 6) are
        // first asked once more, silently. The frame (2) is a write: never sent twice.
        for (int wait : {2, 4, 6}) {
            m.build_request(make_request(3, 10, 2));
            m.periodic_request();
            if (wait > 2) {
                feed(m, 63, hex("F0"));
                m.periodic_request();
            }
            if (wait > 4) {
                feed(m, 62, hex("0B 00 00 00"));
                m.periodic_request();
            }
            QCOMPARE(m.exchange_state, quint32(wait));
            h.log();
            const int rounds = wait == 2 ? 1 : 2;
            for (int round = 0; round < rounds; ++round) {
                if (round > 0) {
                    QCOMPARE(m.exchange_state, quint32(wait - 1));
                    h.clear_queue();
                    m.periodic_request(); // the same read again
                    QCOMPARE(h.queued(), (QVector<record>{{3, quint8(wait == 4 ? 62 : 64)}}));
                }
                for (int t = 1; t < 10; ++t)
                    m.periodic_request();
                QCOMPARE(m.exchange_state, quint32(wait));
                m.periodic_request();
            }
            QCOMPARE(m.exchange_state, 0u);
            QCOMPARE(h.log(), (QVector<log_line>{{exchange_error, 3}}));
        }
    }

    // Auto-update cycles silently; a new request during a wait starts over and the old answer
    // that still arrives is not taken for the new one.
    void auto_update() {
        harness h;
        model m(h.ctx());
        // With auto-update on, a finished exchange returns to state 1, so the next tick sends the
        // same frame again with 63.
        m.build_request(make_request(3, 0, 1, true));
        for (int round = 0; round < 3; ++round) {
            h.clear_queue();
            m.periodic_request();
            QCOMPARE(h.queued().value(0).command, quint8(63));
            feed(m, 63, hex("F0"));
            m.periodic_request();
            // In round 1 the status 09 sends the state back to 1 without fetching the response, so
            // that round skips 64.
            feed(m, 62, round == 1 ? hex("09 00 00 00") : hex("0B 00 00 00")); // 9: sent again
            if (round == 1) {
                QCOMPARE(m.exchange_state, 1u);
                continue;
            }
            m.periodic_request();
            // The response carries `round` as its register value, which shows each cycle decoding
            // anew into `elements[0]`.
            feed(m, 64, hex("11 03 02 00") + char(round));
            QCOMPARE(m.exchange_state, 1u);
            QCOMPARE(int(m.elements[0]), round);
        }
        QVERIFY(h.log().isEmpty());

        h.clear_queue();
        m.periodic_request();
        feed(m, 63, hex("F0"));
        m.periodic_request(); // 62 on its way
        // A new request is built while the old status is awaited. The old 0B answer that arrives
        // next leaves the state at 1, and the next tick sends the new frame for address 5.
        QVERIFY(m.build_request(make_request(3, 5, 1, true)));
        feed(m, 62, hex("0B 00 00 00"));
        QCOMPARE(m.exchange_state, 1u);
        h.clear_queue();
        m.periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 63, hex("11 03 00 05 00 01")}}));

        // A stopped exchange ignores what still arrives.
        m.stop_exchange();
        // After `stop_exchange` the state is 0, and a late 63 answer or a tick leaves it at 0.
        feed(m, 63, hex("F0"));
        QCOMPARE(m.exchange_state, 0u);
        m.periodic_request();
        QCOMPARE(m.exchange_state, 0u);
    }

    void error_counter() {
        harness h;
        model m(h.ctx());
        // The counter answer to 60 must be four bytes; 3 or 5 bytes are ignored. 2A 01 00 00 is
        // read little-endian: 0x2A + 0x01 × 256 = 42 + 256 = 298.
        feed(m, 60, hex("2A 01 00"));
        feed(m, 60, hex("2A 01 00 00 00"));
        QCOMPARE(m.error_counter, 0u);
        feed(m, 60, hex("2A 01 00 00"));
        QCOMPARE(m.error_counter, 298u);
        // A reset answer to 61 must be one byte. 01 is a refusal that keeps the counter and logs a
        // level-3 line. Two bytes are ignored silently. F0 zeroes the counter.
        feed(m, 61, hex("01"));
        QCOMPARE(m.error_counter, 298u);
        feed(m, 61, hex("F0 F0"));
        QCOMPARE(m.error_counter, 298u);
        feed(m, 61, hex("F0"));
        QCOMPARE(m.error_counter, 0u);
        QCOMPARE(h.log(), (QVector<log_line>{{"Modbus:  значение счетчика ошибок обновлено", 2},
                                             {"Modbus:  в сбросе счетчика ошибок отказано", 3},
                                             {"Modbus:  значение счетчика ошибок сброшено", 2}}));
    }
};

// The model needs no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(test_rs485_modbus_model)
#include "test_rs485_modbus_model.moc"
