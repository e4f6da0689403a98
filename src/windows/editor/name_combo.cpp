#include "name_combo.h"

#include <QLineEdit>

NameCombo::NameCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

void NameCombo::showPopup()
{
    emit dropping_down();
    QComboBox::showPopup();
}

// Sorted as a list box sorts: without regard to case, then by exact text.
int NameCombo::add_sorted(const QString& name)
{
    int place = 0;
    while (place < count()) {
        const QString other = itemText(place);
        const int order = other.compare(name, Qt::CaseInsensitive);
        if (order > 0 || (order == 0 && other > name))
            break;
        ++place;
    }
    insertItem(place, name);
    return place;
}
