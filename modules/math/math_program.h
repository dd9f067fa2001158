#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstddef>

namespace __zrb_m_math {

// Opcodes of the mathematics module's instructions. 5 is not used.
enum math_opcode : quint8 {
    op_add = 0,
    op_sub = 1,
    op_mul = 2,
    op_div = 3,
    op_mod = 4,
    op_sin = 6,
    op_cos = 7,
    op_mov = 8,
    op_ret = 9,
};

// Operand bytes: 0..5 temporaries (0 is the accumulator), 40 + i constant i,
// 80 + n variable $n (modulo 256), 120 the module's result.
enum math_operand : quint8 {
    operand_accumulator = 0,
    operand_constant = 40,
    operand_variable = 80,
    operand_result = 120,
};

constexpr int math_instruction_count = 50;
constexpr int math_constant_count = 20;
constexpr int math_temporary_count = 6;

#pragma pack(push, 1)
struct math_instruction {
    quint8 opcode = op_ret;
    quint8 a = 0;
    quint8 b = 0;
};

// The module's settings block (commands 7 and 8), byte for byte as it travels.
// A default-constructed block is the empty program: dp 0, every slot RET, every constant 0.
struct math_program {
    quint8 dp = 0; // decimal places of the module's fixed-point values
    math_instruction instructions[math_instruction_count];
    quint8 reserved = 0;                        // sent back as the device last sent it
    qint32 constants[math_constant_count] = {}; // least significant byte first: use constant()/set_constant()

    qint32 constant(int i) const { return qFromLittleEndian(constants[i]); }
    void set_constant(int i, qint32 value) { constants[i] = qToLittleEndian(value); }

    quint8* bytes() { return reinterpret_cast<quint8*>(this); }
    const quint8* bytes() const { return reinterpret_cast<const quint8*>(this); }
};
#pragma pack(pop)

static_assert(sizeof(math_instruction) == 3, "instruction is three bytes");
static_assert(sizeof(math_program) == 232, "settings block is 232 bytes");
static_assert(offsetof(math_program, instructions) == 1, "instructions start at byte 1");
static_assert(offsetof(math_program, reserved) == 151, "reserved byte at 151");
static_assert(offsetof(math_program, constants) == 152, "constants start at byte 152");

} // namespace __zrb_m_math
