#pragma once

#include "core/link_context.h"
#include "core/module_interface.h"
#include "core/record_helpers.h"
#include "core/tick_counter.h"

#include <QString>
#include <QVector>

namespace __zrb_submodule {
class CZRB_submodule_interface;
}

namespace __zrb_module {

// The common part of every module model: state and mode bookkeeping, the common requests
// (commands 4 to 12), the event-log writer, accept/refuse reporting and the submodule list.
//
// A module's process_answer handles its own codes and gives everything else to
// standard_answer(), which takes the common answers 3 to 8 and hands any other code to the
// active submodule:
//
//   void CZRB_x::process_answer(const command_data& a) {
//       switch (a.command) {
//       case 20: ...; break;                                   // the module's own commands
//       default: standard_answer(a, &block, sizeof block);     // 3 to 8, the rest to the submodule
//       }
//   }
//   void CZRB_x::periodic_request() {
//       if (state != 0) return;
//       ...                                                     // the module's own requests
//       submodule_tick();                                       // the active submodule's tick
//   }
//
// Who releases a submodule is decided when it is added: one that already has a Qt parent is
// left to it; a widget submodule of a module window is one of the window's pages (the window's
// add_submodule override must place it in its page stack) and goes with the window's widgets;
// everything else (placeholders, plain models) is deleted by this base. The destructor touches
// nothing else, so the window's QWidget part may be destroyed before or after this one.
class CZRB_module_base : public CZRB_module_interface {
public:
    CZRB_module_base(const QString& name, quint16 type_word, quint8 supported_version, link_context* context,
                     quint8 module_number, void* owner_data);
    ~CZRB_module_base() override;
    CZRB_module_base(const CZRB_module_base&) = delete;
    CZRB_module_base& operator=(const CZRB_module_base&) = delete;

    quint8 get_state() override { return state; }
    quint8 get_active_submodule() override { return active_submodule; }
    void request_settings() override;
    // The settings request of the model's own fetch (request_settings is the user's "Обновить").
    void fetch_settings() {
        fetching = true;
        request_settings();
        fetching = false;
    }
    void load_settings() override;
    void save_settings() override;
    quint16 get_version() override { return type_word; }
    quint16 get_submodule_version(quint8 index) override;
    quint8 get_module_number() override { return module_number; }
    void set_state(quint8 new_state) override;
    void set_mode(quint8 mode) override;
    void set_settings(const quint8* block, quint8 length) override;
    void execute_command(const command_data& cmd) override;
    const QString& get_name() override { return name; }
    const QString& get_submodule_name(quint8 index) override;
    void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) override;
    quint8 get_submodule_count() override { return quint8(submodules.size()); }
    const QString& input_function_name(quint8 code) override;
    const QString& output_function_name(quint8 code) override;

    // "<name>:  <text>" into the event log.
    void log(const QString& text, int level);
    // Judges a one-byte accept/refuse answer: 0xF0 logs `accepted` (level 2) and gives true,
    // any other byte logs `refused` (level 3); any other length logs nothing and gives false.
    bool report_answer(const command_data& answer, const QString& accepted, const QString& refused);
    // Applies an answer to command 3.
    void update_state(quint8 new_state);
    // Applies an answer to command 5.
    void select_submodule(quint8 index);

    // The program-wide empty text (name of a submodule that is not there).
    static const QString& empty_text();

protected:
    // The common answer handling:
    //   3 (1 byte)  update_state       4  report "состояние изменено" / "в изменении состояния отказано"
    //   5 (1 byte)  select_submodule   6  report "режим изменен" / "в изменении режима отказано"
    //   7           the settings block, taken by take_settings when `settings_block` is given
    //   8  report "настройки изменены" / "в изменении настроек отказано"
    //   any other code: handed unchanged to the active submodule (pass_to_submodule).
    // Gives true when the code was one of 3 to 8 (taken here, whatever its length) and false when
    // it went on to the submodule or was dropped.
    bool standard_answer(const command_data& answer, void* settings_block = nullptr,
                         quint8 settings_size = 0);
    // Hands an answer to the active submodule when its index is below the submodule count.
    bool pass_to_submodule(const command_data& answer);
    // The active submodule's tick: only while the module is on and its mode has been reported.
    void submodule_tick();
    // Takes an answer 7 of exactly `size` bytes into `block`: settings_needed := 0 and
    // "настройки модуля обновлены" (level 2). Other lengths are ignored (false).
    bool take_settings(const command_data& answer, void* block, quint8 size);

    // True while this module's tab is the shown one.
    bool is_shown() const;
    // The refusal of a settings write: with `missing` true, "необходимо дождаться получения всех
    // параметров модуля" (level 3) and true. parameters_ready() refuses while the settings are
    // awaited; a write that would carry records the form never showed passes its own "not all read
    // since the connection" (switching a module off clears settings_needed, so that alone does not
    // tell).
    bool write_refused(bool missing);
    // Appends a record straight to the transmit packet, without logging.
    // `answer_size`: the answer the request may bring; `who`: the model's own fetch or poll (asked
    // again on its pacing) or a user's action (see link_context::queue).
    bool queue(quint8 command, const quint8* payload = nullptr, quint8 length = 0,
               int answer_size = zrb_records::short_answer, zrb_records::asker who = link_context::owner);
    // Appends a record and logs `action` (level 0) or, when it cannot go out, `postponed` (level 3).
    bool queue_logged(quint8 command, const quint8* payload, quint8 length, const QString& action,
                      const QString& postponed, int answer_size = zrb_records::short_answer,
                      zrb_records::asker who = link_context::user);
    // A request the model sends again by itself once the user started it (see zrb_records).
    bool queue_resent(quint8 command, const quint8* payload, quint8 length, const QString& action,
                      const QString& postponed, bool& postponed_said, zrb_records::asker who,
                      int answer_size = zrb_records::short_answer);
    // A user's action without a line of its own: `postponed` (level 3) when it cannot go out.
    bool queue_user(quint8 command, const quint8* payload, quint8 length, const QString& postponed,
                    int answer_size = zrb_records::short_answer);
    // Who asks for the settings just now.
    zrb_records::asker settings_asker() const { return fetching ? link_context::owner : link_context::user; }
    // The answer to the settings request: the block's size where the model knows it, else the most
    // the link carries.
    int settings_answer() const {
        return settings_answer_size >= 0 ? settings_answer_size : zrb_records::largest_answer(context);
    }
    // "не удалось получить параметры модуля" (level 3).
    void log_fetch_failed();
    // While settings are still needed: "необходимо дождаться получения всех параметров модуля"
    // (level 3) and false; otherwise true.
    bool parameters_ready();

    quint8 state = 1;
    quint8 active_submodule = 0;
    quint16 type_word;
    quint8 module_number;
    quint8 supported_version;
    quint8 settings_needed = 1;
    int settings_answer_size = -1; // the settings block's length, -1 while not known
    bool fetching = false;
    quint8 submodule_selected = 0;
    link_context* context;
    void* owner_data;
    QString name;
    QVector<__zrb_submodule::CZRB_submodule_interface*> submodules;

private:
    QVector<__zrb_submodule::CZRB_submodule_interface*> owned_submodules; // deleted with the module
};

} // namespace __zrb_module
