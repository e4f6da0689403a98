// A correction's own pictures: the exam id drawn when it is made, the subject pages taken in then
// and when the barême's file changes a page.
#include "correction/correction.h"
#include "bareme/bareme_file.h"
#include "store/sqlite/correction_database.h"

#include "fixtures.h"
#include "scripted_dialogs.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class SubjectPages : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;

    QString at(const QString& name) const { return tmp.path() + u'/' + name; }

    std::unique_ptr<Correction> open(const QString& path)
    {
        auto opened = Correction::open(path);
        EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        return opened ? std::move(opened).value() : nullptr;
    }

    QStringList names(const QString& path)
    {
        auto pictures = open(path)->pictures();
        EXPECT_TRUE(pictures.ok());
        QStringList found;
        for (const SubjectPage& page : pictures.ok() ? pictures->subject : QVector<SubjectPage>{})
            found << page.name;
        return found;
    }
};

// Each file once, in the order of first use; a file that cannot be read, and two files of one
// name in different folders, are left to their paths.
TEST_F(SubjectPages, ACorrectionMadeDrawsItsIdAndTakesInEachPageOnce)
{
    ASSERT_TRUE(QDir(tmp.path()).mkdir("autre"));
    write_bytes(at("b.gif"), "page b");
    write_bytes(at("a.gif"), "page a");
    write_bytes(at("autre/a.gif"), "une autre page a");
    write_bytes(at("c.gif"), "page c");
    Bareme bareme;
    bareme.load({make_question("1", "2", false, at("b.gif")), make_question("2", "2", false, at("a.gif")),
                 make_question("3", "2", false, at("absente.gif")), make_question("4", "2", false, at("b.gif")),
                 make_question("5", "2", false, at("autre/a.gif")), make_question("6", "2", false, at("c.gif")),
                 make_question("7", "2")});
    ASSERT_TRUE(Correction::create(bareme, at("devoir.mdb")).ok());
    ASSERT_TRUE(Correction::create(bareme, at("devoir2.mdb")).ok());

    EXPECT_EQ(names(at("devoir.mdb")), (QStringList{"b.gif", "c.gif"}));
    auto correction = open(at("devoir.mdb"));
    // A question's image path finds its page wherever its folder has gone.
    EXPECT_EQ(correction->subject_page("/ailleurs/images/c.gif").value(), QByteArray("page c"));
    EXPECT_EQ(correction->subject_page("b.gif").value(), QByteArray("page b"));
    EXPECT_TRUE(correction->subject_page(at("a.gif")).value().isEmpty());
    const uint64_t id = correction->sheet_setup().value().exam_id;
    EXPECT_NE(id, 0u);
    EXPECT_NE(open(at("devoir2.mdb"))->sheet_setup().value().exam_id, id) << "two classes, two exams";
    EXPECT_TRUE(correction->sheet_setup().value().paper.isEmpty()) << "no printing yet";
}

// The barême file beside the correction gives question 2 another page: that page is read from its
// file; page 1, unchanged, stays as the exam keeps it though its file changed since.
TEST_F(SubjectPages, ABaremeUpdateTakesInThePageWhosePathChanged)
{
    write_bytes(at("p1.gif"), "page 1");
    write_bytes(at("p2.gif"), "page 2");
    write_bytes(at("p3.gif"), "page 3");
    Bareme bareme;
    bareme.load({make_question("1", "2", false, at("p1.gif")), make_question("2", "2", false, at("p2.gif"))});
    ASSERT_TRUE(Correction::create(bareme, at("devoir.mdb")).ok());
    write_bytes(at("p1.gif"), "page 1 retouchée");
    Bareme changed;
    changed.load({make_question("1", "2", false, at("p1.gif")), make_question("2", "2", false, at("p3.gif"))});
    ASSERT_TRUE(write_bareme_file(changed, at("devoir.brm")).ok());

    auto correction = open(at("devoir.mdb"));
    ASSERT_FALSE(correction->notices().isEmpty());
    EXPECT_EQ(correction->notices().last().text, "la correction a été mise à jour à partir du fichier barême.");
    EXPECT_EQ(names(at("devoir.mdb")), (QStringList{"p1.gif", "p3.gif"}));
    EXPECT_EQ(correction->subject_page("p1.gif").value(), QByteArray("page 1"));
    EXPECT_EQ(correction->subject_page("p3.gif").value(), QByteArray("page 3"));
}

// A correction made before exams had an id gets one at its first printing, kept afterwards by
// every window, whichever asks first.
TEST_F(SubjectPages, ACorrectionMadeBeforeIdsGetsOneAtItsFirstPrinting)
{
    Bareme bareme;
    bareme.load({make_question("1", "2")});
    ASSERT_TRUE(create_correction_db(bareme, at("ancienne.mdb")).ok());
    auto first = open(at("ancienne.mdb")), second = open(at("ancienne.mdb"));
    EXPECT_EQ(first->sheet_setup().value(), SheetSetup{});
    ASSERT_TRUE(first->write_sheet_setup({0, "A4"}).ok());
    const uint64_t id = first->sheet_setup().value().exam_id;
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(second->write_sheet_setup({0, "Letter"}).ok());
    EXPECT_EQ(open(at("ancienne.mdb"))->sheet_setup().value(), (SheetSetup{id, "Letter"}));
    const Status other = second->write_sheet_setup({id + 1, "Letter"});
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().number, store_error::kConflict);
}

} // namespace
