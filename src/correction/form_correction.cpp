/*
 * Sets up the correction window's object name, French title and application icon.
 */
#include "form_correction.h"

#include "ui/app_icon.h"

Form_correction::Form_correction(QWidget* parent) : StageWindow(parent)
{
    setObjectName(QStringLiteral("Form_correction"));
    setWindowTitle(QStringLiteral("Correction des copies"));
    setWindowIcon(app_icon());
}
