#pragma once

#include "core/device_info.h"
#include "core/link_context.h"
#include "core/module_interface.h"

#include <QString>
#include <QVector>

class QTabWidget;

// Device discovery: a pseudo-module that the poll loop drives like any module. It stays the last
// entry of the module list, so its number is that of the module it asks about. One query per
// tick: model code, software and hardware versions, serial number, modification, version and
// module count of the device; then for each module its type, its submodule count, each
// submodule's type and, for a customer-specific module, its custom id. After each module the
// factory (create_module) builds it and inserts it before this object.
class Cdevice_invetigator : public __zrb_module::CZRB_module_interface {
public:
    // Ticks without an answer before a query is sent again.
    static constexpr int wait_limit = 20;

    Cdevice_invetigator(link_context* context, QTabWidget* tabs, void* owner_data);

    // What discovery knows of the module it is about to create.
    struct found_module {
        quint16 type_word;
        quint8 number;
        quint16 model_code;
        quint32 custom_id;
        QVector<quint16> submodule_types;
        link_context* context;
        void* owner_data;
    };
    // Builds the object of a found module, submodules included, without any window or tab.
    using model_builder = __zrb_module::CZRB_module_interface* (*)(const found_module& module);
    // Replaces the factory's windows by models: for driving discovery where no window can be
    // made or would cost too much (fuzzing). Null: the factory's windows.
    void set_model_builder(model_builder builder) { build_model = builder; }

    void start();

    quint8 get_state() override { return 1; } // never on: the poll loop never asks its mode
    quint8 get_active_submodule() override { return 0; }
    void request_settings() override {}
    void load_settings() override {}
    void save_settings() override {}
    quint16 get_version() override { return type_word; }
    quint16 get_submodule_version(quint8) override { return 0; }
    quint8 get_module_number() override { return 0; }
    void set_state(quint8) override {}
    void set_mode(quint8) override {}
    void set_settings(const quint8*, quint8) override {}
    // Queues a query for the module being asked about; logs nothing, a query that does not fit
    // is repeated when its wait runs out.
    void execute_command(const command_data& cmd) override;
    // The same for a query whose answer may be `answer_size` bytes; true when it is in the packet.
    bool execute_command(const command_data& cmd, int answer_size);
    void process_answer(const command_data& answer) override;
    void periodic_request() override;
    const QString& get_name() override { return name; }
    const QString& get_submodule_name(quint8) override;
    void gui_update() override {}
    void add_submodule(__zrb_submodule::CZRB_submodule_interface*) override {}
    quint8 get_submodule_count() override { return 0; }
    const QString& input_function_name(quint8) override;
    const QString& output_function_name(quint8) override;

    // 0 idle (before start and after finish); odd: a query is due; even: its answer is awaited.
    int state() const { return discovery_state; }
    quint8 modules_found() const { return module_index; }
    quint8 reported_module_count() const { return module_count; }
    // The description gathered so far (what the system module's window gets).
    device_info description() const;

private:
    bool send_query();
    // The module factory: builds the current module, its tab and its submodules, then goes on
    // with the next module or finishes.
    void create_module();
    void finish();
    found_module found() const;

    int discovery_state = 0;
    quint8 module_index = 0;
    quint8 submodule_index = 0;
    quint8 submodule_count = 0;
    quint8 module_count = 0;
    device_info info; // model code, versions, serial, modification, version and version text
    quint16 type_word = 0;
    QVector<quint16> submodule_types;
    quint32 custom_id = 0;
    quint16 wait_ticks = 0;
    QString name;
    void* owner_data;
    link_context* context;
    QTabWidget* tabs;
    model_builder build_model = nullptr;
};
