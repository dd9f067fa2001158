/*
 * Qt Test suite that drives MainWindow through child widgets looked up by object name, and also
 * calls the zrb_calc functions compute_coefficients, coefficients_text and to_hundredths directly.
 * Each data-driven slot pairs a *_data table with a body that reads the columns through QFETCH or
 * QTEST. The helper child stops the whole run on a missing widget. apply_steps replays combo-box
 * changes in order, so the window's reaction to each change builds on the previous one.
 * count_warnings counts log messages only while it is installed as the handler.
 */
#include "calculator/coefficients.h"
#include "calculator/main_window.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// findChild searches all descendants by objectName; qFatal ends the process instead of returning
// null, so every caller dereferences the result without a check.
template <class T> T* child(QWidget& window, const char* name) {
    T* w = window.findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// A few steps such as "s1 a0 s0": s picks the sensor type, a the axis type.
void apply_steps(QWidget& window, const QString& steps) {
    auto* sensor = child<QComboBox>(window, "SensorType_CmbBx");
    auto* axis = child<QComboBox>(window, "AxisType_CmbBx");
    // SkipEmptyParts lets an empty string perform no steps, which is how the "start" row sees the
    // window as constructed.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Any step not starting with 's' goes to the axis combo; there is no separate check for
        // 'a'.
        QComboBox* combo = step.startsWith(QLatin1Char('s')) ? sensor : axis;
        // The index is everything after the first character, e.g. "a1" gives 1; a non-numeric
        // remainder gives 0.
        combo->setCurrentIndex(step.mid(1).toInt());
    }
}

// Global, because a Qt message handler is a plain function pointer with no context; reset to 0
// before each use.
int warnings_seen = 0;
void count_warnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    // Warnings, criticals and fatals are counted, while debug and info output is ignored.
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++warnings_seen;
}

// The expected texts are compared verbatim with the window's labels, so any wording change in the
// window must be copied here.
const QString degree_digits = QStringLiteral("Цифр после запятой: \u0445.\u0445\u0445°");
const QString mm_digits = QStringLiteral("Цифр после запятой: x.xx мм");
const QString per_turn = QStringLiteral("Число дискрет на оборот: ");
const QString discrete_size = QStringLiteral("Размер одной дискреты (мкм): ");
const QString length_label = QStringLiteral("Расстояние на оборот (мкм):");
// Text expected from coefficients_text when A or B does not fit in a signed 64-bit integer; shared
// by the GUI rows and the direct computation rows.
const QString too_large = QStringLiteral("Ошибка: коэффициенты не помещаются в 64-битное целое");

} // namespace

class test_calculator : public QObject {
    Q_OBJECT
private slots:
    // Equal minimum and maximum sizes pin the window to 341x221; the window is shown and exposed
    // first so the size is checked after layout.
    void window_is_fixed_with_small_font() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(341, 221));
        QCOMPARE(w.minimumSize(), QSize(341, 221));
        QCOMPARE(w.maximumSize(), QSize(341, 221));
        QCOMPARE(w.windowTitle(), QStringLiteral("Pemrix"));
        QCOMPARE(child<QPushButton>(w, "Calculate_Btn")->font().pointSize(), 8);
        QCOMPARE(child<QLabel>(w, "Result_Txt")->text(), QString());
        QCOMPARE(child<QSpinBox>(w, "PointPlace_SpnBx")->maximum(), 10);
        // These maxima bound what to_hundredths receives from the form: 1e11 becomes 1e13 and 1e12
        // becomes 1e14, both within qint64.
        QCOMPARE(child<QDoubleSpinBox>(w, "SensorParam_SpnBx")->maximum(), 1e11);
        QCOMPARE(child<QDoubleSpinBox>(w, "RevolutionLength_SpnBx")->maximum(), 1e12);
    }

    void icon_comes_from_working_directory_data() {
        QTest::addColumn<bool>("file_present");
        QTest::newRow("icon.png present") << true;
        QTest::newRow("icon.png missing") << false;
    }
    void icon_comes_from_working_directory() {
        QFETCH(bool, file_present);
        // The icon is looked up relative to the working directory, so each row runs in a fresh
        // temporary directory with or without icon.png.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (file_present) {
            QPixmap picture(16, 16);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(dir.filePath(QStringLiteral("icon.png"))));
        }
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        warnings_seen = 0;
        // Installed before MainWindow is built, so a warning about the absent file would make
        // warnings_seen nonzero and fail the "missing" row.
        const QtMessageHandler old = qInstallMessageHandler(count_warnings);
        bool has_icon = false;
        {
            MainWindow w;
            has_icon = !w.windowIcon().isNull();
        }
        // Handler and directory are restored before any QCOMPARE, because a failing comparison
        // returns from the slot at once and would leave both changed.
        qInstallMessageHandler(old);
        QDir::setCurrent(previous);
        QCOMPARE(has_icon, file_present);
        QCOMPARE(warnings_seen, 0);
    }

    void inputs_follow_sensor_and_axis_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("axis");
        QTest::addColumn<bool>("axis_enabled");
        QTest::addColumn<QString>("param_label");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("param_min");
        QTest::addColumn<QString>("length_text");
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("length_min");
        QTest::addColumn<QString>("digits_label");

        // Columns hold the expected widget state after the steps run.
        QTest::newRow("start") << "" << 0 << false << discrete_size << 2 << 0.01 << QString() << 0 << 0.0
                               << mm_digits;
        QTest::newRow("angular sensor")
            << "s1" << 1 << true << per_turn << 0 << 1.0 << QString() << 0 << 0.0 << degree_digits;
        QTest::newRow("angular sensor, linear axis")
            << "s1 a0" << 0 << true << per_turn << 0 << 1.0 << length_label << 1 << 0.01 << mm_digits;
        QTest::newRow("back to angular axis")
            << "s1 a0 a1" << 1 << true << per_turn << 0 << 1.0 << QString() << 0 << 0.01 << degree_digits;
        // Choosing the linear sensor again forces axis index 0 and disables the axis combo.
        QTest::newRow("linear sensor forces linear axis")
            << "s1 s0" << 0 << false << discrete_size << 2 << 0.01 << QString() << 0 << 0.0 << mm_digits;
        // Unlike "s1 s0", the revolution-length minimum stays 0.01 here, because showing the
        // linear-axis page raised it and switching back does not lower it.
        QTest::newRow("linear sensor when the axis already was linear")
            << "s1 a0 s0" << 0 << false << discrete_size << 2 << 0.01 << QString() << 0 << 0.01 << mm_digits;
    }
    void inputs_follow_sensor_and_axis() {
        QFETCH(QString, steps);
        MainWindow w;
        apply_steps(w, steps);

        auto* axis = child<QComboBox>(w, "AxisType_CmbBx");
        auto* param = child<QDoubleSpinBox>(w, "SensorParam_SpnBx");
        QTEST(axis->currentIndex(), "axis");
        QTEST(axis->isEnabled(), "axis_enabled");
        QTEST(child<QLabel>(w, "SensorParam_Txt")->text(), "param_label");
        QTEST(param->decimals(), "decimals");
        QTEST(param->minimum(), "param_min");
        QTEST(child<QLabel>(w, "RevolutionLength_Txt")->text(), "length_text");
        QTEST(child<QStackedWidget>(w, "RevolutionLength_StcWdg")->currentIndex(), "page");
        QTEST(child<QDoubleSpinBox>(w, "RevolutionLength_SpnBx")->minimum(), "length_min");
        QTEST(child<QLabel>(w, "DigitAfterPoint_Txt")->text(), "digits_label");
    }

    // The value 0.37 fits the start state (minimum 0.01, two decimals); after "s1" the expected
    // value is 1.0, which is the angular sensor's minimum.
    void fraction_is_dropped_before_the_minimum_is_raised() {
        MainWindow w;
        auto* param = child<QDoubleSpinBox>(w, "SensorParam_SpnBx");
        param->setValue(0.37);
        QCOMPARE(param->value(), 0.37);
        apply_steps(w, QStringLiteral("s1"));
        QCOMPARE(param->value(), 1.0);
    }

    // Expected ratios follow from the inputs. For example, 360 degrees at 2 digits is 36000 units
    // over 3600 counts, giving 10/1. With 10 digits and 7e9 counts, 3.6e12/7e9 reduces to 3600/7.
    // A 0.29 um step at 3 digits is 29/100.
    void button_shows_coefficients_data() {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("param");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");

        QTest::newRow("angular axis, 3600 per turn") << 1 << 1 << 3600.0 << 0.0 << 2 << "A: 10, B: 1";
        QTest::newRow("angular axis, reduction above 32 bits")
            << 1 << 1 << 7000000000.0 << 0.0 << 10 << "A: 3600, B: 7";
        QTest::newRow("angular axis, largest count") << 1 << 1 << 1e11 << 0.0 << 0 << "A: 9, B: 2500000000";
        QTest::newRow("linear sensor 5 um, 3 digits") << 0 << 0 << 5.0 << 0.0 << 3 << "A: 5, B: 1";
        QTest::newRow("linear sensor 0.29 um is exact") << 0 << 0 << 0.29 << 0.0 << 3 << "A: 29, B: 100";
        QTest::newRow("linear sensor, more than 5 digits") << 0 << 0 << 5.0 << 0.0 << 6 << "A: 5000, B: 1";
        QTest::newRow("linear sensor, smallest step") << 0 << 0 << 0.01 << 0.0 << 0 << "A: 1, B: 100000";
        QTest::newRow("linear sensor, largest step, 10 digits")
            << 0 << 0 << 1e11 << 0.0 << 10 << "A: 1000000000000000000, B: 1";
        QTest::newRow("angular sensor on linear axis, short travel")
            << 1 << 0 << 1.0 << 5.0 << 0 << "A: 1, B: 200";
        QTest::newRow("angular sensor on linear axis") << 1 << 0 << 1000.0 << 2000.0 << 3 << "A: 2, B: 1";
        QTest::newRow("angular sensor, fractional travel is exact")
            << 1 << 0 << 3.0 << 0.29 << 4 << "A: 29, B: 30";
        // A 1e12 um travel at 10 digits gives 1e19, which is beyond qint64. Dividing by 10 brings
        // it to 1e18, but 1e19/3 does not reduce enough, so that row overflows. A 9e11 travel
        // gives 9e18, which still fits.
        QTest::newRow("product beyond 64 bits that reduces")
            << 1 << 0 << 10.0 << 1e12 << 10 << "A: 1000000000000000000, B: 1";
        QTest::newRow("largest A that fits") << 1 << 0 << 1.0 << 9e11 << 10 << "A: 9000000000000000000, B: 1";
        QTest::newRow("A beyond 64 bits") << 1 << 0 << 1.0 << 1e12 << 10 << too_large;
        QTest::newRow("A beyond 64 bits after reduction") << 1 << 0 << 3.0 << 1e12 << 10 << too_large;
    }
    void button_shows_coefficients() {
        QFETCH(int, sensor);
        QFETCH(int, axis);
        QFETCH(double, param);
        QFETCH(double, length);
        QFETCH(int, digits);

        MainWindow w;
        // The window is shown and exposed so that the mouse click is delivered to a visible
        // button.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Combos are set before the spin boxes, because changing them alters minima and decimals
        // and would clamp values set earlier.
        child<QComboBox>(w, "SensorType_CmbBx")->setCurrentIndex(sensor);
        child<QComboBox>(w, "AxisType_CmbBx")->setCurrentIndex(axis);
        child<QDoubleSpinBox>(w, "SensorParam_SpnBx")->setValue(param);
        child<QDoubleSpinBox>(w, "RevolutionLength_SpnBx")->setValue(length);
        child<QSpinBox>(w, "PointPlace_SpnBx")->setValue(digits);
        QTest::mouseClick(child<QPushButton>(w, "Calculate_Btn"), Qt::LeftButton);
        QTEST(child<QLabel>(w, "Result_Txt")->text(), "expected");
    }

    // Values the form cannot produce must still never divide by zero or read past the powers of ten.
    void computation_refuses_unusable_values_data() {
        // compute_coefficients takes the axis before the sensor, the reverse of the GUI table's
        // column order.
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<qint64>("param");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");

        const QString refused = QStringLiteral("Ошибка: неверные исходные данные");
        QTest::newRow("zero parameter") << 1 << 0 << qint64(0) << qint64(0) << 2 << refused;
        QTest::newRow("zero travel") << 0 << 1 << qint64(100) << qint64(0) << 2 << refused;
        QTest::newRow("negative parameter") << 0 << 0 << qint64(-500) << qint64(0) << 2 << refused;
        QTest::newRow("eleven digits") << 0 << 0 << qint64(500) << qint64(0) << 11 << refused;
        QTest::newRow("unknown axis") << 2 << 0 << qint64(500) << qint64(0) << 2 << refused;
        // A zero travel is accepted when the axis is angular, since travel is not used there.
        QTest::newRow("travel unused on angular axis")
            << 1 << 1 << qint64(100) << qint64(0) << 0 << "A: 360, B: 1";
        // The largest qint64 travel must yield the overflow text rather than wrap around.
        QTest::newRow("largest travel")
            << 0 << 1 << qint64(1) << std::numeric_limits<qint64>::max() << 10 << too_large;
    }
    void computation_refuses_unusable_values() {
        QFETCH(int, axis);
        QFETCH(int, sensor);
        QFETCH(qint64, param);
        QFETCH(qint64, length);
        QFETCH(int, digits);
        const auto c = zrb_calc::compute_coefficients(axis, sensor, param, length, digits);
        QTEST(zrb_calc::coefficients_text(c), "expected");
    }

    void hundredths_of_form_values() {
        // 0.29 has no exact binary form, yet the result is exactly 29. Negative, NaN and
        // out-of-range inputs all give -1.
        QCOMPARE(zrb_calc::to_hundredths(0.29), qint64(29));
        QCOMPARE(zrb_calc::to_hundredths(1e12), qint64(100000000000000));
        QCOMPARE(zrb_calc::to_hundredths(-0.01), qint64(-1));
        QCOMPARE(zrb_calc::to_hundredths(std::numeric_limits<double>::quiet_NaN()), qint64(-1));
        QCOMPARE(zrb_calc::to_hundredths(1e30), qint64(-1));
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need; the .moc include is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(test_calculator)
#include "test_calculator.moc"
