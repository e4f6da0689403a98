#pragma once
// Combo_candidat: the candidates' references in a plain list model (filling a class of thousands
// takes milliseconds, not the item model's tenths). It asks to be as wide as its longest
// reference; a reference wider than the box it gets is shown cut with "…" and whole as tooltip.
#include <QComboBox>

class CandidateCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CandidateCombo(QWidget* parent = nullptr);

    // The width that shows the longest reference whole, between the two bounds.
    int wanted_width(int smallest, int largest) const;
    // The current reference as the box shows it.
    QString shown_text() const;

signals:
    // The longest reference may have changed.
    void references_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int text_room() const;
    void measure(int first, int last);
    void update_tip();

    double widest_ = 0;
};
