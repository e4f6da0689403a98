#pragma once
class QWidget;
class QLineEdit;

// Twips of the original layouts become pixels at 15 twips per pixel.
constexpr int twips(int value) { return value / 15; }

void center_form(QWidget* window);
void select_all_text(QLineEdit* box);
