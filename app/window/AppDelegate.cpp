#include "app/window/AppDelegate.h"

#include "app/network/NetworkModule.h"
#include "app/output/DialogShowKeys.h"
#include "app/output/OutputManager.h"
#include "app/platform/HeldKeys.h"
#include "app/window/ThemeIcons.h"
#include "app/translation/TranslationSetup.h"
#include "app/updates/DirectDistribution.h"
#include "app/services/WindowServices.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QThread>
#include <QtConcurrent>

#include <optional>
#include <utility>

// Resources of a static library are registered by hand, from the global namespace.
static void registerIcon() { Q_INIT_RESOURCE(icon); }

namespace lumetra {

namespace {

constexpr int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Drawn here rather than by Qt's SVG icon plugin, which an installation may lack. Images, not
// pixmaps: this runs on a worker thread.
//
// Each is handed over as the window system takes it, not premultiplied (X11's _NET_WM_ICON): Qt
// converts every size of the icon each time it gives it to a window (twice as a window is made),
// on the GUI thread. Whatever paints the icon premultiplies it again; an image that would not come
// back to the pixels drawn stays as drawn, and Qt converts that one as before.
QList<QImage> renderIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/icon/lumetra.svg"));
    QList<QImage> images;
    for (const int size : iconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        QImage straight = image.convertToFormat(QImage::Format_ARGB32);
        images << (straight.convertToFormat(QImage::Format_ARGB32_Premultiplied) == image ? std::move(straight)
                                                                                            : std::move(image));
    }
    return images;
}

// The icon as drawn at the sizes above, drawn on a worker thread from the moment it is made: the
// window system first asks for it when the first window is created, after that window was built,
// and takes it at every size then (X11's _NET_WM_ICON), so the GUI thread builds the window
// meanwhile instead of drawing.
class ApplicationIconEngine : public QIconEngine {
public:
    ApplicationIconEngine() : images_(QtConcurrent::run(renderIcon)) {}
    explicit ApplicationIconEngine(QIcon drawn) : drawn_(std::move(drawn)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return drawn().pixmap(QSize(qRound(size.width() / scale), qRound(size.height() / scale)), scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new ApplicationIconEngine(drawn()); }
    bool isNull() override { return false; }

private:
    // Waits for the worker the first time.
    const QIcon& drawn() const
    {
        if (!drawn_) {
            drawn_.emplace();
            // A pixmap keeps the image's format only when told to.
            for (const QImage& image : images_.result())
                drawn_->addPixmap(image.format() == QImage::Format_ARGB32
                                      ? QPixmap::fromImage(image, Qt::NoFormatConversion)
                                      : QPixmap::fromImage(image));
            images_ = {};
        }
        return *drawn_;
    }

    mutable QFuture<QList<QImage>> images_;
    mutable std::optional<QIcon> drawn_;
};

// Fusion, with the few icons a new window asks for read as the PNGs they are. Qt's styles read
// their icon files through readers that guess each file's format, and guessing loads every image
// plugin installed (several libraries, milliseconds before the first window shows). The same files
// at the same sizes; every other icon, and these where the files are missing, are Fusion's own.
class AppStyle : public QProxyStyle {
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // Fusion reads the icon theme for many of its icons, and so does the file icon below.
        themeIcons::waitForRead();
        const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        QIcon icon;
        switch (which) {
        case SP_ToolBarHorizontalExtensionButton:
            if (!rightToLeft) icon = read(QStringLiteral("toolbar-ext-h-%1.png"), {8, 16, 32});
            break;
        case SP_ToolBarVerticalExtensionButton:
            icon = read(QStringLiteral("toolbar-ext-v-%1.png"), {5, 10, 20});
            break;
        case SP_FileIcon:
            // The theme's own comes first, as in Fusion.
            if (QIcon::fromTheme(QStringLiteral("text-x-generic")).isNull())
                icon = read(QStringLiteral("file-%1.png"), {16, 32, 128});
            break;
        default:
            break;
        }
        return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
    }

    QPixmap standardPixmap(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        themeIcons::waitForRead();
        const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        if (which == SP_LineEditClearButton && !rightToLeft)
            if (const QImage image = read(QStringLiteral("cleartext-16.png")); !image.isNull())
                return QPixmap::fromImage(image);
        return QProxyStyle::standardPixmap(which, option, widget);
    }

private:
    // Each file is decoded once, not again for every window: they are the style's own resources.
    static QImage read(const QString& file)
    {
        static QHash<QString, QImage> decoded;
        if (auto found = decoded.constFind(file); found != decoded.constEnd()) return *found;
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + file, "png");
        reader.setAutoDetectImageFormat(false);
        return decoded[file] = reader.read();
    }

    static QIcon read(const QString& pattern, std::initializer_list<int> sizes)
    {
        QIcon icon;
        for (const int size : sizes) {
            const QImage image = read(pattern.arg(size));
            if (image.isNull()) return {};
            icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
};

} // namespace

QIcon applicationIcon()
{
    registerIcon();
    return QIcon(new ApplicationIconEngine);
}

void applyDarkAppearance()
{
    QApplication::setStyle(new AppStyle);
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2d), base(0x1e, 0x1e, 0x20), text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x84), highlight(0x2f, 0x6f, 0xd6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5a, 0x9c, 0xf8));
    p.setColor(QPalette::LinkVisited, QColor(0xa0, 0x7c, 0xf0));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x52));
    QApplication::setPalette(p);
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The network module loads once the first window shows, never in its way.
    networkModule::holdUntilLoadInBackground();
    applyDarkAppearance();
    // The window manager shows it beside each window's title and in the task switcher.
    QApplication::setWindowIcon(applicationIcon());
    // Before any window: a key held at the desk acts once wherever the app asks it to.
    installHeldKeys();
}

void AppDelegate::applicationDidFinishLaunching(const WindowServices& services)
{
    // The services below live on the main thread; reaching here from another is a broken contract.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("applicationDidFinishLaunching outside the main thread");
    services.output.start();
    DialogShowKeys::install(services.output);
    services.updates.start();
}

void AppDelegate::applicationDidShowFirstWindow(const WindowServices& services)
{
    services.translationSetup.loadOnce();
    // The phone server, translation and updates find it loaded when they are first used.
    networkModule::loadInBackground();
}

} // namespace lumetra
