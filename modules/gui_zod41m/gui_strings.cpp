/*
 * Moves user texts between the GUI module's string area and per-element and per-message QStrings.
 * The string area is a byte array of NUL-terminated Windows-1251 texts, each addressed by its byte
 * offset, with offset 0 meaning "no text". Text elements keep their offset in a word of their
 * `extra` bytes. The small accessors read and write such words and bytes by element-relative
 * offset. pack_user_strings lays all texts out again and rewrites every offset;
 * unpack_user_strings reads them back.
 */
#include "core/device_text.h"
#include "modules/gui_zod41m/gui_zod41m.h"

#include <cstring>

namespace __zrb_m_gui {

namespace {
constexpr int text_offset_at = 7; // bytes 7-8 of a text element
constexpr quint8 text_type = 1;

// Offset 0 and offsets at or past the end of the area give an empty text. Decoding is handed every
// byte from the offset to the end of the area.
QString text_at(const QByteArray& area, int offset) {
    if (offset <= 0 || offset >= area.size())
        return QString();
    return device_text::from_1251(reinterpret_cast<const quint8*>(area.constData()) + offset,
                                  area.size() - offset);
}
} // namespace

// `offset` counts from the start of the element, and `extra` begins at element byte 6. So offset 7
// reads extra[1] as the low byte and extra[2] as the high byte. A word that does not lie wholly
// inside `extra` reads as 0.
quint16 element_word(const screen_element& e, int offset) {
    const int i = offset - 6;
    if (i < 0 || i + 1 >= int(sizeof e.extra))
        return 0;
    return quint16(e.extra[i] | (e.extra[i + 1] << 8));
}

// Same addressing as element_word; a write that would not fit wholly inside `extra` is dropped.
void set_element_word(screen_element& e, int offset, quint16 value) {
    const int i = offset - 6;
    if (i < 0 || i + 1 >= int(sizeof e.extra))
        return;
    e.extra[i] = quint8(value & 0xFF);
    e.extra[i + 1] = quint8(value >> 8);
}

quint8 element_byte(const screen_element& e, int offset) {
    const int i = offset - 6;
    return i >= 0 && i < int(sizeof e.extra) ? e.extra[i] : 0;
}

void set_element_byte(screen_element& e, int offset, quint8 value) {
    const int i = offset - 6;
    if (i >= 0 && i < int(sizeof e.extra))
        e.extra[i] = value;
}

bool pack_user_strings(CZRB_gui_zod41m& model, const QVector<QString>& element_texts,
                       const QVector<QString>& messages) {
    if (!model.counts_known())
        return false;
    // Everything encoded first: nothing changes unless it all fits.
    QVector<QByteArray> texts(model.elements.size());
    QVector<QByteArray> encoded_messages(model.message_offsets.size());
    // Starts at 1 because byte 0 stays NUL, which keeps offset 0 free to mean "no text". Each text
    // costs its length plus a terminator: texts of 5 and 3 bytes need 1 + 6 + 4 = 11 bytes and are
    // placed at offsets 1 and 7.
    int needed = 1;
    for (int i = 0; i < model.elements.size(); ++i)
        if (model.elements.at(i).type == text_type && i < element_texts.size() &&
            !element_texts.at(i).isEmpty()) {
            texts[i] = device_text::to_1251(element_texts.at(i));
            needed += texts[i].size() + 1;
        }
    for (int j = 0; j < model.message_offsets.size(); ++j)
        if (j < messages.size() && !messages.at(j).isEmpty()) {
            encoded_messages[j] = device_text::to_1251(messages.at(j));
            needed += encoded_messages[j].size() + 1;
        }
    // On overflow the log gives bytes needed against bytes available, and the elements, offsets
    // and area are all left unchanged.
    if (needed > model.string_area.size()) {
        model.log(QStringLiteral("пользовательские строки не помещаются в память модуля (%1 из %2 байт)")
                      .arg(needed)
                      .arg(model.string_area.size()),
                  3);
        return false;
    }
    // Zeroing first provides every terminator, because place() copies only the text bytes and
    // skips one byte after each.
    model.string_area.fill('\0');
    int p = 1;
    auto place = [&](const QByteArray& text) -> quint16 {
        if (text.isEmpty())
            return 0;
        const int at = p;
        std::memcpy(model.string_area.data() + at, text.constData(), size_t(text.size()));
        p += text.size() + 1;
        return quint16(at);
    };
    // Every text element gets a new offset, and one without text gets 0, so no stale offset into
    // the old layout survives.
    for (int i = 0; i < model.elements.size(); ++i)
        if (model.elements.at(i).type == text_type)
            set_element_word(model.elements[i], text_offset_at, place(texts.at(i)));
    for (int j = 0; j < model.message_offsets.size(); ++j)
        model.message_offsets[j] = place(encoded_messages.at(j));
    return true;
}

// The output vectors are grown to the model's counts but never shrunk, so entries past those
// counts keep what the caller had in them.
void unpack_user_strings(const CZRB_gui_zod41m& model, QVector<QString>& element_texts,
                         QVector<QString>& messages) {
    if (element_texts.size() < model.elements.size())
        element_texts.resize(model.elements.size());
    if (messages.size() < model.message_offsets.size())
        messages.resize(model.message_offsets.size());
    for (int i = 0; i < model.elements.size(); ++i) {
        const screen_element& e = model.elements.at(i);
        element_texts[i] =
            e.type == text_type ? text_at(model.string_area, element_word(e, text_offset_at)) : QString();
    }
    for (int j = 0; j < model.message_offsets.size(); ++j)
        messages[j] = text_at(model.string_area, model.message_offsets.at(j));
}

} // namespace __zrb_m_gui
