#pragma once
// The barême editor: page images with the questions' areas drawn on them, the question fields,
// and the barême files. Rules without widgets live in editor_rules.h and page/page_geometry.h.
#include "bareme/bareme.h"
#include "page/page_geometry.h"
#include "settings/settings.h"
#include "windows/common/stage_window.h"

#include <QMap>
#include <cstdint>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class NameCombo;
class PageView;
class RecentFilesMenu;
struct Error;

class Form_bareme : public StageWindow {
    Q_OBJECT
public:
    // The process's settings, which outlive the window.
    explicit Form_bareme(Settings& settings, QWidget* parent = nullptr);
    ~Form_bareme() override;

    QLabel* Label4;
    QLabel* Label_total;
    QLabel* Label5;
    QLabel* Label_ss_totaux;
    QLabel* Label_zoom;
    QComboBox* Combo_zoom;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label1;
    QCheckBox* Check_sous_total;
    QPushButton* Command_ajouter_question;
    NameCombo* Combo_question;
    QLineEdit* Text_bareme;
    QLineEdit* Text_comment;
    QCheckBox* Check_marker;
    PageView* Picture_frame;
    QScrollBar* HScroll1;
    QScrollBar* VScroll1;
    QMenu* menu_fichier_menu;
    QMenu* menu_question_menu;
    QMenu* menu_popup_menu;
    QMap<int, QAction*> menu_fichier;
    QMap<int, QAction*> menu_question;
    QMap<int, QAction*> menu_popup;

    // Page view
    void open_image_command();
    bool load_image(const QString& path);
    void copy_image();
    float zoom() const { return zoom_; }
    QString image_file() const { return image_file_; }
    QSize scaled_size() const { return {scaled_width_, scaled_height_}; }
    QSize frame_size() const { return {frame_width_, frame_height_}; }
    // Question areas, in source pixels.
    page::Box question_area() const { return {xgq, yhq, xdq, ybq}; }
    page::Box sub_area() const { return {xgsq, yhsq, xdsq, ybsq}; }
    page::Box sel_frame() const { return sel_frame_; }
    page::Box mark_frame() const { return mark_frame_; }
    int beeps() const { return beeps_; }

    // Questions
    void store_question();
    void delete_question();
    void show_question(const BaremeQuestion& q);
    void refresh_total();
    bool question_modified() const { return question_modified_; }

    // Files
    // The barême being edited: this window's own.
    const Bareme& bareme() const { return bareme_; }
    QString bareme_file() const { return bareme_file_; }
    void new_bareme();
    void load_bareme(const QString& path);
    bool save_bareme(bool save_as);
    void refresh_FileMenu();

protected:
    bool query_unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Settings& settings_;

    // form_bareme.cpp: controls, menus, layout
    void build_controls();
    void build_menus();
    void set_tab_order();
    void on_area_resized();
    void resize_frame(bool reset);
    void set_fields_enabled(bool enabled);
    bool filter_field_key(QObject* watched, QKeyEvent* key);

    // form_bareme_view.cpp: zoom, scroll bars, image
    void fill_zoom_list();
    void on_zoom_choice();
    void on_wheel(QPoint angle, Qt::KeyboardModifiers modifiers);
    void tune_scrollbars(bool reset);
    QSize image_size() const;

    // form_bareme_areas.cpp: rectangles and the mouse
    void draw_selection();
    void draw_mark();
    void redraw_areas();
    void on_press(Qt::MouseButton button, QPointF at, QPoint global);
    void on_move(QPointF at);
    void on_release(Qt::MouseButton button, QPointF at);
    void on_check_marker();
    void bring_area_into_view();
    void set_question_area(const page::Box& box);
    void set_sub_area(const page::Box& box);
    void beep();

    // form_bareme_questions.cpp: the question fields
    bool check_question_name();
    bool check_comment();
    bool check_page();
    void on_name_changed();
    void follow_name_with_areas();
    void repaint_areas(const page::Box& question, const page::Box& sub);
    void show_areas(const page::Box& question, const page::Box& sub);
    void on_question_chosen();
    void on_dropping_down();
    void offer_to_store();
    void navigate_from_textbox(QLineEdit* box, int step);
    void mark_modified();
    // The context naming the file, a line break, the error's description and number.
    void show_failure(const QString& context, const Error& error);

    // form_bareme_files.cpp: File menu and lifecycle
    void on_menu_fichier(int index);
    void remember_bareme_file();
    bool saved_or_empty();

    // View state
    QString image_file_;
    float zoom_ = 1;
    int zoom_index_ = 3;
    int scaled_width_ = 0, scaled_height_ = 0;
    int frame_width_ = 1, frame_height_ = 1;
    bool painting_enabled_ = false;
    bool loading_ = false;
    int wheel_eighths_ = 0; // wheel turns smaller than a notch, kept for the next event
    // Area state
    int32_t xgq = -1, yhq = -1, xdq = 0, ybq = 0;
    int32_t xgsq = -1, yhsq = 0, xdsq = 0, ybsq = 0;
    page::Box sel_frame_{-1, -1, -1, -1};
    page::Box mark_frame_{-1, -1, -1, -1};
    bool dragging_selection_ = false;
    bool dragging_mark_ = false;
    int beeps_ = 0;
    // The areas shown were drawn for the question being typed, not shown from a stored one.
    bool areas_drawn_ = false;
    // A stored question's areas were taken away when another name was typed: that question
    // waits for a rectangle of its own.
    bool areas_taken_ = false;
    // Editing state
    bool question_modified_ = false;
    bool showing_question_ = false;
    bool filling_ = false; // lists changed by code: their handlers wait
    // The page the current question stands on: the image shown, or the stored page of a
    // question whose image could not be loaded.
    QString question_image_;
    // Files
    Bareme bareme_;
    QString bareme_file_;
    RecentFilesMenu* recent_ = nullptr;
};
