#pragma once

#include "core/module_base.h"

#include <QByteArray>

namespace __zrb_m_io {

// The device's discrete inputs and outputs: asks their counts once the module is on, then polls
// both bit arrays on every tick while its tab is shown.
class CZRB_io : public __zrb_module::CZRB_module_base {
public:
    CZRB_io(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // Bytes of a bit array of `count` bits: 2 below version 12, else one per started 8 bits.
    static int bits_length(quint8 version, int count);
    int bits_length(int count) const { return bits_length(quint8(type_word >> 8), count); }

    quint8 get_input_count() const { return input_count; }
    quint8 get_output_count() const { return output_count; }
    // Bit `index` of an array; false when the array does not hold it (or has not been made yet).
    bool input_bit(int index) const { return bit(input_bits, index); }
    bool output_bit(int index) const { return bit(output_bits, index); }
    bool counts_known() const { return arrays_made; }

protected:
    static bool bit(const QByteArray& bits, int index);

    QByteArray input_bits;
    QByteArray output_bits;
    quint8 input_count = 0;
    quint8 output_count = 0;
    bool arrays_made = false; // bit answers mean nothing before the counts have sized the arrays
};

} // namespace __zrb_m_io
