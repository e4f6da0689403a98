#pragma once
// The recent files of a window's File menu: entries n = 1..5 of one kind, shown as folder and name
// (or as the window's caption function makes them) between a separator and a given action, the
// whole entry as tooltip. Entries are created when first needed and kept in the window's indexed
// menu array at separator index + n.
#include <QMap>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class Settings;

class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // `entries` is the window's menu array; entries[separator_index] is the separator before the
    // list and `before` the action the entries are inserted before. The list is the settings'.
    RecentFilesMenu(QMenu* menu, QMap<int, QAction*>& entries, int separator_index, QAction* before, int kind,
                    const Settings& settings, std::function<QString(const QString&)> caption = {});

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
    const Settings& settings_;
    std::function<QString(const QString&)> caption_;
};
