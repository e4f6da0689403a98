/*
 * Declares the correction window, a StageWindow taking an optional parent.
 */
#pragma once
#include "ui/stage_window.h"

class Form_correction : public StageWindow {
    Q_OBJECT
public:
    explicit Form_correction(QWidget* parent = nullptr);
};
