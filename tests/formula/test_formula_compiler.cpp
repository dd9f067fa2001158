/*
 * Tests the formula compiler by converting formula texts into a fixed-size `math_program` and
 * reading the result back from its wire bytes. `listing` and `constants` decode the instruction
 * slots and the constant area, and `dirty_program` pre-fills every byte so each check also shows
 * what a conversion clears. The data-driven slots feed `check_conversion`. The other tests cover
 * folding of constant subexpressions, high-precision sines, the slot, constant and temporary
 * limits, rejected syntax, nesting and length bounds, and a random sweep run through
 * `convert_exact` so reads past the text are caught.
 */
#include "modules/math/formula_compiler.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace __zrb_m_math;

namespace {

// Indexed by the opcode byte of a slot; `listing` prints any byte of 10 or more as its number
// instead.
const char* const opcode_names[] = {"ADD", "SUB", "MUL", "DIV", "MOD", "OP5", "SIN", "COS", "MOV", "RET"};

// The instructions as the wire bytes hold them, up to the first RET; any slot after it
// that is not (RET, 0, 0) shows up as an error in the text.
QString listing(const math_program& program) {
    const quint8* bytes = program.bytes();
    QStringList parts;
    int k = 0;
    for (; k < math_instruction_count; ++k) {
        // Slot k starts at byte 1 + 3k: the opcode, then its two operand bytes.
        const quint8* slot = bytes + 1 + 3 * k;
        // The first RET ends the listing, so RET itself never appears in the text.
        if (slot[0] == op_ret)
            break;
        const QString name = slot[0] < 10 ? opcode_names[slot[0]] : QString::number(slot[0]);
        parts << QStringLiteral("%1 %2 %3").arg(name).arg(slot[1]).arg(slot[2]);
    }
    // Goes on from the slot where the first loop stopped, so only the slots after the first RET
    // are checked for leftovers.
    for (; k < math_instruction_count; ++k) {
        const quint8* slot = bytes + 1 + 3 * k;
        if (slot[0] != op_ret || slot[1] != 0 || slot[2] != 0)
            parts << QStringLiteral("not cleared at slot %1").arg(k);
    }
    // Tests split this text on "; " to count slots, so the separator must match theirs.
    return parts.join(QStringLiteral("; "));
}

// Constants decoded from the wire bytes (least significant first), trailing zeros dropped.
QList<int> constants(const math_program& program) {
    const quint8* bytes = program.bytes();
    QList<int> values;
    for (int i = 0; i < math_constant_count; ++i) {
        // Constant i sits at byte 152 + 4i, least significant byte first.
        const quint8* c = bytes + 152 + 4 * i;
        values << int(quint32(c[0]) | quint32(c[1]) << 8 | quint32(c[2]) << 16 | quint32(c[3]) << 24);
    }
    // Because of this drop, a program whose zero constant is last lists nothing for it: "-$1"
    // reads slot 40 yet shows no constants.
    while (!values.isEmpty() && values.last() == 0)
        values.removeLast();
    return values;
}

// A block full of leftovers, so that every test also shows what a conversion clears.
math_program dirty_program(int dp) {
    math_program program;
    // Every byte becomes 0x77, so an instruction slot left unwritten lists as "119 119 119" and a
    // constant left unwritten reads as nonzero.
    std::memset(program.bytes(), 0x77, sizeof program);
    program.dp = quint8(dp);
    // `dp` and `reserved` are set after the fill; the tests check that a conversion leaves both
    // unchanged.
    program.reserved = 0xA5;
    return program;
}

// Converts from a heap copy of exactly the text's bytes, without a terminating zero, so
// that the sanitizer build catches any read past the end.
bool convert_exact(formula_compiler& compiler, math_program& program, const QByteArray& text) {
    std::vector<char> bytes(text.begin(), text.end());
    // Uses the pointer-and-length overload, so the compiler sees exactly `size()` bytes and no
    // zero terminator.
    return compiler.convert(program, bytes.data(), bytes.size());
}

// For example ("$", "+", 3) gives "$1+$2+$3"; an empty head gives "1+2+3", a chain of distinct
// constants.
QByteArray repeat_join(const char* head, const char* separator, int n) {
    QByteArray text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            text += separator;
        text += head + QByteArray::number(i);
    }
    return text;
}

// n levels of ($a+$b)*( ... ), the innermost ($a+$b)*($c+$d): each level parks one value
// in a temporary while the right side is computed.
QByteArray nested_products(int n) {
    QByteArray text = "($1+$2)*($3+$4)";
    // Level `level` uses variables 2·level+3 and 2·level+4, so nested_products(2) is
    // "($7+$8)*(($1+$2)*($3+$4))".
    for (int level = 2; level <= n; ++level)
        text = "($" + QByteArray::number(2 * level + 3) + "+$" + QByteArray::number(2 * level + 4) + ")*(" +
               text + ")";
    return text;
}

} // namespace

class test_formula_compiler : public QObject {
    Q_OBJECT

    void add_columns() {
        QTest::addColumn<QByteArray>("formula");
        QTest::addColumn<int>("dp");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QList<int>>("consts");
    }

    // Shared body of the worked_examples and folding rows, which all use the four columns of
    // `add_columns`.
    void check_conversion() {
        QFETCH(QByteArray, formula);
        QFETCH(int, dp);
        QFETCH(QString, instructions);
        QFETCH(QList<int>, consts);
        formula_compiler compiler;
        math_program program = dirty_program(dp);
        // The QByteArray overload; unlike `convert_exact`, it stops at a zero byte inside the text
        // (see the "text ends at a zero byte" row).
        QVERIFY(compiler.convert(program, formula));
        QCOMPARE(listing(program), instructions);
        QCOMPARE(constants(program), consts);
        QCOMPARE(int(program.dp), dp);
        QCOMPARE(int(program.reserved), 0xA5);
    }

private slots:
    void worked_examples_data() {
        add_columns();
        const QList<int> none;
        // clang-format off
        QTest::newRow("$1+$2*$3") << QByteArray("$1+$2*$3") << 0 << "MUL 82 83; ADD 81 0; MOV 120 0" << none;
        QTest::newRow("$1+$2*$3*$4") << QByteArray("$1+$2*$3*$4") << 0
            << "MUL 82 83; ADD 81 0; MUL 0 84; MOV 120 0" << none;
        // Two products: the first is parked in temporary 1 while the second fills the accumulator.
        QTest::newRow("$1*$2+$3*$4") << QByteArray("$1*$2+$3*$4") << 0
            << "MUL 81 82; MOV 1 0; MUL 83 84; ADD 1 0; MOV 120 0" << none;
        QTest::newRow("($1+$2)*($3+$4)") << QByteArray("($1+$2)*($3+$4)") << 0
            << "ADD 81 82; MOV 1 0; ADD 83 84; MUL 1 0; MOV 120 0" << none;
        QTest::newRow("$1*($2+$3)+$4") << QByteArray("$1*($2+$3)+$4") << 0
            << "ADD 82 83; MUL 81 0; ADD 0 84; MOV 120 0" << none;
        // Constants take slots 40, 41, 42 in order of first use, here 2, 3 and 7.
        QTest::newRow("($1*2+3)/($2-7)") << QByteArray("($1*2+3)/($2-7)") << 0
            << "MUL 81 40; ADD 0 41; MOV 1 0; SUB 82 42; DIV 1 0; MOV 120 0" << QList<int>{2, 3, 7};
        QTest::newRow("1+$2*$3") << QByteArray("1+$2*$3") << 0 << "MUL 82 83; ADD 40 0; MOV 120 0" << QList<int>{1};
        QTest::newRow("$3%1000*1000") << QByteArray("$3%1000*1000") << 0
            << "MOD 83 40; MUL 0 40; MOV 120 0" << QList<int>{1000};
        // Unary minus subtracts from slot 40, which holds zero; the trailing-zero drop leaves the
        // constant list empty.
        QTest::newRow("-$1") << QByteArray("-$1") << 0 << "SUB 40 81; MOV 120 0" << none;
        QTest::newRow("-5") << QByteArray("-5") << 0 << "MOV 120 40" << QList<int>{-5};
        // A text without variables folds to one constant: 1+2*3 gives 7 in slot 40.
        QTest::newRow("1+2*3") << QByteArray("1+2*3") << 0 << "MOV 120 40" << QList<int>{7};
        QTest::newRow("sin$1") << QByteArray("sin$1") << 0 << "SIN 40 81; MOV 120 0" << none;
        // With dp 3 the argument 30000 means 30 degrees; sin 30° = 0.5, scaled by 1000, gives 500.
        QTest::newRow("sin30000 dp 3") << QByteArray("sin30000") << 3 << "MOV 120 40" << QList<int>{500};
        QTest::newRow("$2") << QByteArray("$2") << 0 << "MOV 120 82" << none;
        // the grouping rule's other consequences
        QTest::newRow("$1-$2-$3") << QByteArray("$1-$2-$3") << 0 << "SUB 81 82; SUB 0 83; MOV 120 0" << none;
        QTest::newRow("groups free their temporary") << QByteArray("($1+$2)*($3+$4)+($5+$6)*($7+$8)") << 0
            << "ADD 81 82; MOV 1 0; ADD 83 84; MUL 1 0; MOV 1 0; ADD 85 86; ADD 1 0; "
               "MOV 1 0; ADD 87 88; MUL 1 0; MOV 120 0" << none;
        QTest::newRow("$1+($2)*$3") << QByteArray("$1+($2)*$3") << 0 << "ADD 81 82; MUL 0 83; MOV 120 0" << none;
        QTest::newRow("$1+($2+$3)*$4") << QByteArray("$1+($2+$3)*$4") << 0
            << "ADD 82 83; ADD 81 0; MUL 0 84; MOV 120 0" << none;
        // Sine with nothing before it reads zero from slot 40, so 1 lands in slot 41 and the zero
        // stays listed because a nonzero constant follows.
        QTest::newRow("sin($1+1)") << QByteArray("sin($1+1)") << 0
            << "ADD 81 41; SIN 40 0; MOV 120 0" << QList<int>{0, 1};
        QTest::newRow("$1+(sin30)") << QByteArray("$1+(sin30)") << 0 << "ADD 81 40; MOV 120 0" << none;
        QTest::newRow("sin after text takes it as left operand") << QByteArray("$1sin30") << 0
            << "SIN 81 40; MOV 120 0" << QList<int>{30};
        QTest::newRow("-$1*$2 negates the product") << QByteArray("-$1*$2") << 0
            << "MUL 81 82; SUB 40 0; MOV 120 0" << none;
        // edge cases
        QTest::newRow("$1* reads the accumulator") << QByteArray("$1*") << 0 << "MUL 81 0; MOV 120 0" << none;
        // The cosine of 60° comes out just under 0.5, so 500 truncates to 499.
        QTest::newRow("cos60000 dp 3 is just below a half") << QByteArray("cos60000") << 3 << "MOV 120 40"
            << QList<int>{499};
        // 7 occurs twice but takes only slot 40.
        QTest::newRow("equal constants share a slot") << QByteArray("$1*7+(7-$2)") << 0
            << "MUL 81 40; MOV 1 0; SUB 40 82; ADD 1 0; MOV 120 0" << QList<int>{7};
        QTest::newRow("blanks between tokens") << QByteArray("  $1 +  2 * 3 ") << 0 << "ADD 81 40; MOV 120 0"
            << QList<int>{6};
        QTest::newRow("$ without digits is $0") << QByteArray("$") << 0 << "MOV 120 80" << none;
        // 80 + 200 = 280, which wraps to 24 in the operand byte.
        QTest::newRow("variable number wraps into the byte") << QByteArray("$200") << 0 << "MOV 120 24" << none;
        QTest::newRow("text ends at a zero byte") << QByteArray("$1\0+$2", 6) << 0 << "MOV 120 81" << none;
        // clang-format on
    }
    void worked_examples() { check_conversion(); }

    void folding_data() {
        add_columns();
        // clang-format off
        QTest::newRow("sum wraps") << QByteArray("2147483647+1") << 0 << "MOV 120 40" << QList<int>{INT_MIN};
        // 0 − 2147483647 − 2 = −2147483649, which wraps to INT_MAX.
        QTest::newRow("difference wraps") << QByteArray("0-2147483647-2") << 0 << "MOV 120 40"
            << QList<int>{INT_MAX};
        // 65536·65537 = 2^32 + 65536, which wraps to 65536; likewise 4294967298 = 2^32 + 2 becomes
        // 2.
        QTest::newRow("product wraps") << QByteArray("65536*65537") << 0 << "MOV 120 40" << QList<int>{65536};
        QTest::newRow("number wraps") << QByteArray("4294967298") << 0 << "MOV 120 40" << QList<int>{2};
        QTest::newRow("INT_MIN / -1") << QByteArray("2147483648/(-1)") << 0 << "MOV 120 40" << QList<int>{INT_MIN};
        // The folded remainder is 0, which the trailing-zero drop removes, hence the empty list.
        QTest::newRow("INT_MIN % -1") << QByteArray("2147483648%(-1)") << 0 << "MOV 120 40" << QList<int>{};
        QTest::newRow("quotient truncates toward zero") << QByteArray("(-7)/2") << 0 << "MOV 120 40"
            << QList<int>{-3};
        // (−7)%3 = −1, times 10 is −10; 7%(−3) = 1; the total is −9.
        QTest::newRow("remainder takes the dividend's sign") << QByteArray("(-7)%3*10+7%(-3)") << 0
            << "MOV 120 40" << QList<int>{-9};
        // A zero divisor is not folded: DIV reads 5 from slot 40 and 0 from slot 41, and the
        // trailing 0 is dropped from the list.
        QTest::newRow("division by zero left to the device") << QByteArray("5/0") << 0
            << "DIV 40 41; MOV 120 0" << QList<int>{5};
        // 2−2 folds to zero in slot 41, but the remainder by it stays a MOD instruction.
        QTest::newRow("remainder by a folded zero") << QByteArray("$1+5%(2-2)") << 0
            << "MOD 40 41; ADD 81 0; MOV 120 0" << QList<int>{5};
        QTest::newRow("sin90000 dp 3") << QByteArray("sin90000") << 3 << "MOV 120 40" << QList<int>{1000};
        QTest::newRow("sin(-30000) dp 3") << QByteArray("sin(-30000)") << 3 << "MOV 120 40" << QList<int>{-500};
        QTest::newRow("cos0 dp 3") << QByteArray("cos0") << 3 << "MOV 120 40" << QList<int>{1000};
        QTest::newRow("sin90 dp 0") << QByteArray("sin90") << 0 << "MOV 120 40" << QList<int>{1};
        // At dp 0, sin 30° = 0.5 truncates to 0, which lists as no constants.
        QTest::newRow("sin30 dp 0 truncates") << QByteArray("sin30") << 0 << "MOV 120 40" << QList<int>{};
        QTest::newRow("cos180 dp 0") << QByteArray("cos180") << 0 << "MOV 120 40" << QList<int>{-1};
        QTest::newRow("sine inside a sum") << QByteArray("$1*2+(sin30000)") << 3 << "MUL 81 40; ADD 0 41; MOV 120 0"
            << QList<int>{2, 500};
        // At dp 10 nothing is folded: SIN reads zero from slot 40 and 30 from slot 41.
        QTest::newRow("dp beyond 9 left to the device") << QByteArray("sin30") << 10 << "SIN 40 41; MOV 120 0"
            << QList<int>{0, 30};
        // clang-format on
    }
    void folding() { check_conversion(); }

    // 10^dp * 180 overflows 32 bits at dp 8 and 9; the folded value must still be right.
    void sine_at_high_precision_data() {
        QTest::addColumn<QByteArray>("formula");
        QTest::addColumn<int>("dp");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("cosine");
        // 2000000000 at dp 8 is 20 degrees, and 10^8 · 180 does not fit in 32 bits.
        QTest::newRow("sin 20 degrees dp 8") << QByteArray("sin2000000000") << 8 << 20.0 << false;
        QTest::newRow("cos 20 degrees dp 8") << QByteArray("cos2000000000") << 8 << 20.0 << true;
        QTest::newRow("sin 1 degree dp 9") << QByteArray("sin1000000000") << 9 << 1.0 << false;
        QTest::newRow("cos 2 degrees dp 9") << QByteArray("cos2000000000") << 9 << 2.0 << true;
        QTest::newRow("sin -2 degrees dp 9") << QByteArray("sin(-2000000000)") << 9 << -2.0 << false;
    }
    void sine_at_high_precision() {
        QFETCH(QByteArray, formula);
        QFETCH(int, dp);
        QFETCH(double, degrees);
        QFETCH(bool, cosine);
        formula_compiler compiler;
        math_program program = dirty_program(dp);
        QVERIFY(compiler.convert(program, formula));
        QCOMPARE(listing(program), QStringLiteral("MOV 120 40"));
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const double scale = std::pow(10.0, dp);
        // The reference value is worked out in double precision and scaled by 10^dp.
        const double expected = (cosine ? std::cos(radians) : std::sin(radians)) * scale;
        // 32-bit floats carry about seven digits
        QVERIFY2(std::fabs(program.constant(0) - expected) <= 1e-7 * scale,
                 qPrintable(QStringLiteral("%1 vs %2").arg(program.constant(0)).arg(expected, 0, 'f', 1)));
    }

    // The 50 slots, the 20 constants and the five temporaries, each at its limit and one past.
    void resource_limits_data() {
        QTest::addColumn<QByteArray>("formula");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("closing_slot");
        // 50 variables need 49 ADDs in slots 0 to 48, so the closing MOV takes slot 49, the last
        // one.
        QTest::newRow("49 additions end in the last slot") << repeat_join("$", "+", 50) << true << 49;
        // 51 variables need 50 ADDs, which fill every slot and leave none for the MOV.
        QTest::newRow("50 additions leave no slot for the closing move")
            << repeat_join("$", "+", 51) << false << -1;
        QTest::newRow("52 variables") << repeat_join("$", "+", 52) << false << -1;
        // "$1+1+…+20" gives ADD 81 40, then ADD 0 41 and so on: 20 ADDs, with the MOV in slot 20.
        QTest::newRow("20 distinct constants") << "$1+" + repeat_join("", "+", 20) << true << 20;
        QTest::newRow("21 distinct constants") << "$1+" + repeat_join("", "+", 21) << false << -1;
        // Level 1 takes four slots; each further level adds an ADD, a parking MOV and a MUL: 4 +
        // 3·4 = 16.
        QTest::newRow("five temporaries at once") << nested_products(5) << true << 16;
        QTest::newRow("a sixth temporary") << nested_products(6) << false << -1;
    }
    void resource_limits() {
        QFETCH(QByteArray, formula);
        QFETCH(bool, fits);
        QFETCH(int, closing_slot);
        formula_compiler compiler;
        math_program program = dirty_program(2);
        QCOMPARE(compiler.convert(program, formula), fits);
        QCOMPARE(int(program.reserved), 0xA5);
        QCOMPARE(int(program.dp), 2);
        if (fits) {
            const QStringList used = listing(program).split(QStringLiteral("; "));
            // The listing stops at RET, so a closing slot c means c + 1 entries.
            QCOMPARE(used.size(), closing_slot + 1);
            QCOMPARE(used.last(), QStringLiteral("MOV 120 0"));
        }
    }

    void long_chain_fills_every_slot_then_fails() {
        formula_compiler compiler;
        math_program program = dirty_program(0);
        QVERIFY(!compiler.convert(program, repeat_join("$", "+", 51)));
        // what was written stays; nothing past the instruction area is touched
        QString expected = QStringLiteral("ADD 81 82");
        for (int n = 3; n <= 51; ++n)
            expected += QStringLiteral("; ADD 0 %1").arg(80 + n);
        QCOMPARE(listing(program), expected);
        // The constant area was filled with 0x77 but reads as all zeros after the failed
        // conversion.
        QCOMPARE(constants(program), QList<int>{});
        QCOMPARE(int(program.reserved), 0xA5);
    }

    void rejected_texts_data() {
        QTest::addColumn<QByteArray>("formula");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blanks only") << QByteArray("   ");
        QTest::newRow("empty group") << QByteArray("$1+()");
        QTest::newRow("group of blanks") << QByteArray("( )");
        QTest::newRow("unclosed group") << QByteArray("($1+(2)");
        QTest::newRow("stray closing parenthesis") << QByteArray("$1)+$2");
        QTest::newRow("product right after a sum's operator") << QByteArray("$1+*$2");
        QTest::newRow("product right after a leading minus") << QByteArray("-*$2");
        QTest::newRow("two operands in a row") << QByteArray("$1 $2");
        QTest::newRow("number after a group") << QByteArray("($1)5");
        QTest::newRow("two groups in a row") << QByteArray("($1)($2)");
        QTest::newRow("third operand") << QByteArray("$1+$2$3");
        QTest::newRow("group after a complete node") << QByteArray("$1+$2($3)");
        QTest::newRow("group ending in an operator takes no operand after it") << QByteArray("($1*)$2");
        QTest::newRow("group ending in an operator before an operator") << QByteArray("($1*)+$2");
        QTest::newRow("group ending in a product inside a sum") << QByteArray("$1+($2+$3*)");
        QTest::newRow("group of a lone minus") << QByteArray("(-)$1");
        QTest::newRow("group of a lone sine") << QByteArray("(sin)30");
        QTest::newRow("inner group ending in an operator") << QByteArray("(($1-)$2)");
        QTest::newRow("other character") << QByteArray("$1&2");
        QTest::newRow("decimal point") << QByteArray("1.5");
        QTest::newRow("tab") << QByteArray("$1\t+2");
        QTest::newRow("upper case") << QByteArray("SIN30");
        QTest::newRow("Latin-1 letter") << QByteArray("$1+\xe9");
        QTest::newRow("s at the end") << QByteArray("$1+s");
        QTest::newRow("co at the end") << QByteArray("$1+co");
        QTest::newRow("si") << QByteArray("si");
        QTest::newRow("sn30") << QByteArray("sn30");
        QTest::newRow("cis") << QByteArray("cis30");
        QTest::newRow("letters after sin") << QByteArray("sinh30");
        QTest::newRow("lone letter of cos") << QByteArray("o");
    }
    void rejected_texts() {
        QFETCH(QByteArray, formula);
        formula_compiler compiler;
        math_program program = dirty_program(3);
        QVERIFY(!convert_exact(compiler, program, formula));
        // An empty listing means slot 0 is RET and every later slot reads (RET, 0, 0).
        QCOMPARE(listing(program), QString());
        QCOMPARE(constants(program), QList<int>{});
        QCOMPARE(int(program.reserved), 0xA5);
        // the compiler is usable again afterwards
        QVERIFY(compiler.convert(program, QByteArray("$1")));
        QCOMPARE(listing(program), QStringLiteral("MOV 120 81"));
    }

    // Nesting and length are bounded so that the recursive passes stay shallow; blanks
    // and long numbers cost no depth.
    void structure_limits_data() {
        QTest::addColumn<QByteArray>("formula");
        QTest::addColumn<bool>("accepted");
        // Nesting is accepted up to exactly this depth.
        const int depth = formula_compiler::max_group_depth;
        QTest::newRow("deepest nesting") << QByteArray(depth, '(') + "$1" + QByteArray(depth, ')') << true;
        QTest::newRow("one level deeper")
            << QByteArray(depth + 1, '(') + "$1" + QByteArray(depth + 1, ')') << false;
        QTest::newRow("very deep nesting")
            << QByteArray(200000, '(') + "$1" + QByteArray(200000, ')') << false;
        QTest::newRow("unclosed very deep nesting") << QByteArray(200000, '(') << false;
        // Long chains fail even without any nesting.
        QTest::newRow("very long chain") << repeat_join("$", "-", 100000) << false;
        QTest::newRow("very long constant chain") << repeat_join("", "-", 1000000) << false;
        QTest::newRow("very long operator run") << QByteArray(100000, '-') << false;
        // 400 constants fold into a single one, so the chain fits.
        QTest::newRow("long constant sum folds") << repeat_join("", "+", 400) << true;
        QTest::newRow("long blank padding")
            << QByteArray(100000, ' ') + "$1+2" + QByteArray(100000, ' ') << true;
        // A long number folds by wrapping and costs neither depth nor slots.
        QTest::newRow("long number") << QByteArray(100000, '9') << true;
    }
    void structure_limits() {
        QFETCH(QByteArray, formula);
        QFETCH(bool, accepted);
        formula_compiler compiler;
        math_program program = dirty_program(0);
        QCOMPARE(convert_exact(compiler, program, formula), accepted);
    }

    // Random and truncated texts: no crash, no read past the text, and a program that
    // converts always ends in a move to the result followed by RET.
    void random_texts() {
        // "$", "%", "(" and ")" appear twice, so they come up more often than other characters.
        const char alphabet[] = "0123456789$$$+-*/%%(()) sincos";
        // A fixed seed makes the texts the same on every run.
        std::mt19937 random(8);
        formula_compiler compiler;
        QList<QByteArray> texts;
        for (const char* seed : {"($1*2+3)/($2-7)", "sin($1+1)*cos30000-$3%1000", "$1*$2+$3*$4/(5-$6)"}) {
            const QByteArray text(seed);
            // Every prefix and suffix of each seed text, including the empty text and the whole
            // text.
            for (int n = 0; n <= text.size(); ++n)
                texts << text.left(n) << text.mid(n);
        }
        for (int i = 0; i < 20000; ++i) {
            QByteArray text;
            const int length = int(random() % 48);
            for (int k = 0; k < length; ++k)
                text +=
                    random() % 16 == 0 ? char(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
            texts << text;
        }
        int converted = 0;
        for (const QByteArray& text : texts) {
            // dp values 0 to 10 include 10, where sines are left to the device.
            math_program program = dirty_program(int(random() % 11));
            const quint8 dp = program.dp;
            const bool ok = convert_exact(compiler, program, text);
            QCOMPARE(program.dp, dp);
            QCOMPARE(int(program.reserved), 0xA5);
            if (!ok)
                continue;
            ++converted;
            const QString text_listing = listing(program);
            QVERIFY2(!text_listing.contains(QStringLiteral("not cleared")), text.constData());
            QVERIFY2(text_listing.split(QStringLiteral("; ")).last().startsWith(QStringLiteral("MOV 120 ")),
                     text.constData());
        }
        QVERIFY(converted > 500); // the loop reaches the emitter, not just the parser
    }
};

QTEST_GUILESS_MAIN(test_formula_compiler)
#include "test_formula_compiler.moc"
