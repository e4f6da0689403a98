/*
 * A StageWindow that adds nothing beyond its constructor.
 */
#pragma once
#include "ui/stage_window.h"

class Form_bareme : public StageWindow {
    Q_OBJECT
public:
    explicit Form_bareme(QWidget* parent = nullptr);
};
