#pragma once

// What the show's tests on a real X server share: the titles window as the X server shows it
// (its screen's pixels), and the Show screen's keys sent through XTest.

#include "app/output/OutputManager.h"
#include "app/output/OutputSurface.h"
#include "app/output/OutputView.h"
#include "app/output/ShowScreen.h"
#include "app/window/DocumentWindow.h"

#include "tests/realx/Activate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

namespace lumetra::testing {

// The pixels of an area of a screen as the X server holds them (its root window's contents).
inline QImage screenPixels(QScreen* screen, const QRect& area)
{
    const QRect local = area.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
}

// How much of an image is the titles window's black, and how many pixels are bright (a title's
// letters).
struct Picture {
    double blackShare = 0;
    int bright = 0;
};

inline Picture picture(const QImage& image)
{
    Picture p;
    if (image.isNull()) return p;
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 16 && c.green() < 16 && c.blue() < 16) ++black;
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++p.bright;
        }
    p.blackShare = double(black) / double(qint64(image.width()) * image.height());
    return p;
}

// The titles window is up over `area` of `screen` and the X server shows a title on it: black
// all over but for the letters.
inline bool showsATitle(QScreen* screen, const QRect& area)
{
    const Picture p = picture(screenPixels(screen, area));
    return p.blackShare > 0.8 && p.bright > 200;
}

// What the titles window draws now.
inline std::vector<std::u16string> titlesWindowLines(OutputManager& output)
{
    auto* view = qobject_cast<OutputView*>(output.titlesWindow());
    return view ? view->surface().content().lines : std::vector<std::u16string>{};
}

// The application's modal or window-modal questions on screen.
inline std::vector<QMessageBox*> openQuestions()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.push_back(box);
    return boxes;
}

// The window in Show with its list holding the keys, as after the operator's click on it.
inline bool enterShow(DocumentWindow* window)
{
    if (!activateOnX(window)) return false;
    window->modeButton(Mode::show)->click();
    if (!waitUntil([&] { return window->showScreen() && window->showScreen()->isVisible(); }, 5000)) return false;
    window->showScreen()->list()->setFocus();
    return waitUntil([&] { return window->showScreen()->list()->hasFocus(); }, 5000);
}

} // namespace lumetra::testing
