// A damaged script as the operator imports it: NUL and the other control characters it carries are
// dropped, never shown as boxes in the titles; tabs and line ends keep their meaning.
#include "app/project/LumetraDocument.h"
#include "app/services/ApplicationServices.h"
#include "app/window/ImportFlows.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace lumetra {
namespace {

// Any control character but tab, LF and CR.
bool hasStrayControl(std::u16string_view text)
{
    for (const char16_t c : text)
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F)) return true;
    return false;
}

struct DamagedFile {
    const char* name;
    QByteArray bytes;
};

TEST(ImportedControls, AreDroppedFromTheScriptAndItsTitles)
{
    using namespace Qt::StringLiterals;
    // Each file: ANNA says "Hello there." and BEN "Good night.", with controls strewn about.
    const QByteArray utf8 = "ANNA\n\0Hel\x01lo \x1Fthere\x7F.\x08\n\nBEN\nGood\x1B night.\x0C\n"_ba;
    QByteArray utf16 = "\xFF\xFE"_ba;
    for (const QChar c : QString::fromLatin1(utf8)) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    const std::vector<DamagedFile> files = {
        {"play.txt", utf8},
        {"play16.txt", utf16},
        {"latin.txt", "ANNA\n\x81Hel\x01lo \x1Fthere.\x9D\n\nBEN\nGood\x00 night.\n"_ba},
        {"play.rtf", R"({\rtf1\ansi\deff0 {\fonttbl{\f0 Times;}}
\pard ANNA: H\'00el\'01lo \'1fthere.\par
\pard BEN: Good\u27? night.\par
})"_ba},
    };
    QTemporaryDir dir;
    ApplicationServices services;
    for (const DamagedFile& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QLatin1String(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        LumetraDocument document;
        WindowController window(document, services.window());
        window.appeared();
        window.imports().importScriptFile(path, QLatin1String(file.name));
        ASSERT_TRUE(testing::waitUntil([&] { return !window.state().working; }));
        EXPECT_EQ(window.state().importError, std::nullopt);
        const Project& project = window.project();
        EXPECT_FALSE(hasStrayControl(project.scriptText.str()));
        std::vector<std::u16string> said;
        for (const TitleItem& title : project.titles)
            for (const PackedLine line : title.lines) said.push_back(line.str());
        EXPECT_EQ(said, (std::vector<std::u16string>{u"Hello there.", u"Good night."}));
        window.windowClosed();
    }
}

} // namespace
} // namespace lumetra
