/*
 * Builds the name table for a module's function codes. Both constructors add "Неизвестный" at the
 * end unless the table already ends in it, so the table is never empty.
 */
#include "core/function_names.h"

function_names::function_names(std::initializer_list<const char*> list) {
    names.reserve(int(list.size()) + 1);
    for (const char* n : list)
        names.append(QString::fromUtf8(n));
    // Only the last entry is compared, so the name can appear earlier and still be added at the
    // end.
    if (names.isEmpty() || names.last() != unknown())
        names.append(unknown());
}

function_names::function_names(const QVector<QString>& list) : names(list) {
    if (names.isEmpty() || names.last() != unknown())
        names.append(unknown());
}

const QString& function_names::operator[](quint8 code) const {
    // With {"Вход 1", "Вход 2"}, codes 0 and 1 give the names, and codes 2 to 255 all give
    // "Неизвестный".
    return code < names.size() ? names[code] : names.last();
}

const QString& function_names::unknown() {
    static const QString text = QStringLiteral("Неизвестный");
    return text;
}
