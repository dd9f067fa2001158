// The telemetry window in the real main window over TCP against the simulated device.
#include "modules/telemetry/module_telemetry_wnd.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/telemetry.h"

#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using zrb_sim::telemetry_behaviour;
using zrb_test::window_fixture;

namespace {
// Module number of the demo device's telemetry module (the demo grows as modules are added).
quint8 demo_number_of_telemetry() {
    const zrb_sim::device_profile demo = zrb_sim::device_profile::demo();
    for (int i = 0; i < demo.modules.size(); ++i)
        if (demo.modules.at(i).type_code() == 8)
            return quint8(i);
    return 0;
}

struct channel_spec {
    QString name, unit;
    int decimals;
    qint64 value;
};

// A device of a system module and a telemetry module with still channels.
zrb_sim::device_profile telemetry_device(const QVector<channel_spec>& channels) {
    zrb_sim::device_profile p;
    zrb_sim::module_profile system, telemetry;
    system.type_word = 0x0A00;
    telemetry.type_word = 0x0A08;
    QVariantList list;
    for (const channel_spec& c : channels)
        list << QVariantMap{{"name", c.name}, {"unit", c.unit}, {"decimals", c.decimals}, {"value", c.value}};
    telemetry.values = {{"channels", list}, {"moving", false}};
    p.modules = {system, telemetry};
    return p;
}

// The fetch's queries as "command:channel" (20 alone).
QStringList fetch_queries(const window_fixture& f, int module) {
    QStringList out;
    for (const auto& r : f.requests(module)) {
        if (r.command == 20)
            out << QStringLiteral("20");
        else if (r.command >= 21 && r.command <= 23)
            out << QStringLiteral("%1:%2").arg(r.command).arg(r.payload.toHex().constData());
    }
    return out;
}

QStringList texts(const QList<QLabel*>& labels) {
    QStringList out;
    for (const QLabel* l : labels)
        out << l->text();
    return out;
}
} // namespace

class test_telemetry_window : public QObject {
    Q_OBJECT

    // Connects, shows the module's tab and switches it on.
    module_telemetry_wnd* open(window_fixture& f, quint8 number) {
        if (!f.connect_and_discover())
            return nullptr;
        auto* w = f.show_module_as<module_telemetry_wnd>(number);
        return w && f.switch_on(number) ? w : nullptr;
    }
    static bool fetched(module_telemetry_wnd* w) {
        return w->get_fetch_state() == module_telemetry_wnd::fetched &&
               w->displays().size() == w->get_channel_count();
    }

private slots:
    // The demo's three channels: one query at a time in order, rows "name (unit):", then values
    // round the channels every fourth tick.
    void demo_fetch_and_values() {
        window_fixture f;
        const quint8 demo_telemetry = demo_number_of_telemetry();
        QVERIFY(demo_telemetry > 0);
        module_telemetry_wnd* w = open(f, demo_telemetry);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return fetched(w); }, 60) >= 0);
        QCOMPARE(fetch_queries(f, demo_telemetry),
                 (QStringList{"20", "22:00", "23:00", "21:00", "22:01", "23:01", "21:01", "22:02", "23:02",
                              "21:02"}));
        QCOMPARE(texts(w->labels()), (QStringList{"Температура (°C):", "Напряжение (В):", "Счётчик (имп):"}));
        QVERIFY(f.widget<QGroupBox>("Channels_GpBx")->isEnabled());

        f.clear_requests();
        f.tick(24);
        QVector<QByteArray> polled;
        for (const auto& r : f.requests(demo_telemetry, 24))
            polled << r.payload;
        QCOMPARE(polled.size(), 6);
        for (int i = 0; i < polled.size(); ++i)
            QCOMPARE(polled[i], QByteArray(1, char(i % 3)));
        // Each display shows its own channel's value (the device's values move slowly).
        auto* device = f.device().behaviour_as<telemetry_behaviour>(demo_telemetry);
        device->moving = false;
        f.tick(12);
        for (int i = 0; i < 3; ++i) {
            const auto& c = device->channels.at(i);
            QCOMPARE(w->displays().at(i)->value(), c.value / std::pow(10.0, c.decimals));
        }
        f.screenshot(QStringLiteral("telemetry_tab"));
    }

    // The on/off button, as the user presses it: command 4 with the new state, the device follows,
    // the tab follows the device; a refusal leaves both as they were.
    void the_state_button_switches_the_device() {
        window_fixture f;
        const quint8 n = demo_number_of_telemetry();
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_telemetry_wnd>(n);
        QVERIFY(w);
        f.device().module(n).state = 1;
        // Other tabs use the same names: the telemetry tab's own.
        auto* text = w->findChild<QLabel*>(QStringLiteral("StateTxt"));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("StateChange_Btn"));
        auto* group = w->findChild<QGroupBox*>(QStringLiteral("Channels_GpBx"));
        QVERIFY(text && button && group);
        QVERIFY(f.run_until([&] { return text->text() == QStringLiteral("Состояние: выключен"); }, 20) >= 0);
        QCOMPARE(button->text(), QStringLiteral("Включить"));
        QVERIFY(!group->isEnabled());
        const QString accepted = QStringLiteral("Телеметрия:  состояние изменено");
        const QString refused = QStringLiteral("Телеметрия:  в изменении состояния отказано");

        struct step {
            bool refuse;
            quint8 sent, device_after;
            const char* shown;
            const char* label;
        };
        const step steps[] = {
            {false, 0, 0, "Состояние: включен", "Выключить"},
            {true, 1, 0, "Состояние: включен", "Выключить"},
            {false, 1, 1, "Состояние: выключен", "Включить"},
        };
        for (const step& s : steps) {
            f.clear_requests();
            if (s.refuse)
                f.device().set_fault(zrb_sim::fault::refuse, n, 4, 1);
            const QStringList log_before = f.log_lines();
            button->click();
            f.tick(3);
            const auto sent = f.requests(n, 4);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().payload, QByteArray(1, char(s.sent)));
            QCOMPARE(f.device().module(n).state, s.device_after);
            const QStringList lines = f.log_lines().mid(log_before.size());
            QVERIFY2(lines.contains(s.refuse ? refused : accepted), qPrintable(lines.join('\n')));
            QCOMPARE(text->text(), QString::fromUtf8(s.shown));
            QCOMPARE(button->text(), QString::fromUtf8(s.label));
            QCOMPARE(group->isEnabled(), s.device_after == 0);
        }
        // On through the button, the channels are fetched.
        button->click();
        QVERIFY(f.run_until([&] { return fetched(w); }, 60) >= 0);
    }

    // What a display shows, and with how many digits: a text up to the 99 digits a display holds
    // is shown whole, a longer one in exponent form; the tab stays within the main window and
    // nothing is printed on the way.
    void value_texts() {
        window_fixture f(telemetry_device({{"a", "x", 2, 12345},
                                           {"b", "y", 0, 7},
                                           {"c", "z", 3, -1500},
                                           {"d", "w", 0, 1234567},
                                           {"e", "v", 2, 123456789},
                                           {"f", "u", 97, 5},  // "0.000…05": 99 characters
                                           {"g", "t", 97, -5}, // 100 characters
                                           {"h", "s", 255, 123}}));
        static QStringList printed;
        printed.clear();
        const QtMessageHandler before =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.contains(QLatin1String("QLCDNumber")))
                    printed << text;
            });
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return fetched(w); }, 120) >= 0);
        for (const QLCDNumber* lcd : w->displays())
            QCOMPARE(lcd->value(), 0.0); // not answered yet
        QVERIFY(f.run_until([&] { return w->get_values().at(7) != 0; }, 60) >= 0);
        f.tick(8);
        qInstallMessageHandler(before);
        QCOMPARE(printed, QStringList());
        const QVector<double> values{123.45, 7, -1.5, 1234570, 1234567.89, 5e-97, -5e-97, 1.23e-253};
        // "1.23457e+06", "1234567.89", the 99 characters whole, "-5.00000e-97", "1.23000e-253"
        const QVector<int> digits{6, 6, 6, 11, 10, 99, 12, 12};
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(w->displays().at(i)->value(), values[i]);
            QCOMPARE(w->displays().at(i)->digitCount(), digits[i]);
        }
        QVERIFY2(w->minimumSizeHint().width() <= f.main_window().width(),
                 qPrintable(QString::number(w->minimumSizeHint().width())));
        f.screenshot(QStringLiteral("telemetry_texts"));
    }

    // An empty name is asked again until it comes.
    void empty_name_asked_again() {
        window_fixture f(telemetry_device({{"", "u", 0, 1}}));
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return f.requests(1, 22).size() >= 3; }, 30) >= 0);
        QVERIFY(w->get_fetch_state() != module_telemetry_wnd::fetched);
        f.device().behaviour_as<telemetry_behaviour>(1)->channels[0].name = "\xCD\xEE\xEC"; // "Ном"
        QVERIFY(f.run_until([&] { return fetched(w); }, 30) >= 0);
        QCOMPARE(texts(w->labels()), QStringList{"Ном (u):"});
        QVERIFY(f.log_lines().filter(QStringLiteral("не удалось")).isEmpty());
    }

    // No channels: the fetch ends, no value is asked, no row is made.
    void no_channels_no_polls() {
        window_fixture f(telemetry_device({}));
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return w->get_fetch_state() == module_telemetry_wnd::fetched; }, 30) >= 0);
        f.tick(16);
        QVERIFY(f.requests(1, 24).isEmpty());
        QVERIFY(w->displays().isEmpty());
    }

    // Each query of the module goes out a second time with the next packet, so every answer comes
    // twice, the copy while the module already waits for the next one: names, units and values
    // must not shift.
    void duplicated_answers_keep_rows_right() {
        window_fixture f(telemetry_device({{"Один", "А", 1, 11}, {"Два", "Б", 2, 222}, {"Три", "В", 0, 3}}));
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        int seen = 0;
        const auto repeat_last_query = [&] {
            const auto got = f.requests(1);
            bool copied = false;
            for (int i = got.size() - 1; i >= seen && !copied; --i) {
                if (got[i].command >= 20 && got[i].command <= 24) {
                    const QByteArray& p = got[i].payload;
                    copied = f.context().tx.add_record(
                        1, got[i].command, reinterpret_cast<const quint8*>(p.constData()), quint8(p.size()));
                }
            }
            // The copy itself is not repeated. A name or unit query travels alone (its answer
            // may take the whole answer packet), so a packet need not hold anything before it.
            seen = got.size() + (copied ? 1 : 0);
        };
        for (int i = 0; i < 80 && !(fetched(w) && w->get_values().at(2) != 0); ++i) {
            repeat_last_query();
            f.tick();
        }
        QVERIFY(fetched(w));
        for (int i = 0; i < 16; ++i) {
            repeat_last_query();
            f.tick();
        }
        QVERIFY(f.requests(1, 22).size() >= 6);
        QCOMPARE(texts(w->labels()), (QStringList{"Один (А):", "Два (Б):", "Три (В):"}));
        QCOMPARE(w->get_values(), (QVector<qint32>{11, 222, 3}));
        QCOMPARE(w->displays().at(1)->value(), 2.22);
    }

    // No answer to the count query, twice: the failure on the 10th tick after the second, then
    // nothing more until the module is switched on again.
    void fetch_fails_after_ten_ticks() {
        window_fixture f(telemetry_device({{"a", "b", 0, 1}}));
        f.device().set_fault(zrb_sim::fault::no_answer, 1, 20);
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return f.requests(1, 20).size() == 2; }, 30) >= 0);
        const QString failure = QStringLiteral("Телеметрия:  не удалось получить параметры модуля");
        for (int i = 1; i < 10; ++i) {
            f.tick();
            QVERIFY2(!f.log_lines().contains(failure), qPrintable(QString::number(i)));
        }
        f.tick();
        QVERIFY(f.log_lines().contains(failure));
        f.clear_requests();
        f.tick(12);
        QVERIFY(f.requests(1, 20).isEmpty());
        QVERIFY(f.requests(1, 24).isEmpty());
        QVERIFY(w->displays().isEmpty());

        // Off and on again: the fetch starts over and completes.
        f.device().clear_faults();
        f.widget<QPushButton>("StateChange_Btn")->click();
        QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
        f.widget<QPushButton>("StateChange_Btn")->click();
        QVERIFY(f.run_until([&] { return fetched(w); }, 30) >= 0);
        QCOMPARE(f.log_lines().count(failure), 1);
    }

    // A value request left unanswered is repeated for the same channel.
    void unanswered_value_repeats_channel() {
        window_fixture f(telemetry_device({{"a", "b", 0, 5}, {"c", "d", 0, 6}}));
        module_telemetry_wnd* w = open(f, 1);
        QVERIFY(w);
        QVERIFY(f.run_until([&] { return fetched(w); }, 60) >= 0);
        f.device().set_fault(zrb_sim::fault::no_answer, 1, 24, 1);
        f.clear_requests();
        QVERIFY(f.run_until([&] { return f.requests(1, 24).size() >= 3; }, 20) >= 0);
        const auto polls = f.requests(1, 24);
        QCOMPARE(polls[0].payload, polls[1].payload);
        QCOMPARE(polls[2].payload, QByteArray(1, char((polls[0].payload[0] + 1) % 2)));
    }
};

QTEST_MAIN(test_telemetry_window)
#include "test_telemetry_window.moc"
