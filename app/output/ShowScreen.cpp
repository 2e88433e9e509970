#include "app/output/ShowScreen.h"

#include "app/document/Languages.h"
#include "app/widgets/ScriptPane.h"
#include "app/widgets/SteadyScrollBar.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TitleMarks.h"
#include "app/output/LiveNextLayout.h"
#include "app/output/PreviewPanel.h"
#include "app/output/ShowProgress.h"
#include "app/output/ShowRow.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra {
namespace {

// The LIVE and NEXT panels never shrink below this, however low the window.
constexpr int previewsMinimumHeight = 120;

QFrame* divider(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A caption label in the secondary style with a symbol before it; the text label is returned.
QWidget* symbolLabel(const QString& symbol, QLabel*& text, const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    QFont caption = text->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    text->setFont(caption);
    QPalette secondary = text->palette();
    const QColor color = secondary.color(QPalette::PlaceholderText);
    secondary.setColor(QPalette::WindowText, color);
    text->setPalette(secondary);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, color, 14));
    row->addWidget(icon);
    row->addWidget(text);
    return box;
}

} // namespace

std::optional<QString> phonesLabelText(const PhoneStatus& status)
{
    if (!status.listening || !status.phonesEnabled) return std::nullopt;
    //: Show screen; %1 is the number of spectators' phones connected
    return ShowScreen::tr("%1 phones connected").arg(status.phones);
}

std::optional<QString> remotesLabelText(const PhoneStatus& status)
{
    if (!status.listening || !status.remoteEnabled || status.remotes < 1) return std::nullopt;
    //: Show screen; %1 is the number of phone remotes connected
    return ShowScreen::tr("%1 remotes connected").arg(status.remotes);
}

std::optional<QString> languageLabelText(const ShowController& controller)
{
    if (controller.languages().size() < 2) return std::nullopt;
    const LanguageCode code = controller.projected() ? controller.projected() : controller.titlesLanguage();
    if (const auto name = languageName(code)) return QString::fromStdU16String(*name);
    //: Show screen: the titles' own language, which has no name
    return ShowScreen::tr("Language of the titles");
}

std::optional<QString> displayNoteText(DisplayHolder holder, bool editing)
{
    switch (holder) {
    case DisplayHolder::thisShow: return std::nullopt;
    case DisplayHolder::anotherShow:
        if (editing)
            //: Show screen of a window in Edit, while another window's show is live on the titles display
            return ShowScreen::tr("The titles display belongs to another window’s show.");
        //: Show screen, while another window's show is live on the titles display
        return ShowScreen::tr("The titles display belongs to another window’s show. GO here takes it over.");
    case DisplayHolder::noShow:
        if (editing) return std::nullopt;
        //: Show screen, while the titles display shows nothing of this window's show
        return ShowScreen::tr("This window’s show is not on the titles display. GO puts it there.");
    }
    return std::nullopt;
}

ShowList::ShowList(ShowRules& view, QWidget* parent) : QListView(parent), view_(view)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setMouseTracking(false);
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    followBackground();
}

void ShowList::followBackground()
{
    QWidget* area = viewport();
    const QBrush& brush = area->palette().brush(area->backgroundRole());
    const bool solid = area->autoFillBackground() && brush.style() == Qt::SolidPattern && brush.isOpaque()
        && !area->testAttribute(Qt::WA_StyledBackground);
    if (area->testAttribute(Qt::WA_OpaquePaintEvent) != solid) area->setAttribute(Qt::WA_OpaquePaintEvent, solid);
}

void ShowList::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) followBackground();
}

bool ShowList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) followBackground();
    return QListView::viewportEvent(event);
}

// While the rows lay the background down themselves, what no row covers (below the last row laid
// out so far) is filled here. Rows run the list's full width, one below the other from the top.
void ShowList::paintEvent(QPaintEvent* event)
{
    QWidget* area = viewport();
    if (area->testAttribute(Qt::WA_OpaquePaintEvent)) {
        const int covered = std::max(0, contentsSize().height() - verticalOffset());
        const QRegion uncovered = event->region() & QRect(0, covered, area->width(), std::max(0, area->height() - covered));
        if (!uncovered.isEmpty()) {
            QPainter painter(area);
            const QBrush& brush = area->palette().brush(area->backgroundRole());
            for (const QRect& rect : uncovered) painter.fillRect(rect, brush);
        }
    }
    QListView::paintEvent(event);
}

// The window's shortcuts (Space, b, l) are never taken over by the list.
bool ShowList::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_B || key->key() == Qt::Key_L)) {
            event->ignore();
            return true;
        }
    }
    return QListView::event(event);
}

void ShowList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        view_.movePlayhead(event->key() == Qt::Key_Down ? +1 : -1);
        event->accept();
        return;
    }
    // GO, the blackout and Back to Live belong to the screen's shortcuts.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_B || event->key() == Qt::Key_L) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void ShowList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The rows' text wraps at the list's width, and the margin row is half the list's height: a
    // new size lays the rows out again.
    if (auto* rows = qobject_cast<ShowListModel*>(model())) rows->setMarginHeight(viewport()->height() / 2);
    if (event->oldSize() != event->size()) scheduleDelayedItemsLayout();
}

void ShowList::updateGeometries()
{
    QListView::updateGeometries();
    emit laidOut();
}

void ShowList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A row going live or taking the playhead changes its colours, never its height: it is only
    // repainted. QListView would lay every row out again, measuring the text of the whole play, on
    // every GO.
    if (ShowListModel::onlyMarksChanged(roles)) QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else QListView::dataChanged(topLeft, bottomRight, roles);
}

ShowScreen::ShowScreen(ShowController& controller, ShowRules::Playhead playhead, bool separatePlayhead, QWidget* parent)
    : QWidget(parent)
{
    view_ = new ShowRules(controller, std::move(playhead), separatePlayhead, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Above the panels: whose show the titles display shows, while it is not this window's.
    displayNote_ = new QWidget;
    displayNote_->setObjectName(QStringLiteral("displayNote"));
    displayNote_->setAutoFillBackground(true);
    QPalette noteColours = displayNote_->palette();
    QColor noteBackground = systemOrange();
    noteBackground.setAlphaF(0.25f);
    noteColours.setColor(QPalette::Window, noteBackground);
    displayNote_->setPalette(noteColours);
    auto* noteRow = new QHBoxLayout(displayNote_);
    noteRow->setContentsMargins(12, 8, 12, 8);
    noteRow->setSpacing(8);
    auto* noteIcon = new QLabel;
    noteIcon->setPixmap(symbolPixmap(QStringLiteral("display"), palette().color(QPalette::WindowText), 16));
    noteRow->addWidget(noteIcon);
    displayNoteText_ = new QLabel;
    displayNoteText_->setTextFormat(Qt::PlainText);
    displayNoteText_->setWordWrap(true);
    noteRow->addWidget(displayNoteText_, 1);
    displayNote_->hide();
    column->addWidget(displayNote_);

    auto* previews = new QWidget;
    previews->setObjectName(QStringLiteral("showPreviews"));
    auto* layout = new LiveNextLayout(LiveNextShares{16, 0.5, 0.35}, previews);
    layout->setContentsMargins(12, 12, 12, 12);
    live_ = new PreviewPanel(PreviewPanel::Role::live);
    live_->setObjectName(QStringLiteral("livePanel"));
    next_ = new PreviewPanel(PreviewPanel::Role::next);
    next_->setObjectName(QStringLiteral("nextPanel"));
    layout->addWidget(live_);
    layout->addWidget(next_);
    // As high as the panels' width asks, up to half the screen (see resizeEvent): the list keeps
    // its room and the panels shrink, keeping their shape, to what they are given.
    QSizePolicy previewPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    previewPolicy.setHeightForWidth(true);
    previews->setSizePolicy(previewPolicy);
    previews_ = previews;
    column->addWidget(previews);
    column->addWidget(divider(Qt::Horizontal));

    model_ = new ShowListModel(*view_, this);
    list_ = new ShowList(*view_, this);
    list_->setObjectName(QStringLiteral("showList"));
    list_->setModel(model_);
    list_->setItemDelegate(new ShowRowDelegate(*view_, list_));
    // The list area: the list alone, or the list at half the width and the spoken script beside it.
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(list_, 1);
    scriptSide_ = new QWidget;
    auto* side = new QHBoxLayout(scriptSide_);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(divider(Qt::Vertical));
    script_ = new ScriptPane(true);
    script_->setObjectName(QStringLiteral("showScript"));
    side->addWidget(script_, 1);
    row->addWidget(scriptSide_, 1);
    scriptSide_->hide();
    column->addWidget(area, 1);
    // The scroll to the playhead steps at least 30 ms apart: each step repaints the list and sends it
    // to the X server, on the thread that answers the next GO; an animation's ticks would wake that
    // thread every 16 ms.
    scrolling_ = new QTimer(this);
    scrolling_->setInterval(30);
    scrolling_->setTimerType(Qt::PreciseTimer);
    connect(scrolling_, &QTimer::timeout, this, &ShowScreen::scrollStep);
    // Rows change height when the list changes width: the scroll position that showed the playhead
    // shows other rows after a new layout, so the playhead is brought back to the middle.
    connect(list_, &ShowList::laidOut, this, [this] {
        stopScrolling();
        scrollToPlayhead(false);
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto row = static_cast<size_t>(index.row());
        if (index.isValid() && row < view_->titles().size()) view_->setPlayhead(view_->titles()[row].id);
    });
    column->addWidget(divider(Qt::Horizontal));

    auto* bar = new QWidget;
    auto* controls = new QHBoxLayout(bar);
    controls->setContentsMargins(12, 12, 12, 12);
    controls->setSpacing(12);
    //: The button that puts the next title on the display
    go_ = new QPushButton(tr("GO"));
    go_->setObjectName(QStringLiteral("go"));
    QFont big = go_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    go_->setFont(big);
    go_->setFixedWidth(120);
    go_->setMinimumHeight(36);
    QPalette green = go_->palette();
    green.setColor(QPalette::Button, systemGreen().darker(140));
    green.setColor(QPalette::ButtonText, Qt::white);
    go_->setPalette(green);
    blackout_ = new QPushButton;
    blackout_->setObjectName(QStringLiteral("blackout"));
    //: Show screen button
    backToLive_ = new QPushButton(tr("Back to Live"));
    backToLive_->setObjectName(QStringLiteral("backToLive"));
    //: Help text of the Back to Live button
    backToLive_->setToolTip(tr("Put the playhead after the title on the display, where GO goes on (L)"));
    for (QPushButton* button : {go_, blackout_, backToLive_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setMinimumHeight(36);
        controls->addWidget(button);
    }
    connect(go_, &QPushButton::clicked, this, [this] { refreshOnceAfter([this] { view_->go(); }); });
    connect(blackout_, &QPushButton::clicked, this, [this] { view_->toggleBlackout(); });
    connect(backToLive_, &QPushButton::clicked, this, [this] { view_->backToLive(); });
    controls->addSpacing(16);
    controls->addStretch(1);
    progress_ = new ShowProgress;
    progress_->setObjectName(QStringLiteral("progress"));
    controls->addWidget(progress_);
    controls->addSpacing(16);
    controls->addStretch(1);
    QWidget* language = symbolLabel(QStringLiteral("globe"), language_, QStringLiteral("language"));
    //: Help text of the Show screen's language label
    language->setToolTip(tr("The language on the display"));
    controls->addWidget(language);
    controls->addWidget(symbolLabel(QStringLiteral("appletvremote.gen4"), remotes_, QStringLiteral("remotes")));
    controls->addWidget(symbolLabel(QStringLiteral("iphone"), phones_, QStringLiteral("phones")));
    QLabel* keepAwake = nullptr;
    keepAwakeNote_ = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), keepAwake, QStringLiteral("keepAwake"));
    //: Show screen: neither the system, the desktop nor the X server would keep the displays awake
    keepAwake->setText(tr("Keep-awake unavailable: the displays may sleep"));
    keepAwakeNote_->hide();
    controls->addWidget(keepAwakeNote_);
    column->addWidget(bar);

    // Space, b and l anywhere in the screen; the buttons never hold the focus. A held key is one
    // press: its repeats are swallowed, so holding Space never runs through the play.
    const auto shortcut = [this](Qt::Key key, auto action) {
        auto* s = new QShortcut(QKeySequence(key), this, action);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        s->setAutoRepeat(false);
    };
    shortcut(Qt::Key_Space, [this] { refreshOnceAfter([this] { view_->go(); }); });
    shortcut(Qt::Key_B, [this] { view_->toggleBlackout(); });
    shortcut(Qt::Key_L, [this] {
        if (view_->canGoBackToLive()) view_->backToLive();
    });

    connect(&controller, &ShowController::liveIDChanged, this, &ShowScreen::refresh);
    connect(&controller, &ShowController::blackoutChanged, this, &ShowScreen::refresh);
    connect(&controller, &ShowController::settingsChanged, this, &ShowScreen::refresh);
    connect(&controller, &ShowController::projectedChanged, this, [this] {
        model_->reload();
        refresh();
    });
    connect(&controller, &ShowController::languagesChanged, this, &ShowScreen::refresh);
    connect(&controller, &ShowController::titlesLanguageChanged, this, &ShowScreen::refresh);
    connect(&controller, &ShowController::titlesChanged, this, [this] {
        view_->rebuildIndex();
        model_->reload();
        shownLive_.reset();
        shownPlayhead_.reset();
        refresh();
    });
    connect(&controller, &ShowController::playheadIDChanged, this, &ShowScreen::playheadMoved);
    // Only this controller's remote commands reach this screen.
    connect(&controller, &ShowController::remoteCommand, this, [this](RemoteCommand command) {
        refreshOnceAfter([this, command] { view_->handleRemoteCommand(command); });
    });
    setPhoneStatus({});
    refresh();
}

ShowScreen::~ShowScreen() = default;

void ShowScreen::setSeparatePlayhead(bool on)
{
    if (view_->separatePlayhead() == on) return;
    view_->setSeparatePlayhead(on);
    refresh();
}

void ShowScreen::setScript(const SpokenScript& script, bool shown)
{
    shown = shown && !script.page.empty();
    if (shown) {
        script_->setScript(script);
        script_->setCurrent(view_->playhead());
    }
    scriptSide_->setVisible(shown);
}

bool ShowScreen::isScriptShown() const { return !scriptSide_->isHidden(); }

void ShowScreen::setPhoneStatus(const PhoneStatus& status)
{
    const auto remotes = remotesLabelText(status);
    remotes_->setText(remotes.value_or(QString()));
    remotes_->parentWidget()->setVisible(remotes.has_value());
    const auto phones = phonesLabelText(status);
    phones_->setText(phones.value_or(QString()));
    phones_->parentWidget()->setVisible(phones.has_value());
}

void ShowScreen::setDisplayHolder(DisplayHolder holder)
{
    const auto note = displayNoteText(holder, view_->controller().editing());
    displayNoteText_->setText(note.value_or(QString()));
    displayNote_->setVisible(note.has_value());
    if (view_->displayHolder() == holder) return;
    view_->setDisplayHolder(holder);
    refresh();
}

void ShowScreen::setKeepAwakeUnavailable(bool unavailable) { keepAwakeNote_->setVisible(unavailable); }

void ShowScreen::setRevealToken(int token)
{
    if (revealToken_ == token) return;
    const bool first = !revealToken_;
    revealToken_ = token;
    if (first) return;
    QTimer::singleShot(0, list_, [list = list_] { list->setFocus(Qt::OtherFocusReason); });
}

void ShowScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    previews_->setMaximumHeight(std::max(previewsMinimumHeight, height() / 2));
}

void ShowScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    list_->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, this, [this] { scrollToPlayhead(false); });
}

void ShowScreen::playheadMoved()
{
    view_->playheadChanged(view_->playhead());
    script_->setCurrent(view_->playhead());
    refresh();
    scrollToPlayhead(true);
}

void ShowScreen::scrollToPlayhead(bool animated)
{
    const auto index = view_->playheadIndex();
    if (!index) return;
    const QModelIndex row = model_->index(static_cast<int>(*index));
    const QRect rect = list_->visualRect(row);
    QScrollBar* bar = list_->verticalScrollBar();
    if (!rect.isValid()) {
        list_->scrollTo(row, QAbstractItemView::PositionAtCenter);
        return;
    }
    const int target = std::clamp(bar->value() + rect.center().y() - list_->viewport()->height() / 2, bar->minimum(),
                                  bar->maximum());
    if (!animated || !isVisible()) {
        bar->setValue(target);
        return;
    }
    stopScrolling();
    // Already there (the playhead's row is centred, or the list cannot scroll further): no step
    // would move a pixel.
    if (target == bar->value()) return;
    scrollFrom_ = bar->value();
    scrollTo_ = target;
    scrollClock_.start();
    scrolling_->start();
}

int playheadScrollPosition(int from, int to, double elapsedMs)
{
    constexpr double duration = 150;
    const double progress = std::clamp(elapsedMs / duration, 0.0, 1.0);
    if (progress >= 1) return to;
    // QEasingCurve's OutCubic, without making a curve at every step.
    const double rest = 1 - progress;
    const double eased = 1 - rest * rest * rest;
    return from + int(std::lround((to - from) * eased));
}

// One step of the scroll to the playhead.
void ShowScreen::scrollStep()
{
    const int position = playheadScrollPosition(scrollFrom_, scrollTo_, double(scrollClock_.elapsed()));
    list_->verticalScrollBar()->setValue(position);
    // The curve only comes closer to its end: once on the target, no later step moves a pixel.
    if (position == scrollTo_) scrolling_->stop();
    // The rows the step uncovered are painted now, in this wake of the GUI thread, rather than in
    // one more turn of the event loop.
    QCoreApplication::sendPostedEvents(list_->window(), QEvent::UpdateRequest);
}

// A scroll under way aims at where the playhead was before the rows moved.
void ShowScreen::stopScrolling()
{
    if (scrolling_) scrolling_->stop();
}

void ShowScreen::refreshOnceAfter(const std::function<void()>& action)
{
    // A GO moves the live title, then the playhead: refreshed after each, the screen would show the
    // state between them for nothing (the Back to Live button enabled and disabled again, the
    // panels and the menus set twice).
    if (refreshHeld_) {
        action();
        return;
    }
    refreshHeld_ = true;
    refreshWanted_ = false;
    struct Release {
        ShowScreen* screen;
        ~Release() { screen->refreshHeld_ = false; }
    };
    {
        const Release release{this};
        action();
    }
    if (refreshWanted_) refresh();
}

void ShowScreen::refresh()
{
    if (refreshHeld_) {
        refreshWanted_ = true;
        return;
    }
    ShowController& controller = view_->controller();
    const bool dark = controller.blackout();
    const ProjectSettings& settings = controller.settings();
    const bool onDisplay = view_->isLiveOnDisplay();
    const PreviewPanel::Role liveRole =
        !onDisplay ? PreviewPanel::Role::offDisplay : dark ? PreviewPanel::Role::blackout : PreviewPanel::Role::live;
    // The title going live is the one the NEXT panel has laid out.
    live_->set(liveRole, view_->liveLines(), settings, next_);
    next_->set(PreviewPanel::Role::next, view_->nextLines(), settings);

    blackout_->setText(dark ?
                           //: End the blackout
                           tr("Restore") :
                           //: Darken the display
                           tr("Blackout"));
    backToLive_->setEnabled(view_->canGoBackToLive());
    const auto live = view_->liveIndex();
    progress_->set(view_->titles(), live);
    const auto language = languageLabelText(controller);
    language_->setText(language.value_or(QString()));
    language_->parentWidget()->setVisible(language.has_value());

    const auto playhead = view_->playheadIndex();
    if (live != shownLive_ || playhead != shownPlayhead_ || onDisplay != shownOnDisplay_) {
        model_->rowsChanged(shownLive_, shownPlayhead_);
        model_->rowsChanged(live, playhead);
        shownLive_ = live;
        shownPlayhead_ = playhead;
        shownOnDisplay_ = onDisplay;
    }
    emit showActionsChanged();
}

} // namespace lumetra
