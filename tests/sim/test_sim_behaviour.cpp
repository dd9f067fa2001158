// Module behaviours of the simulated device: one object per module from the registry, submodules
// while active, and the profile keys that let simple modules play without code.
#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_device.h"

#include <QtTest>

using namespace zrb_sim;

namespace {

// Counts the packets it has seen and answers command 40 with the count and its own tag.
struct counter : module_behaviour {
    // The tag is the first byte of the answer, so tests can tell which behaviour class answered.
    explicit counter(char tag = 'm') : tag(tag) {}
    // Any other command returns false, leaving it to the next handler or to the common handling.
    bool handle(module_state&, const request_record& r, QByteArray& answer) override {
        if (r.command != 40)
            return false;
        // The answer is the tag followed by the tick count in one byte.
        answer = QByteArray(1, tag) + char(ticks);
        return true;
    }
    void tick(module_state&) override { ++ticks; }
    char tag;
    int ticks = 0;
};
struct sub_a : counter {
    // The same counter with tag 'a'. Being a separate type lets behaviour_as tell the two apart.
    sub_a() : counter('a') {}
};
// Takes command 41 only.
struct sub_b : module_behaviour {
    bool handle(module_state& m, const request_record& r, QByteArray& answer) override {
        if (r.command != 41)
            return false;
        // This answers with the module's current mode, showing which submodule index is active.
        answer = QByteArray(1, char(m.mode));
        return true;
    }
};

// Wraps the records in a packet and returns the device's answer packet.
QByteArray ask(device& d, const QVector<request_record>& records) {
    return d.handle_packet(build_packet(records), 255);
}
// The parse result is not checked; a missing record then reads as value()'s default.
QVector<request_record> answers(const QByteArray& packet) {
    QVector<request_record> out;
    parse_packet(packet, out);
    return out;
}

} // namespace

class test_sim_behaviour : public QObject {
    Q_OBJECT

private slots:
    // 0x0B03 is type code 3 at version 11, so both modules match the type-3 registration.
    void every_module_gets_an_object_of_its_own() {
        device_profile p;
        module_profile io;
        io.type_word = 0x0B03;
        p.modules = {io, io};
        device d(p);
        behaviour_registry r;
        r.add_module<counter>(3);
        d.install(r);
        QVERIFY(d.behaviour_as<counter>(0) && d.behaviour_as<counter>(1));
        QVERIFY(d.behaviour_as<counter>(0) != d.behaviour_as<counter>(1));
        // After two packets, counter 0 has ticked twice. The third packet, sent to module 1, finds
        // its own counter at 3 when it answers, hence "m\x03".
        ask(d, {{0, 3, {}}});
        ask(d, {{0, 40, {}}});
        QCOMPARE(d.behaviour_as<counter>(0)->ticks, 2);
        QCOMPARE(answers(ask(d, {{1, 40, {}}})).value(0).payload, QByteArray("m\x03"));
        // Installing again starts from fresh objects.
        d.install(r);
        // The fresh object starts again at 0.
        QCOMPARE(d.behaviour_as<counter>(0)->ticks, 0);
    }

    // For type 11 the second registration argument is compared with the model code (41); for type
    // 13 it is compared with the custom id. Module 0 gets counter, module 1 (custom id 72031) gets
    // sub_a, and module 2 (custom id 5) falls back to the plain type-13 counter.
    void variants_by_model_code_and_custom_id() {
        device_profile p;
        p.model_code = 41;
        module_profile gui, custom_a, custom_b;
        gui.type_word = 0x0A0B;
        custom_a.type_word = 0x0A0D;
        custom_a.custom_id = 72031;
        custom_b.type_word = 0x0A0D;
        custom_b.custom_id = 5;
        p.modules = {gui, custom_a, custom_b};
        behaviour_registry r;
        r.add_module<sub_a>(11, 2072);
        r.add_module<counter>(11, 41);
        r.add_module<sub_a>(13, 72031);
        r.add_module<counter>(13); // any other custom id
        device d(p);
        d.install(r);
        QVERIFY(d.behaviour_as<counter>(0) && !d.behaviour_as<sub_a>(0));
        QVERIFY(d.behaviour_as<sub_a>(1));
        QVERIFY(d.behaviour_as<counter>(2) && !d.behaviour_as<sub_a>(2));
        // Neither type-11 entry matches model 99, so module 0 gets no behaviour at all.
        p.model_code = 99; // no behaviour for this indicator model
        device other(p);
        other.install(r);
        QVERIFY(!other.behaviour_as<module_behaviour>(0));
    }

    // The module has type code 10, and its submodules have codes 0, 1 and 7, with index 1 active.
    void the_active_submodule_gets_what_its_module_leaves() {
        device_profile p;
        module_profile eth;
        eth.type_word = 0x0A0A;
        eth.submodule_types = {0x0A00, 0x0A01, 0x0A07};
        eth.mode = 1;
        p.modules = {eth};
        behaviour_registry r;
        r.add_module<counter>(10);
        r.add_submodule<sub_a>(10, 0);
        r.add_submodule<sub_b>(10, 1);
        device d(p);
        d.install(r);
        QVERIFY(d.behaviour_as<sub_a>(0, 0) && d.behaviour_as<sub_b>(0, 1));
        QVERIFY(!d.behaviour_as<module_behaviour>(0, 2)); // code 7: nothing registered
        // The module takes 40 before any submodule; 41 goes to the active one (index 1).
        auto a = answers(ask(d, {{0, 40, {}}, {0, 41, {}}}));
        QCOMPARE(a.value(0).payload.left(1), QByteArray("m"));
        QCOMPARE(a.value(1).payload, QByteArray(1, '\x01'));
        // Submodule 0 active: 41 is nobody's (not supported), and only it is ticked.
        ask(d, {{0, 6, QByteArray(1, char(0))}});
        a = answers(ask(d, {{0, 41, {}}}));
        QCOMPARE(a.value(0).command, quint8(41 | not_supported_flag));
        QCOMPARE(d.behaviour_as<sub_a>(0, 0)->ticks, 1);
        // Mode 2 has no behaviour: the common handling still answers.
        ask(d, {{0, 6, QByteArray(1, char(2))}});
        // The common handling still answers command 5 with the mode byte, which is now 2.
        QCOMPARE(answers(ask(d, {{0, 5, {}}})).value(0).payload, QByteArray(1, '\x02'));
    }

    // In module 1, 20 and 33 come from "answers" (33 from joined parts), and 22 is accepted
    // whatever its payload. Mode 3 is accepted because it is listed in "modes". Mode 2 is refused
    // because it is neither listed nor a submodule index. 21 has no answer at all.
    void profile_keys_play_simple_modules() {
        const QByteArray json = R"({
          "modules": [
            { "type": 0 },
            { "type": 11, "version": 10, "modes": [0, 1, 3],
              "answers": { "20": "05 00", "33": ["01", "02 03"] }, "accepts": [22, 30] },
            { "type": 2, "version": 11, "accepts": [25],
              "submodules": [ { "type": 0, "answers": { "25": "AA" } },
                              { "type": 1, "accepts": [26] } ] }
          ] })";
        device_profile p;
        QString error;
        QVERIFY2(device_profile::from_json(json, p, &error), qPrintable(error));
        device d(p);
        install_behaviours(d);
        const auto a = answers(ask(d, {{1, 20, {}},
                                       {1, 33, {}},
                                       {1, 22, QByteArray("xyz")},
                                       {1, 6, QByteArray(1, char(3))},
                                       {1, 6, QByteArray(1, char(2))},
                                       {1, 21, {}}}));
        QCOMPARE(a.size(), 6);
        QCOMPARE(a[0].payload, QByteArray("\x05\x00", 2));
        QCOMPARE(a[1].payload, QByteArray("\x01\x02\x03"));
        QCOMPARE(a[2].payload, QByteArray(1, char(accept_byte)));
        QCOMPARE(a[3].payload, QByteArray(1, char(accept_byte))); // a module-defined mode
        QCOMPARE(a[4].payload, QByteArray(1, char(refuse_byte)));
        QCOMPARE(a[5].command, quint8(21 | not_supported_flag));
        QCOMPARE(d.module(1).mode, quint8(3));
        // The active submodule's keys come before its module's; the others' do not apply.
        auto b = answers(ask(d, {{2, 25, {}}, {2, 26, {}}}));
        QCOMPARE(b[0].payload, QByteArray("\xAA"));
        QCOMPARE(b[1].command, quint8(26 | not_supported_flag));
        ask(d, {{2, 6, QByteArray(1, char(1))}});
        b = answers(ask(d, {{2, 25, {}}, {2, 26, {}}}));
        QCOMPARE(b[0].payload, QByteArray(1, char(accept_byte)));
        QCOMPARE(b[1].payload, QByteArray(1, char(accept_byte)));
    }

    // Each case fails inside module 0: "x" is not a number, 300 and 256 are above 255, "1" is not
    // an array, and "0G" holds a non-hex digit. The error path must name the module.
    void bad_profile_keys_are_named() {
        const QStringList bad = {
            R"({"modules": [{"type": 3, "answers": {"x": "00"}}]})",
            R"({"modules": [{"type": 3, "answers": {"300": "00"}}]})",
            R"({"modules": [{"type": 3, "accepts": [256]}]})",
            R"({"modules": [{"type": 3, "modes": "1"}]})",
            R"({"modules": [{"type": 3, "submodules": [{"type": 0, "answers": {"20": "0G"}}]}]})",
        };
        for (const QString& json : bad) {
            device_profile p;
            QString error;
            QVERIFY2(!device_profile::from_json(json.toUtf8(), p, &error), qPrintable(json));
            QVERIFY2(error.startsWith(QStringLiteral("modules[0]")), qPrintable(error));
        }
    }
};

// Runs the test class with a core application only, so no GUI is needed.
QTEST_GUILESS_MAIN(test_sim_behaviour)
#include "test_sim_behaviour.moc"
