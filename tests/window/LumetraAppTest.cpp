#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/output/OutputManager.h"
#include "app/updates/DirectDistribution.h"
#include "app/window/DocumentWindow.h"
#include "app/window/CommandLine.h"
#include "app/window/LumetraApp.h"
#include "app/translation/SecretStore.h"
#include "app/translation/Translation.h"
#include "app/translation/TranslationClient.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSvgRenderer>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace lumetra {
namespace {

class LumetraAppTest : public testing::AppFixture {
protected:
    // An application that makes its own services, as the running one does.
    std::unique_ptr<LumetraApp> makeAppWithItsOwnServices()
    {
        LumetraApp::Options options;
        options.prompter = &prompter;
        options.recoveryFolder = dir.filePath("recovery");
        options.instanceName = dir.filePath("socket");
        options.autosaveDelayMs = -1;
        return std::make_unique<LumetraApp>(options);
    }
};

bool imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The first window loads no image plugin (several libraries before its first frame), and the icons
// the style reads for it are Fusion's, pixel for pixel.
TEST_F(LumetraAppTest, TheFirstWindowLoadsNoImagePluginAndShowsFusionsIcons)
{
    if (imagePluginsLoaded()) GTEST_SKIP() << "an earlier test in this process loaded them";
    auto app = makeAppWithItsOwnServices();
    ASSERT_TRUE(app->start({}));
    EXPECT_FALSE(imagePluginsLoaded());

    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                               QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_FileIcon,
                                               QStyle::SP_LineEditClearButton}) {
        const QIcon ours = QApplication::style()->standardIcon(which), theirs = fusion->standardIcon(which);
        EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << which;
        for (const int size : {5, 8, 10, 16, 20, 24, 32, 48, 64, 128})
            EXPECT_EQ(ours.pixmap(size).toImage(), theirs.pixmap(size).toImage()) << which << " at " << size;
        EXPECT_EQ(QApplication::style()->standardPixmap(which).toImage(), fusion->standardPixmap(which).toImage()) << which;
    }
}

bool mappedFileContains(const QByteArray& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path);
}

// A new window does not wait for the MIME database (it loads on first use): its document is a
// project, told apart without it.
TEST_F(LumetraAppTest, TheFirstWindowReadsNoMimeDatabase)
{
    if (mappedFileContains("/mime/mime.cache")) GTEST_SKIP() << "an earlier test in this process read it";
    auto app = makeAppWithItsOwnServices();
    ASSERT_TRUE(app->start({}));
    ASSERT_EQ(app->controller().documents().size(), 1u);
    EXPECT_FALSE(mappedFileContains("/mime/mime.cache"));
}

// The pixels of the empty window's document icon.
QImage documentIconOf(DocumentWindow* window)
{
    const auto* label = window->findChild<QLabel*>(QStringLiteral("documentIcon"));
    return label ? label->pixmap().toImage() : QImage();
}

// The icon theme is read on a worker while the application starts, not on the GUI thread as the
// first window is built. Seen through a theme whose index is a pipe: its reader waits for a writer,
// which the GUI thread can only be while it is free. The empty window's icon is the one Qt finds
// for the theme, and where the theme has none, the style's file icon.
TEST_F(LumetraAppTest, TheIconThemeIsReadOffTheGuiThreadWhileTheApplicationStarts)
{
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    });
    QTemporaryDir themes;
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("piped")));
    const QByteArray index = QFile::encodeName(themes.filePath(QStringLiteral("piped/index.theme")));
    ASSERT_EQ(mkfifo(index.constData(), 0600), 0);
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("piped"));

    // Opens the pipe for writing, at once when its reader waits: its reader goes on, reading nothing.
    const auto letTheReaderGo = [&] {
        const int fd = ::open(index.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    };
    // Read on the GUI thread, the index would hold it for good: a rescuer lets it go after a while,
    // and once the GUI thread has looked, lets any later reader go until the test ends.
    std::atomic<bool> guiFree = false, looked = false, rescued = false, done = false;
    std::thread rescuer([&] {
        QElapsedTimer clock;
        clock.start();
        while (!guiFree && clock.elapsed() < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!guiFree) {
            if (letTheReaderGo()) rescued = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (!done) {
            if (looked) letTheReaderGo();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto stopRescuer = qScopeGuard([&] {
        done = true;
        rescuer.join();
    });
    auto app = makeAppWithItsOwnServices();
    guiFree = true;
    bool readerWaited = false;
    QElapsedTimer clock;
    clock.start();
    while (!(readerWaited = letTheReaderGo()) && clock.elapsed() < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    looked = true;
    EXPECT_TRUE(readerWaited) << "nothing read the theme while the GUI thread was free";
    EXPECT_FALSE(rescued);

    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents().front());
    ASSERT_NE(window, nullptr);
    const auto plainIcon = [&] {
        return QIcon::fromTheme(QStringLiteral("text-x-generic"), window->style()->standardIcon(QStyle::SP_FileIcon))
            .pixmap(48, 48)
            .toImage();
    };
    EXPECT_EQ(documentIconOf(window), plainIcon()) << "the style's file icon, the piped theme having none";

    // A theme that has the icon: a later window shows the theme's.
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("plain/48x48/mimetypes")));
    QFile theme(themes.filePath(QStringLiteral("plain/index.theme")));
    ASSERT_TRUE(theme.open(QIODevice::WriteOnly));
    theme.write("[Icon Theme]\nName=plain\nDirectories=48x48/mimetypes\n\n[48x48/mimetypes]\nSize=48\nType=Fixed\n");
    theme.close();
    QImage drawn(48, 48, QImage::Format_ARGB32);
    drawn.fill(QColor(0x20, 0x90, 0x40));
    ASSERT_TRUE(drawn.save(themes.filePath(QStringLiteral("plain/48x48/mimetypes/text-x-generic.png"))));
    QIcon::setThemeName(QStringLiteral("plain"));
    app->controller().newDocument();
    DocumentWindow* later = app->windowOf(app->controller().documents().back());
    ASSERT_NE(later, nullptr);
    const QImage shown = documentIconOf(later);
    EXPECT_EQ(shown, plainIcon());
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), drawn);
}

// The application's icon goes to the window system as it takes it (not premultiplied): Qt converts
// none of its sizes as a window is made. The pixels, and the icon painted, are the SVG's as drawn.
TEST_F(LumetraAppTest, TheApplicationIconIsHandedOverAsTheWindowSystemTakesIt)
{
    auto app = makeAppWithItsOwnServices();
    ASSERT_TRUE(app->start({}));
    const QIcon icon = QApplication::windowIcon();
    QSvgRenderer renderer(QStringLiteral(":/icon/lumetra.svg"));
    ASSERT_TRUE(renderer.isValid());
    ASSERT_EQ(icon.availableSizes().size(), 7);
    for (const QSize size : icon.availableSizes()) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QImage given = icon.pixmap(size).toImage();
        EXPECT_EQ(given.format(), QImage::Format_ARGB32) << size.width();
        EXPECT_EQ(given.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32)) << size.width();
        // Painted over a backdrop, as a dialog would.
        const auto paintedOver = [&](const QPixmap& pixmap) {
            QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
            backdrop.fill(QColor(0x2b, 0x2b, 0x2d));
            QPainter p(&backdrop);
            p.drawPixmap(0, 0, pixmap);
            p.end();
            return backdrop;
        };
        EXPECT_EQ(paintedOver(icon.pixmap(size)), paintedOver(QPixmap::fromImage(drawn))) << size.width();
    }
}

TEST_F(LumetraAppTest, StartsDarkWithServicesAndOneUntitledWindow)
{
    auto app = makeAppWithItsOwnServices();
    ASSERT_TRUE(app->start({}));
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    EXPECT_EQ((style ? style->baseStyle() : QApplication::style())->name().toLower(), "fusion");
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    EXPECT_NE(&app->services().output, &services.output());
    EXPECT_TRUE(app->services().output.isStarted());
    EXPECT_TRUE(app->services().updates.isStarted());
    EXPECT_TRUE(app->instance().isListening());

    ASSERT_EQ(app->controller().documents().size(), 1u);
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->minimumSize(), QSize(760, 480));
    // The window manager shows the application's own icon, not a generic one.
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(48, 48)));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(760, 480));
}

// A window closed as the application goes, its delete still deferred, goes with the application
// and before the services it works over.
TEST_F(LumetraAppTest, AWindowClosedAsTheApplicationGoesGoesBeforeItsServices)
{
    auto app = makeAppWithItsOwnServices();
    ASSERT_TRUE(app->start({}));
    app->controller().newDocument();
    Document* second = app->controller().documents().back();
    QPointer<DocumentWindow> window = app->windowOf(second);
    ASSERT_TRUE(window);
    ASSERT_TRUE(app->controller().close(second));
    ASSERT_TRUE(window) << "its delete waits for the event loop";
    app.reset();
    EXPECT_FALSE(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The keyring answers one round trip per service: the first window does not wait for it, and the
// services with a key are known as soon as that window is on screen.
TEST_F(LumetraAppTest, TranslationKeysAreReadOnceTheFirstWindowIsOnScreen)
{
    MemorySecretStore keys;
    ASSERT_FALSE(storeTranslationKey(keys, "claude", QStringLiteral("key")));
    TranslationClient client;
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{keys, client, onDevice};
    const WindowServices& shared = services.window();
    {
        auto app = makeApp(WindowServices{shared.output, shared.phones, shared.preferences, shared.translator, setup,
                                          client, keys, shared.updates, shared.profiles, shared.spelling});
        ASSERT_TRUE(app->start({}));
        EXPECT_EQ(keys.reads, 0);
        ASSERT_TRUE(testing::waitUntil([&] { return !setup.configured().empty(); }, 5000));
        EXPECT_EQ(setup.configured(), std::vector{TranslationService::claude});
        const int reads = keys.reads;
        // A second window reads nothing again.
        app->controller().newDocument();
        testing::waitUntil([] { return false; }, 200);
        EXPECT_EQ(keys.reads, reads);
    }
}

TEST_F(LumetraAppTest, WindowTitleShowsTheNameAndEditedState)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    auto* doc = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(doc);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("\u2068Untitled\u2069[*] — Lumetra"));
    EXPECT_FALSE(window->isWindowModified());
    Project edited = doc->project();
    edited.scriptName = u"x";
    doc->setProject(std::move(edited), "Typing");
    EXPECT_TRUE(window->isWindowModified());

    // Closing the window asks; cancelling keeps it, Save writes and closes it.
    prompter.saveAnswers = {DocumentPrompter::SaveAnswer::cancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    prompter.saveAnswers = {DocumentPrompter::SaveAnswer::save};
    prompter.savePaths = {dir.filePath("act one")};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(app->controller().documents().empty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("act one.lumetra")));
}

TEST_F(LumetraAppTest, MenusFollowThePublishedRecords)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);

    QStringList menus;
    for (QAction* menu : window->menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Show", "Window", "Help"}));

    for (Command c : {Command::findNext, Command::editMode, Command::go, Command::toggleBlackout})
        EXPECT_FALSE(window->commandAction(c)->isEnabled());
    EXPECT_TRUE(window->commandAction(Command::importScript)->isEnabled()) << "the window's own record";
    EXPECT_TRUE(window->commandAction(Command::find)->isEnabled()) << "Edit mode, Titles pane";

    int modeSwitches = 0;
    FocusedValues values;
    values.windowActions = WindowActions{};
    values.windowActions->canSwitchMode = true;
    values.windowActions->setMode = [&](Mode) { ++modeSwitches; };
    values.showActions = ShowActions{};
    values.showActions->isBlackout = true;
    window->setFocusedValues(values);
    EXPECT_TRUE(window->commandAction(Command::editMode)->isChecked());
    EXPECT_FALSE(window->commandAction(Command::showMode)->isChecked());
    EXPECT_EQ(window->commandAction(Command::showMode)->shortcut(), QKeySequence("Ctrl+2"));
    EXPECT_EQ(window->commandAction(Command::toggleBlackout)->text(), "Restore");
    EXPECT_TRUE(window->commandAction(Command::go)->isEnabled());

    window->commandAction(Command::editMode)->trigger(); // ticked: no switch
    EXPECT_EQ(modeSwitches, 0);
    EXPECT_TRUE(window->commandAction(Command::editMode)->isChecked()) << "the tick follows the record";
    window->commandAction(Command::showMode)->trigger();
    EXPECT_EQ(modeSwitches, 1);
}

TEST_F(LumetraAppTest, SettingsAndShortcutsAreSingleWindows)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->showSettings();
    QWidget* settings = app->settingsWindow();
    app->showSettings();
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_EQ(settings->windowTitle(), "Settings");
    EXPECT_EQ(settings->size(), QSize(640, 600));

    app->showShortcuts();
    QWidget* shortcuts = app->shortcutsWindow();
    app->showShortcuts();
    EXPECT_EQ(app->shortcutsWindow(), shortcuts);
    EXPECT_EQ(shortcuts->objectName(), "shortcuts");
    EXPECT_EQ(shortcuts->windowTitle(), "Keyboard Shortcuts");
    EXPECT_EQ(shortcuts->minimumSize(), shortcuts->maximumSize()) << "sized to its content";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(shortcuts->frameGeometry().top(), area.top());
    EXPECT_EQ(shortcuts->frameGeometry().right(), area.right());
}

TEST_F(LumetraAppTest, ALaterLaunchOpensItsFileInTheRunningApp)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    const QString file = dir.filePath("Hamlet.lumetra");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(encodeProject(Project())));
    }
    // The later launch, as a second process would run it.
    auto handed = std::async(std::launch::async, [&] { return SingleInstance(dir.filePath("socket")).handOver({file}); });
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    EXPECT_TRUE(handed.get());
    QElapsedTimer clock;
    clock.start();
    while (app->controller().documents().size() < 2 && clock.elapsed() < 3000) QCoreApplication::processEvents();
    ASSERT_EQ(app->controller().documents().size(), 2u);
    EXPECT_EQ(app->controller().documents()[1]->displayName(), "Hamlet.lumetra");
    EXPECT_NE(app->windowOf(app->controller().documents()[1]), nullptr);
}

// Files and options as the command line gives them; what follows "--" is a file whatever its name.
TEST(CommandLine, ReadsFilesAndOptionsAndRefusesWhatItDoesNotKnow)
{
    using Action = CommandLine::Action;
    struct Case {
        QStringList arguments;
        Action action;
        QStringList files;
        bool checkStart;
    };
    const Case cases[] = {
        {{}, Action::run, {}, false},
        {{"a.lumetra", "b play.fountain"}, Action::run, {"a.lumetra", "b play.fountain"}, false},
        {{"--check-start", "a.lumetra"}, Action::run, {"a.lumetra"}, true},
        {{"--", "-odd name.txt", "--help"}, Action::run, {"-odd name.txt", "--help"}, false},
        {{"a.lumetra", "--version"}, Action::version, {"a.lumetra"}, false},
        {{"--version", "-h"}, Action::help, {}, false},
        {{"--help", "--version"}, Action::help, {}, false},
        {{"--version", "--verbose"}, Action::error, {}, false},
        {{"-platform", "offscreen"}, Action::error, {}, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.files, c.files) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.checkStart, c.checkStart) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.error.isEmpty(), c.action != Action::error);
    }
}

} // namespace
} // namespace lumetra
