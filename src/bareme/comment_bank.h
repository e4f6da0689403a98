#pragma once
// The comments a teacher gives again and again on one question, numbered 1 to 9 (Ctrl+1 … Ctrl+9
// while marking). A number keeps its comment when another is cleared: what a copy was given names
// the comment by its number.
#include <QString>
#include <array>

constexpr int kBankComments = 9;

struct CommentBank {
    std::array<QString, kBankComments> texts; // texts[n - 1]: comment n; empty: none

    bool empty() const
    {
        for (const QString& text : texts)
            if (!text.isEmpty())
                return false;
        return true;
    }
    bool operator==(const CommentBank&) const = default;
};
