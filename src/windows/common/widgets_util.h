#pragma once
#include <QRect>

class QWidget;
class QLineEdit;

// Twips of the original layouts become pixels at 15 twips per pixel.
constexpr int twips(int value) { return value / 15; }
constexpr QRect in_pixels(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void center_form(QWidget* window);
void select_all_text(QLineEdit* box);
