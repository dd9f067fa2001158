#pragma once

#include <QByteArray>
#include <QtGlobal>

// The serial frame: [address][0x2B][0x01][packet][CRC-16/MODBUS low][high].
namespace serial_frame {

constexpr quint8 function_code = 0x2B;
constexpr quint8 sub_code = 0x01;
constexpr unsigned max_packet = 252; // the largest packet a request frame carries
constexpr int max_read = 256;        // one read; a 256-byte read never passes the length test

quint16 crc16(const quint8* data, int length);
QByteArray build(quint8 address, const quint8* packet, unsigned length);
// Checks one read of `n` bytes; a valid frame with a packet has it copied to `area`
// (which is left untouched otherwise). Returns the packet length, 0 when not valid.
int parse(const quint8* buf, int n, quint8 address, quint8* area);

} // namespace serial_frame
