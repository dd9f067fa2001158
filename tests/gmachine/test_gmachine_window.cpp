// The G-code machine tab in the real main window over TCP against the simulated device: programs
// written from files into the device's memory and read back, bad geometries and refusals, transfer
// faults, and a written program run frame by frame.
#include "modules/gmachine/module_g_code_wnd.h"
#include "tests/harness/harness.h"
#include "tests/harness/sim_session.h"
#include "tests/harness/window_fixture.h"
#include "tests/sim/modules/gmachine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using zrb_sim::device_profile;
using zrb_sim::gmachine_behaviour;
using zrb_test::sim_session;
using zrb_test::window_fixture;

namespace {

const QString prefix = QStringLiteral("Процессор g-кодов:  ");

int gmachine_number(const device_profile& p) {
    for (int i = 0; i < p.modules.size(); ++i)
        if (p.modules.at(i).type_code() == 7)
            return i;
    return -1;
}

QByteArray le(quint32 v, int width) {
    QByteArray b;
    for (int k = 0; k < width; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
    return b;
}

device_profile profile_with(quint32 image, quint32 page, quint8 slot_count) {
    device_profile p = device_profile::demo();
    auto& m = p.modules[gmachine_number(p)];
    m.answers[26] = le(image, 4);
    m.answers[27] = le(page, 4);
    m.answers[28] = QByteArray(1, char(slot_count));
    return p;
}

// Bitwise CRC-16/MODBUS, apart from the table-driven one under test.
quint16 crc(const QByteArray& d) {
    quint16 c = 0xFFFF;
    for (char ch : d) {
        c ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
    }
    return c;
}

// The memory image the device should hold for these texts.
QByteArray expected_image(const QVector<QByteArray>& texts, int page, int pages) {
    QByteArray image(page * pages, '\0');
    int next = 1;
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray& t = texts.at(i);
        image.replace(8 * i, 8, le(quint32(t.size()), 4) + le(quint32(next), 2) + le(0, 2));
        image.replace(next * page, t.size() + 2, t + le(crc(t), 2));
        next += (t.size() + 2 + page - 1) / page;
    }
    return image;
}

} // namespace

class test_gmachine_window : public QObject {
    Q_OBJECT

    std::unique_ptr<window_fixture> f;
    module_g_code_wnd* w = nullptr;
    int n = -1;
    QTemporaryDir dir;

    template <class T> T* get(const char* name) { return f->widget<T>(name); }

    // Connected, the tab shown and on, parameters and settings loaded. `first_on`: a module shown
    // and seen on before (it then keeps its every-tick poll going behind this tab).
    bool open(const device_profile& p, bool expect_loaded = true, int first_on = -1) {
        n = gmachine_number(p);
        f = std::make_unique<window_fixture>(p);
        if (!f->connect_and_discover())
            return false;
        if (first_on >= 0 && (!f->show_module(quint8(first_on)) || !f->switch_on(quint8(first_on))))
            return false;
        w = f->show_module_as<module_g_code_wnd>(quint8(n));
        if (!w || !f->switch_on(quint8(n)))
            return false;
        return f->run_until([&] { return !w->settings_pending() || w->param_state == 10; }, 100) >= 0 &&
               (!expect_loaded || !w->settings_pending());
    }

    QString file(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    void set_path(int slot, const QString& path) {
        get<QComboBox>("Gmachine_Program_Select_CmbBx")->setCurrentIndex(slot);
        get<QLineEdit>("Gmachine_Program_Path_LnEdt")->setText(path);
    }

    QStringList module_lines() const {
        QStringList out;
        for (const QString& l : f->log_lines())
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

    bool logged(const QString& text) const { return module_lines().contains(text); }

    int transfer_requests() const {
        int count = 0;
        for (int c : {34, 36, 37, 38})
            count += f->requests(n, c).size();
        return count;
    }

    const QString success = QStringLiteral("программы успешно записаны в память устройства");
    const QString failure = QStringLiteral("ошибка при записи программы");
    const QString bad_geometry = QStringLiteral("неверная геометрия памяти программ устройства");

    // Slots 1 and 3 from files (the second with a NUL inside), 2 and 4 empty.
    QVector<QByteArray> set_two_programs() {
        const QByteArray first = "G0 X10\nG1 Y20 F100\nM30\n";
        const QByteArray third = "G0 Z5\n";
        set_path(0, file("first.txt", first));
        set_path(2, file("third.txt", third + QByteArray(1, '\0') + "after the NUL"));
        return {first, QByteArray(), third, QByteArray()};
    }

private slots:
    void cleanup() {
        f.reset();
        w = nullptr;
    }

    void programs_from_files_reach_the_device_memory() {
        QVERIFY(open(device_profile::demo()));
        QCOMPARE(get<QComboBox>("Gmachine_Program_Select_CmbBx")->count(), 4);
        QCOMPARE(w->program_paths.size(), 4);
        const QVector<QByteArray> texts = set_two_programs();
        QCOMPARE(w->program_paths.at(1), QString());
        get<QComboBox>("Gmachine_Program_Select_CmbBx")->setCurrentIndex(0);
        QVERIFY(get<QLineEdit>("Gmachine_Program_Path_LnEdt")->text().endsWith("first.txt"));

        const QStringList before = module_lines();
        f->clear_requests();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        // 15 pages of 2 chunks and a page record each, the directory, the validation: one a tick.
        const int expected_ticks = (16 - 1) * (256 / 128 + 1) + 3;
        QCOMPARE(f->run_until([&] { return logged(success); }, 200), expected_ticks);

        const QByteArray image = expected_image(texts, 256, 16);
        QCOMPARE(w->image, image);
        QCOMPARE(f->device().behaviour_as<gmachine_behaviour>(n)->memory, image);

        QStringList lines = module_lines().mid(before.size());
        lines.removeAll(QStringLiteral("запрос выполнения команды...")); // none expected, kept apart
        QStringList want{QStringLiteral("запись кода программы в энергонезависимую память устройства...")};
        for (int page = 1; page < 16; ++page)
            want << QStringLiteral("запись страницы %1...").arg(page) << QStringLiteral("ОК");
        want << QStringLiteral("запись структуры программ в энергонезависимую память устройства...")
             << QStringLiteral("структура программ успешно записана")
             << QStringLiteral("валидация записанных программ...") << success;
        QCOMPARE(lines, want);
        QCOMPARE(f->requests(n, 36).size(), 30);
        QCOMPARE(f->requests(n, 34).size(), 1);
        QCOMPARE(f->requests(n, 34).at(0).payload, image.left(32));

        // The written program runs frame by frame.
        get<QPushButton>("Gmachine_Control_Start_Btn")->click();
        auto* frame = get<QLabel>("Gmachine_Status_Frame_Txt");
        QVERIFY(f->run_until([&] { return frame->text() == QStringLiteral("Текущий кадр: 1   G0 X10"); },
                             50) >= 0);
        QVERIFY(logged(QStringLiteral("программа запущена")));
        QVERIFY(f->run_until([&] { return frame->text() == QStringLiteral("Текущий кадр: 2   G1 Y20 F100"); },
                             100) >= 0);
        QCOMPARE(get<QLabel>("Gmachine_Status_Programm_Txt")->text(), QStringLiteral("Текущая программа: 1"));
        QCOMPARE(get<QLabel>("Gmachine_Status_State_Txt")->text(),
                 QStringLiteral("Состояние: обработка кадра"));
        QCOMPARE(get<QLabel>("Gmachine_Status_Result_Txt")->text(), QStringLiteral("Результат: в работе"));

        // A write while the program runs is refused before anything is sent.
        f->clear_requests();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        f->tick(2);
        QVERIFY(
            logged(QStringLiteral("для изменения кода программы необходимо остановить выполнение текущей")));
        QCOMPARE(transfer_requests(), 0);

        // The three pages, by the switch; the third press returns to the first.
        auto* stack = get<QStackedWidget>("GMachine_OptionsFields_StcWdg");
        auto* box = get<QGroupBox>("Gmachine_OptionFieldName_GpBx");
        const char* names[] = {"gmachine_control", "gmachine_settings", "gmachine_program"};
        const QStringList titles{QStringLiteral("Управление"), QStringLiteral("Настройки"),
                                 QStringLiteral("Программа")};
        for (int page = 0; page < 3; ++page) {
            QCOMPARE(stack->currentIndex(), page);
            QCOMPARE(box->title(), titles.at(page));
            f->screenshot(QString::fromLatin1(names[page]), w);
            get<QPushButton>("GMachine_OptionFieldSwitch_Btn")->click();
        }
        QCOMPARE(stack->currentIndex(), 0);

        get<QPushButton>("Gmachine_Control_Stop_Btn")->click();
        QVERIFY(f->run_until([&] { return logged(QStringLiteral("выполнение программы остановлено")); },
                             20) >= 0);
    }

    void bad_geometry_and_files_are_refused_data() {
        QTest::addColumn<quint32>("image");
        QTest::addColumn<quint32>("page");
        QTest::addColumn<int>("slot_count");
        QTest::addColumn<QByteArray>("content"); // of slot 1; empty: a missing file
        QTest::addColumn<QString>("text");
        const QByteArray ok = "G0 X1\n";
        QTest::newRow("page 100") << 1000u << 100u << 4 << ok << bad_geometry;
        QTest::newRow("page 32768") << 65536u << 32768u << 4 << ok << bad_geometry;
        QTest::newRow("1 page") << 256u << 256u << 4 << ok << bad_geometry;
        QTest::newRow("257 pages") << 257u * 128 << 128u << 4 << ok << bad_geometry;
        QTest::newRow("32 slot_count") << 4096u << 256u << 32 << ok << bad_geometry;
        QTest::newRow("30 slot_count, serial frame") << 4096u << 256u << 30 << ok << bad_geometry;
        QTest::newRow("directory past page") << 4096u << 128u << 17 << ok << bad_geometry;
        // 4 pages: 3 for programs, fewer than the 4 slots the window writes.
        QTest::newRow("slots over pages - 1") << 512u << 128u << 4 << ok << bad_geometry;
        QTest::newRow("missing file")
            << 4096u << 256u << 4 << QByteArray()
            << QStringLiteral("невозможно открыть один из указанных файлов программ");
        // 3 pages of 128: one program of at most 254 bytes.
        QTest::newRow("too large") << 384u << 128u << 2 << QByteArray(255, 'G')
                                   << QStringLiteral("размер вводимых программ превышает допустимый объем");
    }
    void bad_geometry_and_files_are_refused() {
        QFETCH(quint32, image);
        QFETCH(quint32, page);
        QFETCH(int, slot_count);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QVERIFY(open(profile_with(image, page, quint8(slot_count))));
        if (text == bad_geometry)
            QVERIFY(logged(bad_geometry));
        set_path(0, content.isEmpty() ? dir.filePath("no such file.txt") : file("slot1.txt", content));
        const int before = module_lines().count(text);
        f->clear_requests();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        f->tick(3);
        QCOMPARE(module_lines().count(text), before + 1);
        QCOMPARE(transfer_requests(), 0);
        QCOMPARE(w->transfer_state, 0u);
    }

    void geometry_at_the_limits_is_taken() {
        // 29 directory entries make a 232-byte record, 30 pages hold them; 256 pages of 32640 bytes;
        // as many slots as pages - 1.
        QVERIFY(open(profile_with(30 * 256, 256, 29)));
        QVERIFY(w->geometry_valid());
        QVERIFY(open(profile_with(640, 128, 4)));
        QVERIFY(w->geometry_valid());
        QVERIFY(open(profile_with(256u * 32640, 32640, 4)));
        QVERIFY(w->geometry_valid());
        QCOMPARE(w->max_program_length(), 255 * 32640 - 2);
    }

    // A step whose answer is lost is sent again, unchanged, up to three times: one lost page
    // answer costs ten ticks, four fail the write before anything is reported as written.
    void transfer_faults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("refused page 2") << "page2" << 0 << false;
        QTest::newRow("one page answer lost") << "no_answer" << 1 << true;
        QTest::newRow("three page answers lost") << "no_answer" << 3 << true;
        QTest::newRow("four page answers lost") << "no_answer" << 4 << false;
        // The link drops a doubled answer frame whole: the page answer is lost like in silence.
        QTest::newRow("duplicate") << "duplicate" << 1 << true;
        QTest::newRow("late") << "late" << 1 << true;
    }
    void transfer_faults() {
        QFETCH(QString, fault);
        QFETCH(int, times);
        QFETCH(bool, succeeds);
        QVERIFY(open(device_profile::demo()));
        const QVector<QByteArray> texts = set_two_programs();
        auto* device = f->device().behaviour_as<gmachine_behaviour>(n);
        if (fault == "page2") {
            device->refuse_page = 2;
        } else {
            zrb_sim::fault kind{};
            QVERIFY(zrb_sim::fault_from_name(fault, kind));
            f->device().set_fault(kind, n, 37, times);
        }
        const QStringList before_write = module_lines();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        const int ticks = f->run_until([&] { return logged(success) || logged(failure); }, 300);
        QVERIFY(ticks >= 0);
        QCOMPARE(logged(success), succeeds);
        QCOMPARE(w->transfer_state, 0u);
        const QStringList lines = module_lines().mid(before_write.size());
        const int transfer = (16 - 1) * (256 / 128 + 1) + 3;
        if (succeeds) {
            QCOMPARE(device->memory, expected_image(texts, 256, 16));
            // Each page's line once, however often its record went out.
            QCOMPARE(lines.count(QStringLiteral("запись страницы 1...")), 1);
            QCOMPARE(lines.count(QStringLiteral("ОК")), 15);
            if (fault == "late") // the late page answer is read together with the next one
                QCOMPARE(ticks, transfer);
            if (fault == "no_answer") {
                QCOMPARE(f->requests(n, 37).size(), 15 + times);
                QCOMPARE(ticks, transfer + 11 * times); // ten waiting, one sending again
            }
        } else if (fault == "page2") {
            QCOMPARE(f->requests(n, 37).size(), 2);
            QCOMPARE(f->requests(n, 34).size(), 0);
        } else {
            // Chunks at ticks 1 and 2, the page at 3 and again on the tick after each ten silent ones.
            QCOMPARE(f->requests(n, 37).size(), 4);
            for (const auto& r : f->requests(n, 37))
                QCOMPARE(r.payload, QByteArray(1, '\1'));
            QCOMPARE(ticks, 3 + 10 + 3 * (1 + 10));
            QCOMPARE(f->requests(n, 34).size(), 0);
            QCOMPARE(
                lines,
                (QStringList{QStringLiteral("запись кода программы в энергонезависимую память устройства..."),
                             QStringLiteral("запись страницы 1..."), failure}));
        }
        // A new write can start after a failure; a stray late answer does not move it.
        device->refuse_page = -1;
        f->device().clear_faults();
        const int before = module_lines().count(success);
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        QVERIFY(f->run_until([&] { return module_lines().count(success) > before; }, 300) >= 0);
        QCOMPARE(device->memory, expected_image(texts, 256, 16));
    }
    // The settings page: each editor writes its own bytes of the 32-byte block, and only them;
    // the bytes the program does not interpret go back as read. Before each row "Обновить" reads
    // the device's block afresh (and the editors show it), after the edit "Установить" must send
    // it with exactly the row's bytes changed.
    void settings_editors_write_their_own_bytes() {
        struct row {
            const char* editor; // a combo (index), a spin box (value) or a check box (toggled)
            int axis;           // selected in "Ось:"
            int value;
            int at;
            QByteArray bytes;
        };
        const QVector<row> rows{
            {"Gmachine_Settings_Cycles_SpnBx", 0, 60000, 0, "\x60\xEA"},
            {"Gmachine_Settings_AutoStartPause_SpnBx", 0, 10000, 2, "\x10\x27"},
            {"Gmachine_Settings_AxisType_CmbBx", 0, 2, 16, "\x02"},
            {"Gmachine_Settings_AxisAddr_CmbBx", 0, 4, 17, "\x04"},
            {"Gmachine_Settings_AxisAddr_CmbBx", 1, 0, 19, QByteArray(1, '\0')},
            {"Gmachine_Settings_AxisType_CmbBx", 2, 0, 20, QByteArray(1, '\0')},
            {"Gmachine_Settings_AxisType_CmbBx", 5, 1, 26, "\x01"},
            {"Gmachine_Settings_AxisAddr_CmbBx", 5, 3, 27, "\x03"},
            {"Gmachine_Settings_RefCap_CmbBx", 0, 0, 28, QByteArray(1, '\0')},
            {"Gmachine_Settings_AutoStart_ChkBx", 0, 1, 29, "\x01"},
        };
        // Cycles 3, pause 500, axes Х 1/1, Y 1/2, Z 1/3, search "Никогда", the opaque bytes marked.
        const QByteArray block = QByteArray::fromHex("0300f401"
                                                     "a1a2a3a4a5a6a7a8a9aaabac"
                                                     "010101020103000000000000"
                                                     "0200"
                                                     "cdef");
        device_profile p = device_profile::demo();
        p.modules[gmachine_number(p)].settings = block;
        QVERIFY(open(p));
        get<QPushButton>("GMachine_OptionFieldSwitch_Btn")->click();
        QCOMPARE(get<QStackedWidget>("GMachine_OptionsFields_StcWdg")->currentIndex(), 1);
        auto model_block = [&] { return QByteArray(reinterpret_cast<const char*>(&w->settings), 32); };
        QCOMPARE(model_block(), block);
        for (const row& r : rows) {
            const QString what = QStringLiteral("%1 of axis %2").arg(QLatin1String(r.editor)).arg(r.axis);
            // Something else in the model, the device's block in the editors after "Обновить".
            w->settings.cycles = 9;
            f->device().module(n).settings = block;
            f->clear_requests();
            get<QPushButton>("Gmachine_Settings_Upd_Btn")->click();
            QVERIFY2(f->run_until([&] { return model_block() == block; }, 5) >= 0, qPrintable(what));
            QCOMPARE(f->requests(n, 7).size(), 1);
            get<QComboBox>("Gmachine_Settings_Axis_CmbBx")->setCurrentIndex(r.axis);
            f->tick();
            QCOMPARE(get<QSpinBox>("Gmachine_Settings_Cycles_SpnBx")->value(), 3);
            QCOMPARE(get<QSpinBox>("Gmachine_Settings_AxisAddr_CmbBx")->value(),
                     int(quint8(block.at(17 + 2 * r.axis))));
            QWidget* editor = get<QWidget>(r.editor);
            if (auto* c = qobject_cast<QComboBox*>(editor))
                c->setCurrentIndex(r.value);
            else if (auto* s = qobject_cast<QSpinBox*>(editor))
                s->setValue(r.value);
            else if (auto* b = qobject_cast<QCheckBox*>(editor))
                b->setChecked(r.value != 0);
            f->tick(2); // the edit stays through refreshes
            f->clear_requests();
            get<QPushButton>("Gmachine_Settings_Set_Btn")->click();
            f->tick(2);
            QByteArray expected = block;
            expected.replace(r.at, r.bytes.size(), r.bytes);
            QVERIFY2(expected != block, qPrintable(what));
            const auto sent = f->requests(n, 8);
            QVERIFY2(sent.size() == 1, qPrintable(what));
            QVERIFY2(sent.first().payload == expected,
                     qPrintable(what + ": " + sent.first().payload.toHex(' ')));
            QCOMPARE(f->device().module(n).settings, expected);
            QVERIFY(logged(QStringLiteral("настройки изменены")));
        }
    }

    // A parameter query whose answer is lost once is asked again and the fetch completes without
    // a failure line; lost twice, the fetch fails, and "Обновить" starts it again.
    void parameter_fetch_recovers_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("lost");
        for (int command : {26, 27, 28, 42}) {
            QTest::addRow("%d lost once", command) << command << 1;
            QTest::addRow("%d lost twice", command) << command << 2;
        }
    }
    void parameter_fetch_recovers() {
        QFETCH(int, command);
        QFETCH(int, lost);
        n = gmachine_number(device_profile::demo());
        f = std::make_unique<window_fixture>(device_profile::demo());
        QVERIFY(f->connect_and_discover());
        w = f->show_module_as<module_g_code_wnd>(quint8(n));
        QVERIFY(w);
        f->device().set_fault(zrb_sim::fault::no_answer, n, command, lost);
        QVERIFY(f->switch_on(quint8(n)));
        const QString failed = QStringLiteral("не удалось получить параметры модуля");
        QVERIFY(f->run_until([&] { return !w->settings_pending() || w->param_state == 10; }, 100) >= 0);
        QCOMPARE(f->requests(n, command).size(), 2);
        QCOMPARE(logged(failed), lost == 2);
        if (lost == 2) {
            f->tick(5);
            QVERIFY(f->requests(n, 7).isEmpty());
            get<QPushButton>("Gmachine_Settings_Upd_Btn")->click();
            QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 100) >= 0);
            QCOMPARE(f->requests(n, 26).size(), command == 26 ? 3 : 2);
            QCOMPARE(module_lines().count(failed), 1);
        }
        QVERIFY(w->geometry_valid());
        QCOMPARE(w->temp_param_count, quint8(10));
        QCOMPARE(get<QComboBox>("Gmachine_Program_Select_CmbBx")->count(), 4);
    }

    // "Обновить" pressed while the parameter fetch runs: its answer 7 comes while the next query
    // is still out, and the fetch still ends with the device's geometry, slots and settings on the
    // tab.
    void update_pressed_during_the_parameter_fetch_data() {
        QTest::addColumn<int>("pressed_at"); // the fetch's state at the press
        QTest::newRow("awaiting 26") << 2;
        QTest::newRow("awaiting 27") << 4;
        QTest::newRow("twice in one tick after a failed fetch") << 10;
    }
    void update_pressed_during_the_parameter_fetch() {
        QFETCH(int, pressed_at);
        device_profile p = profile_with(8192, 512, 6);
        n = gmachine_number(p);
        p.modules[n].settings[0] = char(7); // 7 cycles
        f = std::make_unique<window_fixture>(p);
        QVERIFY(f->connect_and_discover());
        w = f->show_module_as<module_g_code_wnd>(quint8(n));
        QVERIFY(w);
        if (pressed_at == 10)
            f->device().set_fault(zrb_sim::fault::no_answer, n, 26, 2);
        QVERIFY(f->switch_on(quint8(n)));
        QVERIFY(f->run_until([&] { return w->param_state == quint32(pressed_at); }, 100) >= 0);
        auto* update = get<QPushButton>("Gmachine_Settings_Upd_Btn");
        QVERIFY(update->isEnabled());
        update->click();
        if (pressed_at == 10)
            update->click();
        QVERIFY(f->run_until([&] { return w->param_state == 9 && !w->settings_pending(); }, 100) >= 0);
        f->tick();
        QCOMPARE(w->image_size, 8192u);
        QCOMPARE(w->page_size, 512u);
        QVERIFY(w->geometry_valid());
        QCOMPARE(w->temp_param_count, quint8(10));
        QCOMPARE(get<QComboBox>("Gmachine_Program_Select_CmbBx")->count(), 6);
        QCOMPARE(get<QSpinBox>("Gmachine_Settings_Cycles_SpnBx")->value(), 7);
    }

    // "Установить" is refused with the wait line while the settings are awaited, and sends the
    // block once they have come.
    void settings_wait_for_the_settings_answer() {
        n = gmachine_number(device_profile::demo());
        f = std::make_unique<window_fixture>(device_profile::demo());
        QVERIFY(f->connect_and_discover());
        w = f->show_module_as<module_g_code_wnd>(quint8(n));
        QVERIFY(w);
        f->device().set_fault(zrb_sim::fault::no_answer, n, 7);
        QVERIFY(f->switch_on(quint8(n)));
        QVERIFY(f->run_until([&] { return w->param_state == 9 && !f->requests(n, 7).isEmpty(); }, 100) >= 0);
        QVERIFY(get<QPushButton>("Gmachine_Settings_Set_Btn")->isEnabled());
        get<QPushButton>("Gmachine_Settings_Set_Btn")->click();
        f->tick(3);
        QVERIFY(f->requests(n, 8).isEmpty());
        QVERIFY(logged(QStringLiteral("необходимо дождаться получения всех параметров модуля")));
        f->device().clear_faults();
        QVERIFY(f->run_until([&] { return !w->settings_pending(); }, 20) >= 0);
        get<QPushButton>("Gmachine_Settings_Set_Btn")->click();
        QVERIFY(f->run_until([&] { return logged(QStringLiteral("настройки изменены")); }, 20) >= 0);
        QCOMPARE(f->requests(n, 8).size(), 1);
    }

    // The most directory entries the link carries, beside the test stand's status poll on every
    // tick and this tab's own status rotation: every answer has its room.
    void largest_directory_beside_an_every_tick_poll() {
        const device_profile demo = device_profile::demo();
        const int stand = demo.custom_module(3);
        QVERIFY(stand >= 0);
        // 32 pages: one for each of the 29 programs (most of them empty) and the directory's.
        QVERIFY(open(profile_with(8192, 256, 29), true, stand));
        QCOMPARE(get<QComboBox>("Gmachine_Program_Select_CmbBx")->count(), 29);
        const QVector<QByteArray> texts = set_two_programs();
        f->clear_requests();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        QVERIFY(f->run_until([&] { return logged(success); }, 200) >= 0);
        QCOMPARE(f->requests(n, 34).size(), 1);
        QCOMPARE(f->requests(n, 34).at(0).payload.size(), 8 * 29);
        QVERIFY(f->requests(stand, 30).size() > 90); // the stand polled all along
        QVector<QByteArray> all = texts;
        all.resize(29);
        QCOMPARE(f->device().behaviour_as<gmachine_behaviour>(n)->memory, expected_image(all, 256, 32));
    }

    // 30 and 31 slots (a 243- and a 251-byte directory record) on each link that carries them,
    // while the sensor, seen on before, polls on every tick ahead of this module: every page, then
    // the directory within a few packets of the last page, and the device holds the image.
    void whole_directory_beside_the_sensor_poll_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("slot_count");
        for (int slot_count : {30, 31}) {
            QTest::addRow("protocol 0, %d", slot_count) << int(sim_session::tcp_serial_frame) << slot_count;
            QTest::addRow("protocol 1, %d", slot_count) << int(sim_session::tcp_header_frame) << slot_count;
            QTest::addRow("serial line, %d", slot_count) << int(sim_session::serial_line) << slot_count;
        }
    }
    void whole_directory_beside_the_sensor_poll() {
        QFETCH(int, how);
        QFETCH(int, slot_count);
        const device_profile p = profile_with(32 * 256, 256, quint8(slot_count));
        const int gm = gmachine_number(p);
        const quint8 sensor = 1;
        QCOMPARE(p.modules.at(sensor).type_code(), 1);
        sim_session s(p, sim_session::transport(how));
        QVERIFY(s.open());
        s.discover();
        QVERIFY(s.run_until([&] { return s.discovery->state() == 0; }, 600) >= 0);
        auto* wnd = dynamic_cast<module_g_code_wnd*>(s.structure.modules.at(gm));
        QVERIFY(wnd);
        // Shown once and seen on: its reading goes out on every tick from then on.
        auto seen_on = [&](quint8 number) {
            s.structure.current_module = number;
            s.device.module(number).state = 0;
            return s.run_until([&] { return s.structure.modules.at(number)->get_state() == 0; }, 50) >= 0;
        };
        QVERIFY(seen_on(sensor));
        QVERIFY(seen_on(quint8(gm)));
        QVERIFY(s.run_until([&] { return !wnd->settings_pending(); }, 100) >= 0);
        QVERIFY(wnd->geometry_valid());
        wnd->gui_update();

        const QByteArray first = "G0 X10\nG1 Y20 F100\nM30\n";
        const QByteArray third = "G0 Z5\n";
        auto* slot_combo = wnd->findChild<QComboBox*>(QStringLiteral("Gmachine_Program_Select_CmbBx"));
        auto* path = wnd->findChild<QLineEdit*>(QStringLiteral("Gmachine_Program_Path_LnEdt"));
        QCOMPARE(slot_combo->count(), slot_count);
        slot_combo->setCurrentIndex(0);
        path->setText(file("first.txt", first));
        slot_combo->setCurrentIndex(2);
        path->setText(file("third.txt", third));
        zrb_test::take_log();
        s.device.clear_received();
        wnd->findChild<QPushButton*>(QStringLiteral("Gmachine_Program_Write_Btn"))->click();

        auto count = [&](int module, int command) {
            int c = 0;
            for (const auto& r : s.device.received())
                c += r.module == module && r.command == command;
            return c;
        };
        QStringList lines;
        int last_page_tick = -1, directory_tick = -1, ticks = 0;
        for (; ticks < 600 && !lines.contains(prefix + success); ++ticks) {
            s.tick();
            wnd->gui_update();
            for (const auto& l : zrb_test::take_log())
                lines << l.text;
            if (last_page_tick < 0 && count(gm, 37) == 31)
                last_page_tick = ticks;
            if (directory_tick < 0 && count(gm, 34) == 1)
                directory_tick = ticks;
        }
        QVERIFY2(lines.contains(prefix + success), qPrintable(lines.join('\n')));
        QVERIFY(last_page_tick >= 0 && directory_tick > last_page_tick);
        // The page's answer, then the directory, alone or beside the state queries.
        QVERIFY2(directory_tick - last_page_tick <= 4,
                 qPrintable(QString::number(directory_tick - last_page_tick)));
        QCOMPARE(lines.count(prefix + QStringLiteral("ОК")), 31);
        QCOMPARE(count(gm, 34), 1);
        QVERIFY(count(sensor, 21) >= ticks / 2); // the sensor polled all along
        QVector<QByteArray> all{first, QByteArray(), third};
        all.resize(slot_count);
        QCOMPARE(s.device.behaviour_as<gmachine_behaviour>(gm)->memory, expected_image(all, 256, 32));
    }

    void manual_frames_temporary_parameters_and_switching_off() {
        QVERIFY(open(device_profile::demo()));
        set_two_programs();
        get<QPushButton>("Gmachine_Program_Write_Btn")->click();
        QVERIFY(f->run_until([&] { return logged(success); }, 200) >= 0);

        // Manual frame switching: the device waits after each frame for "next frame".
        get<QComboBox>("Gmachine_ModeSel_CmbBx")->setCurrentIndex(1);
        get<QPushButton>("Gmachine_ModeChange_Btn")->click();
        auto* mode = get<QLabel>("Gmachine_Mode_Txt");
        QVERIFY(
            f->run_until([&] { return mode->text() == QStringLiteral("Режим переключения кадров: вручную"); },
                         20) >= 0);
        get<QSpinBox>("Gmachine_Control_Cycles_SpnBx")->setValue(2);
        get<QPushButton>("Gmachine_Control_Start_N_Btn")->click();
        f->tick(2);
        QCOMPARE(f->requests(n, 29).last().payload, QByteArray("\x02\x00", 2));
        auto* state = get<QLabel>("Gmachine_Status_State_Txt");
        QVERIFY(f->run_until(
                    [&] { return state->text() == QStringLiteral("Состояние: обработка кадра завершена"); },
                    100) >= 0);
        get<QPushButton>("Gmachine_Control_NextFrame_Btn")->click();
        auto* frame = get<QLabel>("Gmachine_Status_Frame_Txt");
        QVERIFY(f->run_until([&] { return frame->text() == QStringLiteral("Текущий кадр: 2   G1 Y20 F100"); },
                             20) >= 0);
        QVERIFY(logged(QStringLiteral("переход к следующему кадру выполнен")));
        get<QPushButton>("Gmachine_Control_Pause_Btn")->click();
        QVERIFY(f->run_until(
                    [&] { return state->text() == QStringLiteral("Состояние: пауза выполнения программы"); },
                    20) >= 0);

        // Temporary parameters: the number stays below the device's count (10), the value goes
        // out and comes back.
        auto* number = get<QSpinBox>("Gmachine_TmpParamN_SpinBx");
        number->setValue(12);
        QCOMPARE(number->value(), 9);
        get<QSpinBox>("Gmachine_TmpParamValue_SpnBx")->setValue(-123456);
        get<QPushButton>("Gmachine_TmpParamSet_Btn")->click();
        QVERIFY(f->run_until([&] { return logged(QStringLiteral("временный параметр установлен")); }, 20) >=
                0);
        QCOMPARE(f->device().behaviour_as<gmachine_behaviour>(n)->temp_params.at(9), -123456);
        w->temp_param_value = 0;
        get<QPushButton>("Gmachine_TmpParamUpd_Btn")->click();
        QVERIFY(
            f->run_until([&] { return logged(QStringLiteral("значение временного параметра обновлено")); },
                         20) >= 0);
        QCOMPARE(get<QSpinBox>("Gmachine_TmpParamValue_SpnBx")->value(), -123456);

        // Switched off: the four group boxes are disabled, the rest stays usable.
        get<QPushButton>("Gmachine_StateChange_Bt")->click();
        QVERIFY(f->run_until([&] { return w->get_state() != 0; }, 20) >= 0);
        f->tick();
        for (const char* box : {"Gmachine_Control_GpBx", "Gmachine_Program_GpBx", "Gmachine_Settings_GpBx",
                                "Gmachine_Status_GpBx"})
            QVERIFY(!get<QGroupBox>(box)->isEnabled());
        QVERIFY(get<QGroupBox>("groupBox_21")->isEnabled());
        QVERIFY(get<QPushButton>("GMachine_OptionFieldSwitch_Btn")->isEnabled());
        QCOMPARE(get<QLabel>("Gmachine_State_Txt")->text(), QStringLiteral("Состояние: выключен"));
    }
};

QTEST_MAIN(test_gmachine_window)
#include "test_gmachine_window.moc"
