#pragma once

// A preview of one title as the titles display shows it, under a heading that says what it is:
// LIVE, BLACKOUT or NEXT; or, while the display shows no show of this window, the window's own
// live title dimmed under NOT ON THE DISPLAY. The box keeps the display device's aspect ratio and draws the lines
// with TitleText at the box's width, so the title is scaled exactly as on the display.

#include "app/document/Project.h"
#include "app/output/TitleText.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra {

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    enum class Role { live, blackout, next, offDisplay };

    static QString title(Role role);
    static QColor color(Role role);
    // The device's width over its height, each taken as 1 below 2.
    static double aspectRatio(const DisplayDevice& device);

    explicit PreviewPanel(Role role, QWidget* parent = nullptr);

    Role role() const { return role_; }
    const std::vector<std::u16string>& lines() const { return lines_; }
    // Redraws only when something changed, and only the box while the heading stays. The lines
    // `laidOutBy` has laid out (the NEXT panel's title going live) are drawn without laying them
    // out again.
    void set(Role role, std::vector<std::u16string> lines, const ProjectSettings& settings,
             const PreviewPanel* laidOutBy = nullptr);

    // The box as the panel draws it without its kept image: the fill, the title clipped to the
    // rounded box, the border.
    static void paintBox(QPainter& painter, Role role, const QRectF& box,
                         const std::optional<std::reference_wrapper<const TitleText>>& text);
    // Whether the last paint drew the box's fill and border from the kept image; for tests.
    bool boxFromImage() const { return boxFromImage_; }

    // The box within the panel.
    QRectF boxRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;


private:
    int headingHeight() const;
    static void paintBorder(QPainter& painter, Role role, const QRectF& box);
    // The one opaque colour of every pixel under the box's rounded corners, where the painter draws
    // on an image of whole pixels; none otherwise.
    static std::optional<QRgb> colourUnderCorners(QPainter& painter, const QRectF& box);
    static bool titleClearOfBorder(const TitleText& text, const QRectF& box);

    Role role_;
    std::vector<std::u16string> lines_;
    ProjectSettings settings_ = ProjectSettings::defaultSettings();
    // The lines laid out for the last box width and colour: a GO that only moves the window's other
    // parts lays nothing out again.
    mutable std::optional<TitleText> text_;
    std::shared_ptr<const TitleText::Layout> offered_;
    // The box's fill and border over the colour around it, as last drawn.
    mutable QImage frame_;
    mutable Role frameRole_ = Role::live;
    mutable QSizeF frameBox_;
    mutable QRgb frameUnder_ = 0;
    mutable bool boxFromImage_ = false;
    mutable double textWidth_ = -1;
    mutable QColor textColor_;
};

} // namespace lumetra
