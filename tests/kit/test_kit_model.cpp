// The model-side pieces every module shares: fields and blocks, device texts, the awaited answer,
// request pacing, the record ceiling per link, function-name tables and companion programs.
#include "core/awaited_answer.h"
#include "core/companion.h"
#include "core/device_text.h"
#include "core/function_names.h"
#include "core/module_base.h"
#include "core/pacing.h"
#include "core/record_ceiling.h"
#include "core/wire.h"
#include "link/link_com.h"
#include "link/link_eth.h"
#include "link/link_usb.h"
#include "tests/harness/harness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using zrb_test::log_line;

namespace {

#pragma pack(push, 1)
// Packed with no padding, the fields take 1 + 2 + 4 + 5 = 12 bytes, the same 12 given to
// ZRB_WIRE_BLOCK below. The block test relies on this, since take_block accepts an answer only at
// exactly that length.
struct sample_block {
    quint8 mode;
    quint16 filter;
    qint32 offset;
    quint8 name[5];
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(sample_block, 12);

// A module with no behaviour of its own. It only counts calls to request_settings, so the pacing
// test can see which of two probes was asked. Its name begins every log line checked in the wait
// test.
class probe : public __zrb_module::CZRB_module_base {
public:
    explicit probe(link_context* c) : CZRB_module_base(QStringLiteral("Проба"), 0x0A03, 10, c, 0, nullptr) {}
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    int requests = 0;
    void request_settings() override { ++requests; }
};
// Empty tag types used only as template arguments. The pacing tests expect each tag, and each tag
// with a different second argument, to count from 0 on its own, so tests do not disturb one
// another's counts.
struct pace_a {};
struct pace_b {};
struct pace_c {};

// The answer points into `bytes` and does not copy it, so `bytes` must outlive the answer. The
// length is cut to quint8, so only sizes up to 255 are meaningful here.
command_data answer_of(const QByteArray& bytes) {
    command_data a;
    a.command = 7;
    a.length = quint8(bytes.size());
    a.data = reinterpret_cast<const quint8*>(bytes.constData());
    return a;
}

// Builds a byte array from a list. This lets zero bytes and bytes above 0x7F be written without
// escapes that would end or mangle a string literal.
QByteArray raw(std::initializer_list<quint8> bytes) {
    QByteArray b;
    for (quint8 x : bytes)
        b.append(char(x));
    return b;
}

// POSIX kill with signal 0 only checks that the process exists and can be signalled. The pid > 0
// guard keeps 0 and negative values from addressing process groups instead.
bool alive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

// Tests of the module-side helpers. They run without a device: raw byte arrays, a harness context
// and temporary directories stand in for real answers, links and installed programs.
class test_kit_model : public QObject {
    Q_OBJECT

private slots:
    // --- fields and blocks ----------------------------------------------------------------------

    void reader_reads_fields_in_both_orders() {
        // Trace of the bytes: 01 is u8 1; 34 12 read little-endian is 0x1234; 12 34 read
        // big-endian is also 0x1234; 00 00 80 3F little-endian is the float bits 0x3F800000, which
        // is 1.0; FF as qint8 is −1. That totals exactly 10 bytes.
        const QByteArray b = raw({0x01, 0x34, 0x12, 0x12, 0x34, 0x00, 0x00, 0x80, 0x3F, 0xFF});
        block_reader r(b);
        quint8 u8 = 0;
        quint16 le16 = 0, be16 = 0;
        float f = 0;
        qint8 s8 = 0;
        QVERIFY(r.le(u8) && r.le(le16) && r.be(be16) && r.le(f) && r.le(s8));
        QCOMPARE(u8, quint8(1));
        QCOMPARE(le16, quint16(0x1234));
        QCOMPARE(be16, quint16(0x1234));
        QCOMPARE(f, 1.0f);
        QCOMPARE(s8, qint8(-1));
        QVERIFY(r.ok() && r.at_end());
    }

    // The reads need 2, 6, 7 and 9 bytes in total. So 5 bytes allow one read, 6 allow two, 8 allow
    // three, and only 9 allow all four. With 0 or 1 byte even the u16 fails.
    void reader_fails_past_the_end_and_stays_failed_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("reads_ok"); // of: u16, u32, skip 1, bytes 2
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one byte") << 1 << 0;
        QTest::newRow("u16 only") << 5 << 1;
        QTest::newRow("short of the skip") << 6 << 2;
        QTest::newRow("one short of the end") << 8 << 3;
        QTest::newRow("exact") << 9 << 4;
    }
    void reader_fails_past_the_end_and_stays_failed() {
        QFETCH(int, size);
        QFETCH(int, reads_ok);
        // An exact-size copy: a read past it would be caught by the sanitizer tree.
        std::unique_ptr<quint8[]> bytes(new quint8[size_t(qMax(size, 1))]);
        for (int i = 0; i < size; ++i)
            bytes[size_t(i)] = quint8(i + 1);
        block_reader r(bytes.get(), size);
        quint16 a = 0xAAAA;
        quint32 b = 0xBBBBBBBB;
        quint8 c[2] = {0xCC, 0xCC};
        // A braced initializer evaluates its elements left to right and runs every read even after
        // one fails. That is what lets the test check that the reads after the first failure are
        // refused too.
        const bool results[] = {r.le(a), r.le(b), r.skip(1), r.bytes(c, 2)};
        int ok = 0;
        // Counts the leading successes only, so a success after a failure would show up as a
        // mismatch in the loop below.
        while (ok < 4 && results[ok])
            ++ok;
        QCOMPARE(ok, reads_ok);
        for (int i = ok; i < 4; ++i)
            QVERIFY(!results[i]); // nothing after the first failure succeeds
        QCOMPARE(r.ok(), reads_ok == 4);
        if (reads_ok < 1)
            QCOMPARE(a, quint16(0xAAAA)); // a failed read leaves its output alone
        if (reads_ok < 2)
            QCOMPARE(b, quint32(0xBBBBBBBB));
        if (reads_ok < 4)
            QCOMPARE(c[0], quint8(0xCC));
    }

    // Three bytes are left, but a negative count is refused outright, and the refusal marks the
    // whole reader failed just as running past the end does.
    void reader_refuses_negative_counts() {
        const QByteArray b = raw({1, 2, 3});
        block_reader r(b);
        QVERIFY(!r.skip(-1));
        QVERIFY(!r.ok());
    }

    // Trace: big-endian 0x0102 writes 01 02, and little-endian 0x06050403 writes 03 04 05 06,
    // which is 6 bytes. A further u16 would need 8 bytes, so it fails, and data() keeps only the 6
    // bytes written before the failure.
    void writer_stops_at_its_capacity() {
        block_writer w(7);
        QVERIFY(w.be(quint16(0x0102)) && w.le(quint32(0x06050403)));
        QVERIFY(!w.le(quint16(0x0807))); // 8 bytes do not fit in 7
        QVERIFY(!w.zeros(1));            // nor does anything after a failure
        QVERIFY(!w.ok());
        QCOMPARE(w.data(), raw({1, 2, 3, 4, 5, 6}));
    }

    // The block starts with mode 9, so an untouched block can be told apart. The 12 bytes decode
    // as mode 1, filter 34 12 → 0x1234, offset FE FF FF FF → −2 and name "abcde". Answers of 11
    // and 13 bytes are both refused.
    void blocks_are_taken_only_at_their_exact_length() {
        sample_block block{};
        block.mode = 9;
        QByteArray bytes = raw({1, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e'});
        QVERIFY(!take_block(answer_of(bytes.left(11)), block));
        QVERIFY(!take_block(answer_of(bytes + '\0'), block));
        QCOMPARE(quint8(block.mode), quint8(9));
        QVERIFY(take_block(answer_of(bytes), block));
        QCOMPARE(quint8(block.mode), quint8(1));
        QCOMPARE(quint16(block.filter), quint16(0x1234)); // by value: packed
        QCOMPARE(qint32(block.offset), qint32(-2));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(block_bytes(block)), sizeof block), bytes);
    }

    // --- device texts ---------------------------------------------------------------------------

    void texts_end_at_the_first_zero_or_the_field_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        // The explicit sizes matter. Without them, QByteArray would stop at the embedded zero. By
        // contrast, "abcde" given without a size yields five bytes with no trailing zero.
        QTest::newRow("zero inside") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
        QTest::newRow("full field, no zero") << QByteArray("abcde") << QStringLiteral("abcde");
        QTest::newRow("zero first") << QByteArray("\0abc", 4) << QString();
        QTest::newRow("empty field") << QByteArray() << QString();
    }
    void texts_end_at_the_first_zero_or_the_field() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        // The field is handed over as an exact-size copy: nothing past it may be read.
        std::unique_ptr<quint8[]> copy(new quint8[size_t(qMax(field.size(), 1))]);
        // For the empty field this copies zero bytes into a one-byte buffer, so both decoders get
        // a valid pointer with length 0.
        std::memcpy(copy.get(), field.constData(), size_t(field.size()));
        // The fields are plain ASCII, so the UTF-8 and 1251 decoders must agree on where the text
        // ends.
        QCOMPARE(device_text::from_utf8(copy.get(), field.size()), text);
        QCOMPARE(device_text::from_1251(copy.get(), field.size()), text);
    }

    void windows_1251_both_ways() {
        // Every character here, including "№", has a single byte in the code page. That is why the
        // size check below expects exactly one byte per character.
        const QString cyrillic = QStringLiteral("Ёжик в тумане: ЯНЦ №5, ёлка ьъ");
        const QByteArray bytes = device_text::to_1251(cyrillic);
        QCOMPARE(bytes.size(), cyrillic.size());  // one byte per character
        QCOMPARE(quint8(bytes[0]), quint8(0xA8)); // Ё
        QCOMPARE(quint8(bytes[1]), quint8(0xE6)); // ж
        QCOMPARE(device_text::from_1251(bytes), cyrillic);
        // Characters the code page lacks become '?', one byte each; the rest survive.
        QCOMPARE(device_text::to_1251(QStringLiteral("a漢b")), QByteArray("a?b"));
        QCOMPARE(device_text::from_1251(device_text::to_1251(QStringLiteral("x☃y"))), QStringLiteral("x?y"));
        // A byte from the device above 0x7F is Cyrillic, not UTF-8 garbage.
        QCOMPARE(device_text::from_1251(raw({0xCF, 0xF3, 0xEB, 0xFC, 0xF1})), QStringLiteral("Пульс"));
    }

    // The field is pre-filled with 0xEE so any byte left unwritten would show. "Ключ" fills 4
    // bytes and the 2 after it become zeros. "Клавиша" has 7 letters, so 6 fit with no terminator,
    // or 5 fit plus a zero when the last argument asks for one.
    void texts_are_written_bounded_by_the_field() {
        quint8 field[6];
        std::memset(field, 0xEE, sizeof field);
        QCOMPARE(device_text::put_1251(QStringLiteral("Ключ"), field, 6), 4);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(field), 6), raw({0xCA, 0xEB, 0xFE, 0xF7, 0, 0}));
        QCOMPARE(device_text::put_1251(QStringLiteral("Клавиша"), field, 6), 6); // full, no zero
        QCOMPARE(device_text::from_1251(field, 6), QStringLiteral("Клавиш"));
        QCOMPARE(device_text::put_1251(QStringLiteral("Клавиша"), field, 6, true), 5); // ends in a zero
        QCOMPARE(field[5], quint8(0));
        // UTF-8 is cut before a character that would not fit whole ("Ж" takes two bytes).
        QCOMPARE(device_text::put_utf8(QStringLiteral("abЖ"), field, 3), 2);
        QCOMPARE(device_text::from_utf8(field, 3), QStringLiteral("ab"));
        // "a" and "b" take one byte each and "Ж" takes two, so 4 bytes hold the whole text.
        QCOMPARE(device_text::put_utf8(QStringLiteral("abЖ"), field, 4), 4);
        QCOMPARE(device_text::from_utf8(field, 4), QStringLiteral("abЖ"));
    }

    // --- awaited answer -------------------------------------------------------------------------

    void the_wait_runs_out_on_the_exact_tick() {
        // The harness supplies the link context for the probe and collects the log lines, each
        // paired with a level (3 in the expected line).
        zrb_test::harness h;
        auto* m = h.add(new probe(h.ctx()));
        awaited_answer wait;
        QVERIFY(wait.sent());  // tick 0: the query goes out
        QVERIFY(!wait.sent()); // one query in flight
        // With the default wait, ticks 1 to 9 pass quietly. The tenth tick ends the wait and logs
        // the failure line once.
        for (int t = 1; t <= 9; ++t)
            QVERIFY2(!wait.tick(*m), qPrintable(QString::number(t)));
        QVERIFY(h.log().isEmpty());
        QVERIFY(wait.tick(*m)); // tick 10
        QVERIFY(wait.failed());
        QCOMPARE(h.log(),
                 (QVector<log_line>{{QStringLiteral("Проба:  не удалось получить параметры модуля"), 3}}));
        QVERIFY(!wait.tick(*m)); // once
        QVERIFY(!wait.take());   // a late answer is not an awaited one; the module decides
        QVERIFY(h.log().isEmpty());
    }

    // Here the wait lasts 3 ticks and uses the command-failure text. Two ticks have passed when
    // the answer arrives, so it is still taken. Taking it returns the wait to idle, and the next
    // sent() restarts the count at 0.
    void an_answer_on_the_last_tick_is_still_in_time() {
        awaited_answer wait(awaited_answer::command_failure(), 3);
        wait.sent();
        QVERIFY(!wait.tick());
        QVERIFY(!wait.tick());
        QVERIFY(wait.take()); // handed over before the tick that would have ended the wait
        QVERIFY(wait.idle());
        QVERIFY(!wait.tick());
        QVERIFY(!wait.take()); // not twice
        QVERIFY(wait.sent());  // the next query
        QCOMPARE(wait.waited(), 0);
        QCOMPARE(wait.failure_text(), QStringLiteral("не удалось выполнить команду"));
    }

    // --- pacing ---------------------------------------------------------------------------------

    void pacing_follows_the_class_counter() {
        // Each pacer variant has its own counter running 0 to 7. every(2, 1) fires on odd values.
        // every(4, 2) fires at 2 and 6. rotation(3) yields the counter modulo 3.
        QString second, fourth, rotation;
        for (int i = 0; i < 8; ++i) {
            second += pacer<pace_a>::every(2, 1) ? QLatin1Char('x') : QLatin1Char('.');
            fourth += pacer<pace_a, 1>::every(4, 2) ? QLatin1Char('x') : QLatin1Char('.');
            rotation += QString::number(pacer<pace_a, 2>::rotation(3));
        }
        QCOMPARE(second, QStringLiteral(".x.x.x.x")); // odd counter
        QCOMPARE(fourth, QStringLiteral("..x...x.")); // counter % 4 == 2
        QCOMPARE(rotation, QStringLiteral("01201201"));
    }

    // The first call sees counter 0 and does not ask a. The second sees 1 and asks b, so only one
    // request is made. A call with need false returns false without counting, leaving the value at
    // 2. With every 4 and phase 0, pace_c fires at 0 but not at 1.
    void settings_are_paced_only_while_needed() {
        zrb_test::harness h;
        auto* a = h.add(new probe(h.ctx()));
        auto* b = h.add(new probe(h.ctx()));
        // Both objects of the class share one counter: 0 and 1 go to a and b in turn.
        QVERIFY(!request_settings_paced<pace_b>(*a, true));
        QVERIFY(request_settings_paced<pace_b>(*b, true));
        QCOMPARE(a->requests + b->requests, 1);
        QVERIFY(!request_settings_paced<pace_b>(*a, false)); // not needed: the counter stays
        QCOMPARE(class_tick_counter<pace_b>::value(), 2);
        QVERIFY(request_settings_paced<pace_c>(*a, true, 4, 0));
        QVERIFY(!request_settings_paced<pace_c>(*a, true, 4, 0));
    }

    // --- record ceiling -------------------------------------------------------------------------

    void record_ceiling_per_link_data() {
        // The no-link row uses −1, which matches no link kind. The pointer therefore stays null
        // and the context has no link, giving the largest ceiling, 251.
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("ceiling");
        QTest::newRow("serial") << int(link_base::serial) << 0 << 246;
        QTest::newRow("ethernet protocol 0") << int(link_base::ethernet) << 0 << 246;
        QTest::newRow("ethernet protocol 1") << int(link_base::ethernet) << 1 << 242;
        QTest::newRow("usb") << int(link_base::usb) << 0 << 245;
        QTest::newRow("no link") << -1 << 0 << 251;
    }
    void record_ceiling_per_link() {
        QFETCH(int, link);
        QFETCH(int, protocol);
        QFETCH(int, ceiling);
        std::unique_ptr<link_base> l;
        if (link == link_base::serial)
            l = std::make_unique<link_com>();
        else if (link == link_base::usb)
            l = std::make_unique<link_usb>();
        else if (link == link_base::ethernet) {
            auto eth = std::make_unique<link_eth>();
            // Only the protocol varies between the two ethernet rows; the address, port and last
            // field are the same for both.
            eth_settings s{{127, 0, 0, 1}, 9090, protocol, 247};
            eth->configure(&s, sizeof s);
            l = std::move(eth);
        }
        link_context ctx;
        ctx.link = l.get();
        // The ceiling is the exact boundary: a record of that size fits on the link, and one byte
        // more does not.
        QCOMPARE(record_ceiling::of(&ctx), ceiling);
        QVERIFY(record_ceiling::fits(&ctx, ceiling));
        QVERIFY(!record_ceiling::fits(&ctx, ceiling + 1));
        if (!l)
            return;
        // The largest record fills an otherwise empty packet one way or the other.
        packet_buffer request;
        // 255 bytes back the request buffer, which is limited to the link's own maximum request
        // size when attached.
        quint8 area[255];
        const QByteArray payload(ceiling, 'x');
        const auto* p = reinterpret_cast<const quint8*>(payload.constData());
        request.attach(area, quint16(l->max_request_size()), true);
        QVERIFY(request.add_record(1, 8, p, quint8(ceiling)));
        // For the serial row, for example, the answer is 1 + 3 + 246 = 250 bytes, and that must
        // stay within the link's answer limit.
        const int answer_size = 1 + 3 + ceiling;
        QVERIFY(answer_size <= l->max_answer_size());
        // At least one direction has no room for another byte. Together with the add above, this
        // proves the ceiling is the largest record that fits both the request and the answer.
        QVERIFY(answer_size + 1 > l->max_answer_size() || request.length() + 1 > l->max_request_size());
    }

    // --- function names -------------------------------------------------------------------------

    void function_names_end_in_unknown() {
        // Two names become three entries, because the "Неизвестный" entry is appended. Any index
        // past the end, such as 255, also yields that entry.
        const function_names io{"Вход 1", "Вход 2"};
        QCOMPARE(io.size(), 3);
        QCOMPARE(io[1], QStringLiteral("Вход 2"));
        QCOMPARE(io[2], QStringLiteral("Неизвестный"));
        QCOMPARE(io[255], QStringLiteral("Неизвестный"));
        const function_names listed{"Старт", "Неизвестный"}; // already ends in it: not twice
        QCOMPARE(listed.size(), 2);
        // An empty table still answers "Неизвестный" for index 0.
        const function_names none{};
        QCOMPARE(none[0], QStringLiteral("Неизвестный"));
    }

    // --- companion programs ---------------------------------------------------------------------

    void companions_are_looked_for_beside_the_program_only() {
        QTemporaryDir beside, elsewhere;
        QVERIFY(beside.isValid() && elsewhere.isValid());
        const QString marker = elsewhere.filePath(QStringLiteral("ran"));
        // A program of that name on the search path is not started.
        write_script(elsewhere.filePath(QStringLiteral("zrb_companion")), marker);
        // This puts the directory with the decoy first on PATH, so a lookup through the search
        // path would find it. The calls below must fail anyway because they look only in `beside`.
        qputenv("PATH", elsewhere.path().toLocal8Bit() + ':' + qgetenv("PATH"));
        QString why;
        QVERIFY(!companion::start_detached(QStringLiteral("zrb_companion"), &why, beside.path()));
        QVERIFY(why.contains(QStringLiteral("не найдена")));
        why.clear();
        QVERIFY(!companion::start_owned(
            QStringLiteral("zrb_companion"), this, [&](const QString& text) { why = text; }, beside.path()));
        QVERIFY(why.contains(QStringLiteral("не найдена")));
        // The failed start_owned left no QProcess child on this object.
        QVERIFY(findChildren<QProcess*>().isEmpty());
        // path joins the directory and the name even though no such file exists there.
        QCOMPARE(companion::path(QStringLiteral("Pemrix"), beside.path()),
                 beside.filePath(QStringLiteral("Pemrix")));
        // A file that may not be run is a failure too.
        QFile plain(beside.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // An empty file without the execute permission exists but is refused with its own message,
        // not the "not found" one.
        QVERIFY(!companion::start_detached(QStringLiteral("plain"), &why, beside.path()));
        QVERIFY(why.contains(QStringLiteral("нельзя запустить")));
    }

    // The script writes its marker and exits. The test waits up to 10 s for the marker, since a
    // detached start gives no handle to wait on.
    void a_detached_companion_runs_on_its_own() {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran"));
        write_script(dir.filePath(QStringLiteral("flash")), marker);
        QString why;
        QVERIFY2(companion::start_detached(QStringLiteral("flash"), &why, dir.path()), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    }

    // Not awaited: the call returns while the process is still starting.
    void an_owned_companion_ends_with_its_owner() {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("pid"));
        // With stay set, the script ends in exec sleep, so the pid it writes stays the pid of the
        // running process.
        write_script(dir.filePath(QStringLiteral("calc")), marker, true);
        auto owner = std::make_unique<QObject>();
        QStringList failures;
        QProcess* p = companion::start_owned(
            QStringLiteral("calc"), owner.get(), [&](const QString& text) { failures << text; }, dir.path());
        QVERIFY(p);
        QCOMPARE(p->state(), QProcess::Starting);
        QCOMPARE(p->parent(), owner.get());
        QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::Running, 10000);
        const qint64 pid = p->processId();
        QVERIFY(alive(pid));
        QCOMPARE(failures, QStringList());
        // Deleting the owner deletes its QProcess child with it. The test then expects the process
        // itself to end within 10 s.
        owner.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    }

    // A program file that cannot be run (its interpreter is missing) is found only by starting
    // it: the failure comes from the process later, and its object stays with the owner.
    void an_owned_companion_that_fails_to_start_is_reported() {
        // The file is executable, so the checks made before starting pass. Only the actual start
        // can fail, because the named interpreter does not exist.
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("broken")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/nonexistent/interpreter\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QObject owner;
        QStringList failures;
        QProcess* p = companion::start_owned(
            QStringLiteral("broken"), &owner, [&](const QString& text) { failures << text; }, dir.path());
        QVERIFY(p);
        QCOMPARE(failures, QStringList()); // not yet: nothing waited
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
        QVERIFY2(failures.at(0).startsWith(QStringLiteral("не удалось запустить программу %1: ")
                                               .arg(QDir::toNativeSeparators(f.fileName()))),
                 qPrintable(failures.at(0)));
        // After the failure the QProcess is neither deleted nor reparented; it stays the owner's
        // only process child.
        QCOMPARE(owner.findChildren<QProcess*>(), QList<QProcess*>{p});
        QCOMPARE(p->state(), QProcess::NotRunning);
    }

private:
    // A shell program that writes the marker file and, when `stay`, keeps running.
    static void write_script(const QString& file, const QString& marker, bool stay = false) {
        // $$ is the shell's pid. Because exec replaces the shell with sleep, that pid is still the
        // one QProcess reports, which is what lets the owned-companion test check that pid.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ > '" + marker.toLocal8Bit() + "'\n" + (stay ? "exec sleep 60\n" : ""));
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
};

// The model tests need no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(test_kit_model)
#include "test_kit_model.moc"
