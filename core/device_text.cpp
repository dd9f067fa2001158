/*
 * Converts between QString and the device's fixed-size byte fields. Reading takes the bytes up to
 * the first zero and decodes them as UTF-8 or Windows-1251. Writing encodes the text, trims it to
 * fit the field and zero-fills the rest. Both encodings share one writer, put. The Windows-1251
 * codec is looked up once and shared by both directions.
 */
#include "core/device_text.h"

#include <QTextCodec>
#include <cstring>

namespace device_text {

namespace {

QTextCodec* codec_1251() {
    // A function-local static, so the codec is looked up on first use only.
    static QTextCodec* const codec = QTextCodec::codecForName("windows-1251");
    return codec;
}

int put(const QByteArray& bytes, quint8* field, int size, bool terminated) {
    if (!field || size <= 0)
        return 0;
    // For example, a terminated field of size 16 takes at most 15 text bytes, and byte 15 keeps
    // the zero from the memset.
    const int room = terminated ? size - 1 : size;
    const int n = qMax(0, qMin(room, bytes.size()));
    // The whole field is zeroed first, so a shorter text leaves none of the old bytes behind.
    std::memset(field, 0, size_t(size));
    if (n > 0)
        std::memcpy(field, bytes.constData(), size_t(n));
    return n;
}

} // namespace

int length(const quint8* field, int size) {
    if (!field || size <= 0)
        return 0;
    const void* zero = std::memchr(field, 0, size_t(size));
    // With no zero byte the whole field is text: a full field has no terminator.
    return zero ? int(static_cast<const quint8*>(zero) - field) : size;
}

QString from_utf8(const quint8* field, int size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(field), length(field, size));
}

QString from_1251(const quint8* field, int size) {
    const int n = length(field, size);
    if (n == 0)
        return QString();
    return codec_1251()->toUnicode(reinterpret_cast<const char*>(field), n);
}

QByteArray to_1251(const QString& text) {
    return codec_1251()->fromUnicode(text);
}

QByteArray to_utf8(const QString& text, int max_bytes) {
    QByteArray out = text.toUtf8();
    if (max_bytes < 0)
        max_bytes = 0;
    if (out.size() <= max_bytes)
        return out;
    // Here out[max_bytes] exists because out is longer. For example, "Привет" takes 12 bytes; with
    // max_bytes 5, out[5] is the second byte of "и", so cut steps back to 4 and "Пр" remains.
    int cut = max_bytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (cut > 0 && (quint8(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.truncate(cut);
    return out;
}

int put_1251(const QString& text, quint8* field, int size, bool terminated) {
    return put(to_1251(text), field, size, terminated);
}

int put_utf8(const QString& text, quint8* field, int size, bool terminated) {
    // The UTF-8 text is already cut at a character boundary, so put's own cut cannot split a
    // character; Windows-1251 has one byte per character, so put's plain cut is enough there.
    return put(to_utf8(text, terminated ? size - 1 : size), field, size, terminated);
}

} // namespace device_text
