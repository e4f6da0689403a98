#pragma once
// The recent files of a window's File menu: entries n = 1..5 of one kind, shown as short paths
// between a separator and a given action. Entries are created when first needed and kept in the
// window's indexed menu array at separator index + n.
#include <QMap>
#include <QObject>

class QAction;
class QMenu;

class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // `entries` is the window's menu array; entries[separator_index] is the separator before the
    // list and `before` the action the entries are inserted before.
    RecentFilesMenu(QMenu* menu, QMap<int, QAction*>& entries, int separator_index, QAction* before, int kind);

    // Shows the current list; the separator only when the list has an entry.
    void refresh();

signals:
    // The path of entry n at the moment it was chosen.
    void chosen(const QString& path);

private:
    QMenu* menu_;
    QMap<int, QAction*>& entries_;
    int separator_index_;
    QAction* before_;
    int kind_;
};
