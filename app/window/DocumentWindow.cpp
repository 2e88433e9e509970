#include "app/window/DocumentWindow.h"
#include "app/window/ThemeIcons.h"
#include "app/window/StateWrites.h"
#include "app/window/ModeSwitch.h"
#include "app/window/LanguageFlows.h"
#include "app/window/AddedScriptFlows.h"
#include "app/window/ImportFlows.h"

#include "app/editor/EditView.h"
#include "app/widgets/ScriptPane.h"
#include "app/document/InspectorInfo.h"
#include "app/editor/SearchField.h"
#include "app/exchange/ExchangePanels.h"
#include "app/inspector/InspectorView.h"
#include "app/window/FindField.h"

#include "app/output/OutputManager.h"
#include "app/output/ShowScreen.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/Document.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/platform/PlainText.h"
#include "app/translation/TranslationProgressView.h"
#include "app/translation/TranslationSetup.h"
#include "app/widgets/Symbols.h"
#include "app/platform/QtPreferences.h"
#include "app/structure/StructureView.h"
#include "app/window/StructureFlows.h"
#include "app/window/AppShell.h"
#include "app/window/WindowMenus.h"
#include "engine/fonts/Fonts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumetra {
namespace {

// A page whose content sits in the middle of the window.
QWidget* centredPage(QWidget* content)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(content);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QLabel* plainLabel(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setSecondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

} // namespace

DocumentWindow::DocumentWindow(LumetraDocument& document, DocumentController& controller, AppShell& shell,
                               WindowServices services, QWidget* parent)
    : QMainWindow(parent), document_(document), controller_(controller), shell_(shell), services_(services)
{
    setMinimumSize(760, 480);
    resize(1000, 680);
    model_ = new WindowController(document, services_, this);
    model_->setHooks({
        .chooseScriptFile = [this] { return chooseScriptFile(); },
        .adoptImportedScriptDocuments = [this] { controller_.adoptImportedScriptDocuments(); },
        .endEditing = [this] { endEditing(); },
        .chooseExportFile = [this](ExportChoice& choice, const QString& name, const std::vector<ExportLanguage>& languages,
                                   const std::optional<std::u16string>& titlesLanguage) {
            return chooseExportFile(this, choice, name, languages, titlesLanguage);
        },
        .chooseTitlesFile = [this] { return chooseTitlesFile(this); },
        .chooseAddedScript = [this](const QString& message) { return chooseAddedScript(message); },
        .tuneToolbar = [this](bool enabled) { configureSearchToolbarItem(this, enabled); },
    });
    buildContent();
    buildToolbar();
    menus_ = new WindowMenus(menuBar(),
                             {
                                 .window = this,
                                 .document = &document_,
                                 .controller = &controller_,
                                 .shell = &shell_,
                                 .focused = [this]() -> const FocusedValues& { return focused_; },
                                 .idle = [this] { return model_->canChangeProject(); },
                                 .endEditing = [this] { endEditing(); },
                             },
                             services_);
    updateTitle();
    connect(model_, &WindowController::stateChanged, this, &DocumentWindow::render);
    connect(&services_.output, &OutputManager::statusChanged, this, [this] { render(); });
    // Another window's show going live or ending changes what this window's Show screen says.
    connect(&services_.output, &OutputManager::showLiveChanged, this, [this] { render(); });
    // Translate appears in the titles list's menus once a service can fill the edited language.
    connect(&services_.translationSetup, &TranslationSetup::changed, this, [this] { render(); });
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::refreshMenus);
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::refreshMenus);
    connect(&services_.output, &OutputManager::showLiveChanged, this, &DocumentWindow::refreshMenus);
    render();
}

DocumentWindow::~DocumentWindow()
{
    // The menus follow the focus; the widgets and the model going away must not reach them.
    delete menus_;
    menus_ = nullptr;
    findField_->clearCallbacks();
    windowClosed();
}

void DocumentWindow::windowClosed()
{
    if (model_) model_->windowClosed();
}

void DocumentWindow::endEditing()
{
    if (editView_) editView_->endEditing();
    // A projection edit still inside its debounce reaches the project and the preferences too.
    services_.output.flushGeometry();
}

QWidget* DocumentWindow::page(MainContent content) const
{
    auto it = pages_.find(content);
    return it == pages_.end() ? nullptr : it->second;
}

void DocumentWindow::buildContent()
{
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    banner_ = new QWidget;
    bannerRows_ = new QVBoxLayout(banner_);
    bannerRows_->setContentsMargins(0, 0, 0, 0);
    bannerRows_->setSpacing(0);
    column->addWidget(banner_);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    stack_ = new QStackedWidget;
    splitter_->addWidget(stack_);
    column->addWidget(splitter_, 1);

    {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(12);
        auto* progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMinimumWidth(240);
        layout->addWidget(progress);
        busyLabel_ = plainLabel();
        setSecondary(busyLabel_);
        layout->addWidget(busyLabel_);
        //: Button that stops making the titles
        auto* stop = new QPushButton(tr("Stop"));
        stop->setObjectName(QStringLiteral("busyStop"));
        //: Help of the Stop button while the titles are made
        stop->setToolTip(tr("Stop making the titles: the project stays as it was"));
        stop->setVisible(false);
        connect(stop, &QPushButton::clicked, this, [this] { model_->structure().stopMakingTitles(); });
        layout->addWidget(stop, 0, Qt::AlignHCenter);
        pages_[MainContent::busy] = centredPage(box);
    }
    {
        translationProgress_ = new TranslationProgressView;
        pages_[MainContent::translationProgress] = centredPage(translationProgress_);
    }
    pages_[MainContent::pendingScript] = new QWidget;
    for (MainContent slot : {MainContent::structure, MainContent::titles, MainContent::show}) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        pages_[slot] = page;
    }
    {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(12);
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("documentIcon"));
        icon->setAlignment(Qt::AlignCenter);
        themeIcons::waitForRead();
        icon->setPixmap(QIcon::fromTheme(QStringLiteral("text-x-generic"), style()->standardIcon(QStyle::SP_FileIcon))
                            .pixmap(48, 48));
        layout->addWidget(icon);
        //: Empty window: no script imported yet
        auto* title = plainLabel(tr("No Script"));
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        font.setBold(true);
        title->setFont(font);
        layout->addWidget(title);
        auto* description =
            //: Empty window
            plainLabel(tr("Import a script to create the titles. Fountain, plain text, Word, RTF and PDF are supported."));
        description->setWordWrap(true);
        setSecondary(description);
        layout->addWidget(description);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        //: Button of the empty window
        auto* import = new QPushButton(tr("Import Script…"));
        import->setObjectName(QStringLiteral("importScript"));
        import->setDefault(true);
        connect(import, &QPushButton::clicked, this, [this] { model_->imports().importScript(); });
        buttons->addWidget(import);
        //: Button of the empty window: review how the script was read
        auto* structure = new QPushButton(tr("Show Structure"));
        structure->setObjectName(QStringLiteral("showStructure"));
        connect(structure, &QPushButton::clicked, this, [this] { model_->structure().setPane(EditPane::structure); });
        buttons->addWidget(structure);
        buttons->addStretch();
        layout->addLayout(buttons);
        placeholderStructureButton_ = structure;
        pages_[MainContent::placeholder] = centredPage(box);
    }
    for (auto& [content, page] : pages_) stack_->addWidget(page);

    // The side column: the project inspector (tab info) or the script (tab script).
    inspector_ = new QWidget;
    inspector_->setObjectName(QStringLiteral("inspector"));
    inspector_->setMinimumWidth(280);
    inspector_->setMaximumWidth(420);
    auto* inspectorLayout = new QVBoxLayout(inspector_);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    sideTabs_ = new QStackedWidget;
    inspectorLayout->addWidget(sideTabs_);
    // The inspector itself is built the first time it is shown: most windows open without it.
    inspectorHost_ = new QWidget;
    auto* hostLayout = new QVBoxLayout(inspectorHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    sideTabs_->addWidget(inspectorHost_);
    sideTabs_->addWidget(buildScriptTab());
    splitter_->addWidget(inspector_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({width() - 320, 320});
    inspector_->hide();

    setCentralWidget(central);
}

// The titles list is made the first time it is shown or asked for: a new window opens on the empty
// page, and measuring, polishing and tearing down a list nobody sees would hold its first frame back.
EditView* DocumentWindow::editView()
{
    if (!editView_) {
        buildEditView();
        renderTitlesList(model_->state(), everyChange);
    }
    return editView_;
}

void DocumentWindow::buildEditView()
{
    // The titles list writes the window's selection and shown language; render() feeds them back.
    EditView::Callbacks callbacks;
    callbacks.select = [this](std::optional<Uuid> id) {
        model_->setState(write::select(id));
    };
    callbacks.chooseLanguage = [this](std::optional<std::u16string> code) {
        model_->setState(write::editLanguage(code));
    };
    callbacks.suggestSplit = [this](Uuid id) { model_->splitTitle(id); };
    callbacks.translateRows = [this](std::vector<Uuid> ids, TranslationService service) {
        model_->languages().translateSelected(ids, service);
    };
    callbacks.translateMissing = [this](TranslationService service) { model_->languages().translateMissing(service); };
    callbacks.updateList = [this] { model_->correctionFilter(); };
    callbacks.correct = [this](std::optional<CorrectionMode> mode) { model_->setCorrection(mode); };
    editView_ = new EditView(document_, std::move(callbacks));
    editView_->setSpellChecker(services_.spelling);
    editView_->setNamesOfThePlay([this] { return model_->namesOfThePlay(); });
    editView_->setMinLetterWidthPx(model_->minLetterWidthPx());
    connect(&services_.preferences, &QtPreferences::changed, editView_, [this](const QString& key) {
        if (key.toStdString() == Preferences::minLetterWidthKey) editView_->setMinLetterWidthPx(model_->minLetterWidthPx());
    });
    pages_[MainContent::titles]->layout()->addWidget(editView_);
}

void DocumentWindow::render(WindowChanges changes)
{
    if (!model_) return;
    if (rendering_) {
        missedChanges_ |= changes;
        return;
    }
    changes |= std::exchange(missedChanges_, 0);
    rendering_ = true;
    const WindowController::State& state = model_->state();
    const MainContent content = model_->mainContent();
    // What changed in the project since the last render, handed to the views before anything else
    // of the state (the titles list finds its rows before it is given the selection).
    const ProjectChange change = model_->takeProjectChange();
    // In its page before the page comes up, so that the focus can move into it.
    if (content == MainContent::titles && !editView_) editView();
    else if (editView_) editView_->projectChanged(change);
    showPage(pages_.at(content));
    busyLabel_->setText(state.working.value_or(QString()));
    // Only making the titles can be stopped from the busy page.
    pages_.at(MainContent::busy)->findChild<QPushButton*>(QStringLiteral("busyStop"))
        ->setVisible(state.working && model_->structure().makingTitles());
    translationProgress_->setJob(state.working.value_or(QString()), state.activeProgress.get());
    placeholderStructureButton_->setVisible(!model_->project().scriptText.empty());
    if (editView_) renderTitlesList(state, changes);
    renderFindField(state, changes);
    if (changes & (projectChange | layoutChange | jobChange | structureChange))
        renderStructure(content == MainContent::structure);

    const std::vector<StatusRow> rows = model_->outputStatus();
    if (rows != shownRows_) {
        while (QLayoutItem* item = bannerRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const StatusRow& row : rows) {
            QLabel* label = plainLabel(row.text);
            label->setWordWrap(true);
            label->setContentsMargins(8, 8, 8, 8);
            label->setAutoFillBackground(true);
            QColor background = row.kind == StatusRow::Kind::lostDisplay ? QColor(Qt::red) : QColor(255, 165, 0);
            background.setAlphaF(row.kind == StatusRow::Kind::lostDisplay ? 0.35 : 0.25);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, background);
            label->setPalette(palette);
            bannerRows_->addWidget(label);
        }
        shownRows_ = rows;
    }
    banner_->setVisible(!rows.empty());

    const bool columnShown = model_->inspectorColumnShown();
    if (columnShown != inspector_->isVisible()) {
        inspector_->setVisible(columnShown);
        if (columnShown) splitter_->setSizes({std::max(0, splitter_->width() - 320), 320});
    }
    // While a job runs, what changes the project waits: the job's result would overwrite it.
    inspector_->setEnabled(model_->canChangeProject());
    const bool scriptTab = state.inspectorTab == InspectorTab::script;
    if (columnShown && !scriptTab
        && (changes & (projectChange | spokenChange | layoutChange | jobChange | selectionChange | languageChange)))
        renderInspector();
    renderScriptTab(columnShown && scriptTab);
    renderShowScreen(content);
    renderToolbar();
    setFocusedValues(publishedValues());
    rendering_ = false;
    // A change of the project made while rendering reaches the views now.
    if (missedChanges_ & projectChange) return render(0);
    presentAlert();
}

// Hiding a page that holds the focus would hand it along the focus chain to the search field in the
// toolbar, which opens the search for a moment; the focus goes straight into the new page instead.
void DocumentWindow::showPage(QWidget* page)
{
    QWidget* old = stack_->currentWidget();
    if (old == page) return;
    QWidget* focused = focusWidget();
    const bool focusOnOldPage = focused && old && old->isAncestorOf(focused);
    if (focusOnOldPage) focused->clearFocus();
    stack_->setCurrentWidget(page);
    if (!focusOnOldPage) return;
    if (QWidget* remembered = page->focusWidget()) {
        remembered->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
}

// The search field at the trailing end of the toolbar.
void DocumentWindow::buildFindField(QToolBar* toolbar)
{
    FindField::Callbacks callbacks;
    callbacks.textChanged = [this](const QString& text) {
        model_->setState(write::searchText(text));
    };
    callbacks.presentedChanged = [this](bool presented) {
        model_->setState(write::searchPresented(presented));
    };
    // Return runs Find Next.
    callbacks.submit = [this] { model_->findStep(true); };
    findField_ = new FindField(std::move(callbacks));
    toolbar->addWidget(findField_);
    configureSearchToolbarItem(this, model_->state().mode == Mode::edit);
}

// What the titles list's inputs and the search field's suggestions are drawn from.
constexpr WindowChanges titlesListFields =
    projectChange | layoutChange | selectionChange | languageChange | searchChange | filterChange;

// The titles list's inputs.
void DocumentWindow::renderTitlesList(const WindowController::State& state, WindowChanges changes)
{
    if (changes & (projectChange | languageChange)) editView_->setMissingServices(model_->languages().missingServices());
    editView_->setSelection(state.selection);
    editView_->setLanguage(state.editLanguage);
    if (!(changes & titlesListFields)) return;
    editView_->setRevealToken(state.revealToken);
    std::optional<std::unordered_set<Uuid>> shown;
    if (state.correction) shown.emplace(state.filtered.begin(), state.filtered.end());
    editView_->setCorrection(state.correction, std::move(shown), state.filterStale);
    std::optional<int64_t> spelling;
    if (state.spellingIDs) spelling = int64_t(state.spellingIDs->size());
    editView_->setSpellingCount(spelling);
}

void DocumentWindow::renderFindField(const WindowController::State& state, WindowChanges changes)
{
    if (changes & titlesListFields) {
        findField_->setSearchText(state.searchText);
        findField_->setSuggestions(model_->findSuggestions());
    }
    if (state.searchPresented && !findField_->hasFocus()) findField_->present();
}

// The screen is made when the pane is shown and let go when it is left; it renders with the
// window's state each time.
void DocumentWindow::renderStructure(bool shown)
{
    if (!shown) {
        if (structureView_) {
            // Its own callbacks may be on the stack (Done): it goes on the next turn.
            structureView_->hide();
            structureView_->deleteLater();
            structureView_ = nullptr;
        }
        return;
    }
    if (!structureView_) {
        StructureView::Callbacks callbacks;
        callbacks.commit = [this](const std::u16string& text) { model_->structure().commitStructure(text); };
        callbacks.done = [this] { model_->structure().setPane(EditPane::titles); };
        callbacks.choose = [this](const std::u16string& id) {
            model_->setState(write::structureChosen(id));
        };
        callbacks.setFocus = [this](std::optional<int64_t> id) {
            model_->setState(write::structureFocus(id));
        };
        structureView_ = new StructureView(std::move(callbacks), services_.preferences);
        pages_.at(MainContent::structure)->layout()->addWidget(structureView_);
    }
    const WindowController::State& state = model_->state();
    const Project& project = model_->project();
    structureView_->setInputs({structureScript(project, state.structureChosen), structureChoices(project),
                               state.structureChosen, state.structureFocus});
}

// The toolbar: the mode picker in the middle, the three toggles at the end. None of its buttons
// takes the keyboard focus, so Space on the Show screen always means GO.
void DocumentWindow::buildToolbar()
{
    //: Name of the window's toolbar
    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setFocusPolicy(Qt::NoFocus);
    const auto spacer = [] {
        auto* space = new QWidget;
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    };
    toolbar_->addWidget(spacer());

    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("modePicker"));
    //: Accessible name of the mode picker
    picker->setAccessibleName(tr("Mode"));
    //: Help text of the mode picker
    picker->setToolTip(tr("Edit: prepare the titles. Show: run them (no editing)."));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The mode that is on reads at a glance: its segment is filled with the accent colour.
    picker->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); padding: 3px 16px; background: palette(button);"
        " color: palette(button-text); }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); font-weight: bold; }"
        "QToolButton:disabled { color: palette(mid); }"
        "QToolButton:checked:disabled { background: palette(dark); color: palette(button-text); }"));
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (Mode mode : {Mode::edit, Mode::show}) {
        auto* button = new QToolButton;
        button->setObjectName(mode == Mode::edit ? QStringLiteral("modeEdit") : QStringLiteral("modeShow"));
        button->setText(modeTitle(mode));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(button);
        row->addWidget(button);
        // The picker asks; the checked segment follows the mode the model settles on.
        connect(button, &QToolButton::clicked, this, [this, mode] {
            model_->modes().setMode(mode);
            renderToolbar();
        });
    }
    toolbar_->addWidget(picker);
    toolbar_->addWidget(spacer());

    struct Toggle {
        const char* name;
        QString label;
        const char* symbol;
        QString help;
        std::function<void()> run;
    };
    const Toggle toggles[] = {
        //: Toolbar toggle
        {"Preview", tr("Preview"), "display",
         //: Help text of the Preview toggle
         tr("Show or hide the titles preview window"), [this] { model_->togglePreview(); }},
        //: Toolbar toggle
        {"Script", tr("Script"), "text.book.closed",
         //: Help text of the Script toggle
         tr("Show or hide the script, following the titles"), [this] { model_->toggleScript(); }},
        //: Toolbar toggle
        {"Inspector", tr("Inspector"), "info.circle",
         //: Help text of the Inspector toggle
         tr("Text, device and location"), [this] { model_->toggleInspector(); }},
    };
    for (const Toggle& toggle : toggles) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(toggle.name));
        button->setText(toggle.label);
        button->setIcon(symbolIcon(QString::fromLatin1(toggle.symbol), palette().color(QPalette::ButtonText)));
        button->setToolTip(toggle.help);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The toggle's own new value is not used: the operation decides from the state.
        connect(button, &QToolButton::clicked, this, [this, run = toggle.run] {
            run();
            renderToolbar();
        });
        toolbar_->addWidget(button);
    }
    buildFindField(toolbar_);
}

QAbstractButton* DocumentWindow::modeButton(Mode mode) const
{
    return toolbar_->findChild<QAbstractButton*>(mode == Mode::edit ? QStringLiteral("modeEdit")
                                                                    : QStringLiteral("modeShow"));
}

QAbstractButton* DocumentWindow::toolbarToggle(const QString& name) const
{
    return toolbar_->findChild<QAbstractButton*>(name);
}

void DocumentWindow::renderToolbar()
{
    const WindowController::State& state = model_->state();
    for (Mode mode : {Mode::edit, Mode::show}) {
        QAbstractButton* button = modeButton(mode);
        button->setChecked(state.mode == mode);
        button->setEnabled(model_->modes().canSwitchMode());
    }
    toolbarToggle(QStringLiteral("Preview"))->setChecked(model_->isPreviewShown());
    QAbstractButton* script = toolbarToggle(QStringLiteral("Script"));
    script->setChecked(model_->isScriptShown());
    script->setEnabled(model_->canToggleScript());
    QAbstractButton* inspector = toolbarToggle(QStringLiteral("Inspector"));
    inspector->setChecked(model_->isInspectorShown());
    inspector->setEnabled(state.mode == Mode::edit && state.pane == EditPane::titles);
}

// The script tab of the side column: an empty state without any script, the pane alone over a
// spoken script, and a header offering the spoken script above the pane of the titles' script.
QWidget* DocumentWindow::buildScriptTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("scriptTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    scriptEmpty_ = new QWidget;
    scriptEmpty_->setObjectName(QStringLiteral("noSpokenScript"));
    {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(10);
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(symbolPixmap(QStringLiteral("text.book.closed"), palette().color(QPalette::PlaceholderText), 36));
        layout->addWidget(icon);
        //: Script tab without any script
        auto* title = plainLabel(tr("No Spoken Script"));
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        title->setFont(font);
        layout->addWidget(title);
        //: Script tab without any script
        auto* description = plainLabel(tr("Import the same play in the language of the performance to read it here, "
                                          "following the selected title."));
        description->setWordWrap(true);
        setSecondary(description);
        layout->addWidget(description);
        //: Button of the script tab
        auto* import = new QPushButton(tr("Import Spoken Script…"));
        import->setObjectName(QStringLiteral("importSpokenScript"));
        connect(import, &QPushButton::clicked, this, [this] { model_->addedScripts().importSpokenScript(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(import);
        buttons->addStretch();
        layout->addLayout(buttons);
        auto* page = centredPage(box);
        auto* pageLayout = new QVBoxLayout(scriptEmpty_);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(page);
    }
    column->addWidget(scriptEmpty_, 1);

    scriptHeader_ = new QWidget;
    scriptHeader_->setObjectName(QStringLiteral("titlesScriptHeader"));
    {
        auto* outer = new QVBoxLayout(scriptHeader_);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* header = new QWidget;
        auto* layout = new QVBoxLayout(header);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        //: Script tab showing the titles' own script
        auto* caption = new QLabel(tr("The script of the titles. Import the same play in the language of the "
                                      "performance to follow it here instead."));
        caption->setTextFormat(Qt::PlainText);
        caption->setWordWrap(true);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        setSecondary(caption);
        layout->addWidget(caption);
        //: Button of the script tab
        auto* import = new QPushButton(tr("Import Spoken Script…"));
        import->setObjectName(QStringLiteral("importSpokenScriptSmall"));
        import->setFont(small);
        connect(import, &QPushButton::clicked, this, [this] { model_->addedScripts().importSpokenScript(); });
        layout->addWidget(import, 0, Qt::AlignLeft);
        outer->addWidget(header);
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        outer->addWidget(line);
    }
    column->addWidget(scriptHeader_);
    scriptPane_ = new ScriptPane(false);
    scriptPane_->setObjectName(QStringLiteral("scriptPane"));
    column->addWidget(scriptPane_, 1);
    return tab;
}

void DocumentWindow::renderScriptTab(bool shown)
{
    sideTabs_->setCurrentIndex(shown ? 1 : 0);
    if (!shown) return;
    const ScriptTabState tabState = model_->scriptTabState();
    scriptEmpty_->setVisible(tabState == ScriptTabState::empty);
    scriptHeader_->setVisible(tabState == ScriptTabState::titlesScript);
    scriptPane_->setVisible(tabState != ScriptTabState::empty);
    if (tabState == ScriptTabState::empty) return;
    if (scriptPaneBuild_ != model_->spokenBuilds()) {
        scriptPaneBuild_ = model_->spokenBuilds();
        scriptPane_->setScript(model_->spoken());
    }
    scriptPane_->setCurrent(model_->state().selection);
}

// The Show screen exists exactly while the window shows it, so a remote command that arrives in
// Edit mode reaches no screen.
void DocumentWindow::renderShowScreen(MainContent content)
{
    if (content != MainContent::show) {
        if (showScreen_) {
            // Deaf to the controller at once; a key press of its own may still be on the stack.
            disconnect(&model_->show(), nullptr, showScreen_, nullptr);
            showScreen_->hide();
            showScreen_->deleteLater();
            showScreen_ = nullptr;
        }
        return;
    }
    if (!showScreen_) {
        QPointer<WindowController> model(model_);
        ShowRules::Playhead playhead{[model] { return model ? model->state().selection : std::nullopt; },
                                    [model](std::optional<Uuid> id) {
                                        if (model && !model->isClosed())
                                            model->setState(write::select(id));
                                    }};
        const auto separate = [this] {
            return services_.preferences.store().value(preference::separatePlayhead);
        };
        showScreen_ = new ShowScreen(model_->show(), std::move(playhead), separate());
        showScreen_->setObjectName(QStringLiteral("showScreen"));
        pages_.at(MainContent::show)->layout()->addWidget(showScreen_);
        ShowScreen* screen = showScreen_;
        connect(screen, &ShowScreen::showActionsChanged, this, [this] {
            if (!rendering_) setFocusedValues(publishedValues());
        });
        connect(&services_.preferences, &QtPreferences::changed, screen, [screen, separate](const QString& key) {
            if (key == QStringLiteral("show.separatePlayhead")) screen->setSeparatePlayhead(separate());
        });
        // The phone labels follow the server as its counts change.
        PhoneServer* phones = &services_.phones;
        const auto phoneStatus = [screen, phones] {
            screen->setPhoneStatus({phones->isListening(), phones->isEnabled(), phones->isRemoteEnabled(),
                                    phones->phoneCount(), phones->remoteCount()});
        };
        for (auto signal : {&PhoneServer::portChanged, &PhoneServer::phoneCountChanged,
                            &PhoneServer::remoteCountChanged, &PhoneServer::enabledChanged,
                            &PhoneServer::remoteEnabledChanged})
            connect(phones, signal, screen, phoneStatus);
        phoneStatus();
        screenSpokenBuild_.reset();
    }
    const ShowController* owner = services_.output.owner();
    showScreen_->setDisplayHolder(
        displayHolder(owner == &model_->show(), model_->show().editing(), owner && !owner->editing()));
    showScreen_->setRevealToken(model_->state().revealToken);
    // The keep-awake serves the show on the display: only its window's screen speaks of it.
    showScreen_->setKeepAwakeUnavailable(services_.output.owner() == &model_->show()
                                         && services_.output.isKeepAwakeUnavailable());
    const std::pair<int, bool> script{model_->spokenBuilds(), model_->state().scriptInShow};
    if (screenSpokenBuild_ != script) {
        screenSpokenBuild_ = script;
        showScreen_->setScript(model_->spoken(), script.second);
    }
}

FocusedValues DocumentWindow::publishedValues()
{
    FocusedValues values = model_->focusedValues();
    if (showScreen_ && !model_->isClosed()) values.showActions = showScreen_->view().showActions();
    return values;
}

void DocumentWindow::buildInspector()
{
    if (inspectorView_) return;
    InspectorView::Callbacks callbacks;
    callbacks.setSettings = [this](ProjectSettings settings, const QString& undoName, const QString& mergeKey) {
        model_->setSettings(std::move(settings), undoName, mergeKey);
    };
    callbacks.measure = [this](const ProjectSettings& settings) { return model_->measureContext(settings); };
    callbacks.resplit = [this] { model_->setState(write::confirmResplit()); };
    callbacks.showStructure = [this] { model_->structure().setPane(EditPane::structure); };
    callbacks.setTitlesLanguage = [this](std::optional<std::u16string> code) { model_->languages().setTitlesLanguage(code); };
    callbacks.setSpokenLanguage = [this](std::optional<std::u16string> code) { model_->languages().setSpokenLanguage(code); };
    callbacks.setProjected = [this](std::optional<std::u16string> code) { model_->languages().setProjectedLanguage(code); };
    callbacks.importSpoken = [this] { model_->addedScripts().importSpokenScript(); };
    callbacks.removeSpoken = [this] { model_->addedScripts().removeSpokenScript(); };
    callbacks.addFromScript = [this] { model_->addedScripts().addLanguageFromScript(); };
    callbacks.translate = [this](const std::u16string& code, TranslationService service) {
        model_->languages().translateIntoNewLanguage(code, service);
    };
    callbacks.remove = [this](const std::u16string& code) { model_->languages().removeLanguage(code); };
    callbacks.change = [this](const std::u16string& oldCode, const std::u16string& newCode) {
        model_->languages().changeLanguage(oldCode, newCode);
    };
    inspectorView_ = new InspectorView(std::move(callbacks), services_.preferences, services_.profiles);
    inspectorHost_->layout()->addWidget(inspectorView_);
    // Added to a column already on screen, it is shown at once rather than on the next turn.
    inspectorView_->show();
}

// The inspector is given the project's values afresh; it is rendered only while it is shown.
void DocumentWindow::renderInspector()
{
    buildInspector();
    const Project& project = model_->project();
    const WindowController::State& state = model_->state();
    InspectorView::Inputs inputs;
    inputs.settings = project.settings;
    inputs.previewLines = previewLines(project, state.selection, state.editLanguage);
    inputs.scripts = scriptsInfo(project, model_->spoken(), model_->spokenPairing());
    inputs.languages = languagesInfo(project);
    inputs.spokenLanguage = project.spokenLanguage;
    if (const auto& display = services_.output.target())
        inputs.titlesDisplay = InspectorDisplay{display->name, display->pixelWidth, display->pixelHeight};
    // The on-device service first, then the web services that have a key.
    const TranslationSetup& setup = services_.translationSetup;
    std::vector<TranslationService> offered{TranslationService::onDevice};
    for (TranslationService service : setup.configured())
        if (service != TranslationService::onDevice) offered.push_back(service);
    for (TranslationService service : offered) {
        std::vector<std::u16string> targets;
        for (const QString& code : setup.targets(service)) targets.push_back(code.toStdU16String());
        inputs.translationTargets.emplace_back(service, std::move(targets));
    }
    inspectorView_->setInputs(std::move(inputs));
}

void DocumentWindow::presentAlert()
{
    if (alertBox_ || !model_ || model_->isClosed()) return;
    const std::optional<Alert> alert = currentAlert(model_->state());
    if (!alert) return;
    auto* box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(alert->title);
    box->setText(alert->title);
    box->setInformativeText(alert->message);
    // Messages quote files and services verbatim.
    plainText::keep(*box);
    std::vector<QAbstractButton*> buttons;
    for (const AlertButton& button : alert->buttons) {
        const QMessageBox::ButtonRole role = button.role == AlertButton::Role::destructive ? QMessageBox::DestructiveRole
                                             : button.role == AlertButton::Role::cancel    ? QMessageBox::RejectRole
                                                                                           : QMessageBox::AcceptRole;
        QPushButton* added = box->addButton(button.text, role);
        if (button.role == AlertButton::Role::cancel) box->setEscapeButton(added);
        buttons.push_back(added);
    }
    if (alert->buttons.size() == 1) box->setEscapeButton(buttons.front());
    const AlertKind kind = alert->kind;
    connect(box, &QMessageBox::finished, this, [this, box, kind, buttons] {
        std::optional<size_t> index;
        const auto it = std::find(buttons.begin(), buttons.end(), box->clickedButton());
        if (it != buttons.end()) index = static_cast<size_t>(it - buttons.begin());
        alertBox_ = nullptr;
        box->deleteLater();
        model_->answerAlert(kind, index);
        presentAlert();
    });
    alertBox_ = box;
    box->open();
}

std::optional<QString> DocumentWindow::chooseScriptFile()
{
    //: Message of the panel that chooses a script
    return chooseAddedScript(tr("Choose the script to import: Fountain, plain text, Word, RTF or PDF."));
}

std::optional<QString> DocumentWindow::chooseAddedScript(const QString& message)
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(documentTypes::scriptFilter());
    dialog.setWindowTitle(message);
    //: Button of the open panel for a script
    dialog.setLabelText(QFileDialog::Accept, tr("Import"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

void DocumentWindow::setFocusedValues(FocusedValues values)
{
    focused_ = std::move(values);
    refreshMenus();
}

QAction* DocumentWindow::commandAction(Command command) const { return menus_->commandAction(command); }

void DocumentWindow::refreshMenus()
{
    if (menus_) menus_->refresh();
}

void DocumentWindow::updateTitle()
{
    setWindowTitle(plainText::isolatedName(document_.displayName()) + QStringLiteral("[*] — Lumetra"));
    setWindowModified(document_.isEdited());
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // Typed text is stored before the question about unsaved changes is asked.
    endEditing();
    // The controller asks about unsaved changes; once it closes the document the window goes too.
    const bool open = [&] {
        const auto documents = controller_.documents();
        return std::find(documents.begin(), documents.end(), &document_) != documents.end();
    }();
    if (open && !controller_.close(&document_)) {
        event->ignore();
        return;
    }
    event->accept();
}

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Set-up adopts documents opened from script files before anything can save them.
    model_->appeared();
    // A window given its place before it was shown keeps it.
    if (testAttribute(Qt::WA_Moved)) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), size().expandedTo(minimumSize()));
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

} // namespace lumetra
