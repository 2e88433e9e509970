#include "app/window/DocumentWindow.h"

#include "app/editor/EditView.h"
#include "app/document/InspectorInfo.h"
#include "app/exchange/ExchangePanels.h"
#include "app/inspector/InspectorView.h"

#include "app/output/OutputManager.h"
#include "app/platform/Document.h"
#include "app/platform/DocumentController.h"
#include "app/platform/DocumentTypes.h"
#include "app/translation/TranslationProgressView.h"
#include "app/translation/TranslationSetup.h"
#include "app/platform/QtPreferences.h"
#include "app/structure/StructureView.h"
#include "app/window/StructureFlows.h"
#include "app/window/AppShell.h"
#include "app/window/WindowMenus.h"
#include "engine/fonts/Fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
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
    model_ = new WindowModel(document, services_, this);
    model_->setHooks({[this] { return chooseScriptFile(); }, [this] { controller_.adoptImportedScriptDocuments(); },
                      [this] { endEditing(); },
                      [this](ExportChoice& choice, const QString& name, const std::vector<ExportLanguage>& languages,
                             const std::optional<std::u16string>& titlesLanguage) {
                          return chooseExportFile(this, choice, name, languages, titlesLanguage);
                      },
                      [this] { return chooseTitlesFile(this); },
                      [this](const QString& message) { return chooseAddedScript(message); }});
    buildContent();
    menus_ = new WindowMenus(menuBar(),
                             {this, &document_, &controller_, &shell_, [this]() -> const FocusedValues& { return focused_; },
                              [this] { return model_->canChangeProject(); }, [this] { endEditing(); }},
                             services_);
    updateTitle();
    connect(model_, &WindowModel::stateChanged, this, &DocumentWindow::render);
    connect(&services_.output, &OutputManager::statusChanged, this, &DocumentWindow::render);
    // Translate appears in the titles list's menus once a service can fill the edited language.
    connect(&services_.translationSetup, &TranslationSetup::changed, this, &DocumentWindow::render);
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::updateTitle);
    connect(&document_, &Document::editedChanged, this, &DocumentWindow::refreshMenus);
    connect(&document_, &Document::displayNameChanged, this, &DocumentWindow::refreshMenus);
    connect(&services_.output, &OutputManager::showLiveChanged, this, &DocumentWindow::refreshMenus);
    render();
}

DocumentWindow::~DocumentWindow() { windowClosed(); }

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
        // The titles list writes the window's selection and shown language; render() feeds them back.
        EditView::Callbacks callbacks;
        callbacks.select = [this](std::optional<Uuid> id) {
            model_->setState([&](WindowModel::State& s) { s.selection = id; });
        };
        callbacks.chooseLanguage = [this](std::optional<std::u16string> code) {
            model_->setState([&](WindowModel::State& s) { s.editLanguage = code; });
        };
        callbacks.suggestSplit = [this](Uuid id) { model_->splitTitle(id); };
        callbacks.translateRows = [this](std::vector<Uuid> ids, TranslationService service) {
            model_->translateSelected(ids, service);
        };
        callbacks.translateMissing = [this](TranslationService service) { model_->translateMissing(service); };
        editView_ = new EditView(document_, std::move(callbacks));
        pages_[MainContent::titles]->layout()->addWidget(editView_);
    }
    {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(12);
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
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
        connect(import, &QPushButton::clicked, this, [this] { model_->importScript(); });
        buttons->addWidget(import);
        //: Button of the empty window: review how the script was read
        auto* structure = new QPushButton(tr("Show Structure"));
        structure->setObjectName(QStringLiteral("showStructure"));
        connect(structure, &QPushButton::clicked, this, [this] { model_->setPane(EditPane::structure); });
        buttons->addWidget(structure);
        buttons->addStretch();
        layout->addLayout(buttons);
        placeholderStructureButton_ = structure;
        pages_[MainContent::placeholder] = centredPage(box);
    }
    for (auto& [content, page] : pages_) stack_->addWidget(page);

    // The project inspector fills the column.
    inspector_ = new QWidget;
    inspector_->setObjectName(QStringLiteral("inspector"));
    inspector_->setMinimumWidth(280);
    inspector_->setMaximumWidth(420);
    auto* inspectorLayout = new QVBoxLayout(inspector_);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    {
        InspectorView::Callbacks callbacks;
        callbacks.setSettings = [this](ProjectSettings settings, const QString& undoName, const QString& mergeKey) {
            model_->setSettings(std::move(settings), undoName, mergeKey);
        };
        callbacks.measure = [this](const ProjectSettings& settings) {
            return deviceMeasureContext(settings.device, settings.style, services_.preferences.store().minLetterWidthPx());
        };
        callbacks.resplit = [this] { model_->setState([](WindowModel::State& s) { s.confirmResplit = true; }); };
        callbacks.showStructure = [this] { model_->setPane(EditPane::structure); };
        callbacks.setTitlesLanguage = [this](std::optional<std::u16string> code) { model_->setTitlesLanguage(code); };
        callbacks.setSpokenLanguage = [this](std::optional<std::u16string> code) { model_->setSpokenLanguage(code); };
        callbacks.setProjected = [this](std::optional<std::u16string> code) { model_->setProjectedLanguage(code); };
        callbacks.importSpoken = [this] { model_->importSpokenScript(); };
        callbacks.removeSpoken = [this] { model_->removeSpokenScript(); };
        callbacks.addFromScript = [this] { model_->addLanguageFromScript(); };
        callbacks.translate = [this](const std::u16string& code, TranslationService service) {
            model_->translateIntoNewLanguage(code, service);
        };
        callbacks.remove = [this](const std::u16string& code) { model_->removeLanguage(code); };
        callbacks.change = [this](const std::u16string& oldCode, const std::u16string& newCode) {
            model_->changeLanguage(oldCode, newCode);
        };
        inspectorView_ = new InspectorView(std::move(callbacks), services_.preferences, services_.profiles);
        inspectorLayout->addWidget(inspectorView_);
    }
    splitter_->addWidget(inspector_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({width() - 320, 320});
    inspector_->hide();

    setCentralWidget(central);
}

void DocumentWindow::render()
{
    if (rendering_ || !model_) return;
    rendering_ = true;
    const WindowModel::State& state = model_->state();
    const MainContent content = model_->mainContent();
    stack_->setCurrentWidget(pages_.at(content));
    busyLabel_->setText(state.working.value_or(QString()));
    translationProgress_->setJob(state.working.value_or(QString()), state.activeProgress.get());
    editView_->setMissingServices(model_->missingServices());
    placeholderStructureButton_->setVisible(!model_->project().scriptText.empty());
    editView_->setSelection(state.selection);
    editView_->setLanguage(state.editLanguage);
    editView_->setRevealToken(state.revealToken);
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
    if (columnShown) renderInspector();
    setFocusedValues(model_->focusedValues());
    rendering_ = false;
    presentAlert();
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
        callbacks.done = [this] { model_->setPane(EditPane::titles); };
        callbacks.choose = [this](const std::u16string& id) {
            model_->setState([&](WindowModel::State& s) { s.structureChosen = id; });
        };
        callbacks.setFocus = [this](std::optional<int64_t> id) {
            model_->setState([&](WindowModel::State& s) { s.structureFocus = id; });
        };
        structureView_ = new StructureView(std::move(callbacks), services_.preferences);
        pages_.at(MainContent::structure)->layout()->addWidget(structureView_);
    }
    const WindowModel::State& state = model_->state();
    const Project& project = model_->project();
    structureView_->setInputs({structureScript(project, state.structureChosen), structureChoices(project),
                               state.structureChosen, state.structureFocus});
}

// The inspector is given the project's values afresh; it is rendered only while it is shown.
void DocumentWindow::renderInspector()
{
    const Project& project = model_->project();
    const WindowModel::State& state = model_->state();
    InspectorView::Inputs inputs;
    inputs.settings = project.settings;
    inputs.previewLines = previewLines(project, state.selection, state.editLanguage);
    inputs.scripts = scriptsInfo(project, model_->spoken());
    inputs.languages = languagesInfo(project);
    inputs.spokenLanguage = project.spokenLanguage;
    // The on-device service first, then the web services that have a key.
    const TranslationSetup& setup = services_.translationSetup;
    std::vector<TranslationService> offered{TranslationService::macOS};
    for (TranslationService service : setup.configured())
        if (service != TranslationService::macOS) offered.push_back(service);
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
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(alert->title);
    box->setText(alert->title);
    box->setInformativeText(alert->message);
    // The informative label keeps its own format: messages quote files and services verbatim.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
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
    setWindowTitle(document_.displayName() + QStringLiteral("[*] — Lumetra"));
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
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), size().expandedTo(minimumSize()));
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

} // namespace lumetra
