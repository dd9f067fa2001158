#pragma once

#include <QByteArray>
#include <QString>

// Texts in the device's fixed-size fields: the bytes up to the first zero byte, never more than
// the field holds (a full field has no zero at all).
//
// Where the device's texts are single-byte texts of "the PC's code page" (telemetry names and
// units, key names, the indicators' strings) they are Windows-1251 both ways: that is what the
// devices write, whatever the PC's own code page is. The device description texts are UTF-8.
//
//   QString name = device_text::from_1251(answer.data, answer.length);
//   device_text::put_1251(edit->text(), keys[k].name, sizeof keys[k].name);
namespace device_text {

// Bytes before the first zero byte, at most `size`.
int length(const quint8* field, int size);

QString from_utf8(const quint8* field, int size);
QString from_1251(const quint8* field, int size);
inline QString from_utf8(const QByteArray& field) {
    return from_utf8(reinterpret_cast<const quint8*>(field.constData()), field.size());
}
inline QString from_1251(const QByteArray& field) {
    return from_1251(reinterpret_cast<const quint8*>(field.constData()), field.size());
}

// One byte per character; a character the code page lacks becomes '?'.
QByteArray to_1251(const QString& text);
// UTF-8 of at most `max_bytes` bytes, cut before a character that would not fit whole.
QByteArray to_utf8(const QString& text, int max_bytes);

// Writes the text into a field of `size` bytes and fills the rest with zeros. The text takes at
// most `size` bytes, or `size` - 1 when `terminated` (the field then always ends in a zero).
// Gives the number of text bytes written.
int put_1251(const QString& text, quint8* field, int size, bool terminated = false);
int put_utf8(const QString& text, quint8* field, int size, bool terminated = false);

} // namespace device_text
