#include "core/ui/submodule_pages.h"

#include "core/submodule_interface.h"

#include <QComboBox>
#include <QStackedWidget>

void submodule_pages::add(__zrb_submodule::CZRB_submodule_interface* submodule) {
    if (!submodule)
        return;
    QWidget* page = dynamic_cast<QWidget*>(submodule);
    if (!page)
        page = new QWidget;
    stack->addWidget(page);
    pages.append(page);
    if (mode_combo)
        mode_combo->addItem(submodule->get_name());
}

void submodule_pages::show(int index) {
    // A mode without a page (the device reports more than it listed) leaves the stack as it is.
    QWidget* p = page(index);
    if (p && stack->currentWidget() != p)
        stack->setCurrentWidget(p);
}
