// The screen mirror both GUI modules share (geometry checks, chunks, index) and the rendering of
// its page-organised 1-bit buffer, then the panels' screen labels.
#include "modules/gui_zod41m/screen_mirror.h"
#include "panels/front_panels/zod41_front_panel.h"
#include "panels/front_panels/zod72_03_front_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QtTest>
#include <vector>

using namespace __zrb_m_gui;

// Lets QTest data rows carry the expected lit pixels as a QVector<QPoint> column, which addColumn
// and QFETCH need to be able to do.
Q_DECLARE_METATYPE(QVector<QPoint>)

namespace {

// Strips the spaces before decoding, so rows can group an answer's fields, e.g. "8000 2000" gives
// the four bytes 80 00 20 00.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The returned answer points into payload's bytes rather than holding its own, so payload must
// outlive every use of it; the calls below pass it straight into the reading call, within one
// expression.
command_data answer_of(quint8 command, const QByteArray& payload) {
    command_data a;
    a.command = command;
    a.length = quint8(payload.size());
    a.data = reinterpret_cast<const quint8*>(payload.constData());
    return a;
}

// One bit per pixel; the default foreground 0xFFFF00 is the 0xFFFFFF00u the tests look for as a
// lit pixel.
screen_geometry geometry_of(int width, int height, quint32 foreground = 0xFFFF00,
                            quint32 background = 0x000080) {
    screen_geometry g;
    g.width = quint16(width);
    g.height = quint16(height);
    g.bits_per_pixel = 1;
    g.foreground = foreground;
    g.background = background;
    return g;
}

// Collects row by row, left to right, so the result can be compared with the expected lists in
// that order.
QVector<QPoint> lit_pixels(const QImage& image, QRgb foreground) {
    QVector<QPoint> lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == foreground)
                lit << QPoint(x, y);
    return lit;
}

} // namespace

class test_screen_mirror : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(zrb_demo); }
    void rendering_data();
    void rendering();
    void short_last_band_reads_nothing_past_the_buffer();
    void colours_are_opaque();
    void geometry_answers_data();
    void geometry_answers();
    void chunks_fill_in_turn();
    void panel_labels();
    void pictures_have_their_screen_under_the_label_data();
    void pictures_have_their_screen_under_the_label();
    void resize_ratios_data();
    void resize_ratios();
};

// Page-organised layout: each byte is one column of an eight-row band, bit 0 on top, so offset =
// band × width + x. For "column and rows", 3 × 128 + 127 is band 3, column 127; 0x81 sets bits 0
// and 7, rows 24 and 31.
void test_screen_mirror::rendering_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QVector<QPoint>>("lit");
    QTest::newRow("0x01 top of the first band") << 128 << 32 << 0 << 0x01 << QVector<QPoint>{{0, 0}};
    QTest::newRow("0x80 bottom of the first band") << 128 << 32 << 0 << 0x80 << QVector<QPoint>{{0, 7}};
    QTest::newRow("byte 128 second band") << 128 << 32 << 128 << 0x01 << QVector<QPoint>{{0, 8}};
    QTest::newRow("column and rows") << 128 << 32 << 3 * 128 + 127 << 0x81
                                     << QVector<QPoint>{{127, 24}, {127, 31}};
    // Width 16: offset 21 is band 1, column 5; 0x06 sets bits 1 and 2, so rows 9 and 10.
    QTest::newRow("narrow screen") << 16 << 64 << 16 + 5 << 0x06 << QVector<QPoint>{{5, 9}, {5, 10}};
    // Height 33: the last band has a single row.
    QTest::newRow("height 33 last band") << 128 << 33 << 4 * 128 + 9 << 0xFF << QVector<QPoint>{{9, 32}};
}

void test_screen_mirror::rendering() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QVector<QPoint>, lit);
    const screen_geometry g = geometry_of(width, height);
    // Integer division: 128 × 33 gives 528 bytes, 16 × 64 gives 128.
    QByteArray buffer(width * height / 8, '\0');
    buffer[offset] = char(value);
    const QImage image = render_screen(g, buffer);
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(lit_pixels(image, 0xFFFFFF00u), lit);
}

// Four full bands take 512 bytes; the 16 left cover columns 0 to 15 of row 32.
void test_screen_mirror::short_last_band_reads_nothing_past_the_buffer() {
    // 128 x 33 holds 528 bytes: the last band's row has bytes for 16 columns only. Whatever lies
    // behind the buffer (here set bits) must not show.
    std::vector<char> memory(1024, char(0xFF));
    std::fill(memory.begin(), memory.begin() + 528, char(0));
    // fromRawData wraps the memory without copying, so the 0xFF bytes right after byte 528 really
    // lie behind the buffer the renderer gets.
    const QByteArray buffer = QByteArray::fromRawData(memory.data(), 528);
    const QImage image = render_screen(geometry_of(128, 33), buffer);
    QVERIFY(lit_pixels(image, 0xFFFFFF00u).isEmpty());

    // Bit 0 of bytes 512 to 527 is row 32 in columns 0 to 15: sixteen lit pixels, the last at (15,
    // 32).
    std::fill(memory.begin() + 512, memory.begin() + 528, char(0x01));
    const QImage edge = render_screen(geometry_of(128, 33), buffer);
    const QVector<QPoint> lit = lit_pixels(edge, 0xFFFFFF00u);
    QCOMPARE(lit.size(), 16);
    QCOMPARE(lit.last(), QPoint(15, 32));

    // A buffer shorter than the screen (or none) is background where it has no bytes.
    QCOMPARE(lit_pixels(render_screen(geometry_of(128, 32), QByteArray(3, char(0xFF))), 0xFFFFFF00u).size(),
             24);
    // Three 0xFF bytes, checked just above, light columns 0 to 2 over rows 0 to 7, 24 pixels. A
    // zero width and a width of 256 both give a null image, even with bytes enough.
    QVERIFY(render_screen(geometry_of(0, 32), QByteArray(512, '\0')).isNull());
    QVERIFY(render_screen(geometry_of(256, 32), QByteArray(1024, '\0')).isNull());
}

void test_screen_mirror::colours_are_opaque() {
    // The colours' top byte plays no part: a 0 there must not make the screen transparent.
    QByteArray buffer(512, '\0');
    buffer[0] = 0x01;
    // The foreground's top byte 0x00 and the background's 0x7F both come out as 0xFF.
    const QImage image = render_screen(geometry_of(128, 32, 0x00123456, 0x7F654321), buffer);
    QCOMPARE(image.pixel(0, 0), 0xFF123456u);
    QCOMPARE(image.pixel(1, 0), 0xFF654321u);
    QCOMPARE(image.pixel(127, 31), 0xFF654321u);
}

// The answer is 16 bytes: width and height as little-endian 16-bit values, one byte of bits per
// pixel, three unused bytes, then foreground and background as 32-bit values. Each expected count
// is the buffer's bytes over 128, rounded down.
void test_screen_mirror::geometry_answers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("chunks");
    const int wrong = int(screen_mirror::geometry_answer::wrong_length);
    const int refused = int(screen_mirror::geometry_answer::refused);
    const int taken = int(screen_mirror::geometry_answer::taken);
    QTest::newRow("128 x 32") << hex("8000 2000 01 000000 00FFFF00 00000000") << taken << 4;
    QTest::newRow("128 x 64") << hex("8000 4000 01 000000 00FFFF00 00000000") << taken << 8;
    // 128 × 33 is 528 bytes: four chunks, 16 bytes short of a fifth.
    QTest::newRow("128 x 33") << hex("8000 2100 01 000000 00FFFF00 00000000") << taken << 4;
    // 255 × 255 × 255 / 8 = 2072671 bytes, over 128 = 16192 chunks.
    QTest::newRow("255 x 255 x 255") << hex("FF00 FF00 FF 000000 00000000 00000000") << taken << 16192;
    QTest::newRow("15 bytes") << hex("8000 2000 01 000000 00FFFF00 000000") << wrong << 0;
    QTest::newRow("17 bytes") << hex("8000 2000 01 000000 00FFFF00 00000000 00") << wrong << 0;
    // 127 × 8 at one bit is 127 bytes, less than one 128-byte chunk.
    QTest::newRow("under one chunk") << hex("7F00 0800 01 000000 00000000 00000000") << refused << 0;
    QTest::newRow("width 0") << hex("0000 4000 01 000000 00000000 00000000") << refused << 0;
    QTest::newRow("height 256") << hex("8000 0001 01 000000 00000000 00000000") << refused << 0;
    QTest::newRow("no bits") << hex("8000 4000 00 000000 00000000 00000000") << refused << 0;
    QTest::newRow("65535 x 65535 x 255") << hex("FFFF FFFF FF 000000 00000000 00000000") << refused << 0;
}

// Any result but taken must leave the mirror with no chunks and not ready.
void test_screen_mirror::geometry_answers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    QFETCH(int, chunks);
    screen_mirror m;
    QCOMPARE(int(m.take_geometry(answer_of(20, answer))), result);
    QCOMPARE(m.chunks(), chunks);
    QCOMPARE(m.ready(), chunks > 0);
    if (chunks > 0) {
        // Buffer zero-filled to width × height × bits / 8 bytes, and the first request asks for
        // chunk 0, written as two little-endian bytes.
        QCOMPARE(m.buffer,
                 QByteArray(m.geometry.width * m.geometry.height * m.geometry.bits_per_pixel / 8, '\0'));
        QCOMPARE(m.request(), hex("0000"));
    }
}

// Geometry 128 × 64: eight chunks of 128 bytes, filled at the index that request() names.
void test_screen_mirror::chunks_fill_in_turn() {
    screen_mirror m;
    // Before a geometry there is nowhere to put a chunk.
    QVERIFY(!m.take_chunk(answer_of(21, QByteArray(128, 'x'))));
    QCOMPARE(m.take_geometry(answer_of(20, hex("8000 4000 01 000000 00FFFF00 00000000"))),
             screen_mirror::geometry_answer::taken);
    for (int i = 0; i < 7; ++i)
        QVERIFY(m.take_chunk(answer_of(21, QByteArray(128, char('a' + i)))));
    // After seven chunks the next index, 7, goes out low byte first.
    QCOMPARE(m.request(), hex("0700"));
    QVERIFY(!m.take_chunk(answer_of(21, QByteArray(127, 'z'))));
    QVERIFY(!m.take_chunk(answer_of(21, QByteArray(129, 'z'))));
    // A chunk of the wrong size is refused and leaves the index where it was.
    QCOMPARE(m.chunk, quint16(7));
    QVERIFY(m.take_chunk(answer_of(21, QByteArray(128, 'h'))));
    QCOMPARE(m.chunk, quint16(0)); // wrapped after the eighth
    QCOMPARE(m.buffer, QByteArray(128, 'a') + QByteArray(128, 'b') + QByteArray(128, 'c') +
                           QByteArray(128, 'd') + QByteArray(128, 'e') + QByteArray(128, 'f') +
                           QByteArray(128, 'g') + QByteArray(128, 'h'));
    QVERIFY(m.take_chunk(answer_of(21, QByteArray(128, 'A'))));
    // After the wrap a new chunk replaces only the first 128 bytes; byte 128 still holds the
    // second chunk's 'b'.
    QCOMPARE(m.buffer.left(129), QByteArray(128, 'A') + 'b');
}

// The label shows the 128 × 32 indicator at five times its size, 640 × 160.
void test_screen_mirror::panel_labels() {
    zod41_front_panel panel(nullptr);
    QCOMPARE(panel.size(), QSize(1058, 466));
    QCOMPARE(panel.minimumSize(), panel.maximumSize());
    QCOMPARE(panel.windowTitle(), QStringLiteral("Панель ЗОД-41М"));
    auto* label = panel.findChild<QLabel*>("Screen_Lb");
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(133, 82, 640, 160));
    QCOMPARE(panel.findChild<QPushButton*>("Delta_Btn")->geometry(), QRect(114, 295, 156, 120));
    // Starts black, the whole label.
    QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(640, 160));
    QCOMPARE(lit_pixels(shown, 0xFF000000u).size(), 640 * 160);

    // Every indicator pixel is a 5 x 5 block.
    QByteArray buffer(512, '\0');
    // Row 10 lies in band 1 (rows 8 to 15) as bit 2, hence offset 128 + 3 and 0x04; scaled by 5 it
    // fills x 15 to 19, y 50 to 54.
    buffer[3 + 128] = 0x04; // (3, 10)
    panel.set_screen(render_screen(geometry_of(128, 32, 0xFFFFFF, 0x000000), buffer));
    shown = label->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(640, 160));
    QCOMPARE(lit_pixels(shown, 0xFFFFFFFFu), [] {
        QVector<QPoint> block;
        for (int y = 50; y < 55; ++y)
            for (int x = 15; x < 20; ++x)
                block << QPoint(x, y);
        return block;
    }());

    zod72_03_front_panel console(nullptr);
    QCOMPARE(console.size(), QSize(379, 755));
    QCOMPARE(console.minimumSize(), console.maximumSize());
    QCOMPARE(console.windowTitle(), QStringLiteral("Пульт ЗОД-72-03П"));
    auto* screen = console.findChild<QLabel*>("Screen_Lb");
    QCOMPARE(screen->geometry(), QRect(62, 91, 255, 128));
    const QImage start = screen->pixmap(Qt::ReturnByValue).toImage();
    // 255 / 2 rounds down to 127 rows.
    QCOMPARE(start.size(), QSize(255, 127)); // 128 x 64 kept at 2 : 1
    QCOMPARE(lit_pixels(start, 0xFF000000u).size(), 255 * 127);
}

void test_screen_mirror::pictures_have_their_screen_under_the_label_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QRect>("screen");
    QTest::newRow("zod41m") << ":/ZOD41M/images/ZOD41M/front_panel.bmp" << QRect(133, 82, 640, 160);
    QTest::newRow("zod72_03") << ":/ZOD-72-03P/images/ZOD72-03P/front_panel.png" << QRect(62, 91, 255, 128);
}

// Pixels are compared without their alpha byte, and QRect's right and bottom are inclusive, so the
// loop covers exactly 640 × 160 or 255 × 128 pixels.
void test_screen_mirror::pictures_have_their_screen_under_the_label() {
    // The drawn glass fills the label's rectangle exactly: black inside, the bezel right around it.
    QFETCH(QString, picture);
    QFETCH(QRect, screen);
    const QImage image(picture);
    QVERIFY(!image.isNull());
    for (int y = screen.top(); y <= screen.bottom(); ++y)
        for (int x = screen.left(); x <= screen.right(); ++x)
            QVERIFY2((image.pixel(x, y) & 0xFFFFFFu) == 0,
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    // One pixel outside the label on every side must not be black.
    const QRect ring = screen.adjusted(-1, -1, 1, 1);
    for (int x = ring.left(); x <= ring.right(); ++x)
        QVERIFY((image.pixel(x, ring.top()) & 0xFFFFFFu) != 0 &&
                (image.pixel(x, ring.bottom()) & 0xFFFFFFu) != 0);
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        QVERIFY((image.pixel(ring.left(), y) & 0xFFFFFFu) != 0 &&
                (image.pixel(ring.right(), y) & 0xFFFFFFu) != 0);
}

// Each row's expected label and Delta button geometry after the given resize.
void test_screen_mirror::resize_ratios_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("delta");
    QTest::newRow("as designed") << QSize(1058, 466) << QRect(133, 82, 640, 160) << QRect(114, 295, 156, 120);
    QTest::newRow("larger: ratio 0") << QSize(2116, 932) << QRect(133, 82, 640, 160)
                                     << QRect(114, 295, 156, 120);
    QTest::newRow("wider only: ratio 0")
        << QSize(1059, 400) << QRect(133, 82, 640, 160) << QRect(114, 295, 156, 120);
    // The half row halves every designed value and rounds down, e.g. 133 → 66 and 295 → 147; the
    // wider-only row lowers the height to 400 and still keeps the designed geometry.
    QTest::newRow("half") << QSize(529, 233) << QRect(66, 41, 320, 80) << QRect(57, 147, 78, 60);
}

void test_screen_mirror::resize_ratios() {
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(QRect, delta);
    zod41_front_panel panel(nullptr);
    // The event is delivered synchronously to a panel that was never shown, so only the panel's
    // own resize handling moves the label and button.
    QResizeEvent event(size, panel.size());
    QCoreApplication::sendEvent(&panel, &event);
    QCOMPARE(panel.findChild<QLabel*>("Screen_Lb")->geometry(), screen);
    QCOMPARE(panel.findChild<QPushButton*>("Delta_Btn")->geometry(), delta);
}

QTEST_MAIN(test_screen_mirror)
#include "test_screen_mirror.moc"
