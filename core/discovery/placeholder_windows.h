#pragma once

#include "core/discovery/device_info.h"
#include "core/module_base.h"
#include "core/submodule_base.h"
#include "core/ui/submodule_pages.h"

#include <QWidget>

class QStackedWidget;
class QTextEdit;

// Stand-ins for module and submodule windows that do not exist yet: a model with the module's
// display name and an empty page, so that the device's structure already shows one tab per
// known module. Each is replaced in the factory's tables by the module's real window.

// A module window with an empty page. It follows the device's state and mode and hands answers
// and ticks on to its active submodule like every module; it sends nothing of its own.
class placeholder_module_wnd : public QWidget, public __zrb_module::CZRB_module_base {
    Q_OBJECT
public:
    placeholder_module_wnd(QWidget* parent, const QString& name, quint8 supported_version, quint16 type_word,
                           link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override { standard_answer(answer); }
    void periodic_request() override { submodule_tick(); }
    void gui_update() override { pages.show(active_submodule); }
    // Every submodule gets a page (an empty one when it is no widget), so page and submodule
    // indexes agree; a submodule window is deleted with this window.
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;

protected:
    QStackedWidget* stack;
    submodule_pages pages;
};

// The system module's stand-in: it keeps the device description and shows it on request.
class placeholder_system_wnd : public placeholder_module_wnd {
    Q_OBJECT
public:
    placeholder_system_wnd(QWidget* parent, quint16 type_word, link_context* context, quint8 module_number,
                           const device_info* info, void* owner_data);

    // Fills System_Info_Txt with the description and the module list.
    void show_device_info();
    const device_info& get_device_info() const { return info; }

private:
    device_info info;
    QTextEdit* text;
};

// A submodule window with an empty page; it ignores ticks and answers.
class placeholder_submodule_wnd : public QWidget, public __zrb_submodule::CZRB_submodule_base {
    Q_OBJECT
public:
    placeholder_submodule_wnd(const QString& name, quint8 supported_version, quint16 type_word,
                              link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
};
