#pragma once

#include <QString>
#include <functional>

class QObject;
class QProcess;

// Companion programs (the calculator, the firmware-update program) are looked for only beside
// ZRB_Demo's own executable, with the platform's program suffix: never through the search path,
// where any program of that name would run instead. Both starts give the failure back to the caller.
//
//   QString why;
//   if (!companion::start_detached(QStringLiteral("Ostrevin"), &why)) log(why, 3);
//   companion::start_owned(QStringLiteral("Pemrix"), this);     // ended with the window, not awaited
namespace companion {

// "<dir>/<program>" plus ".exe" on Windows; `dir` empty: the running program's directory.
QString path(const QString& program, const QString& dir = QString());

// Starts the program as a process of its own that outlives this one (a firmware update must not be
// cut short when the windows are deleted at the next connect). False with a reason in `error`.
bool start_detached(const QString& program, QString* error = nullptr, const QString& dir = QString());

// Starts the program as a child process object of `owner`: deleting the owner ends it. Nothing
// waits for it to run. A program file that is missing or may not be run gives null and the reason
// through `failed` at once; one that then fails to start gives the reason through `failed` when the
// process reports it, and its process object stays with the owner.
QProcess* start_owned(const QString& program, QObject* owner,
                      const std::function<void(const QString&)>& failed = {}, const QString& dir = QString());

} // namespace companion
