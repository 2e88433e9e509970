#pragma once

// The window of one document: at least 760 x 480, titled with the document's name and edited
// state, with a menu bar built from the records it publishes (FocusedValues). It draws what its
// WindowController decides: the banner rows, the middle of the window, the inspector column and the
// alerts, one at a time. The views of the titles list, the Structure pane and the Show screen go
// into the pages it keeps for them.

#include "app/window/WindowController.h"
#include "app/commands/FocusedValues.h"
#include "app/commands/MenuCommands.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <map>

class QAbstractButton;
class QLabel;
class QToolBar;

class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace lumetra {

class AppShell;
class Document;
class LumetraDocument;
class DocumentController;
class EditView;
class ScriptPane;
class FindField;
class InspectorView;
class TranslationProgressView;
class StructureView;
class WindowMenus;
class ShowScreen;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    DocumentWindow(LumetraDocument& document, DocumentController& controller, AppShell& shell, WindowServices services,
                   QWidget* parent = nullptr);
    ~DocumentWindow() override;

    LumetraDocument& document() { return document_; }
    const FocusedValues& focusedValues() const { return focused_; }
    void setFocusedValues(FocusedValues values);

    // The menu item of a command group.
    QAction* commandAction(Command command) const;
    // Re-reads titles, ticks and enabling of every item.
    void refreshMenus();

    WindowController& model() { return *model_; }
    // The page of each kind of main content; the titles list, the Structure pane and the Show
    // screen fill theirs with their views.
    QWidget* page(MainContent content) const;
    QWidget* inspectorColumn() const { return inspector_; }
    // The script tab's pane, shown in the side column on the script tab.
    ScriptPane* scriptPane() const { return scriptPane_; }
    InspectorView* inspectorView() const { return inspectorView_; }
    // The titles list, made on first use.
    EditView* editView();
    // The Structure pane's screen while the pane is shown; made afresh each time it is.
    StructureView* structureView() const { return structureView_; }
    // The Show screen while the window shows it.
    ShowScreen* showScreen() const { return showScreen_; }
    // The toolbar's mode picker ("Edit", "Show") and its three toggles ("Preview", "Script",
    // "Inspector").
    QAbstractButton* modeButton(Mode mode) const;
    QAbstractButton* toolbarToggle(const QString& name) const;
    QWidget* statusBanner() const { return banner_; }
    // The toolbar's search field.
    FindField* findField() const { return findField_; }
    // The alert on screen, if any.
    QMessageBox* alertBox() const { return alertBox_; }
    // The window is going away: the model's tear-down runs once.
    void windowClosed();
    // Ends the inline edit of the titles list, storing its text as one undo step. Save, Save As,
    // Close, Quit and the window's own commands that read the titles call this first.
    void endEditing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateTitle();
    void buildContent();
    void showPage(QWidget* page);
    void buildFindField(QToolBar* toolbar);
    // Draws what the model decides; the parts that show none of `changes` are left as they are.
    void render(WindowChanges changes = everyChange);
    void renderToolbar();
    void renderShowScreen(MainContent content);
    QWidget* buildScriptTab();
    void renderScriptTab(bool shown);
    FocusedValues publishedValues();
    void presentAlert();
    void renderStructure(bool shown);
    void buildToolbar();
    void buildEditView();
    void renderTitlesList(const WindowController::State& state, WindowChanges changes);
    void renderFindField(const WindowController::State& state, WindowChanges changes);
    void buildInspector();
    void renderInspector();
    std::optional<QString> chooseScriptFile();
    std::optional<QString> chooseAddedScript(const QString& message);

    LumetraDocument& document_;
    DocumentController& controller_;
    AppShell& shell_;
    WindowServices services_;
    FocusedValues focused_;
    WindowMenus* menus_ = nullptr;
    bool placed_ = false;
    WindowController* model_ = nullptr;
    QWidget* banner_ = nullptr;
    QVBoxLayout* bannerRows_ = nullptr;
    std::vector<StatusRow> shownRows_;
    QSplitter* splitter_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::map<MainContent, QWidget*> pages_;
    QLabel* busyLabel_ = nullptr;
    TranslationProgressView* translationProgress_ = nullptr;
    QWidget* placeholderStructureButton_ = nullptr;
    QWidget* inspector_ = nullptr;
    QWidget* inspectorHost_ = nullptr;
    InspectorView* inspectorView_ = nullptr;
    EditView* editView_ = nullptr;
    StructureView* structureView_ = nullptr;
    ShowScreen* showScreen_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QStackedWidget* sideTabs_ = nullptr;
    QWidget* scriptEmpty_ = nullptr;
    QWidget* scriptHeader_ = nullptr;
    ScriptPane* scriptPane_ = nullptr;
    int scriptPaneBuild_ = -1;
    std::optional<std::pair<int, bool>> screenSpokenBuild_;
    FindField* findField_ = nullptr;
    QPointer<QMessageBox> alertBox_;
    bool rendering_ = false;
    // Changes announced while a render ran, drawn by the next one.
    WindowChanges missedChanges_ = 0;
};

} // namespace lumetra
