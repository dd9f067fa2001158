#pragma once

#include <QString>
#include <QVector>
#include <initializer_list>

// A module's input or output function names by code. The table always ends in "Неизвестный",
// and every code past the last entry gives that entry.
//
//   const QString& CZRB_io::input_function_name(quint8 code) {
//       static const function_names names{"Вход 1", "Вход 2"};
//       return names[code];
//   }
class function_names {
public:
    // UTF-8 names in code order; "Неизвестный" is added unless it is already the last.
    function_names(std::initializer_list<const char*> names);
    explicit function_names(const QVector<QString>& names);

    const QString& operator[](quint8 code) const;
    int size() const { return names.size(); }

    static const QString& unknown();

private:
    QVector<QString> names;
};
