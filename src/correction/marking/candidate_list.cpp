/*
 * Reads the predefined candidate references from the file whose path is kept in the settings. load
 * fetches the path, splits the raw bytes into lines and decodes each line in the local 8-bit
 * encoding. It then trims spaces and keeps the non-empty lines. set_file stores a new path, then
 * loads it. On a missing file or an overlong line the user is told, and forget_file clears the
 * setting, the path and the references. The program shares one static list through candidate_list.
 */
#include "candidate_list.h"

#include "settings/settings.h"
#include "util/paths.h"
#include "util/user_dialogs.h"

#include <QFile>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Lines end with CR, CR LF or LF (a list written on this platform ends its lines with LF).
QList<QByteArray> split_lines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // CR LF counts as one ending, and a lone CR or LF each end a line, so "a\r\n\nb" gives "a", ""
    // and "b".
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line with no ending is still kept; a trailing ending adds no empty line.
    if (start < bytes.size())
        lines << bytes.mid(start);
    return lines;
}

// Blanks only, as the list files were always read.
QString trim_blanks(const QString& line)
{
    qsizetype begin = 0, end = line.size();
    // Only spaces are trimmed, so tabs stay part of the reference.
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

void CandidateList::load()
{
    file_ = read_setting(SettingKey::CandidateListFile);
    references_.clear();
    if (file_.isEmpty())
        return;
    QFile file(file_);
    if (!file_exists(file_) || !file.open(QIODevice::ReadOnly)) {
        inform(QStringLiteral("le Fichier de liste de candidats :") + kCrLf + file_ + kCrLf + QStringLiteral("n'existe pas."),
               UserDialogs::Icon::Warning, QStringLiteral("Attention !"));
        forget_file();
        return;
    }
    for (const QByteArray& bytes : split_lines(file.readAll())) {
        const QString line = QString::fromLocal8Bit(bytes);
        // The length is checked on the decoded line before trimming, so leading and trailing
        // spaces count toward the 256.
        if (line.size() > kMaxLineLength) {
            inform(QStringLiteral("Fichier de liste de candidats incorrect : ") + kCrLf + file_ + kCrLf
                       + QStringLiteral("Ligne trop longue (plius de 256 caractères)"),
                   UserDialogs::Icon::Critical, QStringLiteral("Erreur !"));
            // forget_file also drops the references already read, so one bad line anywhere leaves
            // the list empty.
            forget_file();
            return;
        }
        const QString reference = trim_blanks(line);
        if (!reference.isEmpty())
            references_ << reference;
    }
}

void CandidateList::set_file(const QString& path)
{
    write_setting(SettingKey::CandidateListFile, path);
    load();
}

CandidateList& candidate_list()
{
    static CandidateList list;
    return list;
}

void load_candidate_list() { candidate_list().load(); }
void set_candidate_list_file(const QString& path) { candidate_list().set_file(path); }
QString candidate_list_file() { return candidate_list().file(); }
