// Ostrevin: the stand-in for the firmware-update program that the system module's window starts.
// This build flashes nothing; it says so. With ZRB_FLASHER_MARK naming a file it only appends its
// working directory to that file and exits, so that a test can see it was started, and where.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    const QByteArray mark = qgetenv("ZRB_FLASHER_MARK");
    if (!mark.isEmpty()) {
        QFile file(QString::fromLocal8Bit(mark));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return 1;
        file.write(QDir::currentPath().toUtf8() + '\n');
        return 0;
    }
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Ostrevin"),
                    QStringLiteral("Эта сборка программы прошивки ничего не прошивает.\n"
                                   "Устройство, переведённое в режим программирования, вернётся к работе "
                                   "после выключения и включения питания."),
                    QMessageBox::Ok);
    box.exec();
    return 0;
}
