#pragma once

#include "core/module_interface.h"

class QString;
class QTabWidget;
class QWidget;

// A module window's tab: the window sits in a scroll area, so a form taller or wider than the tab
// area scrolls inside its tab and the main window keeps its size. The window stays the module
// object; deleting it takes its tab away, as it would take a bare window's. In the page the wheel
// scrolls: a combo box or spin box takes it only while it has keyboard focus.
void add_module_tab(QTabWidget* tabs, QWidget* window, const QString& title);

// The module a tab page shows: the window in a module tab's scroll area, or the page itself when it
// is a module window; null for any other page.
__zrb_module::CZRB_module_interface* module_of_page(QWidget* page);
