#pragma once
#include <QWidget>

class QLabel;

// Shown at start-up; closes after two seconds, on a key or on a click, then shows the menu.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* lblProductName;
    QLabel* lblPlatform;
    QLabel* lblVersion;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool closing_ = false;
};
