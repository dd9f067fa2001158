// The G-code machine model: parameter, status and transfer answers against its ticks, with
// "Записать" pressed between them as the window presses it: one text per program slot the device
// reported. The command byte of a press chooses the first text's length (whole pages of the
// device's page size, less 0 to 15 bytes: both sides of a page's end), the others are short; so a
// write runs through the chunk, page, directory and validation steps over the geometry that the
// answers 26, 27 and 28 gave.
#include "modules/gmachine/gmachine.h"
#include "tests/fuzz/model_fuzzer.h"

namespace {

using gmachine = zrb_fuzz::testable<__zrb_m_gmachine::CZRB_gmachine>;

void press_write(gmachine& m, quint8 which) {
    QVector<QByteArray> texts;
    for (int i = 0; i < m.program_capacity; ++i) {
        const qint64 length =
            i == 0 ? qint64(which >> 4) * qint64(m.page_size) - (which & 0x0F) : (i * 7) % 5;
        texts << QByteArray(int(qMax<qint64>(0, length)), char('A' + i % 26));
    }
    (void)m.write_programs(texts);
}

} // namespace

ZRB_FUZZ_MODEL_ACTIONS(__zrb_m_gmachine::CZRB_gmachine, press_write, 0x6E07, ctx, 0, nullptr)
