#pragma once
// The predefined candidate references, read from the text file named in the settings.
#include <QStringList>

class CandidateList {
public:
    // Reads the file named by the setting; a missing file or a line over 256 characters is
    // reported, the setting cleared and no reference kept.
    void load();
    // Stores the path as the setting, then loads it.
    void set_file(const QString& path);
    QString file() const { return file_; }
    const QStringList& references() const { return references_; }

    static constexpr int kMaxLineLength = 256;

private:
    void forget_file();

    QString file_;
    QStringList references_;
};

// The one list of the program.
CandidateList& candidate_list();
void load_candidate_list();
void set_candidate_list_file(const QString& path);
QString candidate_list_file();
