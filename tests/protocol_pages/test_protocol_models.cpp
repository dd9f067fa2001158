/*
 * Unit-tests the settings models of the Ethernet Modbus variants and of the RS-485 Modbus, Тлвп
 * and 18/2 protocols without their windows. A harness stands in for the link, recording queued
 * requests and log lines. Each model is built as bare<M> and reached through a model_case, which
 * bundles a factory, a raw view of the settings block and a reset of the class's tick counter.
 * add_rows and add_ethernet_rows give the data rows, so one test body runs once per model. A test
 * builds the model with a type word (supported version in the high byte, mode code in the low
 * byte), drives it with periodic_request, set_settings, activate and feed(), then compares the
 * harness queue and log.
 */
#include "submodules/ethernet_modbus/ethernet_modbus.h"
#include "submodules/rs485_18_2/rs485_18_2.h"
#include "submodules/rs485_modbus/rs485_modbus.h"
#include "submodules/rs485_tlvp/rs485_tlvp.h"
#include "tests/harness/harness.h"

#include <QtTest>
#include <functional>

using namespace zrb_test;
using iface = __zrb_submodule::CZRB_submodule_interface;
using __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus;
using __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus_ip;

namespace {

// The window supplies gui_update; the model alone is tested here.
template <class M> struct bare : M {
    using M::M;
    void gui_update() override {}
};

// One of the six models, as the tests reach it.
struct model_case {
    // Returns a raw pointer that the caller owns; every test wraps it in a std::unique_ptr at
    // once.
    std::function<iface*(link_context*, quint16 type_word)> make;
    std::function<QByteArray(iface*)> block; // the settings block's bytes
    std::function<void()> restart_counter;   // the class's tick counter to 0
    QString name;
    // The mode code, which is the low byte of the type word and of get_version.
    int code = 0;
    // The highest version the program supports, which is the high byte of the type word; with
    // supported 10 and code 1 the word is 0x0A01.
    int supported = 10;
    // The exact bytes the settings block must hold right after construction.
    QByteArray defaults;
};

template <class M> model_case make_case(const char* name, int code, int supported, const char* defaults) {
    model_case c;
    c.make = [](link_context* ctx, quint16 type_word) -> iface* {
        // A bare<M> is built so the model can exist without its window; nothing here keeps the
        // pointer.
        return new bare<M>(type_word, ctx, 3, nullptr);
    };
    c.block = [](iface* m) {
        // The static_cast is valid only because this case's make produced a bare<M>, so block must
        // be used only on models from the same case.
        const auto& s = static_cast<M*>(m)->settings;
        // Copies the raw bytes of the settings struct, so every comparison against it also fixes
        // the struct's layout and size.
        return QByteArray(reinterpret_cast<const char*>(&s), int(sizeof s));
    };
    // The counter belongs to the class, not the object, so earlier rows or tests would otherwise
    // shift the phase of the every-second-tick fetch.
    c.restart_counter = [] { class_tick_counter<M>::set(0); };
    c.name = QString::fromUtf8(name);
    c.code = code;
    c.supported = supported;
    c.defaults = QByteArray::fromHex(defaults);
    return c;
}

// Shared by the four Ethernet rows: Modbus address 247 (F7), eighteen zero bytes, port 90 as
// little-endian 5A00, and relay 0, which is 22 bytes in all.
const char* const ethernet_defaults = "F7"
                                      "000000000000000000000000000000000000"
                                      "5A0000";

// Adds seven rows: Ethernet codes 0–3 with supported version 10; RS-485 Modbus and Тлвп, codes 0
// and 1, with version 11; and 18/2, code 2, with version 10.
void add_rows() {
    QTest::addColumn<model_case>("c");
    QTest::newRow("rtu_tcp") << make_case<__zrb_sm_ethernet_modbus_rtu_tcp::CZRB_sm_ethernet_modbus_rtu_tcp>(
        "Modbus RTU over TCP/IP", 0, 10, ethernet_defaults);
    QTest::newRow("tcp") << make_case<__zrb_sm_ethernet_modbus_tcp::CZRB_sm_ethernet_modbus_tcp>(
        "Modbus TCP/IP", 1, 10, ethernet_defaults);
    QTest::newRow("rtu_udp") << make_case<__zrb_sm_ethernet_modbus_rtu_udp::CZRB_sm_ethernet_modbus_rtu_udp>(
        "Modbus RTU over UDP/IP", 2, 10, ethernet_defaults);
    QTest::newRow("udp") << make_case<__zrb_sm_ethernet_modbus_udp::CZRB_sm_ethernet_modbus_udp>(
        "Modbus UDP/IP", 3, 10, ethernet_defaults);
    QTest::newRow("modbus") << make_case<__zrb_sm_rs485_modbus::CZRB_sm_rs485_modbus>("Modbus", 0, 11,
                                                                                      "00F7640000C2010004"
                                                                                      "00");
    QTest::newRow("tlvp") << make_case<__zrb_sm_rs485_tlvp::CZRB_sm_rs485_tlvp>("Тлвп", 1, 11,
                                                                                "010000011400");
    QTest::newRow("18/2") << make_case<__zrb_sm_rs485_18_2::CZRB_sm_rs485_18_2>("18/2", 2, 10,
                                                                                "80250000881301F701010101"
                                                                                "00");
}

// Adds only the Ethernet models, with a flag that is true where the model must also be a
// CZRB_sm_ethernet_modbus_ip, which is the case for TCP/IP and UDP/IP.
void add_ethernet_rows() {
    QTest::addColumn<model_case>("c");
    QTest::addColumn<bool>("global");
    QTest::newRow("rtu_tcp") << make_case<__zrb_sm_ethernet_modbus_rtu_tcp::CZRB_sm_ethernet_modbus_rtu_tcp>(
                                    "Modbus RTU over TCP/IP", 0, 10, ethernet_defaults)
                             << false;
    QTest::newRow("tcp") << make_case<__zrb_sm_ethernet_modbus_tcp::CZRB_sm_ethernet_modbus_tcp>(
                                "Modbus TCP/IP", 1, 10, ethernet_defaults)
                         << true;
    QTest::newRow("rtu_udp") << make_case<__zrb_sm_ethernet_modbus_rtu_udp::CZRB_sm_ethernet_modbus_rtu_udp>(
                                    "Modbus RTU over UDP/IP", 2, 10, ethernet_defaults)
                             << false;
    QTest::newRow("udp") << make_case<__zrb_sm_ethernet_modbus_udp::CZRB_sm_ethernet_modbus_udp>(
                                "Modbus UDP/IP", 3, 10, ethernet_defaults)
                         << true;
}

// Delivers a payload as an answer-kind packet. data points into payload's buffer, so payload must
// outlive the call. An empty payload passes nullptr with length 0, and the length is cut to
// quint8.
void feed(iface* m, quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.kind = packet_buffer::answer_kind;
    a.length = quint8(payload.size());
    a.data = payload.isEmpty() ? nullptr : reinterpret_cast<const quint8*>(payload.constData());
    m->process_answer(a);
}

QByteArray bytes(int n, char fill) {
    return QByteArray(n, fill);
}

} // namespace

Q_DECLARE_METATYPE(model_case)

class test_protocol_models : public QObject {
    Q_OBJECT
private slots:
    // Name, version warning, defaults; "Установить" sends the block as it stands whether it is
    // awaited or not: the start values before the first read, the device's block after it.
    void identity_data() { add_rows(); }
    // A type word at the supported version logs nothing, and one version higher logs two warnings
    // at level 3.
    void identity() {
        QFETCH(model_case, c);
        harness h;
        std::unique_ptr<iface> m(c.make(h.ctx(), quint16(c.supported << 8 | c.code)));
        QCOMPARE(m->get_name(), c.name);
        QCOMPARE(m->get_version(), quint16(c.supported << 8 | c.code));
        QVERIFY(h.log().isEmpty());
        std::unique_ptr<iface> newer(c.make(h.ctx(), quint16((c.supported + 1) << 8 | c.code)));
        QCOMPARE(h.log(),
                 (QVector<log_line>{
                     {c.name + ":  подмодуль имеет более новую версию, чем поддерживает программа", 3},
                     {c.name + ":  рекомендуется обновить программу", 3}}));

        // Before any read, the block holds the start values.
        QCOMPARE(c.block(m.get()).toHex(), c.defaults.toHex());
        // Clears the queue first, so the returned records are only those from this one
        // set_settings call.
        const auto write = [&] {
            h.clear_queue();
            const QByteArray block = c.block(m.get());
            m->set_settings(reinterpret_cast<const quint8*>(block.constData()), quint8(block.size()));
            return h.queued();
        };
        const QVector<log_line> sent{{c.name + ":  изменение настроек подмодуля...", 0}};
        // The first write goes out before activation or any read, carrying the defaults with
        // command 10.
        QCOMPARE(write(), (QVector<record>{{3, 10, c.defaults}})); // as built: awaited
        QCOMPARE(h.log(), sent);
        m->activate();
        // An answer one byte short is not taken: the next write still carries the defaults.
        feed(m.get(), 9, c.defaults.left(c.defaults.size() - 1)); // a wrong length is no read
        QCOMPARE(write(), (QVector<record>{{3, 10, c.defaults}}));
        QCOMPARE(h.log(), sent);
        const QByteArray read(c.defaults.size(), '\x05');
        feed(m.get(), 9, read);
        // Reading the log also drains it, which discards the "обновлены" line so the next check
        // sees only the write's line.
        h.log();
        // After an exact-length read, the block written is the device's block of 0x05 bytes.
        QCOMPARE(write(), (QVector<record>{{3, 10, read}}));
        QCOMPARE(h.log(), sent);
    }

    // Command 9 on every second tick handed to the class (the first on the second), answers of
    // the wrong length ignored, the exact one taken; a new activation fetches again.
    void fetch_data() { add_rows(); }
    // Checks that the fetch phase follows the class counter, that only exact-length command-9
    // answers are taken, that answers with other commands are ignored, and that reactivation
    // restarts fetching.
    void fetch() {
        QFETCH(model_case, c);
        harness h;
        std::unique_ptr<iface> m(c.make(h.ctx(), quint16(c.supported << 8 | c.code)));
        c.restart_counter();
        // Returns the ticks, counted from 1, on which exactly one command-9 record was queued; any
        // other non-empty queue yields {-1}, so the comparison fails.
        const auto ticks_with_request = [&](int ticks) {
            QVector<int> at;
            for (int t = 1; t <= ticks; ++t) {
                h.clear_queue();
                m->periodic_request();
                const QVector<record> q = h.queued();
                if (q == QVector<record>{{3, 9}})
                    at << t;
                else if (!q.isEmpty())
                    return QVector<int>{-1};
            }
            return at;
        };
        // With the counter reset, the fetch goes out on ticks 2 and 4.
        QCOMPARE(ticks_with_request(4), (QVector<int>{2, 4}));
        h.log();

        const int size = c.defaults.size();
        // Short, long and empty answers each leave the block at its defaults. The two extra ticks
        // keep the phase, so the next request again comes on the second of them.
        for (int wrong : {size - 1, size + 1, 0}) {
            feed(m.get(), 9, bytes(wrong, 0x11));
            QCOMPARE(c.block(m.get()), c.defaults);
            QCOMPARE(ticks_with_request(2), (QVector<int>{2}));
        }
        // The log holds one line per request from the loop above and no "обновлены" line.
        QVERIFY(h.log().size() == 3); // the three requests' own lines
        // Other answers are no settings.
        feed(m.get(), 7, bytes(size, 0x22));
        feed(m.get(), 20, bytes(size, 0x22));
        QCOMPARE(c.block(m.get()), c.defaults);

        // Bytes A0, A1, … differ at each offset, so a shifted or partial copy would not match.
        QByteArray device(size, 0);
        for (int i = 0; i < size; ++i)
            device[i] = char(0xA0 + i);
        feed(m.get(), 9, device);
        QCOMPARE(c.block(m.get()), device);
        QCOMPARE(h.log(), (QVector<log_line>{{c.name + ":  настройки подмодуля обновлены", 2}}));
        // Once a block is taken, ticks send no further fetch.
        QCOMPARE(ticks_with_request(4), QVector<int>{});

        // The counter stood still meanwhile: after activation the phase goes on from there.
        m->activate();
        // Activation restarts fetching, and the phase is again 2 and 4 because the counter was not
        // advanced while nothing was sent.
        QCOMPARE(ticks_with_request(4), (QVector<int>{2, 4}));
        m->deactivate();
        // After deactivation, no fetch is sent on any tick.
        QCOMPARE(ticks_with_request(4), QVector<int>{});

        // Answer 10 in both forms; other lengths say nothing.
        h.log();
        // F0 logs the accepted change at level 2, 01 logs the refusal at level 3, and a two-byte
        // answer logs nothing; none of them alters the block.
        feed(m.get(), 10, QByteArray(1, char(0xF0)));
        feed(m.get(), 10, QByteArray(1, char(0x01)));
        feed(m.get(), 10, QByteArray(2, char(0xF0)));
        QCOMPARE(h.log(), (QVector<log_line>{{c.name + ":  настройки установлены", 2},
                                             {c.name + ":  в изменении настроек отказано", 3}}));
        QCOMPARE(c.block(m.get()), device);
    }

    // The full transmit packet: the request is logged as deferred and comes again two ticks later.
    void fetch_deferred_data() { add_rows(); }
    // Checks that a fetch meeting a full transmit packet is logged as deferred and sent again two
    // ticks later.
    void fetch_deferred() {
        QFETCH(model_case, c);
        harness h;
        std::unique_ptr<iface> m(c.make(h.ctx(), quint16(c.supported << 8 | c.code)));
        c.restart_counter();
        // Tick 1 after the reset sends nothing.
        m->periodic_request();
        h.fill_queue(2);
        // Tick 2 would fetch, but the queue filled with fill_queue(2) makes it log the deferral.
        m->periodic_request();
        QCOMPARE(
            h.log(),
            (QVector<log_line>{
                {c.name + ":  обновление настроек подмодуля отложено, т.к. буфер связи переполнен", 3}}));
        h.clear_queue();
        m->periodic_request();
        // Ticks 3 and 4 after clearing: the fetch comes on tick 4 only, as a single record.
        m->periodic_request();
        QCOMPARE(h.queued(), (QVector<record>{{3, 9}}));
    }

    // The error counter and, on TCP/IP and UDP/IP, the global problem counter.
    void counters_data() { add_ethernet_rows(); }
    // Checks the error-counter commands 60 and 61 and the global problem counter, command 63, for
    // each Ethernet model, with the global flag telling which classes answer command 63.
    void counters() {
        QFETCH(model_case, c);
        QFETCH(bool, global);
        harness h;
        std::unique_ptr<iface> m(c.make(h.ctx(), quint16(c.supported << 8 | c.code)));
        auto* e = dynamic_cast<CZRB_sm_ethernet_modbus*>(m.get());
        QVERIFY(e);
        auto* ip = dynamic_cast<CZRB_sm_ethernet_modbus_ip*>(m.get());
        QCOMPARE(ip != nullptr, global);

        // The three requests queue commands 60, 61 and 63 in call order, each logging one line, on
        // every Ethernet class.
        e->request_error_counter();
        e->reset_error_counter();
        e->request_global_problem_counter();
        QCOMPARE(h.queued(), (QVector<record>{{3, 60}, {3, 61}, {3, 63}}));
        QCOMPARE(h.log().size(), 3);

        // The answer is read little-endian: 78 56 34 12 gives 0x12345678.
        feed(m.get(), 60, QByteArray::fromHex("78563412"));
        QCOMPARE(e->error_counter, quint32(0x12345678));
        QCOMPARE(h.log(), (QVector<log_line>{{c.name + ":  значение счетчика ошибок обновлено", 2}}));
        // Answers of 2, 3, 5 and 0 bytes change nothing and log nothing.
        for (const char* wrong : {"0500", "050000", "0500000000", ""})
            feed(m.get(), 60, QByteArray::fromHex(wrong));
        QCOMPARE(e->error_counter, quint32(0x12345678));
        QVERIFY(h.log().isEmpty());

        // A reset the device accepts leaves the count shown until it is read again.
        feed(m.get(), 61, QByteArray::fromHex("F0"));
        feed(m.get(), 61, QByteArray::fromHex("01"));
        feed(m.get(), 61, QByteArray::fromHex("F0F0"));
        QCOMPARE(h.log(), (QVector<log_line>{{c.name + ":  счетчик ошибок сброшен", 2},
                                             {c.name + ":  в сбросе счетчика ошибок отказано", 3}}));
        QCOMPARE(e->error_counter, quint32(0x12345678));

        // On TCP/IP and UDP/IP, 02 01 reads little-endian as 0x0102; the other classes take no
        // answer to command 63, and the wrong lengths are dropped by all.
        feed(m.get(), 63, QByteArray::fromHex("0201"));
        for (const char* wrong : {"02", "020100", ""})
            feed(m.get(), 63, QByteArray::fromHex(wrong));
        if (global) {
            QCOMPARE(ip->global_problem_counter, quint16(0x0102));
            QCOMPARE(h.log(), (QVector<log_line>{{c.name + ":  счетчик глобальных проблем обновлен", 2}}));
        } else {
            QVERIFY(h.log().isEmpty());
        }
        QCOMPARE(e->error_counter, quint32(0x12345678));
        // None of the counter answers touches the settings block.
        QCOMPARE(c.block(m.get()), c.defaults);
        h.clear_queue();
        // A harness tick after these answers queues no request.
        h.tick();
        QVERIFY(h.queued().isEmpty());
    }

    // The port is the block's only word: little-endian at offsets 19 and 20.
    void ethernet_block_layout() {
        __zrb_sm_ethernet_modbus::ethernet_interface_settings s =
            __zrb_sm_ethernet_modbus::default_settings();
        s.port = 502;
        s.device_ip[0] = 192;
        s.mac_address[5] = 0xAB;
        s.relay_to_rs485 = 1;
        const QByteArray b(reinterpret_cast<const char*>(&s), int(sizeof s));
        QCOMPARE(b.toHex(), QByteArray("f7"
                                       "00000000"
                                       "00000000"
                                       "0000000000ab"
                                       "c0000000"
                                       "f601"
                                       "01"));
    }
};

// The models are tested without widgets, so no GUI application object is created.
QTEST_GUILESS_MAIN(test_protocol_models)
#include "test_protocol_models.moc"
