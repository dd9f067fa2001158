#include "core/ui/on_off_header.h"

#include <QLabel>
#include <QPushButton>

on_off_header::on_off_header(QLabel* state_text, QPushButton* button, std::initializer_list<QWidget*> list)
    : state_text(state_text), button(button), while_on(list) {}

bool on_off_header::show(quint8 state) const {
    const bool on = state == 0;
    // Setting an equal text is a no-op in Qt, so a refresh on every tick costs no layout.
    if (state_text)
        state_text->setText(on ? QStringLiteral("Состояние: включен")
                               : QStringLiteral("Состояние: выключен"));
    if (button && !keep_text)
        button->setText(on ? QStringLiteral("Выключить") : QStringLiteral("Включить"));
    for (QWidget* w : while_on)
        if (w)
            w->setEnabled(on);
    return on;
}
