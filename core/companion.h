#pragma once

#include <QString>

class QObject;
class QProcess;

// Companion programs (the calculator, the firmware-update program) are looked for only beside
// ZRB_Demo's own executable, with the platform's program suffix: never through the search path,
// where any program of that name would run instead. Both starts give the failure back to the caller.
//
//   QString why;
//   if (!companion::start_detached(QStringLiteral("Ostrevin"), &why)) log(why, 3);
//   companion::start_owned(QStringLiteral("Pemrix"), this);     // ended with the window
namespace companion {

// "<dir>/<program>" plus ".exe" on Windows; `dir` empty: the running program's directory.
QString path(const QString& program, const QString& dir = QString());

// Starts the program as a process of its own that outlives this one (a firmware update must not be
// cut short when the windows are deleted at the next connect). False with a reason in `error`.
bool start_detached(const QString& program, QString* error = nullptr, const QString& dir = QString());

// Starts the program as a child process object of `owner`: deleting the owner ends it. Null with
// a reason in `error` when it does not start.
QProcess* start_owned(const QString& program, QObject* owner, QString* error = nullptr,
                      const QString& dir = QString());

} // namespace companion
