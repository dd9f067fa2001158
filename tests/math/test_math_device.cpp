// The simulated device's mathematics module: programs the compiler writes, run by the device's
// interpreter, give what the formula means; faults set the status bits; command 21 and 22 answers.
#include "modules/math/formula_compiler.h"
#include "tests/sim/modules/math.h"
#include "tests/sim/sim_device.h"

#include <QtTest>
#include <cstring>
#include <limits>

using namespace zrb_sim;
using __zrb_m_math::formula_compiler;
using __zrb_m_math::math_program;

namespace {

// Copies the whole program structure, sizeof(math_program) bytes, into the raw block that the
// interpreter reads.
QByteArray block_of(const math_program& program) {
    return QByteArray(reinterpret_cast<const char*>(program.bytes()), int(sizeof program));
}

// Returns an empty array when the compiler rejects the formula, so compiled_formulas fails at its
// emptiness check rather than running a partial program; dp is set before conversion so the block
// carries it.
QByteArray compiled(const QByteArray& formula, int dp) {
    math_program program;
    program.dp = quint8(dp);
    formula_compiler compiler;
    if (!compiler.convert(program, formula))
        return QByteArray();
    return block_of(program);
}

// A program of the given instructions (opcode, a, b) and constants.
QByteArray program_of(std::initializer_list<std::array<quint8, 3>> instructions,
                      std::initializer_list<qint32> constants = {}) {
    // Instructions fill slots from 0 in the given order and constants fill slots from 0 through
    // set_constant; every slot not named keeps the default that math_program starts with.
    math_program program;
    int k = 0;
    for (const auto& i : instructions)
        program.instructions[k++] = {i[0], i[1], i[2]};
    int c = 0;
    for (qint32 v : constants)
        program.set_constant(c++, v);
    return block_of(program);
}

using variables = QMap<int, qint64>;

// A variable missing from the map reads as 0, since QMap::value returns a default value: the
// "remainder by zero" row gives only $1, so $2 is 0.
math_run_result run(const QByteArray& block, const variables& vars) {
    return run_math_program(block, [&vars](int n) { return vars.value(n); });
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the variable map as test data.
Q_DECLARE_METATYPE(variables)

class test_math_device : public QObject {
    Q_OBJECT

private slots:
    // Each row runs a compiled formula and expects a value and a status; status 1 with value 0
    // marks division or remainder by zero.
    void compiled_formulas_data() {
        QTest::addColumn<QByteArray>("formula");
        QTest::addColumn<int>("dp");
        QTest::addColumn<variables>("vars");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("status");
        // 2^53 + 1 is the first integer a double cannot hold exactly, so the row passes only if
        // the value never goes through a double.
        const qint64 big = (qint64(1) << 53) + 1;
        // clang-format off
        QTest::newRow("demo program") << QByteArray("($1*2+3)/($2-7)") << 2 << variables{{1, 10}, {2, 12}} << qint64(4) << 0;
        // (-20 + 3) / 5 = -3.4 truncates toward zero to -3, not -4.
        QTest::newRow("negative quotient truncates") << QByteArray("($1*2+3)/($2-7)") << 2 << variables{{1, -10}, {2, 12}} << qint64(-3) << 0;
        // $2 = 7 makes the divisor 12 - 7 - 5 = 0.
        QTest::newRow("division by zero") << QByteArray("($1*2+3)/($2-7)") << 2 << variables{{1, 10}, {2, 7}} << qint64(0) << 1;
        QTest::newRow("remainder by zero") << QByteArray("$1%$2") << 0 << variables{{1, 10}} << qint64(0) << 1;
        // 1 + (2 * 3) = 7; binding the sum first would give 9.
        QTest::newRow("product binds inside a sum") << QByteArray("$1+$2*$3") << 0 << variables{{1, 1}, {2, 2}, {3, 3}} << qint64(7) << 0;
        // 2*3 + 4*5 = 26, one product held aside while the other is formed.
        QTest::newRow("two products and a temporary") << QByteArray("$1*$2+$3*$4") << 0
            << variables{{1, 2}, {2, 3}, {3, 4}, {4, 5}} << qint64(26) << 0;
        // (2 + 3) * (10 - 4) = 30.
        QTest::newRow("two groups") << QByteArray("($1+$2)*($3-$4)") << 0
            << variables{{1, 2}, {2, 3}, {3, 10}, {4, 4}} << qint64(30) << 0;
        // (1 + 3) * ((1 + 1) * (1 + 2)) = 4 * 6 = 24.
        QTest::newRow("nested temporaries") << QByteArray("($5+$6)*(($1+$2)*($3+$4))") << 0
            << variables{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 1}, {6, 3}} << qint64(24) << 0;
        QTest::newRow("negation") << QByteArray("-$1") << 0 << variables{{1, 5}} << qint64(-5) << 0;
        QTest::newRow("folded constant") << QByteArray("1+2*3") << 0 << variables{} << qint64(7) << 0;
        QTest::newRow("a variable alone, 64 bits exact") << QByteArray("$3") << 0 << variables{{3, big}} << big << 0;
        // Adding 1 to the largest qint64 wraps to the smallest, with no fault status.
        QTest::newRow("64-bit wrap") << QByteArray("$1+1") << 0 << variables{{1, std::numeric_limits<qint64>::max()}}
            << std::numeric_limits<qint64>::min() << 0;
        // 90000 thousandths of a degree is 90°, whose sine 1 shows as 1000 with 3 decimal places.
        QTest::newRow("sine in 10^-3 degrees") << QByteArray("sin$1") << 3 << variables{{1, 90000}} << qint64(1000) << 0;
        // cos 180° = -1 with no decimal places.
        QTest::newRow("cosine of 180 degrees") << QByteArray("cos$1") << 0 << variables{{1, 180}} << qint64(-1) << 0;
        // clang-format on
    }
    void compiled_formulas() {
        QFETCH(QByteArray, formula);
        QFETCH(int, dp);
        QFETCH(variables, vars);
        QFETCH(qint64, value);
        QFETCH(int, status);
        const QByteArray block = compiled(formula, dp);
        QVERIFY(!block.isEmpty());
        const math_run_result r = run(block, vars);
        QCOMPARE(r.value, value);
        QCOMPARE(int(r.status), status);
    }

    // Blocks a device may hold that no compiler wrote.
    void invalid_programs_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("status");
        // Status 2 marks a block the interpreter refuses; the first instruction already ran, so
        // the value 7 from $1 survives the bad opcode.
        QTest::newRow("opcode 5") << program_of({{8, 120, 81}, {5, 0, 0}}) << qint64(7) << 2;
        QTest::newRow("opcode 10") << program_of({{10, 0, 0}}) << qint64(0) << 2;
        QTest::newRow("operand 6 names nothing") << program_of({{0, 6, 81}}) << qint64(0) << 2;
        QTest::newRow("constant 20 does not exist") << program_of({{8, 120, 60}}) << qint64(0) << 2;
        QTest::newRow("move into a constant") << program_of({{8, 40, 81}}) << qint64(0) << 2;
        // A constant of -1 is a valid divisor: 7 / -1 = -7 with status 0.
        QTest::newRow("division by a constant -1")
            << program_of({{3, 81, 40}, {8, 120, 0}}, {-1}) << qint64(-7) << 0;
        // Running all 50 slots without meeting a return is no fault: status 0.
        QTest::newRow("no RET: all 50 slots run") << QByteArray() << qint64(0) << 0;
        // One byte short of the 232-byte block, so it is refused.
        QTest::newRow("short block") << QByteArray(231, '\0') << qint64(0) << 2;
    }
    // Every row runs with $1 = 7.
    void invalid_programs() {
        QFETCH(QByteArray, block);
        QFETCH(qint64, value);
        QFETCH(int, status);
        if (block.isEmpty()) {
            // 50 additions of 1 into temporary 0, then nothing moves it: the result stays 0.
            math_program program;
            for (auto& slot : program.instructions)
                slot = {0, 0, 40};
            program.set_constant(0, 1);
            block = block_of(program);
        }
        const math_run_result r = run(block, variables{{1, 7}});
        QCOMPARE(r.value, value);
        QCOMPARE(int(r.status), status);
    }

    // Over the device's packet handling: 22 from the values, 21 [0] runs the module's block,
    // other results from the values, indexes past the count refused, $1 counting packets.
    void commands_21_and_22() {
        // install_behaviours makes the device's modules answer commands such as 21 and 22.
        device_profile p = device_profile::demo();
        device d(p);
        install_behaviours(d);
        int math = -1;
        // Picks the module of type code 12; if there are several, the last one wins.
        for (int i = 0; i < d.module_count(); ++i)
            if (d.module(i).type_code() == 12)
                math = i;
        QVERIFY(math >= 0);
        module_state& m = d.module(math);
        m.values.remove(QStringLiteral("count_packets"));
        m.values[QStringLiteral("$1")] = 10;
        // Sends one record to the math module and returns its answer payload, or "none" when the
        // reply does not hold exactly one record, so any comparison fails visibly.
        const auto ask = [&](quint8 command, const QByteArray& payload) {
            QVector<request_record> out;
            parse_packet(d.handle_packet(build_packet({{quint8(math), command, payload}}), 255), out);
            return out.size() == 1 ? out[0].payload : QByteArray("none");
        };
        QCOMPARE(ask(22, {}), QByteArray::fromHex("020301"));
        // Ten bytes: the value 4 = (10*2+3)/(12-7) as 8 little-endian bytes, then the status,
        // which is 0 here and 1 after $2 = 7 makes the divisor zero.
        QCOMPARE(ask(21, QByteArray(1, 0)), QByteArray::fromHex("04000000000000000000"));
        QCOMPARE(ask(21, QByteArray(1, 1)), QByteArray::fromHex("15cd5b07000000000000")); // 123456789
        // Index 2 is past the two results, and an empty payload names no index: both get the
        // single refuse byte.
        QCOMPARE(ask(21, QByteArray(1, 2)), QByteArray(1, char(refuse_byte)));
        QCOMPARE(ask(21, QByteArray()), QByteArray(1, char(refuse_byte)));
        m.values[QStringLiteral("$2")] = 7;
        QCOMPARE(ask(21, QByteArray(1, 0)), QByteArray::fromHex("00000000000000000100"));

        // With the counter back on, two packets raise $1 from 10 to 12, one per packet, even
        // though the packets hold no records.
        m.values[QStringLiteral("count_packets")] = 1;
        d.handle_packet(build_packet({}), 255);
        d.handle_packet(build_packet({}), 255);
        QCOMPARE(m.values.value(QStringLiteral("$1")).toLongLong(), qint64(12));
    }
};

// No widgets are built, so no GUI application is needed.
QTEST_GUILESS_MAIN(test_math_device)
#include "test_math_device.moc"
