#pragma once

#include "tests/sim/sim_behaviour.h"

#include <QByteArray>

namespace zrb_sim {

// The inputs/outputs module: counts from the profile's "values" {"inputs", "outputs", "moving"},
// bit arrays as long as the module's version makes them, inputs that count up by themselves
// (unless "moving" is false or a test holds them), outputs set and cleared by command 23.
class io_behaviour : public module_behaviour {
public:
    static constexpr int steady_packets = 25; // request packets between two input steps

    bool handle(module_state& module, const request_record& request, QByteArray& answer) override;
    void tick(module_state& module) override;

    // Bytes of a bit array of `count` bits for a module of `version`.
    static int bits_length(quint8 version, int count);

    quint8 inputs = 0;
    quint8 outputs = 0;
    bool moving = true;
    QByteArray input_bits = QByteArray(32, '\0'); // 256 bits, LSB first
    QByteArray output_bits = QByteArray(32, '\0');

    bool input(int i) const { return bit(input_bits, i); }
    bool output(int i) const { return bit(output_bits, i); }
    void set_input(int i, bool on) { set_bit(input_bits, i, on); }
    // Holds the inputs at `bits` (bit i of the number = input i); they stop moving.
    void hold_inputs(quint32 bits);

private:
    static bool bit(const QByteArray& bits, int i);
    static void set_bit(QByteArray& bits, int i, bool on);
    void configure(const module_state& module);
    QByteArray answer_bits(const module_state& module, const QByteArray& bits, int count) const;

    bool configured = false;
    quint64 packets = 0;
    quint32 step = 0;
};

} // namespace zrb_sim
