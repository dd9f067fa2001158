// Draws the program's pictures (indicator front panels, key faces, icons) into a directory.
// Run at build time; it needs no display and no fonts: letters are drawn as strokes.
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <cstdio>

namespace {

// Letters on a 4 x 6 grid, each a set of polylines; a single point is a dot.
using stroke = QVector<QPointF>;
using glyph = QVector<stroke>;

// The table is built once, on the first call, through the static lambda. Characters without an
// entry get an empty glyph from value(), so they draw nothing but still take a full advance.
const QHash<QChar, glyph>& glyphs() {
    static const QHash<QChar, glyph> table = [] {
        QHash<QChar, glyph> g;
        // The closed rectangle of the full 4 x 6 cell, shared by 0, 8 and O.
        const stroke box = {{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}};
        g['0'] = {box, {{4, 0}, {0, 6}}};
        g['1'] = {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}};
        g['2'] = {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 6}, {4, 6}}};
        g['3'] = {{{0, 0}, {4, 0}, {4, 6}, {0, 6}}, {{1, 3}, {4, 3}}};
        g['4'] = {{{0, 0}, {0, 3}, {4, 3}}, {{4, 0}, {4, 6}}};
        g['5'] = {{{4, 0}, {0, 0}, {0, 3}, {4, 3}, {4, 6}, {0, 6}}};
        g['6'] = {{{4, 0}, {0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}}};
        g['7'] = {{{0, 0}, {4, 0}, {1.5, 6}}};
        g['8'] = {box, {{0, 3}, {4, 3}}};
        g['9'] = {{{4, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 6}, {0, 6}}};
        g['A'] = {{{0, 6}, {0, 2}, {2, 0}, {4, 2}, {4, 6}}, {{0, 4}, {4, 4}}};
        g['B'] = {{{0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}},
                  {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}}};
        g['C'] = {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}};
        g['D'] = {{{0, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0, 6}, {0, 0}}};
        g['E'] = {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
        g['F'] = {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}};
        g['M'] = {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}};
        g['N'] = {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
        g['O'] = {box};
        g['P'] = {{{0, 6}, {0, 0}, {4, 0}, {4, 3}, {0, 3}}};
        g['R'] = {{{0, 6}, {0, 0}, {4, 0}, {4, 3}, {0, 3}}, {{2, 3}, {4, 6}}};
        // S is drawn exactly like 5.
        g['S'] = g['5'];
        g['T'] = {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}};
        g['U'] = {{{0, 0}, {0, 6}, {4, 6}, {4, 0}}};
        g['W'] = {{{0, 0}, {1, 6}, {2, 3}, {3, 6}, {4, 0}}};
        g['X'] = {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}};
        g['Y'] = {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}};
        g['Z'] = {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
        g['-'] = {{{0.5, 3}, {3.5, 3}}};
        // A one-point stroke: draw_text draws it as a round-capped point, so its size is the pen
        // width.
        g['.'] = {{{2, 6}}};
        g['>'] = {{{0, 1}, {4, 3}, {0, 5}}};
        g['<'] = {{{4, 1}, {0, 3}, {4, 5}}};
        g[' '] = {};
        return g;
    }();
    return table;
}

constexpr qreal advance_units = 6.0; // 4 of glyph, 2 of gap

qreal text_width(const QString& text, qreal height) {
    // Every letter takes 6 units, but the last gap of 2 is dropped, and the total is scaled by
    // height / 6. For example, "ABS" at 30 px is (3 * 6 - 2) * 5 = 80 px wide. Empty text is 0.
    return text.isEmpty() ? 0 : (text.size() * advance_units - 2) * height / 6.0;
}

// Draws `text` with its top-left corner at `origin`, letters `height` pixels tall.
void draw_text(QPainter& p, const QString& text, QPointF origin, qreal height, const QColor& colour,
               qreal width) {
    // Converts grid units to pixels: 18 px letters give 3 px per unit.
    const qreal unit = height / 6.0;
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The caller's pen and brush come back at restore, so drawing text leaves the painter as it
    // was.
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    qreal x = origin.x();
    for (const QChar c : text) {
        // toUpper lets lower-case text use the capital glyphs.
        for (const stroke& s : glyphs().value(c.toUpper())) {
            if (s.size() == 1) {
                p.drawPoint(QPointF(x + s[0].x() * unit, origin.y() + s[0].y() * unit));
                continue;
            }
            // A polyline becomes one open path starting at its first point; with no brush, only
            // its line is stroked.
            QPainterPath path(QPointF(x + s[0].x() * unit, origin.y() + s[0].y() * unit));
            for (int i = 1; i < s.size(); ++i)
                path.lineTo(x + s[i].x() * unit, origin.y() + s[i].y() * unit);
            p.drawPath(path);
        }
        // Advances 6 units per character, blanks and unknown characters included, which matches
        // text_width.
        x += advance_units * unit;
    }
    p.restore();
}

void draw_text_centred(QPainter& p, const QString& text, const QRectF& box, qreal height,
                       const QColor& colour, qreal width) {
    // Centres the measured width and the letter height on the box. For example, "ABS" (80 px at
    // 30) in the 148 x 113 key at (3, 3) starts at x 77 - 40 = 37 and y 59.5 - 15 = 44.5.
    const QPointF origin(box.center().x() - text_width(text, height) / 2, box.center().y() - height / 2);
    draw_text(p, text, origin, height, colour, width);
}

void draw_body(QPainter& p, const QRectF& area, const QColor& top, const QColor& bottom, qreal radius) {
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(160), 2));
    p.setBrush(g);
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius, radius);
    p.setPen(QPen(top.lighter(150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(area.adjusted(8, 8, -8, -8), radius * 0.6, radius * 0.6);
}

void draw_slot(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(0x12, 0x14, 0x17), 2));
    p.setBrush(QColor(0x24, 0x27, 0x2c));
    // Grows the rectangle by 4 px each way, so a dark border shows around a button laid exactly on
    // r.
    p.drawRoundedRect(r.adjusted(-4, -4, 4, 4), 10, 10);
}

enum class mark { none, up, down, delta };

// A key face filling the whole picture: raised grey key with a label or a symbol.
QImage draw_key(int w, int h, const QString& label, mark symbol, qreal letter_h) {
    QImage img(w, h, QImage::Format_RGB32);
    // The fill is the slot colour, so the corners outside the rounded key blend into the recess.
    img.fill(QColor(0x24, 0x27, 0x2c));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF key(3, 3, w - 6, h - 6);
    QLinearGradient g(key.topLeft(), key.bottomLeft());
    g.setColorAt(0, QColor(0xe4, 0xe6, 0xe9));
    g.setColorAt(0.5, QColor(0xc6, 0xca, 0xcf));
    g.setColorAt(1, QColor(0x9c, 0xa1, 0xa8));
    p.setPen(QPen(QColor(0x4a, 0x4e, 0x55), 2));
    p.setBrush(g);
    p.drawRoundedRect(key, 12, 12);
    p.setPen(QPen(QColor(0xf6, 0xf7, 0xf8), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(key.adjusted(5, 5, -5, -5), 8, 8);
    const QColor ink(0x26, 0x2a, 0x30);
    const QPointF c = key.center();
    // Takes the symbol size from the shorter side: the 155 x 119 delta key gets s = 119 * 0.22 ≈
    // 26.2 px.
    const qreal s = qMin(w, h) * 0.22;
    QPolygonF triangle;
    switch (symbol) {
    case mark::up:
        // The apex is s above the centre; the base is 0.7 s below and 2.2 s wide.
        triangle << QPointF(c.x(), c.y() - s) << QPointF(c.x() + s * 1.1, c.y() + s * 0.7)
                 << QPointF(c.x() - s * 1.1, c.y() + s * 0.7);
        break;
    case mark::down:
        triangle << QPointF(c.x(), c.y() + s) << QPointF(c.x() + s * 1.1, c.y() - s * 0.7)
                 << QPointF(c.x() - s * 1.1, c.y() - s * 0.7);
        break;
    case mark::delta:
        triangle << QPointF(c.x(), c.y() - s * 1.2) << QPointF(c.x() + s * 1.25, c.y() + s)
                 << QPointF(c.x() - s * 1.25, c.y() + s);
        break;
    case mark::none:
        break;
    }
    // The delta is a 5 px outline; up and down are filled; none draws no triangle.
    if (symbol == mark::delta) {
        p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(triangle);
    } else if (symbol != mark::none) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(triangle);
    }
    // Keys with only a symbol pass an empty label and letter height 0, so they get no text.
    if (!label.isEmpty())
        draw_text_centred(p, label, key, letter_h, ink, 4);
    return img;
}

// A screen window: a dark bezel around the glass, the glass exactly `glass` (the dialogs lay their
// screen label over it pixel for pixel), black like a screen that shows nothing.
void draw_screen_window(QPainter& p, const QRect& glass) {
    p.save();
    p.setPen(QPen(QColor(0x0a, 0x0b, 0x0d), 2));
    QLinearGradient bezel(glass.topLeft(), glass.bottomLeft());
    bezel.setColorAt(0, QColor(0x1a, 0x1c, 0x20));
    bezel.setColorAt(1, QColor(0x2c, 0x2f, 0x35));
    p.setBrush(bezel);
    // The bezel reaches 14 px beyond the glass on every side.
    p.drawRoundedRect(QRectF(glass).adjusted(-14, -14, 14, 14), 9, 9);
    // Antialiasing is turned off so the black glass covers whole pixels exactly at `glass`;
    // restore brings it back.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.fillRect(glass, Qt::black);
    p.restore();
}

// Where the zod41m panel's dialog puts its screen label and key buttons.
const QRect zod41m_screen(133, 82, 640, 160);
// Three wide keys sit under the screen and three narrow ones in a column to its right; each gets a
// recess in the panel.
const QRect zod41m_keys[] = {
    {114, 295, 156, 120}, // delta
    {318, 295, 155, 120}, // abs
    {521, 295, 155, 120}, // zero
    {850, 82, 123, 84},   // menu
    {850, 196, 123, 84},  // up
    {850, 310, 123, 84},  // down
};
const QRect zod72_03_screen(62, 91, 255, 128);

QImage zod41m_panel() {
    // Opaque RGB32: the fill colour shows in the corners outside the rounded body.
    QImage img(1058, 468, QImage::Format_RGB32);
    img.fill(QColor(0x30, 0x33, 0x38));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw_body(p, QRectF(0, 0, 1058, 468), QColor(0x3b, 0x3f, 0x46), QColor(0x22, 0x25, 0x2a), 22);
    draw_text(p, QStringLiteral("ZOD-41M"), QPointF(34, 26), 18, QColor(0xd8, 0xdb, 0xe0), 2.6);
    draw_screen_window(p, zod41m_screen);
    // A recess under each key button.
    for (const QRect& key : zod41m_keys)
        draw_slot(p, key);
    // Power lamp.
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 2));
    p.setBrush(QColor(0x2e, 0xc8, 0x4a));
    // A green lamp of radius 9 at the lower right, with its label starting 22 px to its right.
    p.drawEllipse(QPointF(872, 432), 9, 9);
    draw_text(p, QStringLiteral("PWR"), QPointF(894, 425), 14, QColor(0xb0, 0xb4, 0xba), 2);
    return img;
}

QImage zod72_03_panel() {
    // ARGB with a transparent fill, so the PNG keeps transparent corners outside the rounded body.
    QImage img(379, 755, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw_body(p, QRectF(0, 0, 379, 755), QColor(0x36, 0x44, 0x55), QColor(0x1d, 0x25, 0x30), 26);
    draw_text(p, QStringLiteral("ZOD 72-03"), QPointF(30, 30), 18, QColor(0xdc, 0xe2, 0xea), 2.6);
    draw_screen_window(p, zod72_03_screen);
    // Fifteen labels laid out on a 3-column grid of five rows, read left to right.
    const QStringList keys = {"1", "2", "3", "4", "5",   "6",    "7",  "8",
                              "9", "-", "0", ".", "ESC", "MENU", "ENT"};
    const qreal kw = 95, kh = 70, gap = 21, left = 26, top = 282;
    for (int i = 0; i < keys.size(); ++i) {
        // Columns step 116 px (95 + 21) and rows 86 px (70 + 16). For example, key 13, MENU, sits
        // in column 1, row 4, at (142, 626).
        const QRectF r(left + (i % 3) * (kw + gap), top + (i / 3) * (kh + 16), kw, kh);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // Indices 12 to 14 are ESC, MENU and ENT, drawn orange; the rest are grey.
        const bool function_key = i >= 12;
        g.setColorAt(0, function_key ? QColor(0xf0, 0xb4, 0x4c) : QColor(0xe8, 0xea, 0xed));
        g.setColorAt(1, function_key ? QColor(0xc2, 0x80, 0x24) : QColor(0xa8, 0xae, 0xb5));
        p.setPen(QPen(QColor(0x14, 0x18, 0x1e), 2));
        p.setBrush(g);
        p.drawRoundedRect(r, 9, 9);
        // Multi-letter labels use 16 px letters, so MENU at (4 * 6 - 2) * 16 / 6 ≈ 58.7 px fits
        // the 95 px key; single characters use 24 px.
        draw_text_centred(p, keys[i], r, keys[i].size() > 1 ? 16 : 24, QColor(0x22, 0x26, 0x2c), 3);
    }
    return img;
}

QImage calculator_icon() {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 2, 0, 62);
    g.setColorAt(0, QColor(0x5a, 0x62, 0x6e));
    g.setColorAt(1, QColor(0x2e, 0x33, 0x3a));
    p.setPen(QPen(QColor(0x1c, 0x1f, 0x24), 1.5));
    p.setBrush(g);
    // The calculator body is 48 x 60, centred across the 64 px icon from x 8 to 56.
    p.drawRoundedRect(QRectF(8, 2, 48, 60), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb8, 0xd8, 0xb0));
    p.drawRoundedRect(QRectF(13, 7, 38, 13), 2, 2);
    // "12" at height 8 is (12 - 2) * 8 / 6 ≈ 13.3 px wide, so starting at x 36 it ends at about
    // 49.3, inside the display that ends at 51.
    draw_text(p, QStringLiteral("12"), QPointF(36, 9.5), 8, QColor(0x26, 0x3a, 0x22), 1.4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // A 4 x 4 key grid stepping 10 px across and 9.5 px down; the right column (c == 3) is
            // orange.
            const bool op = c == 3;
            p.setBrush(op ? QColor(0xf0, 0x9a, 0x2c) : QColor(0xe2, 0xe5, 0xe9));
            p.drawRoundedRect(QRectF(13 + c * 10, 24 + r * 9.5, 8, 7.5), 1.5, 1.5);
        }
    return img;
}

QImage program_icon() {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(0x3c, 0x8d, 0xd8));
    g.setColorAt(1, QColor(0x1b, 0x4f, 0x8c));
    p.setPen(QPen(QColor(0x12, 0x36, 0x60), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // "ZRB" at 18 px is (18 - 2) * 3 = 48 px wide, which leaves 6 px on each side in the 60 px
    // square.
    draw_text_centred(p, QStringLiteral("ZRB"), QRectF(2, 2, 60, 60), 18, Qt::white, 3.2);
    return img;
}

bool save(const QImage& image, const QString& path, const char* format) {
    // mkpath first creates the whole chain of missing directories, so each picture's subdirectory
    // under the output directory exists before the save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The format is passed explicitly; a failed write is reported on stderr with its path and
    // returns false.
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // Requires exactly one argument, the output directory; otherwise it prints usage and exits
    // with code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    // fromLocal8Bit decodes the argument in the platform's local encoding.
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString zod41m = out + QStringLiteral("/images/ZOD41M/");
    // &= keeps going after a failure, so every picture is still attempted; any failure makes the
    // exit code 1.
    bool ok = true;
    ok &= save(zod41m_panel(), zod41m + "front_panel.bmp", "BMP");
    ok &= save(draw_key(155, 119, QString(), mark::delta, 0), zod41m + "delta_btn.bmp", "BMP");
    ok &= save(draw_key(154, 119, QStringLiteral("ABS"), mark::none, 30), zod41m + "abs_btn.bmp", "BMP");
    ok &= save(draw_key(154, 119, QStringLiteral(">0<"), mark::none, 30), zod41m + "zero_btn.bmp", "BMP");
    ok &= save(draw_key(122, 83, QString(), mark::up, 0), zod41m + "up_btn.bmp", "BMP");
    ok &= save(draw_key(122, 83, QString(), mark::down, 0), zod41m + "down_btn.bmp", "BMP");
    ok &= save(draw_key(122, 83, QStringLiteral("MENU"), mark::none, 20), zod41m + "menu_btn.bmp", "BMP");
    ok &= save(zod72_03_panel(), out + "/images/ZOD72-03P/front_panel.png", "PNG");
    ok &= save(calculator_icon(), out + "/images/Icons/calculator.png", "PNG");
    ok &= save(program_icon(), out + "/icon.png", "PNG");
    return ok ? 0 : 1;
}
