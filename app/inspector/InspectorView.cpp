/*
 * Builds the inspector panel once and then keeps its widgets in step with the inputs it is given.
 * Data goes one way round: setInputs stores the inputs and render copies them into the widgets,
 * while an operator's edit changes a copy of the settings and hands it to a callback, leaving the
 * stored inputs as they were until setInputs brings new ones. Changes of preferences and of saved
 * profiles also lead to render. The build step must come before the first render, since the render
 * methods use the widgets without checking them, and the section cards must exist before the
 * methods that fill them. Typing and dragging carry a merge key, so that a run of small edits can
 * become one undo step.
 */
#include "app/inspector/InspectorView.h"

#include "app/document/ProfileStore.h"
#include "app/editor/StatusBarModel.h"
#include "app/document/Languages.h"
#include "app/inspector/InspectorBlocks.h"
#include "app/inspector/LanguageRows.h"
#include "app/output/PreviewPanel.h"
#include "app/output/TitleText.h"
#include "app/platform/PlainText.h"
#include "app/platform/QtPreferences.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace lumetra {

namespace inspector {

// The title as the display will draw it, scaled to the panel's width, white on black.
class TitlePreview : public QWidget {
public:
    TitlePreview()
    {
        // The height-for-width flag makes the layout ask heightForWidth, so the preview grows
        // taller as the panel widens. The minimum height keeps a very wide, flat display from
        // shrinking to a sliver.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(20);
    }
    void set(std::vector<std::u16string> lines, const ProjectSettings& settings)
    {
        // Render calls this on every pass, most of which leave the preview alone, so equal input
        // returns before any repaint is asked for.
        if (lines == lines_ && settings == settings_) return;
        // The old ratio has to be read before settings_ is overwritten. The layout is asked to
        // measure again just when the ratio differs; a new text or font needs a repaint but no new
        // height.
        const bool ratioChanged = PreviewPanel::aspectRatio(settings.device) != PreviewPanel::aspectRatio(settings_.device);
        lines_ = std::move(lines);
        settings_ = settings;
        if (ratioChanged) updateGeometry();
        update();
    }
    double ratio() const { return PreviewPanel::aspectRatio(settings_.device); }
    const std::vector<std::u16string>& lines() const { return lines_; }
    bool hasHeightForWidth() const override { return true; }
    // A ratio of 2 at a width of 280 gives a height of 140. The lower bound of 1 keeps the height
    // positive for extreme ratios.
    int heightForWidth(int width) const override { return std::max(1, int(std::lround(width / ratio()))); }
    QSize sizeHint() const override { return {280, heightForWidth(280)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fitted to the device's ratio inside the widget.
        QRectF box(rect());
        // A widget of 400 × 100 with a ratio of 2 is too wide, so the box becomes 200 × 100. A
        // widget of 280 × 20 with a ratio of 20 is too tall, so the box becomes 280 × 14 and is
        // centred with 3 free above and below. The divisor is held at 1 or more so that a widget
        // without height does not divide by zero.
        if (box.width() / std::max(1.0, box.height()) > ratio()) box.setWidth(box.height() * ratio());
        else box.setHeight(box.width() / ratio());
        box.moveCenter(QRectF(rect()).center());
        QPainterPath rounded;
        rounded.addRoundedRect(box, 5, 5);
        painter.save();
        painter.setClipPath(rounded);
        painter.fillRect(box, Qt::black);
        TitleText(lines_, settings_, box.width(), Qt::white).paint(painter, box);
        // The clip is lifted before the outline is drawn. The line is centred on the path, so with
        // the clip still set its outer half would be cut away.
        painter.restore();
        QColor stroke = palette().color(QPalette::WindowText);
        // The two factors multiply to an opacity of 0.165, a faint edge in the palette's text
        // colour that follows light and dark themes.
        stroke.setAlphaF(0.55 * 0.3);
        painter.setPen(QPen(stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(rounded);
    }

private:
    std::vector<std::u16string> lines_;
    ProjectSettings settings_ = ProjectSettings::defaultSettings();
};

} // namespace inspector

using namespace inspector;

namespace {

// The open state of each section, in the panel's order: preference key, default.
// Whether each section is open, in the column's order.
constexpr const PreferenceKey<bool>* sectionKeys[] = {&preference::inspectorProjection, &preference::inspectorText,
                                                      &preference::inspectorDevice,     &preference::inspectorVenue,
                                                      &preference::inspectorScripts,    &preference::inspectorSpoken};

QString enDash() { return QStringLiteral("\u2013"); }

// Gathers several widgets into one so that they can be the single content of an InspectorRow. The
// stretch in front pushes them to the trailing edge. The layout makes the box their parent, and
// the box itself has no parent until it is put into a row.
QWidget* trailing(std::initializer_list<QWidget*> widgets, int spacing = 4)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return box;
}

QLabel* secondaryLabel(const QString& text = {})
{
    auto* label = new QLabel(text);
    // Plain text is forced because QLabel otherwise guesses the format, and a name that happens to
    // contain markup would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    setSecondary(label);
    return label;
}

} // namespace

InspectorView::InspectorView(Callbacks callbacks, QtPreferences& preferences, ProfileStore& profiles,
                             const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), preferences_(preferences), profiles_(profiles), fonts_(fonts)
{
    setObjectName(QStringLiteral("inspectorView"));
    // The widgets must exist before either of the subscriptions below can call render, and before
    // the render that ends the constructor and shows the inputs as they stand so far.
    build();
    connect(&preferences_, &QtPreferences::changed, this, [this](const QString& key) {
        // The prefix covers the open states of the sections. The letter width is the one other
        // preference followed here, because the advice lines are worked out from it.
        if (key.startsWith(u"inspector.") || key == u"text.minLetterWidthPx") render();
    });
    // Saving a profile here or deleting one in Settings updates the Profile rows at once.
    profilesObserver_ = profiles_.addObserver([self = QPointer<InspectorView>(this)] {
        if (self) self->render();
    });
    render();
}

InspectorView::~InspectorView() { profiles_.removeObserver(profilesObserver_); }

// Gives null for an unknown key. The build methods use the result unchecked, so the key each of
// them spells out must equal the preference key under which buildSections stored the card.
InspectorSection* InspectorView::section(const QString& key) const
{
    const auto found = sections_.find(key);
    return found == sections_.end() ? nullptr : found->second;
}

// Replaces the inputs as a whole; nothing is merged with the earlier ones. A callback that answers
// an edit may lead straight back here, so a handler should not hold on to references into inputs_
// or advice_ after it has written.
void InspectorView::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    render();
}

double InspectorView::minLetterWidthPx() const
{
    return preferences_.store().minLetterWidthPx();
}

// Gives the merge key of the field's current run of edits. The first call makes one from the
// field's name and a running number, say "size#4", and later calls return the same key until the
// field is erased from sessions_. The next run then gets "size#5", so two runs in the same field
// never share a key.
QString InspectorView::nextSession(const QString& field)
{
    auto& key = sessions_[field];
    if (key.isEmpty()) key = field + u'#' + QString::number(++session_);
    return key;
}

void InspectorView::writeSettings(const std::function<void(ProjectSettings&)>& change, const QString& undoName,
                                  const QString& mergeKey)
{
    // The change is applied to a copy, and a copy equal to the stored settings is dropped.
    // Committing a field without altering its value therefore calls nothing and leaves no undo
    // step. The section writers below all pass through here, so this rule holds for each of them.
    ProjectSettings settings = inputs_.settings;
    change(settings);
    if (settings == inputs_.settings || !callbacks_.setSettings) return;
    callbacks_.setSettings(std::move(settings), undoName, mergeKey);
}

void InspectorView::writeStyle(const std::function<void(TextStyle&)>& change, const QString& mergeKey)
{
    //: Undo name of an edit in the inspector's Text section
    writeSettings([&](ProjectSettings& s) { change(s.style); }, tr("Change Text Style"), mergeKey);
}

void InspectorView::writeDevice(const std::function<void(DisplayDevice&)>& change, const QString& mergeKey)
{
    //: Undo name of an edit in the inspector's Device section
    writeSettings([&](ProjectSettings& s) { change(s.device); }, tr("Change Device"), mergeKey);
}

void InspectorView::writeVenue(const std::function<void(Venue&)>& change, const QString& mergeKey)
{
    //: Undo name of an edit in the inspector's Location section
    writeSettings([&](ProjectSettings& s) { change(s.venue); }, tr("Change Location"), mergeKey);
}

void InspectorView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The cards and the advice scroll, while the bar with its two buttons is added to the outer
    // layout and stays in view. The vertical scroll bar is shown at all times, so the rows do not
    // change width when a section opens or closes.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    buildPreview(column);
    // The cards have to be created first, as the calls after this one look them up by key. Their
    // order on the panel is settled here, so the order of the filling calls has no effect on it.
    // The preview and the advice add themselves to the column, so for them the place of the call
    // does matter.
    buildSections(column);
    buildText();
    buildDevice();
    buildVenue();
    buildProjection();
    buildTitles();
    buildSpoken();
    buildAdvice(column);
    // The stretch takes up the spare height, so closed sections gather at the top instead of
    // spreading out.
    column->addStretch(1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    outer->addWidget(divider);

    outer->addWidget(buildBar());
}

void InspectorView::buildPreview(QVBoxLayout* column)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(6);
    preview_ = new TitlePreview;
    layout->addWidget(preview_);
    summary_ = secondaryLabel();
    QFont small = summary_->font();
    // A font of 12 points becomes 10.2. The floor of 6 also catches a font sized in pixels, for
    // which Qt reports a point size of -1.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    summary_->setFont(small);
    layout->addWidget(summary_);
    column->addWidget(block);
}

void InspectorView::buildSections(QVBoxLayout* column)
{
    // Matched with sectionKeys by position: a section added to or moved in one list must be added
    // or moved in the other, or a card would get another section's title.
    const QString titles[] = {
        //: Inspector section: the language on the titles display
        tr("Projection"),
        //: Inspector section: the text style
        tr("Text"),
        //: Inspector section: the display device
        tr("Device"),
        //: Inspector section: the venue
        tr("Location"),
        //: Inspector section: the languages of the titles
        tr("Titles"),
        //: Inspector section: the script as spoken on stage
        tr("Spoken Script")};
    for (size_t i = 0; i < std::size(sectionKeys); ++i) {
        const QString key = preferenceKey(sectionKeys[i]->key);
        auto* section = new InspectorSection(titles[i]);
        section->setObjectName(key);
        connect(section, &InspectorSection::expandRequested, this,
                [this, key](bool open) { preferences_.set(key, open); });
        sections_[key] = section;
        column->addWidget(section);
    }
}

void InspectorView::buildText()
{
    InspectorSection* text = section(QStringLiteral("inspector.text"));
    fontRows_ = new FontRows(fonts_);
    connect(fontRows_, &FontRows::chosen, this,
            [this](const std::u16string& name) { writeStyle([&](TextStyle& s) { s.fontName = name; }); });
    text->addRow(fontRows_);

    // Makes one slider with its undo handling. The field's name and the setter are captured by
    // copy, because the connections outlive this call and its parameters.
    auto slider = [this](SliderValue::Scale scale, const QString& field, std::function<void(TextStyle&, double)> set) {
        auto* widget = new SliderValue(std::move(scale));
        // Pressing the knob drops any key left from an earlier drag, so the new drag starts a run
        // of its own.
        connect(widget->slider(), &QSlider::sliderPressed, this, [this, field] { sessions_.erase(field); });
        connect(widget, &SliderValue::edited, this, [this, field, set](double value, bool continuing) {
            // One drag is one undo step.
            const QString key = continuing ? nextSession(field) : QString();
            // An edit that is not part of a drag ends the run and goes out with an empty merge
            // key.
            if (!continuing) sessions_.erase(field);
            writeStyle([&](TextStyle& s) { set(s, value); }, key);
        });
        return widget;
    };
    size_ = slider({6, 400, 1, 0, tr("px"), NumberRule::positive}, QStringLiteral("size"),
                   [](TextStyle& s, double v) { s.fontSizePx = v; });
    //: Inspector row: the font size in pixels
    text->addRow(new InspectorRow(tr("Size"), size_));
    lineSpacing_ = slider({1.0, 2.0, 0.05, 2, {}, NumberRule::any}, QStringLiteral("lineSpacing"),
                          [](TextStyle& s, double v) { s.lineSpacing = v; });
    //: Inspector row: the line spacing
    text->addRow(new InspectorRow(tr("Line Spacing"), lineSpacing_));
    margins_ = slider({0, 20, 0.5, 1, QStringLiteral("%"), NumberRule::any}, QStringLiteral("margins"),
                      [](TextStyle& s, double v) { s.sideMarginPercent = v; });
    //: Inspector row: the side margins
    auto* marginsRow = new InspectorRow(tr("Margins"), margins_);
    //: Help text of the Margins row
    marginsRow->setToolTip(tr("Left and right margin, as a share of the width"));
    text->addRow(marginsRow);

    limit_ = new QCheckBox;
    //: Hidden label of the title-length toggle
    limit_->setAccessibleName(tr("Limit"));
    // Listens to `clicked` rather than `toggled`: renderText sets the box with setChecked, which
    // does not emit `clicked`, so showing a value is not mistaken for an edit.
    connect(limit_, &QCheckBox::clicked, this, [this](bool on) {
        writeStyle([&](TextStyle& s) { s.maxTitleChars = titleLengthToggled(on, s.maxTitleChars); });
    });
    //: Title Length row while there is no cap
    noLimit_ = secondaryLabel(tr("No limit"));
    maxChars_ = new ValueField(36, {});
    connect(maxChars_, &ValueField::committed, this, [this](const QString& typed) {
        // An emptied field removes the cap; text that is not a whole number changes nothing.
        if (typed.trimmed().isEmpty()) {
            writeStyle([](TextStyle& s) { s.maxTitleChars.reset(); });
        } else if (const auto value = parseInteger(typed, QLocale())) {
            writeStyle([&](TextStyle& s) { s.maxTitleChars = *value; });
        }
    });
    //: Unit after the cap on a title's characters
    characters_ = secondaryLabel(tr("characters"));
    //: Inspector row: the optional cap on a title's characters
    auto* lengthRow = new InspectorRow(tr("Title Length"), trailing({limit_, noLimit_, maxChars_, characters_}, 6));
    //: Help text of the Title Length row
    lengthRow->setToolTip(tr("Optional cap on the characters of a title, for reading comfort"));
    text->addRow(lengthRow);
}

void InspectorView::buildDevice()
{
    InspectorSection* device = section(QStringLiteral("inspector.device"));
    deviceProfiles_ = new ProfileMenu;
    //: Inspector row: the saved profiles
    device->addRow(new InspectorRow(tr("Profile"), deviceProfiles_));
    deviceName_ = new NameField;
    // `textEdited` fires for typing and not for text set by the program, so a render that fills in
    // the name writes nothing back. All keystrokes share one key until editing finishes; typing
    // "LED" is three writes under the same key.
    connect(deviceName_, &QLineEdit::textEdited, this, [this](const QString& name) {
        writeDevice([&](DisplayDevice& d) { d.name = name.toStdU16String(); }, nextSession(QStringLiteral("deviceName")));
    });
    connect(deviceName_, &QLineEdit::editingFinished, this, [this] { sessions_.erase(QStringLiteral("deviceName")); });
    //: Inspector row: the name of the device or venue
    device->addRow(new InspectorRow(tr("Name"), deviceName_));
    deviceKind_ = new PopUp;
    //: Inspector row: the kind of device
    device->addRow(new InspectorRow(tr("Type"), deviceKind_));

    // Makes a field for one whole number of the device. The resolution is not optional, so there
    // is no branch for an emptied field: it does not parse, and the device keeps the value it had.
    auto integerField = [this](std::function<void(DisplayDevice&, int64_t)> set) {
        auto* field = new ValueField(32, {});
        connect(field, &ValueField::committed, this, [this, set](const QString& typed) {
            if (const auto value = parseInteger(typed, QLocale())) writeDevice([&](DisplayDevice& d) { set(d, *value); });
        });
        return field;
    };
    pixelWidth_ = integerField([](DisplayDevice& d, int64_t v) { d.pixelWidth = v; });
    pixelHeight_ = integerField([](DisplayDevice& d, int64_t v) { d.pixelHeight = v; });
    //: Inspector row: the device's pixel size
    device->addRow(new InspectorRow(tr("Resolution"), trailing({pixelWidth_, secondaryLabel(QStringLiteral("×")),
                                                                  pixelHeight_, new UnitLabel(tr("px"))})));
    useDisplay_ = new QPushButton;
    useDisplay_->setFlat(true);
    connect(useDisplay_, &QPushButton::clicked, this, [this] {
        const auto& display = inputs_.titlesDisplay;
        // The button is hidden while there is no titles display, but the handler reads the inputs
        // at the moment of the click and so checks again.
        if (!display) return;
        // Both sizes in one step: undoing gives back the device as it was.
        writeDevice([&](DisplayDevice& d) {
            d.pixelWidth = display->pixelWidth;
            d.pixelHeight = display->pixelHeight;
        });
    });
    useDisplayRow_ = new InspectorRow({}, useDisplay_);
    device->addRow(useDisplayRow_);

    imageWidth_ = new ValueField(48, enDash());
    connect(imageWidth_, &ValueField::committed, this, [this](const QString& typed) {
        // An emptied field is a value in its own right here: it clears the optional width. Text
        // that does not parse is a different case and leaves the width alone.
        if (typed.trimmed().isEmpty()) writeDevice([](DisplayDevice& d) { d.physicalWidthM.reset(); });
        else if (const auto value = parseDecimal(typed, QLocale()))
            writeDevice([&](DisplayDevice& d) { d.physicalWidthM = *value; });
    });
    //: Inspector row: the physical width of the picture
    auto* widthRow = new InspectorRow(tr("Image Width"), trailing({imageWidth_, new UnitLabel(tr("m"))}));
    //: Help text of the Image Width row
    widthRow->setToolTip(
        tr("Physical width of the image or of the LED strip: used to check legibility from the farthest seat."));
    device->addRow(widthRow);
    lines_ = new PopUp;
    //: Inspector row: the most lines a title may have
    device->addRow(new InspectorRow(tr("Lines"), lines_));
}

void InspectorView::buildVenue()
{
    InspectorSection* venue = section(QStringLiteral("inspector.venue"));
    venueProfiles_ = new ProfileMenu;
    venue->addRow(new InspectorRow(tr("Profile"), venueProfiles_));
    venueName_ = new NameField;
    connect(venueName_, &QLineEdit::textEdited, this, [this](const QString& name) {
        writeVenue([&](Venue& v) { v.name = name.toStdU16String(); }, nextSession(QStringLiteral("venueName")));
    });
    connect(venueName_, &QLineEdit::editingFinished, this, [this] { sessions_.erase(QStringLiteral("venueName")); });
    venue->addRow(new InspectorRow(tr("Name"), venueName_));
    // A distance at or below 0 is refused like text that is no number: the last value stays.
    auto seatField = [this](std::function<void(Venue&, std::optional<double>)> set) {
        auto* field = new ValueField(48, enDash());
        connect(field, &ValueField::committed, this, [this, set](const QString& typed) {
            if (typed.trimmed().isEmpty()) writeVenue([&](Venue& v) { set(v, std::nullopt); });
            else if (const auto value = parseDecimal(typed, QLocale(), NumberRule::positive))
                writeVenue([&](Venue& v) { set(v, *value); });
        });
        return field;
    };
    farthest_ = seatField([](Venue& v, std::optional<double> m) { v.farthestSeatM = m; });
    nearest_ = seatField([](Venue& v, std::optional<double> m) { v.nearestSeatM = m; });
    //: Inspector row: distance to the farthest seat
    venue->addRow(new InspectorRow(tr("Farthest Seat"), trailing({farthest_, new UnitLabel(tr("m"))})));
    //: Inspector row: distance to the nearest seat
    venue->addRow(new InspectorRow(tr("Nearest Seat"), trailing({nearest_, new UnitLabel(tr("m"))})));
    angle_ = new ValueField(40, {});
    connect(angle_, &ValueField::committed, this, [this](const QString& typed) {
        // The angle is not optional, unlike the distances above. An emptied field is therefore
        // refused along with 0, negative numbers and words, and the last angle stays.
        if (const auto value = parseDecimal(typed, QLocale(), NumberRule::positive))
            writeVenue([&](Venue& v) { v.minVisualAngleArcmin = *value; });
    });
    //: Inspector row: the smallest visual angle of a capital
    auto* angleRow = new InspectorRow(tr("Visual Angle"), trailing({angle_, new UnitLabel(tr("arcmin"))}));
    //: Help text of the Visual Angle row
    angleRow->setToolTip(tr("Minimum visual angle of capital letters at the farthest seat (16 reads easily)"));
    venue->addRow(angleRow);
}

void InspectorView::buildProjection()
{
    InspectorSection* projection = section(QStringLiteral("inspector.projection"));
    projectedName_ = secondaryLabel();
    projected_ = new PopUp;
    //: Inspector row: the language on the titles display
    auto* row = new InspectorRow(tr("Language"), trailing({projectedName_, projected_}));
    //: Help text of the projected language
    row->setToolTip(tr("The language on the display; on their phones spectators choose among all the languages"));
    projection->addRow(row);
    untranslated_ = new InspectorNote;
    projection->addRow(untranslated_);
}

void InspectorView::buildTitles()
{
    InspectorSection* titles = section(QStringLiteral("inspector.scripts"));
    titlesRow_ = new TitleLanguageRow(false);
    //: Help text of the titles' own language
    titlesRow_->setToolTip(tr("The language the titles were made from, and its script: it decides how they are cut"));
    connect(titlesRow_->popUp(), &LanguagePopUp::chosen, this, [this](const std::u16string& code) {
        if (callbacks_.setTitlesLanguage) callbacks_.setTitlesLanguage(code);
    });
    titles->addRow(titlesRow_);
    // Holds the rows of the added languages. They come and go with the inputs, and a box of their
    // own keeps their place between the titles' own language and the Add Language menu.
    languagesBox_ = new QWidget;
    auto* rows = new QVBoxLayout(languagesBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    titles->addRow(languagesBox_);
    addLanguage_ = new PopUp;
    //: Menu of the Titles section: add a language to the titles
    addLanguage_->setTitle(tr("Add Language"));
    //: Help text of the Add Language menu
    addLanguage_->setToolTip(tr("Titles in another language: split from a translated script, or translated by "
                                "machine as a draft to correct title by title"));
    // The filler runs each time the menu opens and reads inputs_ then, so the entries follow the
    // current languages without any work in renderTitles.
    addLanguage_->setFiller([this](QMenu* menu) { fillAddLanguage(menu); });
    titles->addRow(new InspectorRow({}, addLanguage_));
}

void InspectorView::buildSpoken()
{
    InspectorSection* spoken = section(QStringLiteral("inspector.spoken"));
    //: Button of the Spoken Script section
    importSpoken_ = new QPushButton(tr("Import…"));
    connect(importSpoken_, &QPushButton::clicked, this, [this] {
        if (callbacks_.importSpoken) callbacks_.importSpoken();
    });
    spokenName_ = new MiddleElidedLabel;
    //: Inspector row: the spoken script's file
    auto* scriptRow = new InspectorRow(tr("Script"), trailing({importSpoken_, spokenName_}));
    //: Help text of the spoken script's row
    scriptRow->setToolTip(
        tr("The same play in the language of the performance, to read in the Script tab and under Next in Show"));
    spoken->addRow(scriptRow);
    spokenLanguage_ = new LanguagePopUp;
    connect(spokenLanguage_, &LanguagePopUp::chosen, this, [this](const std::u16string& code) {
        if (callbacks_.setSpokenLanguage) callbacks_.setSpokenLanguage(code);
    });
    spokenLanguageRow_ = new InspectorRow(tr("Language"), spokenLanguage_);
    spoken->addRow(spokenLanguageRow_);
    //: Button of the Spoken Script section: import another spoken script
    replaceSpoken_ = new QPushButton(tr("Replace…"));
    // Replacing asks for the same callback as importing. Which of the two buttons the operator
    // sees depends on whether a spoken script is present.
    connect(replaceSpoken_, &QPushButton::clicked, this, [this] {
        if (callbacks_.importSpoken) callbacks_.importSpoken();
    });
    //: Button of the Spoken Script section
    removeSpoken_ = new QPushButton(tr("Remove"));
    connect(removeSpoken_, &QPushButton::clicked, this, [this] {
        if (callbacks_.removeSpoken) callbacks_.removeSpoken();
    });
    spokenButtonsRow_ = new InspectorRow({}, trailing({replaceSpoken_, removeSpoken_}, 6));
    spoken->addRow(spokenButtonsRow_);
    spokenNote_ = new InspectorNote;
    spoken->addRow(spokenNote_);
}

void InspectorView::buildAdvice(QVBoxLayout* column)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("advice"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(8);
    capitals_ = new AdviceLine(true, {});
    layout->addWidget(capitals_);
    adviceButton_ = new QPushButton;
    connect(adviceButton_, &QPushButton::clicked, this, [this] {
        // The size is looked up in advice_ at the time of the click, so it is the one renderAdvice
        // last put on the button. The handler returns right after writing, because the write may
        // lead to a new render that replaces advice_ while this loop still walks over it.
        for (const AdviceItem& item : advice_)
            if (item.kind == AdviceItem::Kind::sizeButton) {
                const double size = item.sizePx;
                writeStyle([&](TextStyle& s) { s.fontSizePx = size; });
                return;
            }
    });
    layout->addWidget(adviceButton_, 0, Qt::AlignLeft);
    letters_ = new AdviceLine(false, {});
    layout->addWidget(letters_);
    column->addWidget(block);
}

QWidget* InspectorView::buildBar()
{
    auto* bar = new QWidget;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 8, 10, 8);
    //: Inspector button: review how the script was read
    structure_ = new QPushButton(tr("Structure…"));
    //: Help text of the Structure… button
    structure_->setToolTip(tr("How the script was read: who speaks each paragraph, and what is not spoken"));
    connect(structure_, &QPushButton::clicked, this, [this] {
        if (callbacks_.showStructure) callbacks_.showStructure();
    });
    barLayout->addWidget(structure_);
    barLayout->addStretch(1);
    //: Inspector button: cut all titles again
    resplit_ = new QPushButton(tr("Re-split All Titles…"));
    connect(resplit_, &QPushButton::clicked, this, [this] {
        if (callbacks_.resplit) callbacks_.resplit();
    });
    barLayout->addWidget(resplit_);
    return bar;
}

// This getter and the two after it read back what the widgets hold instead of working it out from
// inputs_, so they tell what the panel really shows.
QString InspectorView::measureSummaryText() const { return summary_->text(); }

double InspectorView::previewAspectRatio() const { return preview_->ratio(); }

std::vector<std::u16string> InspectorView::previewLinesShown() const { return preview_->lines(); }

// Refreshes the whole panel from inputs_, the preferences and the saved profiles. It may run at
// any moment, even in the middle of typing, which is why the number and name fields decide for
// themselves whether to take the new text.
void InspectorView::render()
{
    const ProjectSettings& settings = inputs_.settings;
    preview_->set(inputs_.previewLines, settings);
    // The measurement comes from the owner through a callback; without one the summary keeps the
    // text it had.
    if (callbacks_.measure) summary_->setText(measureSummary(callbacks_.measure(settings)));
    renderSections();
    renderProjection();
    renderText();
    renderDevice();
    renderVenue();
    renderTitles();
    renderSpoken();
    renderAdvice();
}

// Falls back in two steps: the general wording appears both when the titles have no language code
// and when the code has no known name.
QString InspectorView::titlesName() const
{
    if (const auto& code = inputs_.languages.titlesLanguage)
        if (const auto name = languageName(*code)) return QString::fromStdU16String(*name);
    //: Name of the titles' own language when it is not known
    return tr("Language of the titles");
}

void InspectorView::renderProjection()
{
    const LanguagesInfo& info = inputs_.languages;
    const bool choice = !info.languages.empty();
    projectedName_->setVisible(!choice);
    projected_->setVisible(choice);
    projectedName_->setText(titlesName());
    if (choice) {
        projected_->setTitle(info.projected ? languageDisplayName(*info.projected) : titlesName());
        QStringList names{titlesName()};
        std::optional<int> checked = info.projected ? std::nullopt : std::optional<int>(0);
        // Runs parallel to `names`; index 0 is the titles' own language, which is stored as no
        // code at all. With French and German added and German projected, the names are own,
        // French, German, and `checked` is the size of `codes` before German is pushed: 2.
        std::vector<std::optional<std::u16string>> codes{std::nullopt};
        for (const TitleLanguage& language : info.languages) {
            // An empty `projected` equals no code, so the 0 chosen above stands. A projected code
            // missing from the list leaves nothing ticked, though the title still names it.
            if (info.projected == language.code) checked = int(codes.size());
            names.push_back(languageDisplayName(language.code));
            codes.push_back(language.code);
        }
        // The codes are captured by copy, so an index chosen later is read against the very list
        // its menu was made from.
        projected_->setChoices(names, checked, [this, codes](int index) {
            if (callbacks_.setProjected) callbacks_.setProjected(codes[size_t(index)]);
        });
    }
    untranslated_->setVisible(info.untranslatedProjected >= 1);
    untranslated_->setText(
        //: Note of the Projection section; %1 is a number of titles
        tr("%1 titles have no text in the projected language: the display stays empty for them.")
            .arg(info.untranslatedProjected));
}

void InspectorView::renderTitles()
{
    const LanguagesInfo& info = inputs_.languages;
    titlesRow_->set(info.titlesLanguage,
                    info.titlesScriptName ? QString::fromStdU16String(*info.titlesScriptName) : enDash());
    std::vector<std::u16string> codes;
    for (const TitleLanguage& language : info.languages) codes.push_back(language.code);
    // The rows are rebuilt when a language is added, removed, exchanged or moved, and left alone
    // otherwise. Keeping them matters because render also runs for unrelated edits, and a rebuild
    // would take away a row while it is in use.
    if (codes != rowCodes_) {
        // The rows go on the next turn: one of them may be running the action that changed them.
        for (TitleLanguageRow* row : languageRows_) {
            row->hide();
            row->deleteLater();
        }
        languageRows_.clear();
        for (const std::u16string& code : codes) {
            auto* row = new TitleLanguageRow(true);
            connect(row->popUp(), &LanguagePopUp::chosen, this, [this, code](const std::u16string& chosen) {
                // Each row remembers the code it was made for. Choosing the same language again is
                // not a change and is not reported.
                if (chosen != code && callbacks_.change) callbacks_.change(code, chosen);
            });
            connect(row, &TitleLanguageRow::removeClicked, this, [this, code] {
                if (callbacks_.remove) callbacks_.remove(code);
            });
            languagesBox_->layout()->addWidget(row);
            languageRows_.push_back(row);
        }
        rowCodes_ = codes;
    }
    // The index is good for both lists: the comparison above has made sure that there is one row
    // for each language, in the same order.
    for (size_t i = 0; i < info.languages.size(); ++i)
        languageRows_[i]->set(info.languages[i].code, languageSourceLabel(info.languages[i]));
    // Hidden while empty, since a visible box without rows would still take up the spacing between
    // its neighbours.
    languagesBox_->setVisible(!languageRows_.empty());
}

void InspectorView::fillAddLanguage(QMenu* menu)
{
    //: Entry of the Add Language menu
    connect(menu->addAction(tr("From a Script in That Language…")), &QAction::triggered, this, [this] {
        if (callbacks_.addFromScript) callbacks_.addFromScript();
    });
    for (const auto& [service, targets] : inputs_.translationTargets) {
        std::vector<std::u16string> offered;
        // Leaves out what is already taken. If a service offers German, French and Italian and
        // French is taken, its submenu lists the other two.
        for (const std::u16string& code : targets)
            if (!inputs_.languages.taken.contains(code)) offered.push_back(code);
        // A service with nothing left to add has no submenu at all.
        if (offered.empty()) continue;
        sortLanguagesByName(offered);
        //: Submenu of Add Language; %1 is a translation service
        QMenu* submenu = menu->addMenu(tr("Translate with %1").arg(QString::fromStdU16String(std::u16string(serviceName(service)))));
        for (const std::u16string& code : offered)
            connect(submenu->addAction(languageDisplayName(code)), &QAction::triggered, this, [this, code, service = service] {
                if (callbacks_.translate) callbacks_.translate(code, service);
            });
    }
}

void InspectorView::renderSpoken()
{
    const ScriptsInfo& scripts = inputs_.scripts;
    const bool present = scripts.spokenName.has_value();
    // The presence of a script's name decides the whole section: without one there is just the
    // Import button, with one come the name, the language, the Replace and Remove buttons and the
    // note.
    importSpoken_->setVisible(!present);
    spokenName_->setVisible(present);
    const QString name = present ? QString::fromStdU16String(*scripts.spokenName) : QString();
    spokenName_->setFullText(name);
    spokenLanguageRow_->setVisible(present);
    spokenButtonsRow_->setVisible(present);
    spokenNote_->setVisible(present);
    spokenLanguage_->setCode(inputs_.spokenLanguage);
    QString note;
    // The order of the cases counts: while pairing is still running the counts are not shown, and
    // too many speeches takes precedence over counts as well. Otherwise 40 paired of 42 with 3
    // left over reads "40 of 42 speeches paired with the spoken script. 3 spoken lines have no
    // title."
    if (scripts.pairing) {
        //: Note of the Spoken Script section while a long script is paired in the background
        note = tr("Pairing the speeches with the spoken script…");
    } else if (scripts.spoken.tooManySpeeches) {
        //: Note of the Spoken Script section when the scripts are too long to pair
        note = tr("The scripts have too many speeches to pair: after the speeches they share at the start, at most "
                  "20,000 speeches of each script can be compared.");
    } else {
        //: Note of the Spoken Script section: speeches of the titles' script paired with the spoken one
        note = tr("%1 of %2 speeches paired with the spoken script.")
                   .arg(scripts.spoken.aligned)
                   .arg(scripts.spoken.speeches);
        if (scripts.spoken.unsubtitled == 1)
            //: Note of the Spoken Script section: the one spoken speech no title pairs with
            note += u' ' + tr("1 spoken line has no title.");
        else if (scripts.spoken.unsubtitled != 0)
            //: Note of the Spoken Script section: spoken speeches no title pairs with
            note += u' ' + tr("%1 spoken lines have no title.").arg(scripts.spoken.unsubtitled);
    }
    spokenNote_->setText(note);
}

void InspectorView::renderSections()
{
    // Uses `at`, which throws for a missing key; buildSections has made a card for each entry of
    // this same list. Setting the state emits no request, so nothing is written back to the
    // preferences.
    for (const PreferenceKey<bool>* entry : sectionKeys)
        sections_.at(preferenceKey(entry->key))->setExpanded(preferences_.store().value(*entry));
}

void InspectorView::renderText()
{
    const TextStyle& style = inputs_.settings.style;
    fontRows_->setPostScriptName(style.fontName);
    size_->setValue(style.fontSizePx);
    lineSpacing_->setValue(style.lineSpacing);
    margins_->setValue(style.sideMarginPercent);
    // The presence of a cap decides which widgets share the row: the field with its unit, or the
    // words "No limit". The field is emptied while there is no cap, so an old number does not come
    // back with the next one.
    const bool limited = style.maxTitleChars.has_value();
    limit_->setChecked(limited);
    noLimit_->setVisible(!limited);
    maxChars_->setVisible(limited);
    characters_->setVisible(limited);
    maxChars_->setShownText(limited ? formatInteger(*style.maxTitleChars, QLocale()) : QString());
}

void InspectorView::renderDevice()
{
    const DisplayDevice& device = inputs_.settings.device;
    ProfileMenu::Model model;
    for (const DisplayDevice& saved : profiles_.devices()) model.names.push_back(QString::fromStdU16String(saved.name));
    model.current = QString::fromStdU16String(device.name);
    model.isSaved = isSavedProfile(profiles_.devices(), device);
    model.differsFromSaved = differsFromSaved(profiles_.devices(), device);
    deviceProfiles_->setModel(
        model,
        [this](const QString& name) {
            // The profile is looked up by name when it is chosen, not when the menu was made. One
            // deleted in the meantime is simply not found, and the device stays as it is. A found
            // profile replaces the device whole, in one write.
            if (const auto saved = savedProfile(profiles_.devices(), name.toStdU16String()))
                writeDevice([&](DisplayDevice& d) { d = *saved; });
        },
        [this] { profiles_.saveDevice(inputs_.settings.device); });
    deviceName_->setName(model.current);

    deviceKind_->setTitle(deviceKindName(device.kind));
    QStringList kinds;
    std::optional<int> checkedKind;
    // The same list supplies the names, the ticked entry and, captured by copy, the meaning of the
    // chosen index, so the order can change without the three falling out of step.
    const auto choices = deviceKindChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        kinds.push_back(deviceKindName(choices[i]));
        if (choices[i] == device.kind) checkedKind = int(i);
    }
    deviceKind_->setChoices(kinds, checkedKind, [this, choices](int index) {
        writeDevice([&](DisplayDevice& d) { d.kind = choices[size_t(index)]; });
    });

    // Shown without group separators, so a width reads "1920" and not "1,920".
    pixelWidth_->setShownText(formatInteger(device.pixelWidth, QLocale(), false));
    pixelHeight_->setShownText(formatInteger(device.pixelHeight, QLocale(), false));

    const auto& display = inputs_.titlesDisplay;
    // The button is offered when the display differs in width or height, so it disappears by
    // itself once its size has been taken over.
    const bool offer = display && (display->pixelWidth != device.pixelWidth || display->pixelHeight != device.pixelHeight);
    useDisplayRow_->setVisible(offer);
    if (offer)
        //: Button of the Device section: %1 × %2 are the titles display's pixels, %3 its name
        useDisplay_->setText(tr("Use %1 × %2 px of “%3”")
                                 .arg(QString::number(display->pixelWidth), QString::number(display->pixelHeight),
                                      plainText::menuText(display->name)));

    imageWidth_->setShownText(device.physicalWidthM ? formatDecimal(*device.physicalWidthM, QLocale(), 0, 2) : QString());

    lines_->setTitle(QString::number(device.maxLines));
    QStringList counts;
    for (int n = 1; n <= 4; ++n)
        //: An entry of the Lines pop-up
        counts.push_back(tr("%1").arg(n));
    // Menu indices start at 0 and line counts at 1: 3 lines tick index 2, and choosing index 2
    // writes 3. A stored count outside 1 to 4 ticks nothing, while the title above still shows it.
    const std::optional<int> checkedLines =
        device.maxLines >= 1 && device.maxLines <= 4 ? std::optional<int>(int(device.maxLines) - 1) : std::nullopt;
    lines_->setChoices(counts, checkedLines,
                       [this](int index) { writeDevice([&](DisplayDevice& d) { d.maxLines = index + 1; }); });
}

void InspectorView::renderVenue()
{
    const Venue& venue = inputs_.settings.venue;
    ProfileMenu::Model model;
    for (const Venue& saved : profiles_.venues()) model.names.push_back(QString::fromStdU16String(saved.name));
    model.current = QString::fromStdU16String(venue.name);
    model.isSaved = isSavedProfile(profiles_.venues(), venue);
    model.differsFromSaved = differsFromSaved(profiles_.venues(), venue);
    venueProfiles_->setModel(
        model,
        [this](const QString& name) {
            if (const auto saved = savedProfile(profiles_.venues(), name.toStdU16String()))
                writeVenue([&](Venue& v) { v = *saved; });
        },
        [this] { profiles_.saveVenue(inputs_.settings.venue); });
    venueName_->setName(model.current);
    // At most one decimal, and none when it is zero: 18 metres read "18", not "18.0". The angle
    // below uses the shortest exact form instead, so digits the operator typed are not rounded
    // away.
    farthest_->setShownText(venue.farthestSeatM ? formatDecimal(*venue.farthestSeatM, QLocale(), 0, 1) : QString());
    nearest_->setShownText(venue.nearestSeatM ? formatDecimal(*venue.nearestSeatM, QLocale(), 0, 1) : QString());
    angle_->setShownText(formatShortest(venue.minVisualAngleArcmin, QLocale()));
}

void InspectorView::renderAdvice()
{
    // Kept in a member because the size button needs the suggested size again when it is clicked.
    advice_ = legibilityAdvice(legibilityFigures(inputs_.settings), inputs_.settings.style, minLetterWidthPx(), QLocale());
    // All three parts are hidden first, and the loop shows those that have an item. Advice that no
    // longer applies vanishes this way without a case of its own.
    capitals_->hide();
    adviceButton_->hide();
    letters_->hide();
    for (const AdviceItem& item : advice_) {
        switch (item.kind) {
        case AdviceItem::Kind::capitals:
            capitals_->set(item.ok, item.text);
            capitals_->show();
            break;
        case AdviceItem::Kind::sizeButton:
            adviceButton_->setText(item.text);
            adviceButton_->show();
            break;
        case AdviceItem::Kind::letterWarning:
            letters_->set(item.ok, item.text);
            letters_->show();
            break;
        }
    }
}

} // namespace lumetra
