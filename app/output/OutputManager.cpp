#include "app/output/OutputManager.h"

#include "app/output/KeepAwake.h"
#include "app/output/OnAir.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputView.h"
#include "app/output/ShowController.h"
#include "app/output/WindowFrames.h"
#include "app/output/WindowPlacement.h"
#include "app/platform/PlainText.h"
#include "app/platform/QtPreferences.h"
#include "engine/Text.h"
#include "engine/Utilities.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumetra {
namespace {

// The first visible document window with no dialog open on it.
QWidget* firstDocumentWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !qobject_cast<QMainWindow*>(widget)) continue;
        const auto dialogs = widget->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
        if (std::any_of(dialogs.begin(), dialogs.end(), [](QDialog* d) { return d->isVisible(); })) continue;
        return widget;
    }
    return nullptr;
}

bool sameDisplays(const std::vector<ConnectedDisplay>& a, const std::vector<ConnectedDisplay>& b) { return a == b; }

} // namespace

void AlertDisplayQuestion::ask(QWidget* host, const QStringList& names, std::function<void(int)> answer)
{
    auto* box = new QMessageBox(host);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    //: The question asked when two or more displays could show the titles.
    box->setText(OutputManager::tr("Which display shows the titles?"));
    //: Below the question which display shows the titles.
    box->setInformativeText(OutputManager::tr("Lumetra remembers your choice. You can change it in Settings > Displays."));
    std::vector<QAbstractButton*> buttons;
    for (const QString& name : names)
        buttons.push_back(box->addButton(plainText::menuText(name), QMessageBox::AcceptRole));
    //: The button that leaves the titles display unchosen for now.
    buttons.push_back(box->addButton(OutputManager::tr("Not Now"), QMessageBox::RejectRole));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer = std::move(answer)](int) {
        const auto it = std::find(buttons.begin(), buttons.end(), box->clickedButton());
        answer(1000 + int(it == buttons.end() ? buttons.size() - 1 : it - buttons.begin()));
    });
    box->open();
}

OutputManager::OutputManager(QtPreferences& preferences, OutputGeometryStore& geometryStore,
                             DisplayProvider& displays, KeepAwake& keepAwake, DisplayQuestion& question,
                             QObject* parent)
    : QObject(parent), preferences_(preferences), geometryStore_(geometryStore), displayProvider_(displays),
      keepAwake_(keepAwake), question_(question), hostFinder_(firstDocumentWindow)
{
    geometryCommit_.setSingleShot(true);
    geometryCommit_.setInterval(300);
    connect(&geometryCommit_, &QTimer::timeout, this, &OutputManager::commitGeometry);
    connect(&geometryStore_, &OutputGeometryStore::geometryChanged, this, &OutputManager::pictureChanged);
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        if (key == QLatin1String("output.inEdit")) emit pictureChanged();
    });
    connect(&keepAwake_, &KeepAwake::unavailableChanged, this, &OutputManager::statusChanged);
}

OutputManager::~OutputManager()
{
    delete window_.data();
    delete previewWindow_.data();
}

void OutputManager::start()
{
    if (started_) return;
    started_ = true;
    for (const char* key : {"output.screen", "output.declined", "output.displayName", "output.enabled"})
        preferences_.remove(QString::fromLatin1(key));
    connect(&displayProvider_, &DisplayProvider::displaysChanged, this, &OutputManager::refreshDisplays);
    // Every window of the application passes here when it is shown, activated or moved.
    if (qApp) qApp->installEventFilter(this);
    refreshDisplays();
}

void OutputManager::setTarget(std::optional<ConnectedDisplay> target)
{
    if (target_ == target) return;
    target_ = std::move(target);
    emit statusChanged();
    emit pictureChanged(); // the pixel size the picture keeps
}

void OutputManager::setLostName(std::optional<QString> name)
{
    if (lostName_ == name) return;
    lostName_ = std::move(name);
    emit statusChanged();
}

void OutputManager::setWarnings(QStringList warnings)
{
    if (warnings_ == warnings) return;
    warnings_ = std::move(warnings);
    emit statusChanged();
}

void OutputManager::setOwner(ShowController* owner)
{
    if (owner_ == owner) return;
    // The edit of the last moment reaches the project it was made for.
    if (geometryCommit_.isActive()) commitGeometry();
    owner_ = owner;
    followOwner();
    emit ownerChanged();
    emit statusChanged();
    emit pictureChanged();
}

void OutputManager::followOwner()
{
    for (const auto& c : ownerConnections_) disconnect(c);
    ownerConnections_.clear();
    ShowController* owner = owner_.data();
    if (!owner) return;
    for (auto signal : {&ShowController::liveIDChanged, &ShowController::blackoutChanged,
                        &ShowController::playheadIDChanged, &ShowController::projectedChanged,
                        &ShowController::titlesChanged, &ShowController::settingsChanged,
                        &ShowController::geometryChanged, &ShowController::editingChanged})
        ownerConnections_.push_back(connect(owner, signal, this, &OutputManager::pictureChanged));
    // Entering or leaving Show brings the titles window up or down and the keep-awake with it.
    ownerConnections_.push_back(connect(owner, &ShowController::editingChanged, this, &OutputManager::refresh));
    // A controller destroyed while it owns the display leaves no owner; QPointer already reads null.
    ownerConnections_.push_back(connect(owner, &QObject::destroyed, this, [this] {
        emit ownerChanged();
        emit statusChanged();
        refresh();
    }));
}

void OutputManager::setAdjustMode(std::optional<AdjustMode> mode)
{
    if (adjustMode_ != mode) {
        adjustMode_ = mode;
        emit adjustModeChanged();
        emit pictureChanged();
    }
    refresh();
}

void OutputManager::refreshDisplays()
{
    std::vector<ConnectedDisplay> displays = displayProvider_.displays();
    const bool displaysChanged = !sameDisplays(displays, displays_);
    displays_ = std::move(displays);

    // A mirror of the main display counts as the main display: the titles never go there.
    std::vector<DisplayRole> roles;
    bool mirrorOfMain = false;
    for (const ConnectedDisplay& d : displays_) {
        const bool mirror = mirrorsMainDisplay(d, displays_);
        mirrorOfMain = mirrorOfMain || mirror;
        roles.push_back({d.id.toStdU16String(), d.isMain || mirror, d.isBuiltIn});
    }
    std::optional<std::u16string> remembered = preferences_.store().string("output.display");
    const std::optional<size_t> chosen = pickOutputDisplay(roles, remembered, true);
    std::optional<ConnectedDisplay> next;
    if (chosen) next = displays_[*chosen];
    held_ = false;
    if (!chosen && target_ && isShowLive()) {
        // During a live show the titles stay on their display while it is connected: a display
        // plugged in meanwhile, which leaves the choice open, is asked about once the show is over.
        for (size_t i = 0; i < displays_.size(); ++i)
            if (roles[i].isCandidate() && displays_[i].id == target_->id && displays_[i].desktop == target_->desktop) {
                next = displays_[i];
                held_ = true;
                questionWaits_ = true;
            }
    }

    std::optional<QString> lost = lostName_;
    if (next) lost.reset();
    else if (target_ && std::none_of(displays_.begin(), displays_.end(),
                                     [&](const ConnectedDisplay& d) { return d.id == target_->id; }))
        lost = target_->name;
    setLostName(lost);
    setTarget(next);

    QStringList warnings;
    if (mirrorOfMain || displayProvider_.isAnyDisplayMirroring())
        //: Shown when a display mirrors another one.
        warnings << tr("A display is mirroring another one: it shows a copy of the main screen, not the titles. "
                       "Turn off mirroring in the system's display settings.");
    setWarnings(warnings);
    if (displaysChanged) emit statusChanged();

    updateWindow();
    moveWindowsOffTarget();
    askWhichDisplay();
}

void OutputManager::refresh()
{
    const bool live = isShowLive();
    // Once the show is over, the display its titles were held on is chosen again by the rules.
    if (!live && held_) refreshDisplays();
    updateWindow();
    if (window_ && !preferences_.store().value(preference::hidePointer)) window_->setPointerHidden(false);
    else if (window_) window_->setPointerHidden(true);
    moveWindowsOffTarget();
    askWhichDisplay();
    updateKeepAwake();
    if (live != lastLive_) {
        lastLive_ = live;
        // On the next turn: the window that ended the show may be closing.
        if (!live && questionWaits_) QTimer::singleShot(0, this, &OutputManager::askAfterShow);
        emit showLiveChanged(live);
    }
}

bool OutputManager::isShowLive() const { return owner_ && !owner_->editing(); }

bool OutputManager::mayTakeDisplay(const ShowController* controller) const
{
    return !owner_ || owner_ == controller || owner_->editing();
}

bool OutputManager::showsTitles() const
{
    if (adjustMode_) return true;
    return owner_ && audienceFollows(owner_->editing(), preferences_.store().value(preference::outputInEdit));
}

std::vector<ConnectedDisplay> OutputManager::candidateDisplays() const
{
    std::vector<ConnectedDisplay> result;
    for (const ConnectedDisplay& d : displays_)
        if (!d.isMain && !d.isBuiltIn && !mirrorsMainDisplay(d, displays_)) result.push_back(d);
    return result;
}

bool OutputManager::isOnAir() const { return isShowLive() && owner_->liveID(); }

void OutputManager::askWhichDisplay()
{
    const std::vector<ConnectedDisplay> candidates = candidateDisplays();
    if (!showsTitles() || target_ || candidates.size() < 2 || asking_) return;
    // A question would take the keys from a show under way: it waits for the show's end.
    if (isOnAir()) {
        questionWaits_ = true;
        return;
    }
    ask(candidates);
}

void OutputManager::askAfterShow()
{
    if (!questionWaits_ || isShowLive()) return;
    const std::vector<ConnectedDisplay> candidates = candidateDisplays();
    if (target_ || candidates.size() < 2 || asking_) {
        questionWaits_ = false;
        return;
    }
    ask(candidates);
}

void OutputManager::ask(const std::vector<ConnectedDisplay>& candidates)
{
    QStringList ids;
    for (const ConnectedDisplay& d : candidates) ids << d.id;
    ids.sort();
    const QString key = ids.join(u',');
    if (askedThisSession_.count(key)) {
        questionWaits_ = false;
        return;
    }
    QWidget* host = hostFinder_ ? hostFinder_() : nullptr;
    // Without a document window the question waits for a later call.
    if (!host) return;
    questionWaits_ = false;
    askedThisSession_.insert(key);
    asking_ = true;
    std::vector<ConnectedDisplay> choices(candidates.begin(), candidates.begin() + std::min<size_t>(3, candidates.size()));
    QStringList names;
    for (const ConnectedDisplay& d : choices) names << d.name;
    QPointer<OutputManager> self(this);
    question_.ask(host, names, [self, choices](int response) {
        if (self) self->chooseDisplay(response, choices);
    });
}

void OutputManager::chooseDisplay(int response, const std::vector<ConnectedDisplay>& choices)
{
    asking_ = false;
    const int index = response - 1000;
    if (index < 0 || index >= int(choices.size())) return;
    preferences_.set(QStringLiteral("output.display"), choices[size_t(index)].id.toStdString());
    setLostName(std::nullopt);
    setTarget(std::nullopt);
    refreshDisplays();
}

OutputGeometry OutputManager::currentGeometry() const
{
    if (owner_ && owner_->geometry()) return *owner_->geometry();
    return geometryStore_.geometry();
}

void OutputManager::setGeometry(const OutputGeometry& geometry)
{
    if (!geometry.isFinite()) return;
    geometryStore_.setGeometry(geometry);
    if (!owner_) return;
    owner_->setGeometry(geometry);
    commitFor_ = owner_;
    geometryCommit_.start();
}

void OutputManager::commitGeometry()
{
    geometryCommit_.stop();
    ShowController* controller = std::exchange(commitFor_, nullptr).data();
    // The controller's geometry of this moment: the latest edit, not the one that scheduled it.
    if (controller && controller->geometry() && controller->saveGeometry())
        controller->saveGeometry()(*controller->geometry());
}

void OutputManager::flushGeometry()
{
    if (geometryCommit_.isActive()) commitGeometry();
    geometryStore_.flush();
}

QSizeF OutputManager::outputPixelSize() const
{
    if (target_) return QSizeF(std::max(1, target_->pixelWidth), std::max(1, target_->pixelHeight));
    const DisplayDevice& device = (owner_ ? owner_->settings() : ProjectSettings::defaultSettings()).device;
    return QSizeF(double(std::max<int64_t>(1, device.pixelWidth)), double(std::max<int64_t>(1, device.pixelHeight)));
}

std::vector<std::u16string> OutputManager::adjustmentSample() const
{
    if (owner_ && !owner_->titles().empty()) {
        const TitleItem* longest = nullptr;
        size_t most = 0;
        for (const TitleItem& title : owner_->titles()) {
            size_t count = 0;
            std::u16string scratch;
            for (const PackedLine line : title.lines) count += text::graphemeCount(line.view(scratch));
            if (!longest || count > most) {
                longest = &title;
                most = count;
            }
        }
        return longest->lines;
    }
    return {u"The quick brown fox jumps over", u"the lazy dog of the surtitles."};
}

std::vector<std::u16string> OutputManager::displayedLines() const
{
    const bool showing = owner_ && !owner_->editing();
    if (adjustMode_ && !showing) return adjustmentSample();
    if (!owner_) return {};
    const bool editing = owner_->editing();
    return owner_->linesOf(owner_->onAirID(editing, preferences_.store().value(preference::outputInEdit)), owner_->projected());
}

std::vector<std::vector<std::u16string>> OutputManager::upcomingLines() const
{
    std::vector<std::vector<std::u16string>> result;
    if (!owner_ || owner_->editing() || owner_->blackout()) return result;
    const Titles& titles = owner_->titles();
    const auto find = [&](const std::optional<Uuid>& id) {
        return id ? std::find_if(titles.begin(), titles.end(), [&](const TitleItem& t) { return t.id == *id; })
                  : titles.end();
    };
    if (const auto playhead = find(owner_->playheadID()); playhead != titles.end())
        result.push_back(playhead->linesIn(owner_->projected()));
    if (const auto live = find(owner_->liveID()); live != titles.end() && std::next(live) != titles.end())
        result.push_back(std::next(live)->linesIn(owner_->projected()));
    return result;
}

OutputSurfaceContent OutputManager::surfaceContent() const
{
    OutputSurfaceContent content;
    content.geometry = currentGeometry();
    content.lines = displayedLines();
    content.settings = owner_ ? owner_->settings() : ProjectSettings::defaultSettings();
    // The audience never sees a guide or a sample during a show.
    content.guide = owner_ && !owner_->editing() ? std::nullopt : adjustMode_;
    content.masksSeeThrough = false;
    return content;
}

void OutputManager::updateWindow()
{
    if (showsTitles() && target_) {
        QScreen* screen = displayProvider_.screen(*target_);
        if (!displayProvider_.canPlaceWindows()) {
            // The window system places windows itself: the titles window asks for full screen
            // on its screen, the one request it honours.
            if (!window_) {
                window_ = new OutputView(*this, OutputView::Kind::titles);
                window_->setPointerHidden(preferences_.store().value(preference::hidePointer));
            }
            if (screen && window_->screen() != screen) window_->setScreen(screen);
            if (!window_->isFullScreen() || !window_->isVisible()) window_->showFullScreen();
            return;
        }
        if (!window_) {
            window_ = new OutputView(*this, OutputView::Kind::titles);
            if (screen) window_->setScreen(screen);
            window_->setGeometry(target_->frame);
            window_->setPointerHidden(preferences_.store().value(preference::hidePointer));
            window_->show();
        } else {
            // Moved, never rebuilt: the picture on air stays up through a display change.
            if (screen && window_->screen() != screen) window_->setScreen(screen);
            if (window_->geometry() != target_->frame) window_->setGeometry(target_->frame);
        }
        return;
    }
    if (window_) {
        OutputView* window = window_.data();
        window_.clear();
        window->setPointerHidden(false);
        window->hide();
        window->deleteLater();
    }
}

QWidget* OutputManager::titlesWindow() const { return window_.data(); }
QWidget* OutputManager::previewWindow() const { return previewWindow_.data(); }

void OutputManager::openPreview()
{
    if (previewWindow_) return;
    const QSizeF pixels = outputPixelSize();
    const int height = int(std::lround(640.0 * pixels.height() / pixels.width()));
    // The operator's window keeps the keyboard: Space, B and L go on running the show.
    QPointer<QWidget> operatorWindow = QApplication::activeWindow();
    if (!qobject_cast<QMainWindow*>(operatorWindow.data())) operatorWindow = firstDocumentWindow();
    auto* preview = new OutputView(*this, OutputView::Kind::preview);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setAttribute(Qt::WA_ShowWithoutActivating);
    preview->resize(640, std::max(1, height));
    // Beside the operator's window, or at least clear of its LIVE and NEXT panels, its frame
    // wholly on the screen.
    const auto place = [this, preview, operatorWindow] {
        QScreen* screen = mainScreen() ? mainScreen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        std::optional<QRect> beside, avoid;
        if (operatorWindow) {
            beside = operatorWindow->frameGeometry();
            const auto panels = operatorWindow->findChildren<QWidget*>(QStringLiteral("showPreviews"));
            for (QWidget* area : panels)
                if (area->isVisible()) avoid = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
        }
        const QMargins frame = expectedFrame(preview);
        const QSize size = preview->size().grownBy(frame);
        const QPoint corner = previewPosition(screen->availableGeometry(), size, beside, avoid);
        preview->setGeometry(QRect(corner, size).marginsRemoved(frame));
    };
    place();
    connect(preview, &OutputView::closed, this, &OutputManager::previewClosed);
    previewWindow_ = preview;
    preview->show();
    // Window systems that activate every new window whatever it asks hand the keys back.
    if (operatorWindow && operatorWindow->isVisible()) operatorWindow->activateWindow();
    // Once framed, in its place by its real frame and in front: a window shown without the
    // keyboard opens under the active one, and the operator's window was raised with its keys.
    whenFramed(preview, [place, preview] {
        place();
        preview->raise();
    });
    if (!previewOpen_) {
        previewOpen_ = true;
        emit previewOpenChanged(true);
        emit statusChanged();
    }
}

void OutputManager::previewClosed()
{
    if (OutputView* preview = previewWindow_.data()) {
        previewWindow_.clear();
        disconnect(preview, &OutputView::closed, this, &OutputManager::previewClosed);
        if (preview->isVisible()) preview->close();
    }
    if (previewOpen_) {
        previewOpen_ = false;
        emit previewOpenChanged(false);
        emit statusChanged();
    }
}

bool OutputManager::isKeepAwakeUnavailable() const { return keepAwake_.isUnavailable(); }

void OutputManager::updateKeepAwake()
{
    const bool wanted = owner_ && !owner_->editing() && preferences_.store().value(preference::keepAwake);
    //: Why the displays are kept awake.
    if (wanted && !keepAwake_.isActive()) keepAwake_.begin(tr("Show running"));
    else if (!wanted && keepAwake_.isActive()) keepAwake_.end();
}

namespace {

// The screen a window sits on: the one under the middle of its frame; none when that lies off
// every screen. A window's coordinates are those of its own desktop: each X screen has its own.
QScreen* screenOf(QWidget* window)
{
    const QPoint centre = window->frameGeometry().center();
    if (QScreen* own = window->screen()) return own->virtualSiblingAt(centre);
    return QGuiApplication::screenAt(centre);
}

} // namespace

QScreen* OutputManager::mainScreen() const
{
    const auto main = std::find_if(displays_.begin(), displays_.end(), [](const ConnectedDisplay& d) { return d.isMain; });
    return main == displays_.end() ? nullptr : displayProvider_.screen(*main);
}

QScreen* OutputManager::targetScreen() const { return target_ ? displayProvider_.screen(*target_) : nullptr; }

bool OutputManager::isPlaceable(QWidget* window) const
{
    if (!window || !window->isWindow() || window == window_.data()) return false;
    if (auto* view = qobject_cast<OutputView*>(window); view && view->kind() == OutputView::Kind::titles) return false;
    // Only windows with a title bar: never popups, tool tips, splash screens or frameless windows.
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog) || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    // A window-modal dialog stands over its parent window and goes where the parent goes.
    return !(type == Qt::Dialog && window->parentWidget() && window->windowModality() == Qt::WindowModal);
}

void OutputManager::moveToMainScreen(QWidget* window)
{
    if (!displayProvider_.canPlaceWindows() || !isPlaceable(window) || !window->isVisible()) return;
    QScreen* main = mainScreen();
    if (!main) return;
    // Its own area centred, shrunk so that it fits with its frame around it.
    const QRect visible = main->availableGeometry();
    const QMargins frame = expectedFrame(window);
    const QSize fits = window->size().grownBy(frame).boundedTo(visible.size()).shrunkBy(frame);
    window->setGeometry(areaInside(centredFrame(QRect(QPoint(), fits), visible), frame, visible));
    const QPointer<OutputManager> self = this;
    keepInsideOnceFramed(window, [self] { return self ? self->mainScreen() : nullptr; });
}

void OutputManager::placeWindow(QWidget* window)
{
    if (!window || window == window_.data() || !window->isVisible() || placedWindows_.count(window)) return;
    placedWindows_.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] { placedWindows_.erase(window); });
    QScreen* screen = screenOf(window);
    // A window given no place of its own would go wherever the window system puts it, partly off
    // the screen as like as not: it is centred on the main display like one from elsewhere.
    if (!screen || screen != mainScreen() || !window->testAttribute(Qt::WA_Moved)) {
        moveToMainScreen(window);
        return;
    }
    // Already on the main display: moved only as far as it sticks out of it. The window manager
    // fits a maximised or full-screen window itself.
    if (!displayProvider_.canPlaceWindows() || !isPlaceable(window)) return;
    if (window->isMaximized() || window->isFullScreen()) return;
    const QRect area = window->geometry();
    const QRect inside = areaInside(area, expectedFrame(window), screen->availableGeometry());
    if (inside != area) window->setGeometry(inside);
    const QPointer<OutputManager> self = this;
    keepInsideOnceFramed(window, [self] { return self ? self->mainScreen() : nullptr; });
}

void OutputManager::windowChanged(QWidget* window)
{
    placeWindow(window);
    if (!window_ || !target_) return;
    QScreen* screen = screenOf(window);
    if (screen && screen == targetScreen()) moveToMainScreen(window);
}

void OutputManager::moveWindowsOffTarget()
{
    if (!window_ || !target_) return;
    QScreen* target = targetScreen();
    if (!target) return;
    // Windows without a screen are left alone.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (screenOf(window) == target) moveToMainScreen(window);
}

void OutputManager::placeWindowsSoon()
{
    QTimer::singleShot(0, this, &OutputManager::placeAllWindows);
}

void OutputManager::placeAllWindows()
{
    // The first sight of every window shown so far, as if the window system had told of each.
    for (QWidget* window : QApplication::topLevelWidgets()) placeWindow(window);
    moveWindowsOffTarget();
    askWhichDisplay();
}

bool OutputManager::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::Move) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        windowChanged(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace lumetra
