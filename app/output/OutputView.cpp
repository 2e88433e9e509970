#include "app/output/OutputView.h"

#include "app/output/OutputManager.h"
#include "app/output/OutputSurface.h"
#include "app/output/ShowRules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>

#include <cmath>

namespace lumetra {

OutputView::OutputView(OutputManager& manager, Kind kind)
    : QWidget(nullptr,
              kind == Kind::titles ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint
                                   : Qt::Window),
      manager_(manager), kind_(kind), surface_(new OutputSurface(this))
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    if (kind == Kind::titles) {
        surface_->setPaintAtOnce(true);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    } else {
        //: The title of the window that shows the operator what the titles display shows.
        setWindowTitle(tr("Titles Preview"));
    }
    connect(&manager, &OutputManager::pictureChanged, this, &OutputView::sync);
    sync();
}

void OutputView::sync()
{
    surface_->setContent(manager_.surfaceContent());
    if (kind_ == Kind::preview) layoutSurface();
    // The audience's picture has the titles a GO may show next drawn ahead.
    if (kind_ == Kind::titles) surface_->setUpcoming(manager_.upcomingLines());
}

void OutputView::setPointerHidden(bool hidden)
{
    if (kind_ != Kind::titles || hidden == pointerHidden_) return;
    pointerHidden_ = hidden;
    // The cursor of a window applies only while the pointer is over it.
    if (hidden) setCursor(Qt::BlankCursor);
    else unsetCursor();
}

// Show keys pressed while the preview has the keyboard act on the show it pictures: the owner's
// Show screen obeys them as it obeys the phone remote, and ignores them outside Show.
void OutputView::keyPressEvent(QKeyEvent* event)
{
    ShowController* owner = manager_.owner();
    if (kind_ == Kind::preview && owner && isShowKey(event->key(), event->modifiers())) {
        if (const auto command = showKeyCommand(event->key(), event->modifiers(), event->isAutoRepeat()))
            emit owner->remoteCommand(*command);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OutputView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSurface();
}

void OutputView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void OutputView::layoutSurface()
{
    if (kind_ == Kind::titles) {
        surface_->setGeometry(rect());
        return;
    }
    // The preview keeps the titles display's proportions whatever shape the window is given.
    const QSizeF pixels = manager_.outputPixelSize();
    const double aspect = pixels.width() / pixels.height();
    double w = width(), h = w / aspect;
    if (h > height()) {
        h = height();
        w = h * aspect;
    }
    const int iw = int(std::lround(w)), ih = int(std::lround(h));
    surface_->setGeometry((width() - iw) / 2, (height() - ih) / 2, iw, ih);
}

} // namespace lumetra
