/*
 * Mirrors a device's screen as a picture. take_geometry checks a geometry answer, stores it and
 * allocates a zeroed buffer with the chunk index reset. take_chunk copies each 128-byte answer to
 * the slot that index names and moves it on, and request encodes the index for the next query.
 * render_screen draws the buffer. A geometry must come first, because chunks are dropped while the
 * buffer is empty.
 */
#include "modules/gui_zod41m/screen_mirror.h"

#include <cstring>

namespace __zrb_m_gui {

screen_mirror::geometry_answer screen_mirror::take_geometry(const command_data& answer) {
    screen_geometry g;
    if (!take_block(answer, g))
        return geometry_answer::wrong_length;
    // Counted in 64 bits: a device may send any three numbers.
    const qint64 bits = qint64(g.width) * g.height * g.bits_per_pixel;
    // Example: 128 x 64 at 1 bit is 8192 bits, so 1024 bytes and 8 chunks. Anything under 1024
    // bits could not hold one whole chunk.
    if (g.width < 1 || g.width > max_side || g.height < 1 || g.height > max_side || g.bits_per_pixel < 1 ||
        bits < 8 * chunk_size)
        return geometry_answer::refused;
    geometry = g;
    buffer = QByteArray(int(bits / 8), '\0');
    chunk = 0;
    return geometry_answer::taken;
}

bool screen_mirror::take_chunk(const command_data& answer) {
    if (answer.length != chunk_size || !answer.data || chunks() == 0 || chunk >= chunks())
        return false;
    std::memcpy(buffer.data() + chunk * chunk_size, answer.data, chunk_size);
    // The index wraps: with 8 chunks, chunk 7 is followed by chunk 0 again, so the screen is
    // fetched over and over.
    chunk = quint16((chunk + 1) % chunks());
    return true;
}

QByteArray screen_mirror::request() const {
    // Example: chunk 258 goes out as the bytes 0x02, 0x01.
    const char payload[2] = {char(chunk & 0xFF), char(chunk >> 8)};
    return QByteArray(payload, 2);
}

QImage screen_mirror::image() const {
    return render_screen(geometry, buffer);
}

QImage render_screen(const screen_geometry& geometry, const QByteArray& buffer) {
    const int width = geometry.width, height = geometry.height;
    if (width < 1 || height < 1 || width > screen_mirror::max_side || height > screen_mirror::max_side)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    // Only the low 24 bits of each colour are kept, and the alpha is forced to opaque.
    const QRgb foreground = 0xFF000000u | (geometry.foreground & 0xFFFFFFu);
    image.fill(0xFF000000u | (geometry.background & 0xFFFFFFu));
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    const int size = buffer.size();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each byte holds 8 vertical pixels of one column. Example: for width 128 and y = 10, the
        // band starts at byte 128 and the pixel is bit 1 << 2.
        const int band = width * (y / 8);
        const uchar bit = uchar(1u << (y % 8));
        // A height that is no multiple of 8 leaves the last band short.
        const int columns = qMin(width, size - band);
        for (int x = 0; x < columns; ++x)
            if (bytes[band + x] & bit)
                line[x] = foreground;
    }
    return image;
}

} // namespace __zrb_m_gui
