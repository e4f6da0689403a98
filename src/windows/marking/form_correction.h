#pragma once
// The marking window: one open correction, marked question by question from the keyboard.
// Every mark is written to the file before the key handler returns.
#include "bareme/mark_list.h"
#include "candidate_combo.h"
#include "correction/correction.h"
#include "marking/candidate_list.h"
#include "settings/settings.h"
#include "windows/common/stage_window.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <optional>

class ChangeWatch;
class QAction;
class QComboBox;
class QImage;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QuestionPicture;
class Form_saisie_candidat;
class RecentFilesMenu;
class SideThread;
class ServerPasswords;

inline const QString kReadError = QStringLiteral("Erreur lors de la lecture du fichier : ");

class Form_correction : public StageWindow {
    Q_OBJECT
public:
    // The process's settings and server passwords, which outlive the window.
    Form_correction(Settings& settings, ServerPasswords& passwords, QWidget* parent = nullptr);
    ~Form_correction() override;

    void open_correction(const QString& path);
    void new_correction();
    void refresh_FileMenu();
    QString correction_path() const { return correction_ ? correction_->path() : QString(); }

    QLabel* Label1;
    CandidateCombo* Combo_candidat;
    QLabel* Label2;
    QLabel* Label_valeur;
    QComboBox* Combo_question;
    QLabel* Label_note_question;
    QLabel* Label_info_total;
    QLabel* Label_total;
    QLabel* Label6;
    QLabel* Label_sous_totaux;
    QLabel* Label_minor;
    QComboBox* Combo_minoration;
    QLabel* Label_time;
    QPushButton* Command_candidat;
    QuestionPicture* Picture_question;
    QLabel* Label_lastkeys;
    QLabel* Label_comment;
    QLabel* Label_progress;
    QTimer* Timer1;
    QMenu* menu_fichier_menu;
    QMenu* menu_candidat_menu;
    QMenu* menu_affichage_menu;
    QMap<int, QAction*> menu_fichier;
    // The answer sheets' entries in menu_fichier.
    static constexpr int kPrintEntry = 8, kImportEntry = 9;
    static constexpr int kReturnEntry = 30; // "Exporter les copies corrigées..."
    // Keys 11 to 99 are the recent files'; 101 is Quitter.
    static constexpr int kUnrecognisedEntry = 102;
    QMap<int, QAction*> menu_candidat;
    Form_saisie_candidat* saisie_candidat();
    // The predefined class list, read again each time a correction is opened or the candidate
    // dialog is made; this window's own, lent to its candidate dialogs.
    CandidateList& class_list() { return class_list_; }

protected:
    void unload() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Settings& settings_;
    ServerPasswords& passwords_;

    // form_correction.cpp: controls, layout, display
    void build_controls();
    void build_menus();
    void layout_controls();
    // The progress at the right of the bottom line, cut with a tooltip when the line is too short.
    void place_progress();
    void reset_correction();
    void close_correction();
    void refresh_marks();
    void fill_minoration(float sum, std::optional<float> stored);
    // The penalty chosen by the teacher; it can be taken back.
    void write_minoration(int position);
    void show_total();
    int total_width() const;
    void paint_question(bool repaint_all);
    void prepare_next();
    void on_candidat_click();
    void on_question_click();
    void on_timer();
    // Shows what other windows or copies of the program changed in the correction.
    void follow_changes();

    // form_correction_keys.cpp: marking keys and new candidates
    bool handle_marking_key(QKeyEvent* key);
    bool handle_key_without_candidate(QKeyEvent* key);
    // The mark Up gives: the list's only one, or the one chosen in the popup; nothing to write
    // when there is none or the popup was closed.
    std::optional<float> chosen_mark();
    void write_and_move(float mark, QChar symbol, int next);
    bool clear_mark();
    void take_keyboard();
    bool write_mark(std::optional<float> mark);
    void go_to_question(int index);
    // A key into the history; `question` and `value` when it gave that question a mark.
    void add_lastkey(QChar symbol, const QString& text = {}, int question = -1, std::optional<float> value = {});
    void clear_lastkeys();
    void on_command_candidat();
    void select_candidate(int index);
    void report_write_failure(const Status& status);

    // form_correction_candidates.cpp: deleting, renaming, exporting
    void delete_candidate();
    void rename_candidate();
    // The reference typed in the candidate entry, with `caption` and the picture above it,
    // given to the current candidate.
    void rename_current(const QString& caption, const QImage& name_box);
    void export_correction();

    // form_correction_identify.cpp: naming the copies printed blank
    void identify_copy();
    // Shows the next copy to identify and asks its name; false when there is none.
    bool go_to_identify();

    // form_correction_sitting.cpp: undo, incomplete copies, marking question by question, progress
    void undo_last_write();
    void go_to_incomplete(bool backwards);
    void show_position(int candidate, int question);
    bool question_mode() const;
    void next_in_question_mode();
    // Where Enter goes question by question: (candidate, question), or nothing at the end.
    std::optional<std::pair<int, int>> next_walk_position() const;
    void add_whole_list();
    void show_progress();

    // form_correction_server.cpp: publishing, opening from a server, the .mdb snapshot
    void add_server_entries();
    void show_caption();

    // form_correction_sheets.cpp: printing the answer sheets, importing the scans
    void add_sheet_entries();

    // form_correction_scans.cpp: the question cut from the candidate's scanned page, the whole page
    void add_scan_entries();
    void load_scans();
    void follow_pictures();

    // form_correction_colleagues.cpp: what others do meanwhile: a copy deleted, a mark replaced,
    // the server lost and found again, and what this login may do
    bool copy_gone() const;
    void show_copy_gone();
    // Says that the copy on screen was deleted, and `extra` (what was not written) on a line of its own.
    void tell_copy_gone(const QString& extra = {});
    void follow_history();
    void show_tints();
    void show_connection();
    void apply_rights();

    // form_correction_files.cpp: opening and creating corrections
    void show_questions();
    // The references of every row, in table order, into Combo_candidat.
    void fill_candidate_combo();
    bool refill_candidates();

    std::unique_ptr<Correction> correction_;
    RecentFilesMenu* recent_menu_ = nullptr;
    int walk_question_ = 0; // the question marked across the copies, question by question
    int landing_question_ = 0; // where a copy chosen opens
    MarkList marks_ = empty_mark_list(-1);
    QElapsedTimer copy_start_;
    bool repaint_all_ = true;
    QStringList penalty_texts_; // what Combo_minoration lists
    bool filling_ = false; // controls being filled by code: their change handlers wait
    QString progress_;     // the whole progress text
    QVector<std::pair<QWidget*, int>> after_candidates_; // top-line controls right of the list, at their design places
    CandidateList class_list_;
    Form_saisie_candidat* saisie_ = nullptr;
    ChangeWatch* watch_ = nullptr;
    KeyHistory history_;
    QTimer* tint_timer_ = nullptr;   // ends the tints of a colleague's change
    QDeadlineTimer lastkeys_tint_;   // the history shows a colleague's mark until then
    bool note_tinted_ = false, lastkeys_tinted_ = false;
    qint64 told_gone_ = 0;           // the deleted copy the teacher was told of
    bool connection_lost_ = false;
    bool importing_ = false; // this window's own import runs: its pages are followed at its end
    QAction* whole_page_action_ = nullptr;
    QAction* back_action_ = nullptr; // Escape, while the whole page is shown
    std::unique_ptr<SideThread> mark_writer_; // stores a mark while the next question is painted
};
