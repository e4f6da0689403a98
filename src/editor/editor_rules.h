#pragma once
// Rules of the barême editor that need no window: zoom entries, name and comment checks,
// captions and the subtotal text.
#include "bareme/bareme.h"
#include "util/user_dialogs.h"

#include <QString>
#include <QVector>
#include <array>

struct ZoomEntry {
    QString text;
    int datum; // percent; -1 fits the page's width, -2 its height
};
const std::array<ZoomEntry, 8>& zoom_entries();
constexpr int kZoom100 = 3;
// "&Zoom" for a fixed entry; "&Zoom :  85%" for a fitting one.
QString zoom_caption(int datum, float zoom);

namespace editor_text {
inline const QString kTitle = QStringLiteral("Attention");
inline const QString kNoName = QStringLiteral("Fournissez un nom pour la question courante, SVP !");
inline const QString kBadNameCharacter = QStringLiteral("Caractère non autorisé dans le nom de la question !");
inline const QString kBadCommentCharacter = QStringLiteral("Caractère non autorisé dans un commentaire : \"");
inline const QString kBadPageCharacter = QStringLiteral("Caractère non autorisé dans le nom de la page : \"");
inline const QString kReservedName = QStringLiteral("Nom de question réservé ou déjà utilisé : ");
inline const QString kAlreadyThere = QStringLiteral("Question déjà présente. On modifie ?");
inline const QString kQuestionModified = QStringLiteral("La question courante a été modifiée. Sauvergarder les modifications ?");
inline const QString kNotFound = QStringLiteral("Question non trouvée");
inline const QString kNotFoundToDelete = QStringLiteral("Question non trouvée.");
inline const QString kConfirmDelete = QStringLiteral("Etes-vous sûr de vouloir retirer cette question ?");
inline const QString kTooSmall = QStringLiteral("Rectangle de sélection trop petit");
inline const QString kDrawTheArea = QStringLiteral("Tracez sur la page le rectangle de cette nouvelle question, SVP !");
inline const QString kZoomTooLarge = QStringLiteral("Zoom impossible : l'image agrandie dépasserait 32767 pixels.");
inline const QString kImageOpenError = QStringLiteral("problème à l'ouverture du fichier : ");
inline const QString kSaveCurrent = QStringLiteral("Sauver le barême en cours d'élaboration ?");
inline const QString kWillBeErased = QStringLiteral("Le barême actuel va être effacé. Etes-vous sûr de vouloir poursuivre ?");
inline const QString kNotFoundFile = QStringLiteral("Barême introuvable : ");
inline const QString kReadError = QStringLiteral("Erreur lors de la lecture du fichier : ");
inline const QString kNothingToSave = QStringLiteral("Il n'y a rien à sauver...");
inline const QString kWriteError = QStringLiteral("Erreur lors de l'écriture du fichier : ");
inline const QString kModifiedOnClose = QStringLiteral("Barême modifié. Sauvegarde des modifications ?");
} // namespace editor_text

// The message that refuses the name, or "" when it is accepted: not empty, letters without
// accents, digits, "-" and "_" only.
QString name_refusal(const QString& name);
// The message that refuses a name a correction could not hold as a column ("Minoration",
// SQLite's row id names, or another question's name in another case), or "".
QString name_conflict(const QString& name, const Bareme& bareme);
// The message that refuses the comment (it holds a double quote), or "".
QString comment_refusal(const QString& comment);
// The barême file holds the page's path between double quotes too.
QString page_refusal(const QString& page_path);
// The mark list error, naming the bounds in the general number form.
QString mark_list_refusal(float min, float max);

// "Elaboration du barême [maths.brm] : page1.jpg".
QString form_caption(const QString& bareme_file, const QString& image_file);
// "4 ; 6,5 ; 10 ; ": each subtotal up to the first -1, followed by " ; ".
QString subtotals_text(const QVector<float>& subtotals);
// The list entry Ctrl+Up (step -1) or Ctrl+Down (+1) goes to; `current` -1 when none is chosen.
int navigation_target(int current, int step, int count);
// "description( 481)": a failure as the editor's messages show it after their context.
QString failure_text(const QString& description, int number);

// A question for the window to ask, under the editor's title "Attention".
UserDialogs::Message attention_question(const QString& text, UserDialogs::Icon icon, UserDialogs::Buttons buttons);
