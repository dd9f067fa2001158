#pragma once

#include <QByteArray>
#include <QtGlobal>

// The device's end of the link frames.
//   serial frame (serial line, TCP protocol 0): [address][0x2B][0x01][packet][CRC-16 low][high]
//   TCP protocol 1: [transaction BE16][protocol 0 BE16][length BE16][address][0x2B][0x01][packet]
//     where a request's length counts the whole frame (packet + 9) and an answer's counts the
//     bytes after the length field (packet + 3).
namespace zrb_sim {

constexpr quint8 default_address = 247;

namespace frame {
QByteArray serial(quint8 address, const QByteArray& packet);
QByteArray tcp_answer(quint16 transaction, quint8 address, const QByteArray& packet);
QByteArray tcp_request(quint16 transaction, quint8 address, const QByteArray& packet);
} // namespace frame

// Cuts the request frames out of a byte stream that may bring them split or merged.
//
// Protocol 1 frames carry their length. A serial frame does not, but the packet inside does
// (a count byte, then records that each start with their length): the splitter walks the
// records to find where the frame should end and checks the CRC there. When the records do
// not add up (a malformed packet), the first position where the CRC matches ends the frame,
// and the device then counts the packet as malformed. Bytes that start no frame are skipped
// up to the next [x][0x2B][0x01]; a frame that stays incomplete is given up when the servers
// see a pause in the input.
class frame_splitter {
public:
    struct request {
        quint8 address = 0;
        quint16 transaction = 0; // protocol 1 only
        QByteArray packet;
    };

    explicit frame_splitter(int protocol) : protocol_(protocol) {}

    void feed(const QByteArray& bytes) { buffer_ += bytes; }
    // The next complete frame; false when none is complete yet. With `final` (no more bytes came
    // for a while) an incomplete frame is given up instead of waited for.
    bool next(request& out, bool final = false);

    int buffered() const { return buffer_.size(); }
    int malformed() const { return malformed_; } // stretches of input dropped

private:
    enum class cut { frame, more, bad };
    cut examine_serial(int& length, bool final) const;
    int crc_end(int limit) const;
    void resync();

    int protocol_;
    QByteArray buffer_;
    int malformed_ = 0;
    bool dropping_ = false;
};

} // namespace zrb_sim
