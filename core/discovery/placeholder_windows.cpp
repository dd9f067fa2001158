#include "core/discovery/placeholder_windows.h"

#include <QStackedWidget>
#include <QVBoxLayout>

placeholder_module_wnd::placeholder_module_wnd(QWidget* parent, const QString& name, quint8 supported_version,
                                               quint16 type_word, link_context* context, quint8 module_number,
                                               void* owner_data)
    : QWidget(parent),
      CZRB_module_base(name, type_word, supported_version, context, module_number, owner_data),
      stack(new QStackedWidget(this)), pages(stack) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack);
    stack->hide();
}

void placeholder_module_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    pages.add(submodule); // first: a window placed among the pages has its parent from here on
    CZRB_module_base::add_submodule(submodule);
}

placeholder_submodule_wnd::placeholder_submodule_wnd(const QString& name, quint8 supported_version,
                                                     quint16 type_word, link_context* context,
                                                     quint8 module_number, void* owner_data)
    : QWidget(nullptr),
      CZRB_submodule_base(name, type_word, supported_version, context, module_number, owner_data) {}
