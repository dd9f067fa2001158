#include "discovery/module_page.h"

#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>

using __zrb_module::CZRB_module_interface;

void add_module_tab(QTabWidget* tabs, QWidget* window, const QString& title) {
    auto* page = new QScrollArea;
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    // A form placed without a layout asks for no least size: it keeps room for what it holds.
    if (!window->layout()) {
        const QRect held = window->childrenRect();
        window->setMinimumSize(window->minimumSize().expandedTo(QSize(held.right() + 1, held.bottom() + 1)));
    }
    page->setWidget(window);
    tabs->addTab(page, title);
    // The modules are deleted one by one at the next connect; each takes its tab with it at once,
    // so the tabs always match the module list. The page itself goes once control is back in the
    // event loop: the window being destroyed is still its child.
    QPointer<QScrollArea> guard(page);
    QObject::connect(window, &QObject::destroyed, tabs, [tabs, guard] {
        if (!guard)
            return;
        tabs->removeTab(tabs->indexOf(guard));
        guard->deleteLater();
    });
}

CZRB_module_interface* module_of_page(QWidget* page) {
    if (auto* area = qobject_cast<QScrollArea*>(page))
        return dynamic_cast<CZRB_module_interface*>(area->widget());
    return dynamic_cast<CZRB_module_interface*>(page);
}
