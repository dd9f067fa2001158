#pragma once

#include "core/ui/on_off_header.h"
#include "core/ui/submodule_pages.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace __zrb_m_comm {
class CZRB_comm_module;
}
namespace __zrb_submodule {
class CZRB_submodule_interface;
}

// The object names of one communication module window and how it differs from the others.
struct comm_window_names {
    const char* window; // the window's own object name (its class name)
    const char* state_label;
    const char* mode_label;
    const char* state_button;
    const char* mode_combo;
    const char* mode_button;
    const char* stack;
    // Ethernet: only the page stack is disabled while off, and the mode line, page and submodule
    // refresh wait until a mode has been answered. RS-485 and radio: the mode button and combo
    // are disabled too, and the active index is shown at once.
    bool ethernet;
};

// The window part shared by module_ethernet_wnd, module_rs485_wnd and module_radio_wnd: a state
// line with its on/off button, the current mode line, the mode button with its combo and a page
// per submodule. The concrete windows derive this first and their model second, declare the two
// named slots and hand them to state_clicked() / mode_clicked().
class comm_module_wnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int window_width = 741;
    static constexpr int window_height = 421;

protected:
    comm_module_wnd(QWidget* parent, const comm_window_names& names);
    ~comm_module_wnd() override;

    // Builds the form for `model` (the concrete window's model part, constructed by now) and binds
    // the slots by name.
    void build(__zrb_m_comm::CZRB_comm_module* model);
    // The page (an empty one for a submodule that is no widget) and the combo item; call before
    // the model's add_submodule so that a submodule window has its parent first.
    void add_page(__zrb_submodule::CZRB_submodule_interface* submodule);
    void fit_mode_row();
    void refresh();
    void state_clicked();
    void mode_clicked();

private:
    struct form {
        QPushButton* mode_button = nullptr;
        QPushButton* state_button = nullptr;
        QLabel* state_label = nullptr;
        QComboBox* mode_combo = nullptr;
        QLabel* mode_label = nullptr;
        QStackedWidget* stack = nullptr;
    };

    const comm_window_names& names;
    __zrb_m_comm::CZRB_comm_module* model = nullptr;
    form* ui = nullptr;
    on_off_header header;
    submodule_pages pages{nullptr};
};
