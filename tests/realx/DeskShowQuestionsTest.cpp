#include "tests/realx/DeskShow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

// A question that comes up during a show, on the desk's X server: the show keys pressed through
// XTest act on the show and the question stays until a click or Return answers it.

namespace lumetra::testing {
namespace {

class DeskShowQuestions : public DeskShowFixture {
protected:
    // Runs `then` inside the dialog's own event loop once a dialog of that kind is up and has the
    // keyboard (a loaded window manager may be slow to give it: then it is activated, as a click
    // would). A dialog still open a minute later is closed, so a failing test ends.
    template <class Dialog>
    void whenUp(std::function<void(Dialog*)> then)
    {
        auto* poll = new QTimer(window);
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, window, [poll, waited, then = std::move(then)] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Qt counts the dialog active before openbox has handed it the X focus, where the keys go.
            if (QApplication::activeWindow() != dialog || realX().focusWindow() != dialog->winId()) {
                if (++*waited % 50 == 0) activate(dialog);
                return;
            }
            poll->stop();
            poll->deleteLater();
            QTimer::singleShot(60000, dialog, [dialog] {
                ADD_FAILURE() << "the dialog was still open";
                dialog->reject();
            });
            then(dialog);
        });
        poll->start(20);
    }

    // Space, B, L and the arrows pressed in the dialog act on the show or do nothing, and it stays.
    void expectShowKeysGoToTheShow(QDialog* dialog)
    {
        const size_t live = liveIndex().value_or(0);
        QWidget* focus = QApplication::focusWidget();
        realX().press("space");
        EXPECT_EQ(liveIndex(), live + 1) << "Space is GO";
        realX().hold("space", 1500);
        EXPECT_EQ(liveIndex(), live + 2) << "Space held is one GO";
        realX().press("b");
        EXPECT_TRUE(show().blackout()) << "B";
        realX().press("b");
        EXPECT_FALSE(show().blackout()) << "B again";
        const size_t playhead = playheadIndex().value_or(0);
        realX().press("Down");
        realX().press("Down");
        EXPECT_EQ(playheadIndex(), playhead + 2) << "Down";
        realX().press("Up");
        EXPECT_EQ(playheadIndex(), playhead + 1) << "Up";
        realX().press("l");
        EXPECT_EQ(playheadIndex(), live + 3) << "L";
        realX().press("Left");
        realX().press("Right");
        EXPECT_EQ(QApplication::focusWidget(), focus) << "Left and Right leave the answer where it was";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(liveIndex(), live + 2);
    }
};

// Ctrl+S in Show with the file written elsewhere: the question offers no Revert, takes none of the
// show keys, and Return answers it with its default, Save As…, whose panel Escape closes.
TEST_F(DeskShowQuestions, TheChangedFileQuestionLeavesTheShowItsKeysAndOffersNoRevert)
{
    ASSERT_NE(openShow(60, true), nullptr);
    const QString file = dir.filePath(QStringLiteral("Long Night.lumetra"));
    ASSERT_TRUE(app->controller().saveTo(document, file));
    realX().press("space");
    ASSERT_EQ(liveIndex(), 0u);
    const size_t titles = document->project().titles.size();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::Append));
    written.write("\n");
    written.close();
    QByteArray theirs;
    {
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        theirs = again.readAll();
    }

    bool asked = false;
    bool paneled = false;
    QStringList answers;
    whenUp<QMessageBox>([&](QMessageBox* question) {
        realX().keyUp("Control_L");
        asked = true;
        for (QAbstractButton* button : question->buttons()) answers << button->text();
        expectShowKeysGoToTheShow(question);
        whenUp<QFileDialog>([&](QFileDialog*) {
            paneled = true;
            realX().press("Escape");
        });
        realX().press("Return");
    });
    realX().keyDown("Control_L");
    realX().press("s");
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }, 10000));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(paneled) << "Return answered with Save As…";
    EXPECT_FALSE(answers.contains(QStringLiteral("Revert"))) << answers.join(u',').toStdString();
    EXPECT_TRUE(answers.contains(QStringLiteral("Overwrite")));
    // Nothing replaced the show's project.
    EXPECT_EQ(document->project().titles.size(), titles);
    EXPECT_TRUE(show().liveID().has_value());
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), theirs) << "their file stays as they wrote it";
}

} // namespace
} // namespace lumetra::testing
