#include "core/companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace companion {

namespace {

// The program file when it is there and may be run; otherwise empty with the reason.
QString runnable(const QString& program, const QString& dir, QString* error) {
    const QString file = path(program, dir);
    const QFileInfo info(file);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("программа %1 не найдена").arg(QDir::toNativeSeparators(file));
        return QString();
    }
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
    const QString base = dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    return QDir(base).filePath(program + suffix);
}

bool start_detached(const QString& program, QString* error, const QString& dir) {
    const QString file = runnable(program, dir, error);
    if (file.isEmpty())
        return false;
    if (!QProcess::startDetached(file, QStringList())) {
        if (error)
            *error = start_failed(file, QStringLiteral("запуск отклонён"));
        return false;
    }
    return true;
}

QProcess* start_owned(const QString& program, QObject* owner, QString* error, const QString& dir) {
    const QString file = runnable(program, dir, error);
    if (file.isEmpty())
        return nullptr;
    auto* process = new QProcess(owner);
    process->start(file, QStringList(), QIODevice::ReadWrite);
    // Only the start is awaited: the operating system tells at once whether the program runs.
    if (!process->waitForStarted(5000)) {
        if (error)
            *error = start_failed(file, process->errorString());
        delete process;
        return nullptr;
    }
    return process;
}

} // namespace companion
