#pragma once
// The barême: questions in ascending order of name, with a modified flag. A value: the editor
// window owns the one it edits, a correction holds its own.
#include "bareme_question.h"
#include "comment_bank.h"
#include "qcm_question.h"

#include <QMap>
#include <QVector>
#include <cstdint>

class Bareme {
public:
    Bareme() { reset(); }

    void reset();
    int32_t count() const { return count_; }
    bool modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }
    // Number of places, free ones included (always at least one free place).
    int32_t capacity() const { return int32_t(places_.size()); }

    int32_t insert(const BaremeQuestion& question);
    void remove(int32_t index);
    void replace(const BaremeQuestion& question, int32_t index);
    BaremeQuestion get(int32_t index) const { return places_.at(index); }
    int32_t find_by_name(const QString& name) const;
    int32_t find(const BaremeQuestion& question) const { return find_by_name(question.Etiquette); }
    void mark_last_subtotal();

    // Replaces the whole content, as a load does; the places are sized for the count.
    void load(const QVector<BaremeQuestion>& questions);
    // Sizes the places for n questions and sets the count (a load in progress): no question
    // keeps its multiple-choice definition or its comments.
    void size_for(int32_t n);
    void set_question(int32_t index, const BaremeQuestion& question) { places_[index] = question; }

    // Sum of the questions' largest marks under [min, max]. When `subtotals` is given it receives
    // the running sums ending at each FinSection question, always followed by at least one -1.
    float total(float min, float max, QVector<float>* subtotals = nullptr) const;

    // What a question may have beyond its fields, by its name: its multiple-choice definition and
    // its comments. They follow the question when it is renamed and go when it is removed; a name
    // the barême does not hold is refused (false, nothing kept).
    const QMap<QString, QcmQuestion>& qcm_questions() const { return qcm_; }
    const QMap<QString, CommentBank>& comment_banks() const { return comments_; }
    bool set_qcm(const QString& name, const QcmQuestion& qcm);
    void remove_qcm(const QString& name);
    // An empty bank removes the question's.
    bool set_comment_bank(const QString& name, const CommentBank& bank);

private:
    void grow_if_full();

    QVector<BaremeQuestion> places_;
    int32_t count_ = 0;
    bool modified_ = false;
    QMap<QString, QcmQuestion> qcm_;
    QMap<QString, CommentBank> comments_;
};
