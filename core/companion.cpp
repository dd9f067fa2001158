/*
 * Finds a companion program in one fixed directory (the running program's own, or a given one),
 * adding ".exe" on Windows, and starts it either detached or as a child process object of an
 * owner. Both starts first ask runnable to check that the file exists and may be executed, so a
 * missing or non-executable file is reported before any start is tried. start_detached gives its
 * reason through an error string at once. start_owned gives it through a callback: at once for a
 * bad file, or later when the process reports that it failed to start.
 */
#include "core/companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace companion {

namespace {

// The program file when it is there and may be run; otherwise empty with the reason.
QString runnable(const QString& program, const QString& dir, QString* error) {
    // The same location rule path applies for both starts, so the checks and the start concern one
    // and the same file.
    const QString file = path(program, dir);
    const QFileInfo info(file);
    // isFile is false for a missing path and also for a directory of that name; both are reported
    // as not found.
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("программа %1 не найдена").arg(QDir::toNativeSeparators(file));
        return QString();
    }
    // On Unix, a file that lacks execute permission is refused here rather than by the start.
    if (!info.isExecutable()) {
        if (error)
            *error = QStringLiteral("программу %1 нельзя запустить").arg(QDir::toNativeSeparators(file));
        return QString();
    }
    return file;
}

QString start_failed(const QString& file, const QString& why) {
    return QStringLiteral("не удалось запустить программу %1: %2").arg(QDir::toNativeSeparators(file), why);
}

} // namespace

QString path(const QString& program, const QString& dir) {
    // An empty dir means the running program's directory, not the current working directory, so
    // the result does not depend on where the program was launched from.
    const QString base = dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    // For example, "Ostrevin" in "/opt/app" gives "/opt/app/Ostrevin" on Linux, and in "C:/app"
    // gives "C:/app/Ostrevin.exe" on Windows; native separators are used only in messages.
    return QDir(base).filePath(program + suffix);
}

bool start_detached(const QString& program, QString* error, const QString& dir) {
    const QString file = runnable(program, dir, error);
    if (file.isEmpty())
        return false;
    // startDetached reports only success or failure, with no error text, so the reason is a fixed
    // one.
    if (!QProcess::startDetached(file, QStringList())) {
        if (error)
            *error = start_failed(file, QStringLiteral("запуск отклонён"));
        return false;
    }
    return true;
}

QProcess* start_owned(const QString& program, QObject* owner,
                      const std::function<void(const QString&)>& failed, const QString& dir) {
    QString why;
    const QString file = runnable(program, dir, &why);
    if (file.isEmpty()) {
        if (failed)
            failed(why);
        return nullptr;
    }
    // The owner is the QObject parent, so deleting the owner deletes this process object too.
    auto* process = new QProcess(owner);
    // Nothing waits for the start (the poll loop runs on): a program that cannot run says so later.
    if (failed)
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, file, failed](QProcess::ProcessError e) {
                             // Only a failed start is reported; crashes and read or write errors
                             // after a start are not passed to failed.
                             if (e == QProcess::FailedToStart)
                                 failed(start_failed(file, process->errorString()));
                         });
    // The start is asynchronous: the pointer is returned even when the start will fail, and the
    // failure arrives later through errorOccurred.
    process->start(file, QStringList(), QIODevice::ReadWrite);
    return process;
}

} // namespace companion
