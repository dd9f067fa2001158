#include "modules/ethernet/ethernet.h"
#include "modules/radio/radio.h"
#include "modules/rs485/rs485.h"
#include "tests/harness/harness.h"
#include "tests/module_base/probes.h"

#include <QtTest>
#include <functional>

using namespace zrb_test;
using __zrb_m_comm::CZRB_comm_module;
using iface = __zrb_submodule::CZRB_submodule_interface;

namespace {
using maker = std::function<CZRB_comm_module*(quint16 type_word, link_context*, quint8 number)>;

// The window supplies gui_update; the model alone is tested here.
template <class M> struct bare : M {
    using M::M;
    void gui_update() override {}
};

template <class M> maker make() {
    return [](quint16 type_word, link_context* c, quint8 number) {
        return new bare<M>(type_word, c, number, nullptr);
    };
}

void add_rows() {
    QTest::addColumn<maker>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("supported");
    QTest::newRow("ethernet") << make<__zrb_m_ethernet::CZRB_ethernet>() << QStringLiteral("Ethernet") << 10
                              << 10;
    QTest::newRow("rs485") << make<__zrb_m_rs485::CZRB_rs485>() << QStringLiteral("RS-485") << 2 << 11;
    QTest::newRow("radio") << make<__zrb_m_radio::CZRB_radio>() << QStringLiteral("Радио") << 14 << 10;
}
} // namespace

Q_DECLARE_METATYPE(maker)

class test_comm_models : public QObject {
    Q_OBJECT
private slots:
    void identity_data() { add_rows(); }
    void identity() {
        QFETCH(maker, make);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, supported);
        harness h;
        // At the supported version: no warning; one above it: the two lines.
        auto* m = h.add(make(quint16(supported << 8 | type), h.ctx(), 0));
        QCOMPARE(m->get_name(), name);
        QCOMPARE(m->get_state(), quint8(1));
        QVERIFY(h.log().isEmpty());
        h.add(make(quint16((supported + 1) << 8 | type), h.ctx(), 1));
        QCOMPARE(h.log(), (QVector<log_line>{
                              {name + ":  модуль имеет более новую версию, чем поддерживает программа", 3},
                              {name + ":  рекомендуется обновить программу", 3}}));

        QCOMPARE(m->output_function_name(0), QStringLiteral("Ошибка связи"));
        QCOMPARE(m->output_function_name(1), QStringLiteral("Неизвестный"));
        QCOMPARE(m->output_function_name(255), QStringLiteral("Неизвестный"));
        QCOMPARE(m->input_function_name(0), QStringLiteral("Неизвестный"));
        QCOMPARE(m->input_function_name(255), QStringLiteral("Неизвестный"));
        QVERIFY(h.queued().isEmpty());
    }

    // Answers and ticks on their way to the submodules, from construction to switching off.
    void answers_and_ticks_data() { add_rows(); }
    void answers_and_ticks() {
        QFETCH(maker, make);
        QFETCH(QString, name);
        harness h;
        QStringList events;
        auto* m = h.add(make(0x0A00, h.ctx(), 0));
        auto* first = new probe_submodule(h.ctx(), 0, 0, &events);
        auto* second = new probe_submodule(h.ctx(), 0, 1, &events);
        m->add_submodule(first);
        m->add_submodule(second);
        QVERIFY(m->active_submodule_object() == static_cast<iface*>(first));
        h.show(0);
        h.log();

        // Before any mode answer, and while off, other answers reach submodule 0; no ticks.
        h.answer(0, 9, {1, 2});
        h.answer(0, 20);
        h.tick(3);
        QCOMPARE(events, (QStringList{"answer 0: 9", "answer 0: 20"}));
        events.clear();

        // On, mode not answered yet: still no tick.
        h.answer(0, 3, {0});
        QCOMPARE(m->get_state(), quint8(0));
        QVERIFY(!m->mode_selected());
        h.tick(2);
        QVERIFY(events.isEmpty());
        // A state answer of another length changes nothing.
        h.answer(0, 3, {1, 1});
        h.answer(0, 3, {});
        QCOMPARE(m->get_state(), quint8(0));

        // Mode 1: activated, ticked, takes the other answers; 7 and 8 stop at the module.
        h.answer(0, 5, {1, 0});
        QVERIFY(!m->mode_selected());
        h.answer(0, 5, {1});
        QVERIFY(m->mode_selected());
        QVERIFY(m->active_submodule_object() == static_cast<iface*>(second));
        h.tick();
        h.log(); // the probe's own lines
        h.answer(0, 7, {1, 2, 3});
        h.answer(0, 8, {0xF0});
        h.answer(0, 8, {0x01});
        h.answer(0, 60, {4, 0, 0, 0});
        QCOMPARE(events, (QStringList{"activate 1", "tick 1", "answer 1: 60"}));
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  настройки изменены", 2},
                                             {name + ":  в изменении настроек отказано", 3}}));
        events.clear();

        // The answers to the window's requests.
        h.answer(0, 4, {0xF0});
        h.answer(0, 4, {0x02});
        h.answer(0, 6, {0xF0});
        h.answer(0, 6, {0x02});
        h.answer(0, 6, {0xF0, 0xF0});
        QCOMPARE(h.log(), (QVector<log_line>{{name + ":  состояние изменено", 2},
                                             {name + ":  в изменении состояния отказано", 3},
                                             {name + ":  режим изменен", 2},
                                             {name + ":  в изменении режима отказано", 3}}));

        // Off: the active submodule is deactivated and the ticks stop; answers still reach it.
        h.answer(0, 3, {1});
        h.tick(2);
        h.answer(0, 61, {0xF0});
        QCOMPARE(events, (QStringList{"deactivate 1", "answer 1: 61"}));
    }

    // A mode past the last submodule, or a module without submodules: answers dropped, no ticks.
    void no_submodule_at_the_mode_data() { add_rows(); }
    void no_submodule_at_the_mode() {
        QFETCH(maker, make);
        harness h;
        QStringList events;
        auto* bare = h.add(make(0x0A00, h.ctx(), 0));
        auto* one = h.add(make(0x0A00, h.ctx(), 1));
        one->add_submodule(new probe_submodule(h.ctx(), 1, 0, &events));
        for (quint8 n : {0, 1}) {
            h.answer(n, 3, {0});
            h.answer(n, 5, {3});
        }
        QVERIFY(bare->mode_selected() && one->mode_selected());
        QCOMPARE(one->get_active_submodule(), quint8(3));
        QVERIFY(!one->active_submodule_object());
        h.tick(3);
        h.answer(0, 20);
        h.answer(1, 20);
        QVERIFY(events.isEmpty());
        QVERIFY(h.queued().isEmpty());
        QVERIFY(h.log().isEmpty());
        // A valid mode brings the ticks back.
        h.answer(1, 5, {0});
        h.tick();
        QCOMPARE(events, (QStringList{"activate 0", "tick 0"}));
    }
};

QTEST_GUILESS_MAIN(test_comm_models)
#include "test_comm_models.moc"
