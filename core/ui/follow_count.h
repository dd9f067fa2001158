#pragma once

#include <QTableWidget>
#include <QVector>

// Rows that follow a count from the device (check boxes, LCD rows, table rows): rows are added or
// removed at the end only, surplus rows are deleted, and only new rows are set up.
//
//   follow_count(boxes, input_count, [&](int i) {
//       auto* b = new QCheckBox(QString::number(i + 1), ui->IO_Inputs_GpBx);
//       ui->IO_Inputs_GpBx->layout()->addWidget(b);
//       return b;
//   });
template <class W, class Make> void follow_count(QVector<W*>& rows, int count, Make make) {
    count = qMax(0, count);
    while (rows.size() > count)
        delete rows.takeLast();
    while (rows.size() < count)
        rows.append(make(rows.size()));
}

// The same for the rows of a table: `setup(row)` runs for each new row only.
template <class Setup> void follow_count(QTableWidget* table, int count, Setup setup) {
    count = qMax(0, count);
    const int before = table->rowCount();
    if (before == count)
        return;
    table->setRowCount(count);
    for (int row = before; row < count; ++row)
        setup(row);
}
