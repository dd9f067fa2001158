// The zod41m GUI tab in the real main window over TCP against the simulated indicator: the
// parameter fetch and the full read, edits of every field kind written back byte for byte with the
// string area, refused geometries and counts, stray answers, and the number element's source list.
#include "modules/gui_zod41m/module_gui_zod41m_wnd.h"
#include "tests/harness/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using zrb_sim::device_profile;
using zrb_test::window_fixture;

namespace {

constexpr quint8 gui = 1;

device_profile indicator() {
    device_profile p;
    QString why;
    if (!device_profile::load(QStringLiteral(ZRB_GUI_PROFILE), p, &why))
        qFatal("profile: %s", qPrintable(why));
    return p;
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

command_data answer_of(quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.kind = 0;
    a.length = quint8(payload.size());
    a.data = reinterpret_cast<const quint8*>(payload.constData());
    return a;
}

bool logged(const window_fixture& f, const QString& text) {
    for (const QString& line : f.log_lines())
        if (line.contains(text))
            return true;
    return false;
}

// Connected, tab shown, module on, block and every chunk read.
module_gui_zod41m_wnd* loaded(window_fixture& f) {
    if (!f.connect_and_discover())
        return nullptr;
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    if (!w || !f.switch_on(gui))
        return nullptr;
    if (f.run_until([&] { return w->read_complete(); }, 100) < 0)
        return nullptr;
    f.tick(2);
    return w;
}

} // namespace

class test_gui_zod41m_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(zrb_demo); }
    void fetch_reads_block_and_strings();
    void edits_are_written_byte_for_byte();
    void each_editor_writes_its_own_bytes();
    void wait_limits();
    void lost_answers_are_asked_again_data();
    void lost_answers_are_asked_again();
    void set_refused_before_a_whole_read();
    void screen_chunks_beside_an_every_tick_poll();
    void refused_geometries_and_counts_data();
    void refused_geometries_and_counts();
    void stray_and_duplicate_answers();
    void source_list_keeps_byte_9();
    void screen_stream();
    void function_names();
    void block_write_postponed_once();
    void block_resend_beside_an_every_tick_poll();
};

void test_gui_zod41m_window::fetch_reads_block_and_strings() {
    window_fixture f(indicator());
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    QVERIFY(w);
    QVERIFY(f.switch_on(gui));
    // The tick that saw the module on went to the geometry; then 20, 23, 7 and two chunks, one
    // answer per tick.
    QCOMPARE(f.run_until([&] { return w->read_complete(); }, 100), 6);
    f.tick(2);
    QCOMPARE(f.requests(gui, 20).size(), 1);
    QCOMPARE(f.requests(gui, 23).size(), 1);
    QCOMPARE(f.requests(gui, 7).size(), 1);
    const auto reads = f.requests(gui, 31);
    QCOMPARE(reads.size(), 2);
    QCOMPARE(reads.at(0).payload, hex("00"));
    QCOMPARE(reads.at(1).payload, hex("01"));
    QCOMPARE(w->settings_block(), f.device().module(gui).settings);
    QCOMPARE(w->element_texts().mid(0, 4), (QVector<QString>{"", "Ось X", "", "OFF"}));
    QCOMPARE(w->signal_messages().mid(0, 3), (QVector<QString>{"Авария", "", "Stop"}));
    QVERIFY(logged(f, "Графический интерфейс:  пользовательские строки обновлены"));
    QCOMPARE(f.widget<QComboBox>("GUI_Settings_CurUIEl_CmbBx")->count(), 4);
    QCOMPARE(f.widget<QComboBox>("GUI_BtnActionBtnSelect_CmbBx")->count(), 6);
    // The selected key's picture, the label sized to it.
    auto* picture = f.widget<QLabel>("GUI_BtnActionBtnPicture_Lb");
    const QImage zero = picture->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(!zero.isNull());
    QCOMPARE(picture->size(), zero.size());
    f.widget<QComboBox>("GUI_BtnActionBtnSelect_CmbBx")->setCurrentIndex(3);
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).toImage(), QImage(":/ZOD41M/images/ZOD41M/menu_btn.bmp"));
    QVERIFY(picture->pixmap(Qt::ReturnByValue).toImage() != zero);
    f.widget<QComboBox>("GUI_BtnActionBtnSelect_CmbBx")->setCurrentIndex(0);

    // Pages for the eye.
    auto* next = f.widget<QPushButton>("GUI_SettingsFieldSelect_Btn");
    for (const char* name : {"gui41_elements", "gui41_keys", "gui41_signals", "gui41_main"}) {
        f.tick();
        f.screenshot(QString::fromLatin1(name));
        next->click();
    }
}

void test_gui_zod41m_window::edits_are_written_byte_for_byte() {
    window_fixture f(indicator());
    auto* w = loaded(f);
    QVERIFY(w);
    auto* pages = f.widget<QStackedWidget>("GUI_Settings_Field_StkWdg");
    auto* elements = f.widget<QComboBox>("GUI_Settings_CurUIEl_CmbBx");

    // Main screen.
    pages->setCurrentIndex(0);
    f.tick();
    f.widget<QComboBox>("GUI_Settings_DefMode_CmbBx")->setCurrentIndex(1);
    f.widget<QCheckBox>("GUI_Settings_HotUnitsSwitch_ChBx")->setChecked(true);
    f.widget<QCheckBox>("GUI_Settings_RefSync_ChBx")->setChecked(false);
    f.widget<QComboBox>("GUI_Settings_Language_CmbBx")->setCurrentIndex(0);
    f.widget<QSpinBox>("GUI_Settings_Password_SpnBx")->setValue(999999999);
    // Elements: the number's width, the text's text, the line's far end, the disabled text's X.
    pages->setCurrentIndex(1);
    f.tick();
    f.widget<QSpinBox>("GUI_Settings_ValueWidth_SpnBx")->setValue(12);
    elements->setCurrentIndex(1);
    f.tick();
    f.widget<QLineEdit>("GUI_Settings_TextStr_LnEt")->setText(QStringLiteral("Привет"));
    elements->setCurrentIndex(2);
    f.tick();
    f.widget<QSpinBox>("GUI_Settings_LineX_SpbNx")->setValue(120);
    f.widget<QSpinBox>("GUI_Settings_LineY_SpnBx")->setValue(31);
    // Keys and messages: key 6 gets "Выходной сигнал 4", message 1 emptied, message 2 "C".
    pages->setCurrentIndex(2);
    f.widget<QComboBox>("GUI_BtnActionBtnSelect_CmbBx")->setCurrentIndex(5);
    f.tick();
    f.widget<QComboBox>("GUI_BtnActionActionSelect_CmbBx")->setCurrentIndex(10);
    pages->setCurrentIndex(3);
    auto* signals_list = f.widget<QComboBox>("GUI_SignalMsgSel_CmbBx");
    f.tick();
    f.widget<QLineEdit>("GUI_SignalMsg_LnEdt")->setText(QString());
    signals_list->setCurrentIndex(1);
    f.tick();
    f.widget<QLineEdit>("GUI_SignalMsg_LnEdt")->setText(QStringLiteral("C"));
    f.tick();

    f.clear_requests();
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    QVERIFY(f.run_until([&] { return logged(f, "пользовательские строки записаны"); }, 60) >= 0);
    QCOMPARE(f.requests(gui, 8).size(), 1);
    QCOMPARE(f.requests(gui, 30).size(), 2);

    const QByteArray expected_block = hex("01 00 07 01 00 00 00 01 01 01 FF C9 9A 3B 00"
                                          "01 00 00 00 00 00 01 00 00 02 03 0C 01"
                                          "01 01 00 00 12 00 00 01 00 00 00 00 00"
                                          "01 02 00 00 10 00 78 00 1F 00 00 00 00"
                                          "00 01 40 00 18 00 00 08 00 00 00 00 00"
                                          "00 00 0C 00 0E 00"
                                          "05 10 00 01 00 00 00 02 00 00 00"
                                          "06 20 00 03 00 00 00 04 00 00 00"
                                          "03 02 01 05 04 0A");
    QCOMPARE(f.device().module(gui).settings.toHex(' '), expected_block.toHex(' '));
    // "Привет" in Windows-1251, the disabled element's "OFF", no first message, "C", "Stop".
    QByteArray area = hex("00 CF F0 E8 E2 E5 F2 00 4F 46 46 00 43 00 53 74 6F 70 00");
    area.append(QByteArray(256 - area.size(), '\0'));
    const auto writes = f.requests(gui, 30);
    QCOMPARE((writes.at(0).payload.mid(1) + writes.at(1).payload.mid(1)).toHex(' '), area.toHex(' '));
    QCOMPARE(writes.at(1).payload.at(0), char(1));

    // Read back: the texts survive, the disabled element's included.
    f.widget<QPushButton>("GUI_Settings_Upd_Btn")->click();
    QVERIFY(f.run_until([&] { return f.requests(gui, 31).size() == 2 && w->sync_state == 0; }, 60) >= 0);
    f.tick(2);
    QCOMPARE(w->element_texts().mid(0, 4), (QVector<QString>{"", "Привет", "", "OFF"}));
    QCOMPARE(w->signal_messages().mid(0, 3), (QVector<QString>{"", "C", "Stop"}));
    QVERIFY(!logged(f, "999999999"));

    // Texts that do not fit: refused, nothing sent.
    f.clear_requests();
    signals_list->setCurrentIndex(0);
    pages->setCurrentIndex(3);
    f.tick();
    f.widget<QLineEdit>("GUI_SignalMsg_LnEdt")->setText(QString(300, QChar(0x416)));
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    f.tick(3);
    QVERIFY(f.requests(gui, 8).isEmpty());
    QVERIFY(logged(f, "пользовательские строки не помещаются"));
}

// Every editor of the main-screen and element pages writes its own bytes of the block, and only
// them: before each row the device's block is read back fresh with "Обновить", after the edit
// "Установить" must send it with exactly the row's bytes changed. The line element is a marker
// here, so that the marker editors have an element to edit.
void test_gui_zod41m_window::each_editor_writes_its_own_bytes() {
    struct row {
        const char* editor; // a combo (index), a spin box (value) or a check box (toggled)
        int page;           // 0 main screen, 1 elements
        int element;        // selected on page 1
        int value;
        int at; // in the block: the header at 0, element i at 15 + 13 i
        QByteArray bytes;
    };
    const QVector<row> rows{
        {"GUI_Settings_DefMode_CmbBx", 0, 0, 1, 0, "\x01"},
        {"GUI_Settings_DefUnits_CmbBx", 0, 0, 1, 1, "\x01"},
        {"GUI_Settings_GsysSync_ChBx", 0, 0, 0, 3, QByteArray(1, '\0')},
        {"GUI_Settings_ModeSync_ChBx", 0, 0, 1, 4, "\x01"},
        {"GUI_Settings_UnitsSync_ChBx", 0, 0, 1, 5, "\x01"},
        {"GUI_Settings_RefSync_ChBx", 0, 0, 0, 6, QByteArray(1, '\0')},
        {"GUI_Settings_HotModeSwitch_ChBx", 0, 0, 0, 7, QByteArray(1, '\0')},
        {"GUI_Settings_HotUnitsSwitch_ChBx", 0, 0, 1, 8, "\x01"},
        {"GUI_Settings_DeblinkEna_ChBx", 0, 0, 0, 9, QByteArray(1, '\0')},
        {"GUI_Settings_Password_SpnBx", 0, 0, 16909060, 10, "\x04\x03\x02\x01"},
        {"GUI_Settings_Language_CmbBx", 0, 0, 0, 14, QByteArray(1, '\0')},
        // The number, element 1.
        {"GUI_Settings_UIElEna_ChkBx", 1, 0, 0, 15, QByteArray(1, '\0')},
        {"GUI_Settings_UIElType_CmbBx", 1, 0, 3, 16, "\x03"},
        {"GUI_Settings_UIElX_SpnBx", 1, 0, 127, 17, "\x7F\x00"},
        {"GUI_Settings_UIElY_SpnBx", 1, 0, 31, 19, "\x1F\x00"},
        {"GUI_Settings_ValueFont_CmbBx", 1, 0, 2, 21, "\x02"},
        {"GUI_Settings_ValueShow_CmbBx", 1, 0, 8, 23, "\x08"},
        {"GUI_Settings_ValueParam_CmbBx", 1, 0, 7, 24, "\x07"},
        {"GUI_Settings_ValuePoint_SpnBx", 1, 0, 5, 25, "\x05"},
        {"GUI_Settings_ValueWidth_SpnBx", 1, 0, 12, 26, "\x0C"},
        {"GUI_Settings_ValueSign_ChkBx", 1, 0, 0, 27, QByteArray(1, '\0')},
        // The text, element 2; the marker, element 3; the disabled text, element 4.
        {"GUI_Settings_UIElX_SpnBx", 1, 1, 64, 30, "\x40\x00"},
        {"GUI_Settings_TextFont_CmbBx", 1, 1, 2, 34, "\x02"},
        {"GUI_Settings_MarkerFont_CmbBx", 1, 2, 0, 47, QByteArray(1, '\0')},
        {"GUI_Settings_MarkerType_CmbBx", 1, 2, 0, 48, QByteArray(1, '\0')},
        {"GUI_Settings_MarkerParam_SpnBx", 1, 2, 200, 49, "\xC8"},
        {"GUI_Settings_UIElY_SpnBx", 1, 2, 3, 45, "\x03\x00"},
        {"GUI_Settings_UIElEna_ChkBx", 1, 3, 1, 54, "\x01"},
    };
    device_profile p = indicator();
    p.modules[gui].settings.replace(15 + 26, 13, hex("01 03 00 00 10 00 01 02 05 00 00 00 00"));
    const QByteArray demo = p.modules[gui].settings;
    window_fixture f(p);
    auto* w = loaded(f);
    QVERIFY(w);
    auto* pages = f.widget<QStackedWidget>("GUI_Settings_Field_StkWdg");
    for (const row& r : rows) {
        const QString what =
            QStringLiteral("%1 of element %2").arg(QLatin1String(r.editor)).arg(r.element + 1);
        pages->setCurrentIndex(r.page);
        f.device().module(gui).settings = demo;
        const int chunks_read = f.requests(gui, 31).size();
        f.widget<QPushButton>("GUI_Settings_Upd_Btn")->click();
        QVERIFY2(
            f.run_until([&] { return f.requests(gui, 31).size() == chunks_read + 2 && w->sync_state == 0; },
                        30) >= 0,
            qPrintable(what));
        QCOMPARE(w->settings_block(), demo);
        f.widget<QComboBox>("GUI_Settings_CurUIEl_CmbBx")->setCurrentIndex(r.element);
        f.tick(2);
        QWidget* editor = f.widget<QWidget>(r.editor);
        QVERIFY2(editor && editor->isEnabled(), qPrintable(what));
        if (auto* c = qobject_cast<QComboBox*>(editor))
            c->setCurrentIndex(r.value);
        else if (auto* s = qobject_cast<QSpinBox*>(editor))
            s->setValue(r.value);
        else if (auto* b = qobject_cast<QCheckBox*>(editor)) {
            QVERIFY2(b->isChecked() != (r.value != 0), qPrintable(what));
            b->setChecked(r.value != 0);
        }
        f.tick(2); // the edit stays through refreshes
        f.clear_requests();
        f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
        QVERIFY2(f.run_until([&] { return w->sync_state == 0; }, 30) >= 0, qPrintable(what));
        QByteArray expected = demo;
        expected.replace(r.at, r.bytes.size(), r.bytes);
        QVERIFY2(expected != demo, qPrintable(what));
        const auto sent = f.requests(gui, 8);
        QVERIFY2(sent.size() == 1, qPrintable(what));
        QVERIFY2(sent.first().payload == expected, qPrintable(what + ": " + sent.first().payload.toHex(' ')));
        QCOMPARE(f.device().module(gui).settings, expected);
    }
}

void test_gui_zod41m_window::wait_limits() {
    {
        // No geometry: asked once more after the 11th tick, given up 11 ticks after that, then
        // silence.
        window_fixture f(indicator());
        QVERIFY(f.connect_and_discover());
        QVERIFY(f.show_module_as<module_gui_zod41m_wnd>(gui));
        f.device().set_fault(zrb_sim::fault::no_answer, gui, 20);
        QVERIFY(f.switch_on(gui));
        QCOMPARE(f.run_until([&] { return logged(f, "не удалось получить параметры модуля"); }, 40),
                 1 + 11 + 1 + 11);
        QVERIFY(!logged(f, "не удалось синхронизовать"));
        f.tick(20);
        QCOMPARE(f.requests(gui, 20).size(), 2);
        QVERIFY(f.requests(gui, 23).isEmpty());
    }
    {
        // No chunk: the chunk asked once more after 10 ticks, synchronisation given up 10 after that.
        window_fixture f(indicator());
        auto* w = loaded(f);
        QVERIFY(w);
        f.device().set_fault(zrb_sim::fault::no_answer, gui, 31);
        f.widget<QPushButton>("GUI_Settings_Upd_Btn")->click();
        QCOMPARE(
            f.run_until([&] { return logged(f, "не удалось синхронизовать пользовательские строки"); }, 40),
            2 + 10 + 1 + 10);
        QCOMPARE(w->sync_state, 0u);
    }
}

// One lost answer of the fetch is asked again and the read completes without a failure line; two
// lost give the failure line, and "Обновить" then reads it all.
void test_gui_zod41m_window::lost_answers_are_asked_again_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("failure");
    const QString parameters = QStringLiteral("не удалось получить параметры модуля");
    const QString strings = QStringLiteral("не удалось синхронизовать пользовательские строки");
    for (int command : {20, 23, 7, 31}) {
        const QString text = command == 20 || command == 23 ? parameters : strings;
        QTest::addRow("%d lost once", command) << command << 1 << text;
        QTest::addRow("%d lost twice", command) << command << 2 << text;
    }
}

void test_gui_zod41m_window::lost_answers_are_asked_again() {
    QFETCH(int, command);
    QFETCH(int, lost);
    QFETCH(QString, failure);
    window_fixture f(indicator());
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    QVERIFY(w);
    f.device().set_fault(zrb_sim::fault::no_answer, gui, command, lost);
    QVERIFY(f.switch_on(gui));
    const auto settled = [&] { return w->read_complete() || logged(f, failure); };
    QVERIFY(f.run_until(settled, 100) >= 0);
    // Chunk 0 twice, then chunk 1; every other query twice.
    QCOMPARE(f.requests(gui, command).size(), command == 31 && lost == 1 ? 3 : 2);
    QCOMPARE(logged(f, failure), lost == 2);
    // The block's request line once, however often it went out.
    const bool block_asked = command == 7 || command == 31 || lost == 1;
    const QString asked = QStringLiteral("Графический интерфейс:  обновление настроек модуля...");
    QCOMPARE(f.log_lines().count(asked), block_asked ? 1 : 0);
    if (lost == 2) {
        QVERIFY(!w->read_complete());
        f.widget<QPushButton>("GUI_Settings_Upd_Btn")->click();
        QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);
        QCOMPARE(f.log_lines().filter(failure).size(), 1);
    }
    QVERIFY(w->read_complete());
}

// "Установить" writes nothing until the block and every chunk have been read: the module switched
// off before the read, or a read that never comes.
void test_gui_zod41m_window::set_refused_before_a_whole_read() {
    for (const bool switched_off : {false, true}) {
        window_fixture f(indicator());
        QVERIFY(f.connect_and_discover());
        auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
        QVERIFY(w);
        f.device().set_fault(zrb_sim::fault::no_answer, gui, 31);
        QVERIFY(f.switch_on(gui));
        QVERIFY(f.run_until([&] { return !f.requests(gui, 31).isEmpty(); }, 40) >= 0);
        f.clear_requests();
        if (switched_off) {
            // The button is disabled while off; the model refuses all the same.
            f.device().module(gui).state = 1;
            QVERIFY(f.run_until([&] { return w->get_state() != 0; }, 10) >= 0);
            w->apply_settings();
        } else {
            f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
        }
        f.tick(3);
        QVERIFY(f.requests(gui, 8).isEmpty());
        QVERIFY(f.requests(gui, 30).isEmpty());
        QVERIFY(logged(f, "необходимо дождаться получения всех параметров модуля"));
    }
}

// The screen's 128-byte chunks share the answer packet with a module that polls on every tick.
void test_gui_zod41m_window::screen_chunks_beside_an_every_tick_poll() {
    device_profile p = indicator();
    const device_profile demo = device_profile::demo();
    const int stand = demo.custom_module(3);
    QVERIFY(stand >= 0);
    p.modules.append(demo.modules.at(stand));
    const int stand_number = p.modules.size() - 1;
    window_fixture f(p);
    QVERIFY(f.connect_and_discover());
    // The stand polls once the program has seen it on (its state is asked while it is shown).
    QVERIFY(f.show_module(quint8(stand_number)));
    QVERIFY(f.switch_on(quint8(stand_number)));
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    QVERIFY(w && f.switch_on(gui));
    QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);
    w->panel_open = 1;
    f.clear_requests();
    f.tick(40);
    QCOMPARE(f.requests(gui, 21).size(), 20);
    QCOMPARE(f.requests(stand_number, 30).size(), 40);
    QVERIFY(w->mirror.buffer.count('\0') < w->mirror.buffer.size());
}

void test_gui_zod41m_window::refused_geometries_and_counts_data() {
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<bool>("good");
    const QByteArray g = hex("8000 2000 01 000000 00FFFF00 00000000");
    const QByteArray c = hex("04 03 00 02 00 01 06 00");
    QTest::newRow("good") << g << c << true;
    QTest::newRow("width 0") << hex("0000 2000 01 000000 00000000 00000000") << c << false;
    QTest::newRow("width 256") << hex("0001 2000 01 000000 00000000 00000000") << c << false;
    QTest::newRow("65535 x 65535 x 255") << hex("FFFF FFFF FF 000000 00000000 00000000") << c << false;
    QTest::newRow("height 0") << hex("8000 0000 01 000000 00000000 00000000") << c << false;
    QTest::newRow("no bits") << hex("8000 2000 00 000000 00000000 00000000") << c << false;
    QTest::newRow("under a chunk") << hex("7F00 0800 01 000000 00000000 00000000") << c << false;
    QTest::newRow("one chunk") << hex("8000 0800 01 000000 00000000 00000000") << c << true;
    QTest::newRow("area 0") << g << hex("04 03 00 02 00 00 06 00") << false;
    QTest::newRow("area 127") << g << hex("04 03 00 02 7F 00 06 00") << false;
    QTest::newRow("area 130") << g << hex("04 03 00 02 82 00 06 00") << false;
    QTest::newRow("area 257 chunks") << g << hex("04 03 00 02 80 80 06 00") << false;
    QTest::newRow("block past the ceiling") << g << hex("12 00 00 00 80 00 00 00") << false; // 15 + 234
    QTest::newRow("block at the ceiling") << g << hex("11 00 00 00 80 00 02 00") << true;    // 15 + 221 + 2
}

void test_gui_zod41m_window::refused_geometries_and_counts() {
    QFETCH(QByteArray, geometry);
    QFETCH(QByteArray, counts);
    QFETCH(bool, good);
    device_profile p = indicator();
    auto& m = p.modules[gui];
    m.answers[20] = geometry;
    m.answers[23] = counts;
    const int n = quint8(counts.at(0)), s = quint8(counts.at(1)), k = quint8(counts.at(3)),
              b = quint8(counts.at(6));
    m.settings = QByteArray(15 + 13 * n + 2 * s + 11 * k + b, '\0');
    window_fixture f(p);
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    QVERIFY(f.switch_on(gui));
    f.run_until([&] { return w->read_complete() || w->param_state == 6; }, 60);
    QCOMPARE(w->read_complete(), good);
    QCOMPARE(logged(f, "Графический интерфейс:  не удалось получить параметры модуля"), !good);
    if (!good) {
        QVERIFY(f.requests(gui, 7).isEmpty());
        f.clear_requests();
        f.tick(3);
        for (const auto& r : f.requests(gui)) // state and mode queries only
            QVERIFY(r.command == 3 || r.command == 5);
    }
}

void test_gui_zod41m_window::stray_and_duplicate_answers() {
    window_fixture f(indicator());
    QVERIFY(f.connect_and_discover());
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(gui);
    // Before the arrays exist: 7, 21, 30, 31 are ignored; Set is refused.
    const QByteArray chunk(128, 'x');
    w->process_answer(answer_of(31, chunk));
    w->process_answer(answer_of(21, chunk));
    w->process_answer(answer_of(7, f.device().module(gui).settings));
    QVERIFY(w->string_area.isEmpty() && w->mirror.buffer.isEmpty());
    QCOMPARE(w->sync_state, 0u);

    QVERIFY(f.switch_on(gui));
    QVERIFY(f.run_until([&] { return w->counts_known(); }, 40) >= 0);
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    QCOMPARE(w->sync_state, 2u); // the block is being read; nothing else went out
    f.tick();
    QVERIFY(logged(f, "необходимо дождаться получения всех параметров модуля"));
    QVERIFY(f.run_until([&] { return w->read_complete(); }, 40) >= 0);

    // A duplicate 23 and 20 change nothing; a stray 31 while idle writes nothing.
    const QByteArray area = w->string_area;
    w->process_answer(answer_of(23, hex("01 01 00 01 80 00 01 00")));
    w->process_answer(answer_of(20, hex("1000 1000 08 000000 00000000 00000000")));
    w->process_answer(answer_of(31, chunk));
    QCOMPARE(w->elements.size(), 4);
    QCOMPARE(w->mirror.buffer.size(), 512);
    QCOMPARE(w->string_area, area);
    // Stray acceptances while idle: no write starts.
    w->process_answer(answer_of(30, hex("F0")));
    QCOMPARE(w->sync_state, 0u);
    w->process_answer(answer_of(8, hex("F0")));
    QCOMPARE(w->sync_state, 0u);
    f.tick(3);
    QVERIFY(f.requests(gui, 30).isEmpty());

    // During a write an answer 7 does not overwrite the edits, "Обновить" is refused.
    w->header.language = 0;
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    QCOMPARE(w->sync_state, 4u);
    w->process_answer(answer_of(7, f.device().module(gui).settings));
    QCOMPARE(quint8(w->header.language), quint8(0));
    f.widget<QPushButton>("GUI_Settings_Upd_Btn")->click();
    QCOMPARE(w->sync_state, 4u);
    QVERIFY(f.run_until([&] { return w->sync_state == 0; }, 40) >= 0);
    QVERIFY(logged(f, "необходимо дождаться окончания выполнения предыдущей записи"));
    QCOMPARE(f.requests(gui, 7).size(), 1);
    QCOMPARE(quint8(f.device().module(gui).settings.at(14)), quint8(0));

    // Screen chunks: wrong lengths leave the buffer and the index; 128 bytes move it on, 3 -> 0.
    w->process_answer(answer_of(21, QByteArray(127, 'a')));
    w->process_answer(answer_of(21, QByteArray(129, 'a')));
    QCOMPARE(int(w->mirror.chunk), 0);
    for (int i = 0; i < 4; ++i)
        w->process_answer(answer_of(21, QByteArray(128, char('a' + i))));
    QCOMPARE(int(w->mirror.chunk), 0);
    QCOMPARE(w->mirror.buffer.at(3 * 128), 'd');
}

void test_gui_zod41m_window::source_list_keeps_byte_9() {
    device_profile p = indicator();
    // Element 0 a number of value type 2 (program parameter 2), element 2 a number of type 3.
    QByteArray& s = p.modules[gui].settings;
    s[15 + 7] = 2;
    s[15 + 9] = 1;
    const QByteArray cycle = hex("01 00 05 00 06 00 00 03 00 01 00 00 00");
    s.replace(15 + 26, 13, cycle);
    window_fixture f(p);
    auto* w = loaded(f);
    QVERIFY(w);
    auto* elements = f.widget<QComboBox>("GUI_Settings_CurUIEl_CmbBx");
    auto* list = f.widget<QComboBox>("GUI_Settings_ValueParam_CmbBx");
    f.tick();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(f.widget<QLabel>("GUI_Settings_ValueParam_Txt")->text(), QStringLiteral("Номер параметра:"));
    elements->setCurrentIndex(2);
    f.tick();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("задание"));
    QCOMPARE(list->currentIndex(), 1);
    elements->setCurrentIndex(0);
    f.tick();
    QCOMPARE(quint8(w->elements.at(0).extra[3]), quint8(1));
    QCOMPARE(quint8(w->elements.at(2).extra[3]), quint8(1));
    // Choosing another value type keeps byte 9 where it shows (no item: no selection, byte kept).
    f.widget<QComboBox>("GUI_Settings_ValueType_CmbBx")->setCurrentIndex(0);
    f.tick();
    QCOMPARE(list->count(), 11);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(quint8(w->elements.at(0).extra[3]), quint8(1));
    list->setCurrentIndex(10);
    QCOMPARE(quint8(w->elements.at(0).extra[3]), quint8(10));
    f.widget<QComboBox>("GUI_Settings_ValueType_CmbBx")->setCurrentIndex(3);
    f.tick();
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(quint8(w->elements.at(0).extra[3]), quint8(10));
}

void test_gui_zod41m_window::screen_stream() {
    window_fixture f(indicator());
    auto* w = loaded(f);
    QVERIFY(w);
    f.clear_requests();
    f.tick(4);
    QVERIFY(f.requests(gui, 21).isEmpty()); // panel closed
    w->panel_open = 1;
    f.tick(8);
    const auto asked = f.requests(gui, 21);
    QCOMPARE(asked.size(), 4); // every second tick, one chunk after another
    for (int i = 0; i < 4; ++i)
        QCOMPARE(asked.at(i).payload, QByteArray(1, char(i)) + '\0');
    f.tick(2);
    QVERIFY(w->mirror.buffer.count('\0') < w->mirror.buffer.size()); // the device's drawing arrived
    // Off: nothing at all, panel open or not.
    f.device().module(gui).state = 1;
    f.run_until([&] { return w->get_state() != 0; }, 10);
    f.clear_requests();
    f.tick(4);
    for (const auto& r : f.requests(gui))
        QVERIFY(r.command == 3);
}

void test_gui_zod41m_window::function_names() {
    window_fixture f(indicator());
    QVERIFY(f.connect_and_discover());
    auto* m = f.module(gui);
    QCOMPARE(m->input_function_name(0), QStringLiteral("GUI сигнал 1"));
    QCOMPARE(m->input_function_name(1), QStringLiteral("Неизвестный"));
    QCOMPARE(m->input_function_name(255), QStringLiteral("Неизвестный"));
}

QTEST_MAIN(test_gui_zod41m_window)
#include "test_gui_zod41m_window.moc"

// The block write the module sends again by itself while the packet has no room for it: one
// postponed line for the press, one request line when it goes out.
void test_gui_zod41m_window::block_write_postponed_once() {
    window_fixture f(indicator());
    auto* w = loaded(f);
    QVERIFY(w);
    const int mark = f.log_lines().size();
    f.leave_request_room(20);
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    for (int t = 0; t < 6; ++t) {
        f.tick();
        f.leave_request_room(20);
    }
    QVERIFY(f.requests(gui, 8).isEmpty());
    QVERIFY(f.run_until([&] { return !f.requests(gui, 8).isEmpty(); }, 5) >= 0);
    f.tick();
    const QStringList lines = f.log_lines().mid(mark);
    QCOMPARE(lines.count(QStringLiteral(
                 "Графический интерфейс:  изменение настроек модуля отложено, т.к. буфер связи переполнен")),
             1);
    QCOMPARE(lines.count(QStringLiteral("Графический интерфейс:  изменение настроек модуля...")), 1);
}

// A 242-byte block fits beside the state queries only alone: the sensor ahead of this module reads
// on every tick. The user's write turned away once is sent again by the module, and the room it
// waits for is kept for it, so it goes out in a following packet, whole.
void test_gui_zod41m_window::block_resend_beside_an_every_tick_poll() {
    device_profile p = indicator();
    const device_profile demo = device_profile::demo();
    QCOMPARE(demo.modules.at(1).type_code(), 1);
    p.modules.insert(1, demo.modules.at(1)); // the sensor, on
    const quint8 sensor = 1, big = 2;
    auto& m = p.modules[big];
    // 16 elements (the profile's 4, 12 empty), 1 signal, 1 parameter, 6 keys, 256-byte area.
    m.answers[23] = hex("10 01 00 01 00 01 06 00");
    const QByteArray header = hex("00 00 07 01 00 00 01 01 00 01 D2 04 00 00 01");
    const QByteArray elements = m.settings.mid(15, 4 * 13) + QByteArray(12 * 13, '\0');
    m.settings =
        header + elements + hex("0B 00") + hex("05 10 00 01 00 00 00 02 00 00 00") + hex("03 02 01 05 04 00");
    QCOMPARE(m.settings.size(), 242);
    window_fixture f(p);
    QVERIFY(f.connect_and_discover());
    QVERIFY(f.show_module(sensor) && f.switch_on(sensor));
    auto* w = f.show_module_as<module_gui_zod41m_wnd>(big);
    QVERIFY(w && f.switch_on(big));
    QVERIFY(f.run_until([&] { return w->read_complete(); }, 100) >= 0);
    f.tick(2);
    QCOMPARE(w->settings_block(), f.device().module(big).settings);
    f.widget<QSpinBox>("GUI_Settings_Password_SpnBx")->setValue(4321);
    const QByteArray edited = w->settings_block();
    const int mark = f.log_lines().size();
    f.clear_requests();
    f.leave_request_room(20);
    f.widget<QPushButton>("GUI_Settings_Set_Btn")->click();
    QVERIFY(f.run_until([&] { return !f.requests(big, 8).isEmpty(); }, 6) >= 0);
    f.tick(2);
    QCOMPARE(f.requests(big, 8).size(), 1);
    QCOMPARE(f.requests(big, 8).at(0).payload, edited);
    QCOMPARE(f.device().module(big).settings, edited);
    QVERIFY(f.requests(sensor, 21).size() >= 3); // the sensor kept reading
    const QStringList lines = f.log_lines().mid(mark);
    QCOMPARE(lines.count(QStringLiteral(
                 "Графический интерфейс:  изменение настроек модуля отложено, т.к. буфер связи переполнен")),
             1);
    QCOMPARE(lines.count(QStringLiteral("Графический интерфейс:  изменение настроек модуля...")), 1);
}
