#include "recent_files_menu.h"

#include "settings/settings.h"
#include "util/paths.h"

#include <QAction>
#include <QMenu>

RecentFilesMenu::RecentFilesMenu(QMenu* menu, QMap<int, QAction*>& entries, int separator_index, QAction* before,
                                 int kind, const Settings& settings, std::function<QString(const QString&)> caption)
    : QObject(menu), menu_(menu), entries_(entries), separator_index_(separator_index), before_(before), kind_(kind),
      settings_(settings), caption_(caption ? std::move(caption) : folder_and_name)
{
    // Two entries may still read alike: the tooltip, the whole path, tells them apart.
    menu_->setToolTipsVisible(true);
}

void RecentFilesMenu::refresh()
{
    entries_[separator_index_]->setVisible(!settings_.recent_file(1, kind_).isEmpty());
    for (int n = 1; n <= 5; ++n) {
        const QString path = settings_.recent_file(n, kind_);
        if (path.isEmpty())
            return;
        QAction*& entry = entries_[separator_index_ + n];
        if (!entry) {
            entry = new QAction(menu_);
            menu_->insertAction(before_, entry);
            connect(entry, &QAction::triggered, this, [this, n] { emit chosen(settings_.recent_file(n, kind_)); });
        }
        // A "&" of a name is shown, not taken as the entry's shortcut letter.
        entry->setText(caption_(path).replace(u'&', QStringLiteral("&&")));
        entry->setToolTip(path);
        entry->setVisible(true);
    }
}
