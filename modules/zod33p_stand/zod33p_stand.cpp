/*
 * Models the ЗОД-33П stand. While state is 0 it polls the status with command 30 and copies each
 * full-sized answer into status. It logs the device's reply to each stand command from 31 to 36
 * through report_answer. send builds commands of kind 15 and hands them to execute_command, and
 * their answers come back through process_answer.
 */
#include "modules/zod33p_stand/zod33p_stand.h"

#include <cstring>

namespace __zrb_m_custom_zod33p_stand {

CZRB_custom_zod33p_stand::CZRB_custom_zod33p_stand(quint16 type_word, link_context* context,
                                                   quint8 module_number, void* owner_data)
    : CZRB_module_base(QStringLiteral("Стенд ЗОД-33П"), type_word, 10, context, module_number, owner_data) {}

void CZRB_custom_zod33p_stand::periodic_request() {
    // Nothing is requested unless state is 0, so status keeps its last bytes while the stand is
    // reported off.
    if (state == 0)
        queue(30, nullptr, 0, status_size);
}

void CZRB_custom_zod33p_stand::process_answer(const command_data& a) {
    switch (a.command) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        standard_answer(a);
        break;
    // Only logged at level 2; no data is taken from this answer.
    case 7:
        log(QStringLiteral("настройки обновлены"), 2);
        break;
    case 30:
        // An answer that is too short, too long or has no data is dropped whole, so status never
        // mixes bytes from two answers.
        if (a.length == status_size && a.data)
            std::memcpy(status.data(), a.data, status_size);
        break;
    case 31:
        report_answer(a, QStringLiteral("тест запущен"), QStringLiteral("в запуске теста отказано"));
        break;
    case 32:
        report_answer(a, QStringLiteral("тест завершен"), QStringLiteral("в завершении теста отказано"));
        break;
    case 33:
        report_answer(a, QStringLiteral("тест uart интерфейса запущен"),
                      QStringLiteral("в запуске теста uart интерфейса отказано"));
        break;
    case 34:
        report_answer(a, QStringLiteral("результат теста установлен"),
                      QStringLiteral("в установке результата теста отказано"));
        break;
    case 35:
        report_answer(a, QStringLiteral("напряжение IO изменено"),
                      QStringLiteral("в изменении напряжения IO отказано"));
        break;
    case 36:
        report_answer(a, QStringLiteral("сигнал защелки сгенерирован"),
                      QStringLiteral("в генерировании сигнала защелки отказано"));
        break;
    default:
        break;
    }
}

void CZRB_custom_zod33p_stand::send(quint8 command, const quint8* payload, quint8 length) {
    command_data cmd;
    cmd.command = command;
    cmd.kind = 15;
    cmd.length = length;
    // data keeps the caller's pointer; with the defaults it is null and length is 0.
    cmd.data = payload;
    execute_command(cmd);
}

} // namespace __zrb_m_custom_zod33p_stand
