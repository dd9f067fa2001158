#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The pictures and the style sheet are compiled in; they are registered before any window
    // exists and released after the last one is gone.
    Q_INIT_RESOURCE(zrb_demo);
    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
    }
    Q_CLEANUP_RESOURCE(zrb_demo);
    return result;
}
