#pragma once

#include "core/ui/on_off_header.h"
#include "modules/io/module_io.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class checkbox_wrapper;
namespace Ui {
class module_io_wnd;
}

// One check box per input and per output; clicking an output box switches that output.
class module_io_wnd : public QWidget, public __zrb_m_io::CZRB_io {
    Q_OBJECT
public:
    module_io_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                  void* owner_data);
    ~module_io_wnd() override;

    void gui_update() override;

    const QList<QCheckBox*>& input_boxes() const { return inputs; }
    const QList<QCheckBox*>& output_boxes() const { return outputs; }
    const QList<checkbox_wrapper*>& output_wrappers() const { return wrappers; }

private slots:
    void on_IO_port_StateChange_Btn_clicked();
    void output_set_by_user(int output, bool on);

private:
    // Makes the row hold exactly `count` boxes, rebuilding it when the count changed.
    void rebuild_row(QList<QCheckBox*>& boxes, QHBoxLayout* row, int count, bool with_wrappers);
    void clear_row(QList<QCheckBox*>& boxes, QHBoxLayout* row, bool with_wrappers);

    Ui::module_io_wnd* ui;
    on_off_header header;
    QList<QCheckBox*> inputs;
    QList<QCheckBox*> outputs;
    QList<checkbox_wrapper*> wrappers;
};
