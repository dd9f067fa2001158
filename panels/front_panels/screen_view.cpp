#include "panels/front_panels/screen_view.h"

#include "core/ui/frame_pacer.h"

#include <QLabel>
#include <QPixmap>

void show_screen(QLabel* label, const QImage& image) {
    // The mirror may change faster than anyone can read the screen: drawn with the next frame.
    frame_pacer::of(label)->draw_later([&] {
        label->setPixmap(
            QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    });
    label->show();
}

QImage blank_screen(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}
