// The editor's rules without a window.
#include "editor/editor_rules.h"

#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <gtest/gtest.h>

// Each row pairs a name with the refusal text expected, and an empty refusal means the name is
// accepted. Letters of either case, digits, hyphens and underscores pass, while spaces, accented
// letters and dots are refused.
TEST(EditorRules, QuestionNames)
{
    struct Row {
        QString name;
        QString refusal;
    };
    // Every refused character shares this one text.
    const QString bad = QStringLiteral("Caractère non autorisé dans le nom de la question !");
    const Row rows[] = {
        {"q-1_a", ""},
        {"Q10", ""},
        {"", "Fournissez un nom pour la question courante, SVP !"},
        {"Q 1", bad},
        {"Qé", bad},
        {"Q.1", bad},
        {QString::fromUtf8("\xC4\xB1"), bad}, // dotless i: upper-cased it would read I
    };
    for (const Row& row : rows)
        EXPECT_EQ(name_refusal(row.name), row.refusal) << row.name.toStdString();
}

TEST(EditorRules, NamesACorrectionCannotHold)
{
    Bareme bareme;
    bareme.insert(make_question("Q1a", "1"));
    // The check ignores case: "MINORATION" clashes like "minoration", and "q1A" clashes with the
    // stored "Q1a".
    for (const QString name : {"minoration", "MINORATION", "rowid", "OID", "_rowid_", "q1A"})
        EXPECT_EQ(name_conflict(name, bareme), "Nom de question réservé ou déjà utilisé : " + name) << name.toStdString();
    // Giving the exact stored name is not a conflict.
    EXPECT_EQ(name_conflict("Q1a", bareme), "") << "the same name modifies the question";
    EXPECT_EQ(name_conflict("Q2", bareme), "");
}

TEST(EditorRules, Comments)
{
    EXPECT_EQ(comment_refusal("Justifier l'égalité"), "");
    // The refusal names the offending character, here the double quote.
    EXPECT_EQ(comment_refusal("Le \"théorème\""), "Caractère non autorisé dans un commentaire : \"");
}

TEST(EditorRules, CaptionsAndTexts)
{
    // The French locale makes numbers print with a decimal comma, as in 6,5 and 2,5.
    LocaleScope french(QLocale::French);
    // With neither a file nor a page, the caption still ends with a space.
    EXPECT_EQ(form_caption("", ""), "Elaboration du barême ");
    EXPECT_EQ(form_caption("", "/exams/june/page1.jpg"), "Elaboration du barême : page1.jpg");
    EXPECT_EQ(form_caption("/exams/june/maths.brm", "/exams/june/page1.jpg"),
              "Elaboration du barême [maths.brm] : page1.jpg");
    // Entries of -1 are skipped, and each subtotal written is followed by " ; ".
    EXPECT_EQ(subtotals_text({4, 6.5f, 10, -1, -1}), "4 ; 6,5 ; 10 ; ");
    EXPECT_EQ(subtotals_text({-1, -1}), "");
    EXPECT_EQ(mark_list_refusal(0, 2.5f), "Erreur de syntaxe pour les notes, ou valeur non permise : \r\n"
                                          "Les notes doivent être comprises entre 0 et 2,5");
    // 0.853 shows as 85%, and 1.125 gives 112.5, which rounds down to the even 112. A first
    // argument of 50 gives the bare "&Zoom".
    EXPECT_EQ(zoom_caption(-1, 0.853f), "&Zoom :  85%");
    EXPECT_EQ(zoom_caption(-2, 1.125f), "&Zoom :  112%") << "halves to even";
    EXPECT_EQ(zoom_caption(50, 0.5f), "&Zoom");
    EXPECT_EQ(failure_text("Image illisible", 481), "Image illisible( 481)");
}

TEST(EditorRules, NavigationStopsAtTheEnds)
{
    // A step past the last index (2 of 3) or before 0 stays put, and a start of -1 goes to 0
    // whatever the step.
    EXPECT_EQ(navigation_target(1, 1, 3), 2);
    EXPECT_EQ(navigation_target(2, 1, 3), 2);
    EXPECT_EQ(navigation_target(0, -1, 3), 0);
    EXPECT_EQ(navigation_target(-1, 1, 3), 0);
    EXPECT_EQ(navigation_target(-1, -1, 3), 0);
}

TEST(EditorRules, AttentionQuestionIsAskedByTheWindow)
{
    // Any ask made by attention_question would land in dialogs.messages, which must stay empty.
    ScriptedDialogs dialogs; // an ask from the rule itself would be recorded here
    const UserDialogs::Message question = attention_question("Question déjà présente. On modifie ?",
                                                             UserDialogs::Icon::Warning, UserDialogs::Buttons::YesNo);
    EXPECT_EQ(question.text, "Question déjà présente. On modifie ?");
    EXPECT_EQ(question.title, "Attention");
    EXPECT_EQ(question.icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(question.buttons, UserDialogs::Buttons::YesNo);
    EXPECT_TRUE(dialogs.messages.empty());
}
