/*
 * Builds and drives the window shared by the communication modules. build creates the widgets in
 * the order the names record sets, places them on a fixed top row above a page stack, and hands
 * the state controls to on_off_header and the stack and combo to submodule_pages. It then binds
 * the concrete window's slots by name. add_page extends the stack and the combo and refits the
 * row, and refresh mirrors the model on each update. The click handlers only ask the model to
 * change, and build must run before all the others because they use ui and model.
 */
#include "modules/comm/comm_module_wnd.h"

#include "core/submodule_interface.h"
#include "modules/comm/comm_module.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>

comm_module_wnd::comm_module_wnd(QWidget* parent, const comm_window_names& names)
    : QWidget(parent), names(names) {}

comm_module_wnd::~comm_module_wnd() {
    // The widgets are children of the window; only the record of them is ours.
    delete ui;
}

void comm_module_wnd::build(__zrb_m_comm::CZRB_comm_module* owner) {
    model = owner;
    // An object name that is already set is kept. connectSlotsByName below depends only on the
    // children's names, not on this one.
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(names.window));
    resize(window_width, window_height);

    // The form only records pointers. Each widget is created with this window as its parent, so Qt
    // deletes it along with the window.
    ui = new form;
    const auto make_button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto make_label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto make_combo = [this] {
        auto* c = new QComboBox(this);
        // These names matter: connectSlotsByName matches slots named on_<name>_clicked against
        // them, so the names record must agree with the concrete window's slot names.
        c->setObjectName(QString::fromLatin1(names.mode_combo));
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents); // fit_mode_row() reads its width
        return c;
    };
    // The creation order is the windows' tab order.
    if (names.ethernet) {
        ui->mode_button = make_button(names.mode_button, "Изменить на:");
        ui->state_button = make_button(names.state_button, "Включить");
        ui->state_label = make_label(names.state_label, "Состояние: выключен");
        ui->mode_combo = make_combo();
        ui->mode_label = make_label(names.mode_label, "Текущий режим: ");
    } else {
        ui->state_label = make_label(names.state_label, "Состояние: выключен");
        ui->mode_label = make_label(names.mode_label, "Текущий режим: ");
        ui->state_button = make_button(names.state_button, "Включить");
        ui->mode_combo = make_combo();
        ui->mode_button = make_button(names.mode_button, "Изменить на:");
    }
    ui->stack = new QStackedWidget(this);
    ui->stack->setObjectName(QString::fromLatin1(names.stack));

    // One row along the top, the pages below it.
    ui->state_label->setGeometry(10, 10, 125, 23);
    ui->state_button->setGeometry(140, 10, 80, 23);
    ui->mode_label->setGeometry(228, 10, 232, 23);
    ui->mode_button->setGeometry(465, 10, 85, 23);
    ui->mode_combo->setGeometry(555, 10, 176, 23);
    // The stack sits below the 23-pixel row with 10-pixel margins: 10 + 721 + 10 = 741 wide and 43
    // + 368 + 10 = 421 high, which fills the window.
    ui->stack->setGeometry(10, 43, 721, 368);

    // The header switches widgets on and off with the module state. The extra mode controls are
    // handed to it only when the window is not Ethernet.
    header = on_off_header(ui->state_label, ui->state_button, {ui->stack});
    if (!names.ethernet) {
        header.add(ui->mode_button);
        header.add(ui->mode_combo);
    }
    pages = submodule_pages(ui->stack, ui->mode_combo);
    // No page is shown until refresh learns the active submodule.
    ui->stack->setCurrentIndex(-1);

    QMetaObject::connectSlotsByName(this);
}

void comm_module_wnd::add_page(__zrb_submodule::CZRB_submodule_interface* submodule) {
    pages.add(submodule);
    fit_mode_row();
}

void comm_module_wnd::fit_mode_row() {
    // The mode line can name any submodule of the combo: it gets the room the longest name needs,
    // and the mode button and the combo move right, the combo as wide as its longest item.
    const QFontMetrics metrics(ui->mode_label->font());
    // The label starts from its current width, so it only ever grows. If the longest line needs
    // 100 pixels, it stays at 232.
    int label = ui->mode_label->width();
    for (int i = 0; i < ui->mode_combo->count(); ++i)
        label = qMax(label, metrics.horizontalAdvance(
                                QStringLiteral("Текущий режим: %1").arg(ui->mode_combo->itemText(i))) +
                                4);
    const QRect mode = ui->mode_label->geometry();
    ui->mode_label->setGeometry(mode.x(), mode.y(), label, mode.height());
    const int button_x = mode.x() + label + 5;
    ui->mode_button->move(button_x, mode.y());
    const int combo_x = button_x + ui->mode_button->width() + 5;
    // The combo reaches 10 pixels short of the window's right edge, but is never narrower than its
    // contents. For example, a 300-pixel label puts the button at 533 and the combo at 623. That
    // leaves 108 pixels, so a combo whose size hint is 176 keeps 176, and the minimum width
    // becomes 809.
    const int combo_width = qMax(window_width - 10 - combo_x, ui->mode_combo->sizeHint().width());
    ui->mode_combo->setGeometry(combo_x, mode.y(), combo_width, ui->mode_combo->height());
    // The minimum width only grows, so a long name added once keeps the window wide.
    setMinimumWidth(qMax(minimumWidth(), combo_x + combo_width + 10));
}

void comm_module_wnd::refresh() {
    // When show returns false, nothing below runs, and the mode line and page keep what they last
    // showed.
    if (!model || !ui || !header.show(model->get_state()))
        return;
    if (names.ethernet && !model->mode_selected())
        return;
    auto* active = model->active_submodule_object();
    if (!active)
        return;
    // The text is compared first so that an unchanged line is not set again on every update.
    const QString line = QStringLiteral("Текущий режим: %1").arg(active->get_name());
    if (ui->mode_label->text() != line)
        ui->mode_label->setText(line);
    pages.show(model->get_active_submodule());
    active->gui_update();
}

void comm_module_wnd::state_clicked() {
    // toggled works out the state to ask for from the current one. The window shows the change
    // only after the model's state changes and refresh reads it.
    if (model)
        model->set_state(on_off_header::toggled(model->get_state()));
}

void comm_module_wnd::mode_clicked() {
    // An empty combo asks for mode 255 (index -1 as a byte); the device refuses it.
    if (model && ui)
        model->set_mode(quint8(ui->mode_combo->currentIndex()));
}
