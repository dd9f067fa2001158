// Who releases a module window's submodules, whichever way round the window's bases are declared.
#include "core/dummy.h"
#include "core/module_base.h"
#include "core/submodule_base.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A submodule window; counts its destructions.
class page_submodule : public QWidget, public __zrb_submodule::CZRB_submodule_base {
public:
    page_submodule(link_context* c, int* destroyed)
        : CZRB_submodule_base(QStringLiteral("Страница"), 0x0A00, 10, c, 0, nullptr), destroyed(destroyed) {}
    ~page_submodule() override { ++*destroyed; }
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    int* destroyed;
};

// A plain submodule model; counts its destructions.
class model_submodule : public __zrb_submodule::CZRB_submodule_base {
public:
    model_submodule(link_context* c, int* destroyed)
        : CZRB_submodule_base(QStringLiteral("Модель"), 0x0A00, 10, c, 0, nullptr), destroyed(destroyed) {}
    ~model_submodule() override { *destroyed += 1; }
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    int* destroyed;
};

// The usual order: the widget first, the model second.
class widget_first_wnd : public QWidget, public __zrb_module::CZRB_module_base {
public:
    explicit widget_first_wnd(link_context* c)
        : CZRB_module_base(QStringLiteral("Окно"), 0x0A01, 10, c, 0, nullptr),
          pages(new QStackedWidget(this)) {
        (new QVBoxLayout(this))->addWidget(pages);
    }
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* s) override {
        CZRB_module_base::add_submodule(s);
        if (auto* page = dynamic_cast<QWidget*>(s))
            pages->addWidget(page);
    }
    QStackedWidget* pages;
};

// The model first: its part is destroyed after the widget part has deleted the pages.
class model_first_wnd : public __zrb_module::CZRB_module_base, public QWidget {
public:
    explicit model_first_wnd(link_context* c)
        : CZRB_module_base(QStringLiteral("Окно"), 0x0A01, 10, c, 0, nullptr),
          pages(new QStackedWidget(this)) {
        (new QVBoxLayout(this))->addWidget(pages);
    }
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* s) override {
        if (auto* page = dynamic_cast<QWidget*>(s))
            pages->addWidget(page);
        CZRB_module_base::add_submodule(s);
    }
    QStackedWidget* pages;
};

} // namespace

class test_module_windows : public QObject {
    Q_OBJECT
private slots:
    // Every submodule is released exactly once: the pages with the window's widgets, the plain
    // models by the module. Under the sanitizer build a second touch or a leak fails the run.
    void submodules_released_once_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("widget first") << 0;
        QTest::newRow("model first") << 1;
        QTest::newRow("plain model") << 2;
    }
    void submodules_released_once() {
        QFETCH(int, kind);
        link_context c;
        int pages_gone = 0;
        int models_gone = 0;
        std::unique_ptr<__zrb_module::CZRB_module_interface> module;
        switch (kind) {
        case 0:
            module = std::make_unique<widget_first_wnd>(&c);
            break;
        case 1:
            module = std::make_unique<model_first_wnd>(&c);
            break;
        default:
            module = std::make_unique<__zrb_m_dummy::CZRB_dummy>(0x0A14, &c, 0, nullptr);
            break;
        }
        module->add_submodule(new page_submodule(&c, &pages_gone));
        module->add_submodule(new model_submodule(&c, &models_gone));
        module->add_submodule(new page_submodule(&c, &pages_gone));
        QCOMPARE(module->get_submodule_count(), quint8(3));
        module.reset();
        QCOMPARE(pages_gone, 2);
        QCOMPARE(models_gone, 1);
    }
};

QTEST_MAIN(test_module_windows)
#include "test_module_windows.moc"
