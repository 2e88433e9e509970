#pragma once

// The spoken script as a read-only page beside the titles: acts, scenes, directions, centred text
// and speeches, the speech that holds the current title highlighted and kept about a third of the
// way down. The window shows it in its side column, the Show screen in large text beside its list.
//
// A play has thousands of elements, so the page is painted, not built of widgets: the heights of
// the elements are measured once per width and script, and only the elements in view are drawn.

#include "app/document/SpokenScript.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>

#include <optional>
#include <vector>

class QPropertyAnimation;

namespace lumetra {

// The page element that holds the current title: none without a current title or a place for it.
std::optional<int64_t> scriptCurrentElement(const SpokenScript& script, const std::optional<Uuid>& current);

// The scroll offset that brings the point 0.3 down an element to 0.3 down the visible area,
// within 0 ... maxOffset.
int scriptAnchorOffset(int top, int height, int viewportHeight, int maxOffset);

// "no title" and its help text, shown after the speaker of a speech no title reaches.
QString untitledMarkText();
QString untitledMarkHelp();

class ScriptPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ScriptPane(bool large, QWidget* parent = nullptr);

    bool isLarge() const { return large_; }
    // The page is measured again only when it changed; the places and untitled speeches are
    // taken as they are.
    void setScript(const SpokenScript& script);
    // The title the pane follows; a change of the element that holds it scrolls (0.2 s ease-out).
    void setCurrent(const std::optional<Uuid>& current);
    std::optional<Uuid> current() const { return current_; }
    std::optional<int64_t> currentIndex() const { return currentIndex_; }

    // Where the element sits on the page (content coordinates); empty for an unknown id.
    QRect elementRect(int64_t id) const;
    // The "no title" mark of a speech (content coordinates); empty when it has none.
    QRect untitledMarkRect(int64_t id) const;
    int scrollOffset() const;
    // How many times the page was measured (a width or a page of its own).
    int layoutCount() const { return layoutCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Fonts {
        QFont headline, subheadline, reading, readingItalic, speaker, caption, captionItalic;
    };
    struct Placed {
        int top = 0;
        int height = 0;
    };

    void makeFonts();
    void relayout();
    void scrollToCurrent(bool animated);
    int contentWidth() const;
    std::optional<size_t> elementAt(int y) const;
    std::optional<size_t> indexOf(int64_t id) const;
    void paintElement(QPainter& painter, const ScriptElementView& element, const Placed& placed, int width) const;

    bool large_;
    SharedPage page_;
    TitlePlaces place_;
    std::set<int64_t> untitled_;
    std::optional<Uuid> current_;
    std::optional<int64_t> currentIndex_;
    Fonts fonts_;
    std::vector<Placed> placed_;
    int laidOutWidth_ = -1;
    int totalHeight_ = 0;
    int layoutCount_ = 0;
    bool firstScrollPending_ = false;
    QPointer<QPropertyAnimation> animation_;
};

} // namespace lumetra
