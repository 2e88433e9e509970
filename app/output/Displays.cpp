#include "app/output/Displays.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

// After Qt's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

namespace lumetra {

namespace {

bool hasEdidHeader(const QByteArray& edid)
{
    static const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return edid.size() >= 128 && std::equal(std::begin(header), std::end(header), edid.begin(),
                                            [](unsigned char h, char b) { return h == static_cast<unsigned char>(b); });
}

} // namespace

bool isBuiltInConnector(const QString& connector)
{
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (connector.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    return false;
}

std::optional<QString> edidDisplayIdentifier(const QByteArray& edid)
{
    if (!hasEdidHeader(edid)) return std::nullopt;
    const auto byte = [&](int i) { return std::uint32_t(static_cast<unsigned char>(edid[i])); };
    // The manufacturer code is stored big-endian, the product code and serial little-endian.
    const std::uint32_t vendor = byte(8) << 8 | byte(9);
    const std::uint32_t model = byte(10) | byte(11) << 8;
    const std::uint32_t serial = byte(12) | byte(13) << 8 | byte(14) << 16 | byte(15) << 24;
    return QStringLiteral("%1-%2-%3").arg(vendor).arg(model).arg(serial);
}

std::optional<QString> edidMonitorName(const QByteArray& edid)
{
    if (!hasEdidHeader(edid)) return std::nullopt;
    // Four 18-byte descriptors from byte 54; a display descriptor starts with three zero bytes and
    // its tag, and holds up to 13 characters ended by a line feed.
    for (int at = 54; at + 18 <= 126; at += 18) {
        if (edid[at] != 0 || edid[at + 1] != 0 || edid[at + 2] != 0 || static_cast<unsigned char>(edid[at + 3]) != 0xFC)
            continue;
        QByteArray text = edid.mid(at + 5, 13);
        if (const int end = text.indexOf('\n'); end >= 0) text.truncate(end);
        if (const int end = text.indexOf('\0'); end >= 0) text.truncate(end);
        const QString name = QString::fromLatin1(text).trimmed();
        if (!name.isEmpty()) return name;
    }
    return std::nullopt;
}

std::vector<QString> displayNames(const std::vector<DisplayNaming>& displays)
{
    std::vector<QString> names;
    for (const DisplayNaming& d : displays) {
        QString name = d.monitorName ? d.monitorName->trimmed() : QString();
        if (name.isEmpty()) name = d.connector.trimmed();
        //: The name of a display that reports none.
        if (name.isEmpty()) name = QObject::tr("External Display");
        names.push_back(name);
    }
    std::vector<QStringList> qualifiers(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const bool shared = std::count(names.begin(), names.end(), names[i]) > 1;
        const QString connector = displays[i].connector.trimmed();
        if (shared && !connector.isEmpty() && names[i] != connector) qualifiers[i] << connector;
    }
    // Alike displays, or outputs of one name, on separate X screens: the X screen tells them apart.
    std::vector<bool> acrossScreens(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j)
            if (j != i && names[j] == names[i] && qualifiers[j] == qualifiers[i] && displays[j].desktop != displays[i].desktop)
                acrossScreens[i] = true;
    std::vector<QString> result;
    for (size_t i = 0; i < names.size(); ++i) {
        QStringList q = qualifiers[i];
        //: Tells apart displays of one name on separate X screens; %1 is the X screen's number
        if (acrossScreens[i]) q << QObject::tr("X screen %1").arg(displays[i].desktop);
        result.push_back(q.isEmpty() ? names[i] : QStringLiteral("%1 (%2)").arg(names[i], q.join(QStringLiteral(", "))));
    }
    return result;
}

bool anyAreasOverlap(const std::vector<QRect>& areas)
{
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j)
            if (areas[i].intersects(areas[j])) return true;
    return false;
}

bool mirrorsMainDisplay(const ConnectedDisplay& display, const std::vector<ConnectedDisplay>& displays)
{
    if (display.isMain) return false;
    return std::any_of(displays.begin(), displays.end(), [&](const ConnectedDisplay& d) {
        return d.isMain && d.desktop == display.desktop && d.frame.intersects(display.frame);
    });
}

QRect centredFrame(const QRect& frame, const QRect& visible)
{
    const int width = std::min(frame.width(), visible.width());
    const int height = std::min(frame.height(), visible.height());
    const int x = visible.x() + (visible.width() - width) / 2;
    const int y = visible.y() + (visible.height() - height) / 2;
    return QRect(x, y, width, height);
}

namespace {

// One connected monitor as RandR reports it.
struct RandrOutput {
    QString connector;
    std::uint32_t output = 0;
    std::optional<QString> id; // from its EDID
    std::optional<QString> monitorName; // from its EDID
    std::optional<QRect> area; // the part of the desktop it shows, while it is lit
};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The X connection when the application runs on X11 with RandR; none elsewhere.
xcb_connection_t* randrConnection()
{
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    return randr && randr->present ? connection : nullptr;
}

// The connected outputs of an X screen, each with its EDID identity and lit area.
std::vector<RandrOutput> randrOutputs(int xScreen)
{
    std::vector<RandrOutput> result;
    xcb_connection_t* c = randrConnection();
    if (!c || xScreen < 0) return result;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = 0; n < xScreen && roots.rem; ++n) xcb_screen_next(&roots);
    if (!roots.rem) return result;
    const xcb_screen_t* root = roots.data;
    if (!root) return result;
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root->root), nullptr));
    if (!resources) return result;
    static const char edidName[] = "EDID";
    const Reply<xcb_intern_atom_reply_t> edidAtom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof edidName - 1, edidName), nullptr));

    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED) continue;
        RandrOutput output;
        output.output = outputs[i];
        output.connector = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                             xcb_randr_get_output_info_name_length(info.get()));
        if (info->crtc != XCB_NONE) {
            const Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                c, xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp), nullptr));
            if (crtc && crtc->width > 0 && crtc->height > 0)
                output.area = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
        }
        if (edidAtom && edidAtom->atom != XCB_NONE) {
            // 128 units of 32 bits: the base block and one extension, more than the identity needs.
            const Reply<xcb_randr_get_output_property_reply_t> property(xcb_randr_get_output_property_reply(
                c, xcb_randr_get_output_property(c, outputs[i], edidAtom->atom, XCB_ATOM_ANY, 0, 128, 0, 0), nullptr));
            if (property && property->format == 8) {
                const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(property.get()));
                const QByteArray edid(data, xcb_randr_get_output_property_data_length(property.get()));
                output.id = edidDisplayIdentifier(edid);
                output.monitorName = edidMonitorName(edid);
            }
        }
        result.push_back(std::move(output));
    }
    return result;
}

// The X screen the display's name points at (":0.1" is X screen 1); 0 away from X11.
int defaultXScreen()
{
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? XDefaultScreen(display) : 0;
}

// The screens with the desktop each belongs to. Screens are virtual siblings exactly when they
// share a desktop: on X11 one X screen. Qt lists the default X screen's first (it holds the
// primary screen), then the others in the X server's order, so their numbers follow from that.
std::vector<std::pair<QScreen*, int>> screensByDesktop()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<int> group(size_t(screens.size()), -1);
    int groups = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (group[size_t(i)] >= 0) continue;
        const QList<QScreen*> siblings = screens[i]->virtualSiblings();
        for (qsizetype j = i; j < screens.size(); ++j)
            if (group[size_t(j)] < 0 && (j == i || siblings.contains(screens[j]))) group[size_t(j)] = groups;
        ++groups;
    }
    const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
    const int primaryGroup = primary >= 0 ? group[size_t(primary)] : 0;
    const int primaryDesktop = groups > 1 ? defaultXScreen() : 0;
    std::vector<int> desktopOfGroup(size_t(groups), 0);
    for (int g = 0, next = 0; g < groups; ++g) {
        if (g == primaryGroup) {
            desktopOfGroup[size_t(g)] = primaryDesktop;
            continue;
        }
        if (next == primaryDesktop) ++next;
        desktopOfGroup[size_t(g)] = next++;
    }
    std::vector<std::pair<QScreen*, int>> result;
    for (qsizetype i = 0; i < screens.size(); ++i) result.emplace_back(screens[i], desktopOfGroup[size_t(group[size_t(i)])]);
    return result;
}

ConnectedDisplay screenDisplay(QScreen* screen, std::uint32_t displayID, int desktop)
{
    ConnectedDisplay d;
    d.displayID = displayID;
    d.frame = screen->geometry();
    d.desktop = desktop;
    const QSize pixels = (QSizeF(d.frame.size()) * screen->devicePixelRatio()).toSize();
    d.pixelWidth = pixels.width();
    d.pixelHeight = pixels.height();
    d.isMain = screen == QGuiApplication::primaryScreen();
    d.isBuiltIn = isBuiltInConnector(screen->name());
    const QString model = screen->model().trimmed();
    d.name = displayNames({{model.isEmpty() ? std::nullopt : std::optional(model), screen->name()}}).front();
    // Without the monitor's own numbers, the connector keeps the identity apart.
    d.id = QStringList{screen->manufacturer().trimmed(), model, screen->serialNumber().trimmed()}.join(u'-');
    if (d.id == QLatin1String("--")) d.id = screen->name();
    return d;
}

} // namespace

ScreenDisplayProvider::ScreenDisplayProvider(QObject* parent) : DisplayProvider(parent)
{
    auto* app = qGuiApp;
    if (!app) return;
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit displaysChanged();
    });
    // Sent once the screen has left the list and before the window system moves its windows
    // elsewhere: the titles window goes down before it could land on the operator's screen.
    connect(app, &QGuiApplication::screenRemoved, this, &DisplayProvider::displaysChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &DisplayProvider::displaysChanged);
}

void ScreenDisplayProvider::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &DisplayProvider::displaysChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &DisplayProvider::displaysChanged);
}

std::vector<ConnectedDisplay> ScreenDisplayProvider::displays() const
{
    const std::vector<std::pair<QScreen*, int>> screens = screensByDesktop();
    const bool severalDesktops = std::any_of(screens.begin(), screens.end(), [](const auto& s) { return s.second != 0; });
    std::map<int, std::vector<RandrOutput>> outputsOf;
    std::vector<ConnectedDisplay> result;
    std::vector<DisplayNaming> naming;
    for (const auto& [screen, desktop] : screens) {
        if (!outputsOf.count(desktop)) outputsOf[desktop] = randrOutputs(desktop);
        const std::vector<RandrOutput>& outputs = outputsOf[desktop];
        const QString connector = screen->name();
        const auto output = std::find_if(outputs.begin(), outputs.end(),
                                         [&](const RandrOutput& o) { return o.connector == connector; });
        const QString model = screen->model().trimmed();
        ConnectedDisplay d = screenDisplay(screen, output == outputs.end() ? 0 : output->output, desktop);
        if (output == outputs.end()) {
            // Without RandR the window system's own report of the monitor is all there is.
            naming.push_back({model.isEmpty() ? std::nullopt : std::optional(model), screen->name(), desktop});
        } else {
            if (output->id) d.id = *output->id;
            // Only the EDID's own name: without one, the connector tells the outputs apart.
            naming.push_back({output->monitorName, output->connector, desktop});
        }
        if (severalDesktops) d.id = QStringLiteral("%1@%2").arg(d.id).arg(desktop);
        result.push_back(std::move(d));
    }
    const std::vector<QString> names = displayNames(naming);
    for (size_t i = 0; i < result.size(); ++i) result[i].name = names[i];
    return result;
}

bool ScreenDisplayProvider::isAnyDisplayMirroring() const
{
    // Two outputs lit over the same part of one desktop show the same picture. RandR sees clones
    // that the screen list may fold into one screen. Each X screen is a desktop of its own.
    std::map<int, std::vector<QRect>> screenAreas;
    for (const auto& [screen, desktop] : screensByDesktop()) screenAreas[desktop].push_back(screen->geometry());
    for (const auto& [desktop, fallback] : screenAreas) {
        std::vector<QRect> areas;
        for (const RandrOutput& output : randrOutputs(desktop))
            if (output.area) areas.push_back(*output.area);
        if (anyAreasOverlap(areas.empty() ? fallback : areas)) return true;
    }
    return false;
}

QScreen* ScreenDisplayProvider::screen(const ConnectedDisplay& display) const
{
    for (const auto& [screen, desktop] : screensByDesktop())
        if (desktop == display.desktop && screen->geometry() == display.frame) return screen;
    return nullptr;
}

bool ScreenDisplayProvider::canPlaceWindows() const
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace lumetra
