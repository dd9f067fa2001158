/*
 * The telemetry tab is both the widget and the telemetry model, so gui_update reads the model's
 * names, units, values and decimal places directly; each channel gets one label-and-display row,
 * kept in lcds and captions.
 */
#pragma once

#include "core/ui/on_off_header.h"
#include "modules/telemetry/module_telemetry.h"

#include <QList>
#include <QWidget>

class QLCDNumber;
class QLabel;
namespace Ui {
class module_telemetry_wnd;
}

// One labelled LCD display per telemetry channel.
class module_telemetry_wnd : public QWidget, public __zrb_m_telemetry::CZRB_telemetry {
    Q_OBJECT
public:
    module_telemetry_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                         void* owner_data);
    ~module_telemetry_wnd() override;

    void gui_update() override;

    const QList<QLCDNumber*>& displays() const { return lcds; }
    const QList<QLabel*>& labels() const { return captions; }

private slots:
    void on_StateChange_Btn_clicked();

private:
    // Replaces every row with one per channel; gui_update calls it when the row count and
    // channel_count differ.
    void rebuild_rows();

    Ui::module_telemetry_wnd* ui;
    on_off_header header;
    QList<QLCDNumber*> lcds;
    QList<QLabel*> captions;
};
