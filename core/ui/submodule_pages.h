#pragma once

#include <QVector>

class QComboBox;
class QStackedWidget;
class QWidget;
namespace __zrb_submodule {
class CZRB_submodule_interface;
}

// The submodule pages of a module window: one page per submodule in the order they were added,
// the submodule itself when it is a widget and an empty page when it is not (a placeholder), so
// that the mode combo's index, the page index and the submodule index always agree. Submodule
// widgets become children of the stack and are deleted with the window.
//
//   add_submodule(sm):  pages.add(sm); CZRB_module_base::add_submodule(sm);
//   gui_update:         pages.show(get_active_submodule());
class submodule_pages {
public:
    explicit submodule_pages(QStackedWidget* stack, QComboBox* mode_combo = nullptr)
        : stack(stack), mode_combo(mode_combo) {}

    // The page and, with a combo, the submodule's name as its item.
    void add(__zrb_submodule::CZRB_submodule_interface* submodule);
    // Shows the page at `index`; an index without a page leaves the stack as it is.
    void show(int index);
    int count() const { return pages.size(); }
    QWidget* page(int index) const { return index >= 0 && index < pages.size() ? pages[index] : nullptr; }

private:
    QStackedWidget* stack;
    QComboBox* mode_combo;
    QVector<QWidget*> pages;
};
