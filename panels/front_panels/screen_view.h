#pragma once

#include <QImage>

class QLabel;

// Shows an indicator's screen in a label: scaled to the label keeping its aspect ratio, each pixel
// a sharp block (nearest-pixel scaling), and the label shown. The label draws with the next frame of
// the fast displays (at most 25 a second).
void show_screen(QLabel* label, const QImage& image);

// The picture a panel starts with: a black screen of `width` x `height` pixels.
QImage blank_screen(int width, int height);
