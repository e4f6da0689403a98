/*
 * Loads the candidate references from the text file whose path is kept in the settings. load reads
 * that path, keeps each non-blank line trimmed of spaces, and returns a Notice for the window when
 * the file cannot be opened or a line is too long. On either failure forget_file also clears the
 * setting, so the next load starts with no file. set_file stores a new path and then loads it.
 */
#include "candidate_list.h"

#include "settings/settings.h"
#include "util/paths.h"
#include "util/text_lines.h"

#include <QFile>

namespace {

// Blanks only, as the list files were always read.
QString trim_blanks(const QString& line)
{
    // Only spaces are trimmed, so tabs stay in the reference: "  A12 " gives "A12".
    qsizetype begin = 0, end = line.size();
    while (begin < end && line[begin] == u' ')
        ++begin;
    while (end > begin && line[end - 1] == u' ')
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

void CandidateList::forget_file()
{
    write_setting(SettingKey::CandidateListFile, {});
    file_.clear();
    references_.clear();
}

std::optional<Notice> CandidateList::load()
{
    file_ = read_setting(SettingKey::CandidateListFile);
    // Cleared before any return, so an empty setting or a failed load never leaves references from
    // an earlier file.
    references_.clear();
    if (file_.isEmpty())
        return {};
    QFile file(file_);
    if (!file_exists(file_) || !file.open(QIODevice::ReadOnly)) {
        Notice missing{QStringLiteral("le Fichier de liste de candidats :") + kCrLf + file_ + kCrLf + QStringLiteral("n'existe pas."),
                       UserDialogs::Icon::Warning, QStringLiteral("Attention !")};
        // Called after the message is built, because the message quotes file_ and forget_file
        // clears it.
        forget_file();
        return missing;
    }
    for (const QString& line : split_lines(decode_text_file(file.readAll()))) {
        // The length is checked before trimming, so blanks count. One long line rejects the whole
        // file, and the references read so far are cleared.
        if (line.size() > kMaxLineLength) {
            Notice too_long{QStringLiteral("Fichier de liste de candidats incorrect : ") + kCrLf + file_ + kCrLf
                                + QStringLiteral("Ligne trop longue (plius de 256 caractères)"),
                            UserDialogs::Icon::Critical, QStringLiteral("Erreur !")};
            forget_file();
            return too_long;
        }
        const QString reference = trim_blanks(line);
        if (!reference.isEmpty())
            references_ << reference;
    }
    return {};
}

std::optional<Notice> CandidateList::set_file(const QString& path)
{
    write_setting(SettingKey::CandidateListFile, path);
    return load();
}
