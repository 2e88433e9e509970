#pragma once

// The Structure pane: the sidebar beside the script page, a header naming the script with the
// Done button, and a toolbar with the script picker, Previous/Next to Check and the count. It keeps
// a structure model in step with the script text the window hands in, owns the selection of
// paragraphs and the reveal requests, and asks for a new character's name.

#include "app/structure/ScriptPage.h"
#include "app/structure/StructurePane.h"
#include "app/structure/StructureSidebar.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumetra {

class QtPreferences;

class StructureView : public QWidget {
    Q_OBJECT
public:
    // What the window hands in at every render.
    struct Inputs {
        PackedText script;
        std::vector<StructureChoice> choices;
        std::u16string chosen;
        std::optional<int64_t> focus;
    };
    // How the screen reaches the window.
    struct Callbacks {
        std::function<void(const std::u16string&)> commit;
        std::function<void()> done;
        std::function<void(const std::u16string&)> choose;
        std::function<void(std::optional<int64_t>)> setFocus;
    };

    StructureView(Callbacks callbacks, QtPreferences& preferences, QWidget* parent = nullptr);
    ~StructureView() override;

    // New inputs; the first call also selects and reveals the remembered paragraph.
    void setInputs(const Inputs& inputs);

    StructureModelObject& model() { return model_; }
    ScriptPage* page() const { return page_; }
    StructureSidebar* sidebar() const { return sidebar_; }
    const ParagraphIDs& selection() const { return selection_; }
    void setSelection(const ParagraphIDs& ids);
    const std::optional<ScriptPage::Reveal>& reveal() const { return reveal_; }
    // How many times the script text was read into the model.
    int reads() const { return reads_; }

    void selectAndReveal(int64_t id);
    void goToCheck(bool forward);
    void askNewCharacter(const ParagraphIDs& ids);
    // The alert's OK: false (and the alert stays, with a note) when the name cannot be read back.
    bool commitNewCharacter(const QString& typed);
    QDialog* newCharacterDialog() const { return dialog_; }

    QString headerText() const;
    QComboBox* picker() const { return picker_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QLabel* countLabel() const { return count_; }

private:
    void syncWithScript();
    void refreshChrome();
    void readColour();
    void closeDialog();

    Callbacks callbacks_;
    QtPreferences& preferences_;
    StructureModelObject model_;
    Inputs inputs_;
    bool shown_ = false;
    int reads_ = 0;
    // The model's own serialisation and the revision it belongs to.
    std::u16string serialised_;
    qint64 serialisedRevision_ = -1;
    ParagraphIDs selection_;
    std::optional<ParagraphIDs> newCharacterFor_;
    std::optional<ScriptPage::Reveal> reveal_;

    StructureSidebar* sidebar_ = nullptr;
    ScriptPage* page_ = nullptr;
    QLabel* header_ = nullptr;
    QComboBox* picker_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* count_ = nullptr;
    QDialog* dialog_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLabel* nameNote_ = nullptr;
};

} // namespace lumetra
