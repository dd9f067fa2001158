#pragma once

#include "modules/math/math_program.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <deque>

namespace __zrb_m_math {

// Node kinds: the operator kinds are the opcodes they compile to.
enum formula_kind : quint8 {
    node_add = op_add,
    node_sub = op_sub,
    node_mul = op_mul,
    node_div = op_div,
    node_mod = op_mod,
    node_sin = op_sin,
    node_cos = op_cos,
    node_constant = 11,
    node_variable = 12,
};

struct formula_node {
    quint8 kind = node_constant;
    formula_node* left = nullptr;
    formula_node* right = nullptr; // also the argument of sin and cos
    formula_node* parent = nullptr;
    qint32 value = 0; // the constant, or the variable's number
};

// Turns a formula such as ($1*2+3)/($2-7) into the instructions and constants of a
// math_program. The grouping rule is deliberately simple and is what users see in the
// listing: an operator takes the whole tree built so far as its left operand, except
// that * / % right after a + or - take only that sum's last operand. An operator right
// after a parenthesised group always takes everything before it.
//
// The nodes of a parse belong to the compiler until release(), the next parse or its
// destruction.
class formula_compiler {
public:
    // No 50-slot program needs more; beyond these the text is refused so that the
    // recursive passes never run deep.
    static constexpr int max_nodes = 1024;
    static constexpr int max_group_depth = 64;

    formula_compiler() = default;
    formula_compiler(const formula_compiler&) = delete;
    formula_compiler& operator=(const formula_compiler&) = delete;

    // One whole conversion: reset, parse, fold, emit_program, release. The text ends at its first
    // zero byte or after `length` bytes, whichever comes first; it is never read further.
    // False when the text is not a formula or the program does not fit; what emit_program wrote
    // before running out of room stays in the block.
    bool convert(math_program& program, const char* text, std::size_t length);
    bool convert(math_program& program, const QByteArray& text) {
        return convert(program, text.constData(), std::size_t(text.size()));
    }

    // Clears the instructions (to RET), the constants and the compiler's own state.
    // Bytes dp and reserved stay as they are.
    void reset(math_program& program);
    // Builds the tree; nullptr when the text is outside the grammar or too large.
    formula_node* parse(const char* text, std::size_t length);
    // Replaces constant subtrees by their value; sine and cosine use program.dp.
    void fold(const math_program& program, formula_node* root);
    // Writes the instructions and constants; false when they do not fit. (Not "emit":
    // that word is a Qt macro.)
    bool emit_program(math_program& program, formula_node* root);
    void release();

private:
    formula_node* new_node(quint8 kind, qint32 value = 0);
    bool parse_group(const char* begin, const char* end, int depth, formula_node*& root);
    void fold_node(formula_node* node, quint8 dp);
    bool emit_node(math_program& program, formula_node* node);
    bool put(math_program& program, quint8 opcode, quint8 a, quint8 b);
    bool constant_operand(math_program& program, qint32 value, quint8& operand);

    qint32 count = 0; // instructions emitted so far
    bool temp_in_use[math_temporary_count] = {};
    bool const_in_use[math_constant_count] = {};
    bool group_flag = false; // the operand read last was a parenthesised group

    std::deque<formula_node> nodes;
};

} // namespace __zrb_m_math
