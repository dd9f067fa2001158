#pragma once

#include "core/module_base.h"
#include "core/submodule_base.h"

#include <QObject>
#include <QStringList>

// A module that does exactly what the bases offer: the common answers with a 4-byte settings
// block, and the active submodule's tick while on.
class probe_module : public __zrb_module::CZRB_module_base {
public:
    probe_module(link_context* c, quint8 number, quint16 type_word = 0x0A01, quint8 supported = 10)
        : CZRB_module_base(QStringLiteral("Проба"), type_word, supported, c, number, nullptr) {
        settings_answer_size = sizeof block;
    }
    void process_answer(const command_data& a) override { standard_answer(a, block, sizeof block); }
    void periodic_request() override { submodule_tick(); }
    void gui_update() override {}

    quint8 flag_settings_needed() const { return settings_needed; }
    quint8 flag_submodule_selected() const { return submodule_selected; }
    quint8 block[4] = {};
};

// A submodule that writes what happens to it into a shared list and otherwise behaves as usual:
// paced settings fetch, the common answers 9 (2-byte block) and 10.
class probe_submodule : public __zrb_submodule::CZRB_submodule_base {
public:
    probe_submodule(link_context* c, quint8 parent, int index, QStringList* events,
                    quint16 type_word = 0x0A00)
        : CZRB_submodule_base(QStringLiteral("Подпроба"), type_word, 10, c, parent, nullptr), index(index),
          events(events) {
        settings_answer_size = sizeof block;
    }
    void activate() override {
        CZRB_submodule_base::activate();
        events->append(QStringLiteral("activate %1").arg(index));
    }
    void deactivate() override {
        CZRB_submodule_base::deactivate();
        events->append(QStringLiteral("deactivate %1").arg(index));
    }
    void process_answer(const command_data& a) override {
        events->append(QStringLiteral("answer %1: %2").arg(index).arg(a.command));
        standard_answer(a, block, sizeof block);
    }
    void periodic_request() override {
        events->append(QStringLiteral("tick %1").arg(index));
        fetch_settings_paced<probe_submodule>();
    }
    void gui_update() override {}

    quint8 flag_settings_needed() const { return settings_needed; }
    int index;
    QStringList* events;
    quint8 block[2] = {};
};

// A submodule that is a QObject, to see who releases it.
class object_submodule : public QObject, public __zrb_submodule::CZRB_submodule_base {
public:
    object_submodule(link_context* c, quint8 parent, bool* destroyed, QObject* qparent = nullptr)
        : QObject(qparent), CZRB_submodule_base(QStringLiteral("Объект"), 0, 10, c, parent, nullptr),
          destroyed(destroyed) {}
    ~object_submodule() override { *destroyed = true; }
    void process_answer(const command_data&) override {}
    void periodic_request() override {}
    void gui_update() override {}
    bool* destroyed;
};
