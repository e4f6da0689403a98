// The production file dialogs (QFileDialog behind the dialog seam), on the offscreen platform:
// a timer finds each modal window as it opens and acts on it, as a teacher would.
#include "windows/common/french_texts.h"
#include "windows/common/qt_dialogs.h"

#include "test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the modal windows in turn: a step returns true when it is done with the window it was
// given. Whatever is still open after the last step, or after ten seconds, is closed, so that no
// test waits forever.
class ModalSteps {
public:
    using Step = std::function<bool(QWidget*)>;

    explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(20);
        clock_.start();
    }

    size_t done() const { return next_; }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (next_ < steps_.size() && clock_.elapsed() < 10000) {
            if (steps_[next_](modal))
                ++next_;
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

template <class W>
W* as(QWidget* modal)
{
    return qobject_cast<W*>(modal);
}

class FileDialogTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    LocaleScope french{QLocale::French};
    QtDialogs qt;

    static void SetUpTestSuite() { install_french_translations(*qApp); }

    QString file(const QString& name, const QByteArray& content = "x")
    {
        QFile f(tmp.path() + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    UserDialogs::FileRequest bareme_request(bool saving) const
    {
        auto request = file_request(QStringLiteral("Sauver le barême"), QStringLiteral("Barême (*.brm)"),
                                    QStringLiteral("brm"), tmp.path());
        request.must_exist = !saving;
        request.confirm_overwrite = saving;
        return request;
    }
};

// Types `name` in the dialog's file name box and presses Enter.
ModalSteps::Step type_name(const QString& name)
{
    return [name](QWidget* modal) {
        auto* dialog = as<QFileDialog>(modal);
        if (!dialog)
            return false;
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Queued: a question the keys bring up runs its own event loop, which must not stand
        // inside the timer's call.
        QMetaObject::invokeMethod(
            edit,
            [edit, name] {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, name);
                QTest::keyClick(edit, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        return true;
    };
}

// Every text the dialog shows: captions, tooltips, list entries, column titles and cells.
QStringList shown_texts(QFileDialog* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        texts << w->toolTip() << w->windowTitle();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int c = 0; c < model->columnCount(root); ++c) {
            texts << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(root); ++r)
                texts << model->index(r, c, root).data().toString();
        }
    }
    return texts;
}

} // namespace

TEST_F(FileDialogTest, ABareNameOfAnExistingFileAsksBeforeReplacingIt)
{
    const QString existing = file("notes.brm", "A");
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "Oui" : "Non");
        QString question;
        ModalSteps steps({type_name(QStringLiteral("notes")), [&](QWidget* modal) {
                              auto* box = as<QMessageBox>(modal);
                              if (!box)
                                  return false;
                              question = box->text();
                              box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                              return true;
                          }});
        const QString path = qt.save_file(bareme_request(true));
        EXPECT_TRUE(question.contains(QStringLiteral("notes.brm"))) << question.toStdString();
        // "Non" leaves the dialog open; the steps then close it, which cancels.
        EXPECT_EQ(path, replace ? existing : QString());
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "A");
}

TEST_F(FileDialogTest, ANewNameGetsTheDefaultExtensionWithoutAQuestion)
{
    ModalSteps steps({type_name(QStringLiteral("neuf"))});
    EXPECT_EQ(qt.save_file(bareme_request(true)), tmp.path() + QStringLiteral("/neuf.brm"));
    EXPECT_EQ(steps.done(), 1u);
}

TEST_F(FileDialogTest, ShowsFrenchOnlyAndWholeColumns)
{
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("copies")));
    QImage page(40, 40, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(tmp.path() + QStringLiteral("/page1.jpg"), "JPEG"));
    file("notes.brm");
    file("lisez-moi");
    file("scan.jpg", QByteArray(150000, 'x')); // sizes in "Kio" are wider
    static const QRegularExpression english(
        QStringLiteral("\\b(Folder|File|Cancel|Open|Save|Size|Date Modified)\\b"));
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "save" : "open");
        QStringList found;
        QStringList cut;
        ModalSteps steps({[&](QWidget* modal) {
            auto* dialog = as<QFileDialog>(modal);
            auto* tree = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!tree || tree->model()->rowCount(tree->rootIndex()) < 5)
                return false; // the folder is still being read
            dialog->setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            for (const QString& text : shown_texts(dialog))
                if (text.contains(english))
                    found << text;
            for (int c = 1; c < tree->header()->count(); ++c)
                if (tree->header()->sectionSize(c) < static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c))
                    cut << tree->model()->headerData(c, Qt::Horizontal).toString();
            return true;
        }});
        auto request = bareme_request(saving);
        request.filter = QStringLiteral("Tous les fichiers (*)");
        request.initial_name.clear();
        if (saving)
            qt.save_file(request);
        else
            qt.open_file(request);
        EXPECT_EQ(steps.done(), 1u);
        EXPECT_TRUE(found.isEmpty()) << found.join(" | ").toStdString();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
    }
}
