/*
 * Sets the name, title and icon of the barême editing window.
 */
#include "form_bareme.h"

#include "ui/app_icon.h"

Form_bareme::Form_bareme(QWidget* parent) : StageWindow(parent)
{
    setObjectName(QStringLiteral("Form_bareme"));
    setWindowTitle(QStringLiteral("Elaboration du barême"));
    setWindowIcon(app_icon());
}
