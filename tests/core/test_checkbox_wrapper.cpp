// A check box's clicks reach one handler through its wrapper, with the wrapper's number.
#include "core/checkbox_wrapper.h"

#include <QCheckBox>
#include <QtTest>

class test_checkbox_wrapper : public QObject {
    Q_OBJECT

private slots:
    void click_carries_number_and_state() {
        QCheckBox box;
        checkbox_wrapper wrapper(5);
        QVector<QPair<int, bool>> calls;
        connect(&box, &QCheckBox::clicked, &wrapper, &checkbox_wrapper::toggle_callback);
        connect(&wrapper, &checkbox_wrapper::execute_cmd, this, [&](int id, bool on) {
            calls.append({id, on});
        });

        box.click();
        box.click();
        box.setChecked(true); // not a click: no call
        QCOMPARE(calls, (QVector<QPair<int, bool>>{{5, true}, {5, false}}));
        QVERIFY(wrapper.parent() == nullptr);
    }
};

QTEST_MAIN(test_checkbox_wrapper)
#include "test_checkbox_wrapper.moc"
