#include "modules/math/formula_compiler.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace __zrb_m_math {

namespace {

bool is_operator(const formula_node* node) {
    return node->kind <= node_cos;
}

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A run of digits, accumulated with 32-bit wrap-around.
qint32 read_number(const char*& p, const char* end) {
    quint32 value = 0;
    while (p < end && is_digit(static_cast<unsigned char>(*p))) {
        value = value * 10u + quint32(*p - '0');
        ++p;
    }
    return qint32(value);
}

bool starts_with(const char* p, const char* end, const char* word) {
    const std::size_t n = std::strlen(word);
    return std::size_t(end - p) >= n && std::memcmp(p, word, n) == 0;
}

// Folds one operator over two constants. False leaves the node for the device: division
// by zero, and sine or cosine with more decimal places than the module's window allows.
bool fold_value(quint8 kind, qint32 left, qint32 right, quint8 dp, qint32& value) {
    const quint32 l = quint32(left);
    const quint32 r = quint32(right);
    constexpr qint32 int_min = std::numeric_limits<qint32>::min();
    switch (kind) {
    case node_add:
        value = qint32(l + r);
        return true;
    case node_sub:
        value = qint32(l - r);
        return true;
    case node_mul:
        value = qint32(l * r);
        return true;
    case node_div:
        if (right == 0)
            return false;
        value = (left == int_min && right == -1) ? int_min : left / right;
        return true;
    case node_mod:
        if (right == 0)
            return false;
        value = right == -1 ? 0 : left % right;
        return true;
    case node_sin:
    case node_cos: {
        if (dp > 9)
            return false;
        // The argument is in 10^-dp degrees, the result in 10^-dp. The scale is kept in
        // 64 bits: 10^8 * 180 and 10^9 * 180 do not fit in 32.
        qint64 scale = 1;
        for (int i = 0; i < dp; ++i)
            scale *= 10;
        const float pi = 3.1415927f;
        const float x = float(double(right) * double(pi) / double(scale * 180));
        const float y = float(kind == node_sin ? std::sin(double(x)) : std::cos(double(x)));
        value = qint32(std::trunc(double(y) * double(scale))); // |y| <= 1, so this fits
        return true;
    }
    default:
        return false;
    }
}

quint8 variable_operand(qint32 n) {
    return quint8((quint32(operand_variable) + quint32(n)) & 0xFFu);
}

} // namespace

void formula_compiler::reset(math_program& program) {
    count = 0;
    for (bool& f : temp_in_use)
        f = false;
    for (bool& f : const_in_use)
        f = false;
    group_flag = false;
    for (int i = 0; i < math_constant_count; ++i)
        program.set_constant(i, 0);
    for (math_instruction& slot : program.instructions)
        slot = math_instruction{op_ret, 0, 0};
}

void formula_compiler::release() {
    nodes.clear();
}

formula_node* formula_compiler::new_node(quint8 kind, qint32 value) {
    if (nodes.size() >= std::size_t(max_nodes))
        return nullptr;
    nodes.emplace_back();
    formula_node* node = &nodes.back();
    node->kind = kind;
    node->value = value;
    return node;
}

formula_node* formula_compiler::parse(const char* text, std::size_t length) {
    release();
    group_flag = false;
    if (text == nullptr)
        length = 0;
    const void* zero = length ? std::memchr(text, 0, length) : nullptr;
    const char* end = zero ? static_cast<const char*>(zero) : text + length;
    formula_node* root = nullptr;
    if (!parse_group(text, end, 0, root)) {
        release();
        return nullptr;
    }
    return root;
}

// Parses [begin, end) as one formula; a parenthesised group recurses with its inner text.
bool formula_compiler::parse_group(const char* begin, const char* end, int depth, formula_node*& root) {
    root = nullptr;
    formula_node* current = nullptr;
    const char* p = begin;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            ++p;
            continue;
        }

        if (is_digit(c) || c == '$' || c == '(') {
            // Only an operator still waiting for its right operand can take one. Anything
            // else (two operands in a row, a third operand) would silently drop text.
            if (current != nullptr && !(is_operator(current) && current->right == nullptr))
                return false;
            formula_node* operand = nullptr;
            if (c == '(') {
                if (depth >= max_group_depth)
                    return false;
                const char* close = p + 1;
                for (int level = 1; close < end; ++close) {
                    if (*close == '(')
                        ++level;
                    else if (*close == ')' && --level == 0)
                        break;
                }
                if (close >= end)
                    return false; // no matching ")"
                if (!parse_group(p + 1, close, depth + 1, operand))
                    return false;
                p = close + 1;
            } else if (c == '$') {
                ++p;
                operand = new_node(node_variable, read_number(p, end));
            } else {
                operand = new_node(node_constant, read_number(p, end));
            }
            if (operand == nullptr)
                return false;
            if (current == nullptr) {
                root = current = operand;
            } else {
                current->right = operand;
                operand->parent = current;
            }
            if (c == '(')
                group_flag = true;
            continue;
        }

        quint8 kind;
        switch (c) {
        case '+':
            kind = node_add;
            break;
        case '-':
            kind = node_sub;
            break;
        case '*':
            kind = node_mul;
            break;
        case '/':
            kind = node_div;
            break;
        case '%':
            kind = node_mod;
            break;
        case 's':
            if (!starts_with(p, end, "sin"))
                return false;
            kind = node_sin;
            break;
        case 'c':
            if (!starts_with(p, end, "cos"))
                return false;
            kind = node_cos;
            break;
        default:
            return false; // stray ")" and any other character
        }
        p += (kind == node_sin || kind == node_cos) ? 3 : 1;

        formula_node* node = new_node(kind);
        if (node == nullptr)
            return false;
        const bool product = kind == node_mul || kind == node_div || kind == node_mod;
        if (current == nullptr) {
            // Leading operator: -x is 0 - x, sin x is 0 sin x.
            node->left = new_node(node_constant, 0);
            if (node->left == nullptr)
                return false;
            node->left->parent = node;
            group_flag = false;
            root = current = node;
        } else if (group_flag) {
            group_flag = false;
            node->left = root;
            root->parent = node;
            root = current = node;
        } else if ((current->kind == node_add || current->kind == node_sub) && product) {
            if (current->right == nullptr)
                return false; // $1+*$2
            node->left = current->right;
            node->left->parent = node;
            current->right = node;
            node->parent = current;
            current = node;
        } else {
            node->left = root;
            root->parent = node;
            root = current = node;
        }
    }
    if (root == nullptr)
        return false; // an empty text or group, or blanks only, is no formula
    // An operator gets its operand inside its own group: left open, it would take the operand
    // that follows the group. Only the whole formula may end in one (it then reads temporary 0).
    return depth == 0 || !(is_operator(current) && current->right == nullptr);
}

void formula_compiler::fold(const math_program& program, formula_node* root) {
    fold_node(root, program.dp);
}

void formula_compiler::fold_node(formula_node* node, quint8 dp) {
    if (node == nullptr || !is_operator(node))
        return;
    fold_node(node->left, dp);
    fold_node(node->right, dp);
    if (node->left == nullptr || node->right == nullptr || node->left->kind != node_constant ||
        node->right->kind != node_constant)
        return;
    qint32 value;
    if (!fold_value(node->kind, node->left->value, node->right->value, dp, value))
        return;
    // The operands stay in the compiler's node store until release().
    node->kind = node_constant;
    node->value = value;
    node->left = node->right = nullptr;
}

bool formula_compiler::put(math_program& program, quint8 opcode, quint8 a, quint8 b) {
    if (count >= math_instruction_count)
        return false;
    program.instructions[count] = math_instruction{opcode, a, b};
    ++count;
    return true;
}

// Equal values share a slot; slots fill in the order the constants are met.
bool formula_compiler::constant_operand(math_program& program, qint32 value, quint8& operand) {
    for (int i = 0; i < math_constant_count; ++i) {
        if (!const_in_use[i]) {
            const_in_use[i] = true;
            program.set_constant(i, value);
        } else if (program.constant(i) != value) {
            continue;
        }
        operand = quint8(operand_constant + i);
        return true;
    }
    return false;
}

bool formula_compiler::emit_program(math_program& program, formula_node* root) {
    if (root == nullptr || count >= math_instruction_count)
        return false;
    if (root->kind == node_constant) {
        quint8 b;
        return constant_operand(program, root->value, b) && put(program, op_mov, operand_result, b);
    }
    if (root->kind == node_variable)
        return put(program, op_mov, operand_result, variable_operand(root->value));
    if (!emit_node(program, root))
        return false;
    // The closing move is written but not counted.
    if (count >= math_instruction_count)
        return false;
    program.instructions[count] = math_instruction{op_mov, operand_result, operand_accumulator};
    return true;
}

// Emits an operator node; its value ends in the accumulator.
bool formula_compiler::emit_node(math_program& program, formula_node* node) {
    if (count >= math_instruction_count)
        return false;
    quint8 a = operand_accumulator;
    const formula_node* left = node->left;
    if (left != nullptr) {
        if (left->kind == node_constant) {
            if (!constant_operand(program, left->value, a))
                return false;
        } else if (left->kind == node_variable) {
            a = variable_operand(left->value);
        } else if (!emit_node(program, node->left)) {
            return false;
        }
    }

    formula_node* right = node->right;
    bool ok;
    if (right == nullptr) {
        ok = put(program, node->kind, a, 0);
    } else if (right->kind == node_constant) {
        quint8 b;
        ok = constant_operand(program, right->value, b) && put(program, node->kind, a, b);
    } else if (right->kind == node_variable) {
        ok = put(program, node->kind, a, variable_operand(right->value));
    } else {
        if (a == operand_accumulator) {
            // The right side needs the accumulator: park the left value in a temporary.
            if (count >= math_instruction_count)
                return false;
            int t = 1;
            while (t < math_temporary_count && temp_in_use[t])
                ++t;
            if (t == math_temporary_count)
                return false;
            temp_in_use[t] = true;
            if (!put(program, op_mov, quint8(t), operand_accumulator))
                return false;
            a = quint8(t);
        }
        ok = emit_node(program, right) && put(program, node->kind, a, operand_accumulator);
    }
    if (!ok)
        return false;
    if (a < math_temporary_count)
        temp_in_use[a] = false;
    return true;
}

bool formula_compiler::convert(math_program& program, const char* text, std::size_t length) {
    reset(program);
    formula_node* root = parse(text, length);
    if (root == nullptr)
        return false;
    fold(program, root);
    const bool ok = emit_program(program, root);
    release();
    return ok;
}

} // namespace __zrb_m_math
