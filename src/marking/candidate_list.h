#pragma once
// The predefined candidate references, read from the text file named in the settings. A value:
// the marking window holds one and lends it to its candidate dialogs.
#include "util/user_dialogs.h"

#include <QStringList>
#include <optional>

class CandidateList {
public:
    // Reads the file named by the setting. A missing file or a line over 256 characters clears
    // the setting, keeps no reference and gives the message for the window.
    [[nodiscard]] std::optional<Notice> load();
    // Stores the path as the setting, then loads it.
    [[nodiscard]] std::optional<Notice> set_file(const QString& path);
    QString file() const { return file_; }
    const QStringList& references() const { return references_; }

    static constexpr int kMaxLineLength = 256;

private:
    void forget_file();

    QString file_;
    QStringList references_;
};
