#pragma once

#include <QList>
#include <QtGlobal>
#include <initializer_list>

class QLabel;
class QPushButton;
class QWidget;

// The on/off header of a module window: the state text, the button's text and the widgets that
// are enabled only while the module is on (state 0).
//
//   header(ui->IO_port_StateTxt, ui->IO_port_StateChange_Btn, {ui->IO_port_mode_GpBx});
//   gui_update:  if (!header.show(get_state())) return;          // off: nothing more to show
//   on click:    set_state(on_off_header::toggled(get_state()));
class on_off_header {
public:
    on_off_header() = default;
    on_off_header(QLabel* state_text, QPushButton* button, std::initializer_list<QWidget*> while_on = {});

    void add(QWidget* enabled_while_on) { while_on.append(enabled_while_on); }
    // For a window whose button keeps its form text in both states.
    void keep_button_text(bool keep = true) { keep_text = keep; }

    // "Состояние: включен" / "Выключить" and the widgets enabled for state 0; "Состояние: выключен" /
    // "Включить" and the widgets disabled for any other. Gives true when on.
    bool show(quint8 state) const;
    // What the button asks for: off (1) while on, on (0) while off.
    static quint8 toggled(quint8 state) { return state == 0 ? 1 : 0; }

private:
    QLabel* state_text = nullptr;
    QPushButton* button = nullptr;
    QList<QWidget*> while_on;
    bool keep_text = false;
};
