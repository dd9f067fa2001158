#pragma once

#include <QByteArray>
#include <QObject>
#include <QWidget>

// What an indicator window does with its front-panel dialog, whichever dialog it is.
namespace front_panel_host {

// One dialog per window: with one open, a press brings it to the front and gives null (closing a
// second one would leave the first without refresh). Otherwise the new dialog, deleted on close,
// its keys and its end connected to the window's slots.
template <class Dialog, class Window, class KeySlot, class ClosedSlot>
Dialog* open(Dialog* open_one, Window* window, KeySlot key_slot, ClosedSlot closed_slot) {
    if (open_one) {
        open_one->showNormal();
        open_one->raise();
        open_one->activateWindow();
        return nullptr;
    }
    auto* dialog = new Dialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QObject::connect(dialog, &Dialog::key_pressed, window, key_slot);
    QObject::connect(dialog, &QObject::destroyed, window, closed_slot);
    return dialog;
}

// Draws the mirrored screen into the dialog when its buffer changed since `shown`. Until the
// geometry has come the dialog keeps its black start picture.
template <class Dialog, class Mirror> void refresh(Dialog* dialog, const Mirror& mirror, QByteArray& shown) {
    if (!dialog || !mirror.ready() || mirror.buffer == shown)
        return;
    dialog->set_screen(mirror.image());
    shown = mirror.buffer;
}

} // namespace front_panel_host
