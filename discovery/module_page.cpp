#include "discovery/module_page.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>

using __zrb_module::CZRB_module_interface;

namespace {

// A page scrolls with the wheel, and its combo boxes and spin boxes stand in the wheel's way: a value
// turned by a passing wheel would go to the device with the next "Установить". Such a box takes wheel
// turns only while it has keyboard focus (a click gives it); otherwise the turn goes on to the page,
// which scrolls. The guard watches every widget of the page, also those added later (submodule
// pages), but no window of its own (a dialog, a combo's list).
class wheel_guard : public QObject {
public:
    explicit wheel_guard(QWidget* page) : QObject(page) { watch(page); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                watch(static_cast<QWidget*>(child));
            break;
        }
        case QEvent::Polish:
            // A widget added to the page is watched from its birth, before it is a box; it is one
            // once it is polished.
            calm(static_cast<QWidget*>(watched));
            break;
        case QEvent::Wheel:
            if (is_box(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
                // Ignored, the turn goes on to the parents up to the page's viewport.
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool is_box(const QObject* o) {
        return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
    }

    // A wheel gives no focus to a box: the one it passes must not take the next turns.
    static void calm(QWidget* w) {
        if (is_box(w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }

    void watch(QWidget* w) {
        if (w->isWindow() && w != parent())
            return;
        w->installEventFilter(this);
        calm(w);
        for (QObject* child : w->children())
            if (child->isWidgetType())
                watch(static_cast<QWidget*>(child));
    }
};

} // namespace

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
    new wheel_guard(page);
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
