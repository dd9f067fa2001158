// Every tab of the demo device and of both indicator profiles in the real main window: the window
// keeps its size when the tabs are built, a form taller than the tab area scrolls inside its tab but
// none needs to scroll sideways, and no text of a tab is cut, on any page of the tab's stacks. With
// ZRB_SCREENSHOTS set, each tab is saved as a picture.
#include "discovery/module_page.h"
#include "tests/harness/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <functional>

using namespace zrb_test;

namespace {

const QSize default_size(785, 717);

zrb_sim::device_profile profile_named(const QString& name) {
    if (name == QLatin1String("demo"))
        return zrb_sim::device_profile::demo();
    zrb_sim::device_profile p;
    QString why;
    if (!zrb_sim::device_profile::load(QStringLiteral(ZRB_SIM_PROFILES "/%1.json").arg(name), p, &why))
        qWarning("profile %s: %s", qPrintable(name), qPrintable(why));
    return p;
}

// Lets the layouts settle as they would between two screen updates.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

bool inside_scrolled_view(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return true;
    return false;
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        text = c->currentText();
    return QStringLiteral("%1 %2 \"%3\" %4x%5")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(40))
        .arg(w->width())
        .arg(w->height());
}

// How many pixels a combo box lacks to show its widest item whole: the label is drawn a pixel in
// from each side of the style's text field. Its size hint can promise more room than that field
// gives, and a layout may squeeze it below its hint.
int combo_shortfall(const QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.iconSize = c->iconSize();
    const int room =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 2;
    int widest = 0;
    for (int i = 0; i < c->count(); ++i) {
        const int icon = c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4;
        widest = qMax(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)) + icon);
    }
    return widest - room;
}

// The least size at which a text widget shows its whole text: a label its text (a word-wrapped
// one only its height for its width), a button its text, a box its size hint, a combo its widest
// item.
QSize needed(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap())
            return QSize(0, l->heightForWidth(l->width()));
        return l->minimumSizeHint();
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint();
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        const QSize text = QFontMetrics(b->font()).size(0, b->text());
        return QSize(text.width() + 4, text.height());
    }
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return QSize(c->width() + qMax(0, combo_shortfall(c)), c->sizeHint().height());
    return QSize(0, 0);
}

// The visible widgets under `root` that are drawn cut: a text widget smaller than needed(), or any
// widget reaching out of its parent. What sits in a scrolled view (a list, a table) is left alone.
QStringList cut_widgets(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || inside_scrolled_view(w, root) ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QSize need = needed(w);
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("%1 needs %2x%3").arg(describe(w)).arg(need.width()).arg(need.height());
        const QWidget* p = w->parentWidget();
        if (p && !w->isWindow() && !p->rect().contains(w->geometry()))
            out << QStringLiteral("%1 outside its parent %2 %3x%4")
                       .arg(describe(w), p->objectName())
                       .arg(p->width())
                       .arg(p->height());
    }
    return out;
}

// The stacks under `scope` that no other stack under `scope` holds.
QList<QStackedWidget*> outer_stacks(QWidget* scope) {
    QList<QStackedWidget*> out;
    for (QStackedWidget* s : scope->findChildren<QStackedWidget*>()) {
        const QWidget* p = s->parentWidget();
        while (p && p != scope && !qobject_cast<const QStackedWidget*>(p))
            p = p->parentWidget();
        if (p == scope)
            out << s;
    }
    return out;
}

// Shows each page of each stack under `scope` in turn, and the pages of the stacks inside them,
// calling `check` with the page's name once it is laid out; each stack goes back to its page. A
// tab widget's stack turns through the tab widget, so that its bar follows.
void each_page(QWidget* scope, const QString& where, const std::function<void(const QString&)>& check) {
    for (QStackedWidget* stack : outer_stacks(scope)) {
        auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
        const auto turn = [&](int i) {
            if (tabs)
                tabs->setCurrentIndex(i);
            else
                stack->setCurrentIndex(i);
            settle();
        };
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            turn(i);
            const QString here = where + QLatin1Char('/') + stack->objectName() + QLatin1Char(':') +
                                 (tabs ? tabs->tabText(i) : stack->widget(i)->objectName());
            check(here);
            each_page(stack->widget(i), here, check);
        }
        turn(shown);
    }
}

} // namespace

class test_window_fit : public QObject {
    Q_OBJECT
private slots:
    // The pictures some pages show, as the program has them.
    void initTestCase() { Q_INIT_RESOURCE(zrb_demo); }

    // Each tab at the window's own size, switched on: the window does not grow, nothing is cut on
    // any page of the tab, the page scrolls by exactly what the form needs beyond the tab area, and
    // never sideways.
    void every_tab_fits_data() {
        QTest::addColumn<QString>("profile");
        QTest::newRow("demo") << QStringLiteral("demo");
        QTest::newRow("zod41m") << QStringLiteral("zod41m");
        QTest::newRow("zod72_03") << QStringLiteral("zod72_03");
    }
    void every_tab_fits() {
        QFETCH(QString, profile);
        window_fixture f(profile_named(profile));
        settle();
        QCOMPARE(f.main_window().size(), default_size);
        QVERIFY(f.connect_and_discover());
        settle();
        QCOMPARE(f.main_window().size(), default_size);

        auto* tabs = f.widget<QTabWidget>("CtrlSwitch_TabBx");
        QVERIFY(tabs->count() > 0);
        QStringList problems;
        for (int i = 0; i < tabs->count(); ++i) {
            auto* module = module_of_page(tabs->widget(i));
            QVERIFY(module);
            const quint8 n = module->get_module_number();
            QCOMPARE(module_of_page(f.show_module(n)), module);
            QCOMPARE(tabs->currentIndex(), i);
            QVERIFY(f.switch_on(n));
            f.tick(6);
            settle();
            QCOMPARE(f.main_window().size(), default_size);

            auto* area = qobject_cast<QScrollArea*>(tabs->widget(i));
            QVERIFY(area);
            QWidget* form = area->widget();
            QVERIFY(dynamic_cast<__zrb_module::CZRB_module_interface*>(form) == module);
            f.screenshot(QStringLiteral("%1_%2_%3").arg(profile).arg(n).arg(tabs->tabText(i)));
            const QString tab = tabs->tabText(i) + QStringLiteral(": ");
            // The form keeps at least its own least size; what the tab area lacks, the page scrolls.
            const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
            if (form->width() < least.width() || form->height() < least.height())
                problems << tab + QStringLiteral("squeezed below its least size");
            if (area->verticalScrollBar()->maximum() !=
                    qMax(0, form->height() - area->viewport()->height()) ||
                area->horizontalScrollBar()->maximum() != qMax(0, form->width() - area->viewport()->width()))
                problems << tab + QStringLiteral("scrolls by the wrong amount");
            // Every page of the tab, as the user turns to it: none scrolls sideways, nothing is cut.
            const auto check = [&](const QString& where) {
                const QString page = tabs->tabText(i) + where + QStringLiteral(": ");
                if (area->horizontalScrollBar()->maximum() > 0)
                    problems << page + QStringLiteral("scrolls sideways by %1 px")
                                           .arg(area->horizontalScrollBar()->maximum());
                for (const QString& c : cut_widgets(form))
                    problems << page + c;
            };
            check(QString());
            each_page(form, QString(), check);
        }
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Shrunk as far as it goes, connected: the connection row, the log and the status row still lay
    // out; the shown tab scrolls.
    void smallest_window_still_lays_out() {
        window_fixture f;
        QVERIFY(f.connect_and_discover());
        QVERIFY(f.show_module(0));
        f.main_window().resize(300, 200);
        settle();
        const QSize least = f.main_window().size();
        QVERIFY(least.width() > 300 && least.height() > 200);
        f.screenshot(QStringLiteral("smallest"));
        QStringList problems;
        for (QWidget* w :
             f.main_window().centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != f.widget<QTabWidget>("CtrlSwitch_TabBx"))
                problems << cut_widgets(w);
        const QRect combo = f.widget<QComboBox>("Connection_DeviceList_CmbBx")->geometry();
        if (combo.intersects(f.widget<QPushButton>("Connection_Refresh_Btn")->geometry()))
            problems << QStringLiteral("device combo under the refresh button");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(f.widget<QTextEdit>("SystemLog_TxtEdt")->height() >= 110);
        auto* page = qobject_cast<QScrollArea*>(f.widget<QTabWidget>("CtrlSwitch_TabBx")->currentWidget());
        QVERIFY(page && page->verticalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(test_window_fit)
#include "test_window_fit.moc"
