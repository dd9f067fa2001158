#pragma once

#include "core/packet.h"
#include "core/wire.h"

#include <QByteArray>
#include <QImage>

namespace __zrb_m_gui {

#pragma pack(push, 1)
// Answer 20.
struct screen_geometry {
    quint16 width = 0;
    quint16 height = 0;
    quint8 bits_per_pixel = 0;
    quint8 unused[3] = {0, 0, 0};
    quint32 foreground = 0; // 0xRRGGBB
    quint32 background = 0;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(screen_geometry, 16);

// An indicator's screen as the GUI modules mirror it: the geometry (answer 20), the page-organised
// 1-bit buffer filled in 128-byte chunks (answer 21) and the chunk to ask for next. The buffer
// exists only once a geometry was taken, so chunks before it are dropped.
struct screen_mirror {
    static constexpr int chunk_size = 128;
    // The rendering addresses rows and columns within a byte's range.
    static constexpr int max_side = 255;

    enum class geometry_answer { wrong_length, refused, taken };

    // A 16-byte answer of a screen of 1..255 x 1..255 pixels holding at least one chunk becomes
    // the geometry, with a zeroed buffer and the chunk index back at 0.
    geometry_answer take_geometry(const command_data& answer);
    // A 128-byte answer goes to the expected chunk, and the index moves on (wrapping). False, and
    // nothing changed, for other lengths or before a geometry.
    bool take_chunk(const command_data& answer);

    bool ready() const { return !buffer.isEmpty(); }
    int chunks() const { return ready() ? buffer.size() / chunk_size : 0; }
    // Payload of command 21: the chunk index, little-endian.
    QByteArray request() const;
    QImage image() const;

    screen_geometry geometry;
    QByteArray buffer;
    quint16 chunk = 0;
};

// The screen picture: background everywhere, foreground where the buffer's bit is set (byte
// x + width * (y / 8), bit y % 8). Pixels whose byte lies past the buffer stay background; colours
// are opaque whatever the top byte says. A null image for an empty or oversized screen.
QImage render_screen(const screen_geometry& geometry, const QByteArray& buffer);

} // namespace __zrb_m_gui
