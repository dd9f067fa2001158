// Every tab of the demo device and of both indicator profiles in the real main window: the window
// keeps its size when the tabs are built, a form larger than the tab area scrolls inside its tab,
// and no text of a tab is cut. With ZRB_SCREENSHOTS set, each tab is saved as a picture.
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
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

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
        return c->sizeHint();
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

} // namespace

class test_window_fit : public QObject {
    Q_OBJECT
private slots:
    // Each tab at the window's own size, switched on: the window does not grow, nothing is cut,
    // and the page scrolls by exactly what the form needs beyond the tab area.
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
            for (const QString& c : cut_widgets(form))
                problems << tab + c;
            // The form keeps at least its own least size; what the tab area lacks, the page scrolls.
            const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
            if (form->width() < least.width() || form->height() < least.height())
                problems << tab + QStringLiteral("squeezed below its least size");
            if (area->verticalScrollBar()->maximum() !=
                    qMax(0, form->height() - area->viewport()->height()) ||
                area->horizontalScrollBar()->maximum() != qMax(0, form->width() - area->viewport()->width()))
                problems << tab + QStringLiteral("scrolls by the wrong amount");
        }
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
