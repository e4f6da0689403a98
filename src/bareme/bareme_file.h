#pragma once
// The .brm file: Windows-1252 text, CR LF, a header, the count, then 15 lines per question, then
// the sections that name questions (bareme_sections.h).
#include "bareme.h"
#include "util/error_numbers.h"

#include <QByteArray>

class QIODevice;

inline const QString kBaremeFileHeader = QStringLiteral("## VOXA - Fichier barême - ne pas modifier !! - Version : 00.100");

namespace file_error {
using error_number::kBadCharacter;
using error_number::kBadFileName;
using error_number::kFileNotFound;
using error_number::kInputPastEnd;
using error_number::kNoFileGiven;
using error_number::kPathAccess;
using error_number::kTypeMismatch;
// The first line is not a barême's; the description is the whole message, shown as it stands.
using error_number::kNotABareme;
} // namespace file_error

// Writes the .brm text of the barême to a device, image paths relative to the directory of
// `path`, where the text is meant to go.
Status write_bareme(const Bareme& bareme, const QString& path, QIODevice& device);
// Writes the barême to `path` (replaced whole, or left as it was when the write fails), image
// paths relative to the file's directory where possible; then clears the modified flag.
Status write_bareme_file(Bareme& bareme, const QString& path);

// Reads a barême file line by line; image paths come back full against the file's directory.
class BaremeFileReader {
public:
    Status open(const QString& path);
    // True when the first line begins with "## VOXA" (the rest is not looked at).
    Result<bool> read_header();
    // open, then read_header.
    Result<bool> open_with_header(const QString& path);
    // Skips the "NombreQuestions=" label and reads the count.
    Result<int32_t> read_count();
    Result<BaremeQuestion> read_question();

    // The next line as text; past the end, an error naming the last line.
    Result<QString> next_line();
    bool at_end() const { return pos_ >= data_.size(); }
    // The number of the last line read, from 1.
    int line() const { return line_; }

private:
    Status skip_line();
    Result<QString> read_text();
    Result<bool> read_boolean();
    Status read_integers(int32_t* a, int32_t* b, int32_t* c, int32_t* d);
    Error mismatch(const QString& what) const;

    QString path_;
    QByteArray data_;
    qsizetype pos_ = 0;
    int line_ = 0;
};
