#include "sheets_exam.h"

#include "fixtures.h"
#include "scan_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace sheets_test {

const QStringList& candidates()
{
    static const QStringList names{QStringLiteral("DUPONT Marie"), QStringLiteral("MARTIN Paul"),
                                   QStringLiteral("BERNARD Léa"), QStringLiteral("PETIT Hugo"),
                                   QStringLiteral("ROUX Inès")};
    return names;
}

QString make_exam(const QString& dir, const QString& name, int candidate_count, int pages, const QString& suffix)
{
    QVector<BaremeQuestion> questions;
    for (int page = 1; page <= pages; ++page) {
        const QString image = QDir(dir).filePath(QStringLiteral("p%1.%2").arg(page).arg(suffix));
        if (!QFile::exists(image)) {
            EXPECT_TRUE(scan_test::subject_page(page).save(image, nullptr, 95)) << image.toStdString();
        }
        // Page 1 holds two questions: a page is printed once, where a question first uses it.
        const int on_page = page == 1 ? 2 : 1;
        for (int q = 0; q < on_page; ++q)
            questions << make_question(QStringLiteral("Q%1").arg(questions.size() + 1), QStringLiteral("1;2"), false, image,
                                       {120, 300 + q * 330, 1120, 580 + q * 330}, {-1, 0, 0, 0},
                                       QStringLiteral("Question Q%1").arg(questions.size() + 1));
    }
    Bareme bareme;
    bareme.load(questions);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".mdb"));
    const Status created = Correction::create(bareme, path);
    EXPECT_TRUE(created.ok()) << created.message().toStdString();
    if (candidate_count > 0) {
        auto correction = open_exam(path);
        if (correction) {
            const Result<int> added = correction->add_candidates(candidates().mid(0, candidate_count));
            EXPECT_TRUE(added.ok()) << added.message().toStdString();
        }
    }
    return path;
}

std::unique_ptr<Correction> open_exam(const QString& path)
{
    auto opened = Correction::open(path);
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return opened ? std::move(opened).value() : nullptr;
}

} // namespace sheets_test
