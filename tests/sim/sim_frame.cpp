/*
 * Wraps packets in link frames and cuts a stream of received bytes back into requests. A serial
 * frame is address, function code, sub code, packet and a CRC16 sent low byte first; a TCP frame
 * is a 9-byte header with big-endian transaction and length fields, then the packet.
 * frame_splitter keeps received bytes in a buffer, and next either takes one complete request off
 * its front, waits for more bytes, or drops bytes that cannot start a frame and counts them as
 * malformed. With final set, no more bytes are expected, so partial frames are given up.
 */
#include "tests/sim/sim_frame.h"

#include "link/serial_frame.h"

namespace zrb_sim {

namespace {

constexpr int max_packet = 255;
// Address, function code and sub code before the packet; two CRC bytes after it.
constexpr int max_serial_frame = max_packet + 5;
// Two transaction bytes, two zero bytes, two length bytes, address, function code and sub code.
constexpr int tcp_header = 9;

quint16 crc_of(const QByteArray& b, int length) {
    return serial_frame::crc16(reinterpret_cast<const quint8*>(b.constData()), length);
}

QByteArray tcp_frame(quint16 transaction, quint16 length_field, quint8 address, const QByteArray& packet) {
    QByteArray f;
    f.reserve(tcp_header + packet.size());
    f.append(char(transaction >> 8));
    f.append(char(transaction & 0xFF));
    f.append('\0');
    f.append('\0');
    f.append(char(length_field >> 8));
    f.append(char(length_field & 0xFF));
    f.append(char(address));
    f.append(char(serial_frame::function_code));
    f.append(char(serial_frame::sub_code));
    f.append(packet);
    return f;
}

} // namespace

namespace frame {

QByteArray serial(quint8 address, const QByteArray& packet) {
    QByteArray f;
    f.reserve(packet.size() + 5);
    f.append(char(address));
    f.append(char(serial_frame::function_code));
    f.append(char(serial_frame::sub_code));
    f.append(packet);
    // The CRC covers address, both codes and the packet.
    const quint16 crc = crc_of(f, f.size());
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

QByteArray tcp_answer(quint16 transaction, quint8 address, const QByteArray& packet) {
    // Answers count only the bytes after the length field: address, the two codes and the packet.
    return tcp_frame(transaction, quint16(packet.size() + 3), address, packet);
}

QByteArray tcp_request(quint16 transaction, quint8 address, const QByteArray& packet) {
    // Requests count the whole frame, header included, which is how next reads protocol-1 lengths.
    return tcp_frame(transaction, quint16(packet.size() + tcp_header), address, packet);
}

} // namespace frame

// Finds the shortest prefix, at most limit bytes, whose last two bytes are the CRC of the rest; 6
// is the least a frame can be (three header bytes, the count, two CRC bytes). 0 when none fits.
int frame_splitter::crc_end(int limit) const {
    const int n = qMin(buffer_.size(), limit);
    for (int k = 6; k <= n; ++k) {
        const quint16 crc = crc_of(buffer_, k - 2);
        if (quint8(buffer_[k - 2]) == (crc & 0xFF) && quint8(buffer_[k - 1]) == (crc >> 8))
            return k;
    }
    return 0;
}

frame_splitter::cut frame_splitter::examine_serial(int& length, bool final) const {
    const auto* b = reinterpret_cast<const quint8*>(buffer_.constData());
    const int n = buffer_.size();
    if ((n >= 2 && b[1] != serial_frame::function_code) || (n >= 3 && b[2] != serial_frame::sub_code))
        return cut::bad;
    if (n < 4)
        return final ? cut::bad : cut::more;
    // Walk the records to the end the packet claims.
    enum { complete, incomplete, broken } walk = complete;
    const int count = b[3];
    int pos = 4;
    for (int i = 0; i < count && walk == complete; ++i) {
        if (pos >= n)
            walk = incomplete;
        else if (b[pos] < 3 || pos + b[pos] - 3 > max_packet)
            walk = broken;
        else
            pos += b[pos];
    }
    // The two CRC bytes must follow the records.
    if (walk == complete && pos + 2 > n)
        walk = incomplete;
    if (walk == complete) {
        const quint16 crc = crc_of(buffer_, pos);
        if (b[pos] == (crc & 0xFF) && b[pos + 1] == (crc >> 8)) {
            length = pos + 2;
            return cut::frame;
        }
    }
    if (walk == incomplete && !final)
        return cut::more;
    // The records do not add up (or the CRC fails): the first place where a CRC fits ends the frame.
    length = crc_end(max_serial_frame);
    if (length > 0)
        return cut::frame;
    // Broken records may still be followed by a fitting CRC, so more bytes are awaited while the
    // buffer is shorter than the largest frame.
    if (walk == broken && !final && n < max_serial_frame)
        return cut::more;
    return cut::bad;
}

void frame_splitter::resync() {
    if (!dropping_)
        ++malformed_; // one count per stretch of bytes that held no frame
    dropping_ = true;
    buffer_.remove(0, 1);
    // Skip to the next byte that may start a frame.
    while (!buffer_.isEmpty()) {
        const int n = buffer_.size();
        // A byte may start a frame when the next two bytes, where present, are the function code
        // and the sub code.
        const bool fits = (n < 2 || quint8(buffer_[1]) == serial_frame::function_code) &&
                          (n < 3 || quint8(buffer_[2]) == serial_frame::sub_code);
        if (fits)
            break;
        buffer_.remove(0, 1);
    }
    // Once the buffer is empty, the next bad bytes start a new stretch and are counted again.
    if (buffer_.isEmpty())
        dropping_ = false;
}

bool frame_splitter::next(request& out, bool final) {
    while (!buffer_.isEmpty()) {
        if (protocol_ == 1) {
            if (buffer_.size() < 6) {
                if (!final)
                    return false;
                ++malformed_;
                buffer_.clear();
                return false;
            }
            // The protocol-1 length field is the whole frame length, big-endian, from 9 to 264.
            const int length = (quint8(buffer_[4]) << 8) | quint8(buffer_[5]);
            if (length < tcp_header || length > tcp_header + max_packet) {
                // Nothing to resynchronise on: drop what is buffered.
                ++malformed_;
                buffer_.clear();
                return false;
            }
            if (buffer_.size() < length) {
                if (!final)
                    return false;
                ++malformed_;
                buffer_.clear();
                return false;
            }
            const QByteArray f = buffer_.left(length);
            buffer_.remove(0, length);
            // A frame with wrong codes is dropped as malformed and the next one is examined.
            if (quint8(f[7]) != serial_frame::function_code || quint8(f[8]) != serial_frame::sub_code) {
                ++malformed_;
                continue;
            }
            out.transaction = quint16((quint8(f[0]) << 8) | quint8(f[1]));
            out.address = quint8(f[6]);
            out.packet = f.mid(tcp_header);
            return true;
        }
        int length = 0;
        switch (examine_serial(length, final)) {
        case cut::more:
            return false;
        case cut::bad:
            resync();
            continue;
        case cut::frame:
            out.transaction = 0;
            out.address = quint8(buffer_[0]);
            // The packet lies between three header bytes and two CRC bytes, so it is length minus
            // 5 long.
            out.packet = buffer_.mid(3, length - 5);
            buffer_.remove(0, length);
            // A good frame ends any stretch of dropped bytes.
            dropping_ = false;
            return true;
        }
    }
    return false;
}

} // namespace zrb_sim
