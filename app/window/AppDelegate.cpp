#include "app/window/AppDelegate.h"

#include "app/output/DialogShowKeys.h"
#include "app/output/OutputManager.h"
#include "app/platform/HeldKeys.h"
#include "app/translation/TranslationSetup.h"
#include "app/updates/DirectDistribution.h"
#include "app/services/WindowServices.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QThread>

// Resources of a static library are registered by hand, from the global namespace.
static void registerIcon() { Q_INIT_RESOURCE(icon); }

namespace lumetra {

QIcon applicationIcon()
{
    registerIcon();
    // Drawn here rather than by Qt's SVG icon plugin, which an installation may lack.
    QSvgRenderer renderer(QStringLiteral(":/icon/lumetra.svg"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void applyDarkAppearance()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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

void AppDelegate::applicationDidShowFirstWindow(const WindowServices& services) { services.translationSetup.loadOnce(); }

} // namespace lumetra
