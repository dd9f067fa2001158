/*
 * Checks that device_structure owns its module pointers and deletes them in a fixed order. A probe
 * module appends its id to a shared vector when destroyed and checks, at that moment, that it is
 * no longer in its owner's list. delete_modules must therefore take each element out of the list
 * before deleting it. The test adds a first module and then three more, and expects each later add
 * to land just before the last entry. It then inserts a null entry and expects delete_modules to
 * empty the list, skip the null and delete from the back.
 */
#include "core/link_context.h"
#include "core/module_interface.h"

#include <QtTest>
#include <type_traits>

// The list owns its modules: a copy would delete them twice.
static_assert(!std::is_copy_constructible<device_structure>::value, "device_structure is not copyable");
static_assert(!std::is_copy_assignable<device_structure>::value, "device_structure is not copyable");

namespace {
// A module that records the order of its deletion.
class probe : public __zrb_module::CZRB_module_interface {
public:
    // deleted must outlive the probe, because the destructor writes to it; owner is the list whose
    // contents the destructor inspects.
    probe(int id, QVector<int>* deleted, device_structure* owner) : id(id), deleted(deleted), owner(owner) {}
    ~probe() override {
        // the element has left the list before it is deleted
        QVERIFY(!owner->modules.contains(this));
        deleted->append(id);
    }
    quint8 get_state() override { return 1; }
    quint8 get_active_submodule() override { return 0; }
    void request_settings() override {}
    void load_settings() override {}
    void save_settings() override {}
    quint16 get_version() override { return 0; }
    quint16 get_submodule_version(quint8) override { return 0; }
    // The id is narrowed to quint8, so ids up to 255 come back unchanged.
    quint8 get_module_number() override { return quint8(id); }
    void set_state(quint8) override {}
    void set_mode(quint8) override {}
    void set_settings(const quint8*, quint8) override {}
    void execute_command(const command_data&) override {}
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    // Every name getter returns a reference to this one empty member.
    const QString& get_name() override { return name; }
    const QString& get_submodule_name(quint8) override { return name; }
    void gui_update() override {}
    void add_submodule(__zrb_submodule::CZRB_submodule_interface*) override {}
    quint8 get_submodule_count() override { return 0; }
    const QString& input_function_name(quint8) override { return name; }
    const QString& output_function_name(quint8) override { return name; }

    int id;
    QVector<int>* deleted;
    device_structure* owner;
    QString name;
};
} // namespace

class test_device_structure : public QObject {
    Q_OBJECT
private slots:
    void add_inserts_before_the_last() {
        QVector<int> deleted;
        device_structure s;
        auto* discovery = new probe(99, &deleted, &s);
        // With an empty list the first module becomes the only entry, and it stays last from then
        // on.
        s.add_module(discovery);
        QCOMPARE(s.modules.size(), 1);
        auto* m0 = new probe(0, &deleted, &s);
        auto* m1 = new probe(1, &deleted, &s);
        auto* m2 = new probe(2, &deleted, &s);
        s.add_module(m0);
        s.add_module(m1);
        s.add_module(m2);
        // Each add goes before the last entry: after m0 the list is m0, 99; after m1 it is m0, m1,
        // 99; after m2 it is m0, m1, m2, 99.
        QCOMPARE(s.modules, (QVector<__zrb_module::CZRB_module_interface*>{m0, m1, m2, discovery}));
        // The list becomes m0, null, m1, m2, 99, so delete_modules must pass over a null entry and
        // still delete the rest.
        s.modules.insert(1, nullptr);
        s.delete_modules();
        QVERIFY(s.modules.isEmpty());
        // Deletion runs from the back of the list: 99 first, then 2, 1 and 0, with the null entry
        // adding nothing.
        QCOMPARE(deleted, (QVector<int>{99, 2, 1, 0}));
    }
};

QTEST_APPLESS_MAIN(test_device_structure)
#include "test_device_structure.moc"
