/*
 * Checks what is worked out about connected displays: an identity and a name from EDID bytes,
 * labels that tell displays apart, mirroring, window placement and built-in panels. The EDID tests
 * assemble their blocks with edid and withDescriptor, then damage or shorten some of them to see
 * that no value comes back. The other tests feed plain values through small tables.
 */
#include "app/output/Displays.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace lumetra {
namespace {

// A base EDID block with the identity fields filled in; the rest stays zero.
QByteArray edid(std::uint16_t manufacturer, std::uint16_t product, std::uint32_t serial, int size = 128)
{
    // The checksum byte stays zero as well, so a parser that verified it would reject the valid
    // cases below.
    QByteArray bytes(size, '\0');
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i) bytes[i] = char(header[i]);
    // The manufacturer is stored high byte first, unlike the product and serial below, which go
    // low byte first: 0x12345678 becomes 78 56 34 12.
    bytes[8] = char(manufacturer >> 8), bytes[9] = char(manufacturer & 0xFF);
    bytes[10] = char(product & 0xFF), bytes[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = char((serial >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(Displays, TheIdentityComesFromTheMonitorsEdid)
{
    // "DEL" packed as five-bit letters is 0x10AC.
    EXPECT_EQ(edidDisplayIdentifier(edid(0x10AC, 0xA0C5, 0x12345678)), "4268-41157-305419896");
    EXPECT_EQ(edidDisplayIdentifier(edid(0xFFFF, 0xFFFF, 0xFFFFFFFF, 256)), "65535-65535-4294967295")
        << "unsigned, and an extension block changes nothing";
    // A zero serial is kept as the last part, so the identifier still has three parts.
    EXPECT_EQ(edidDisplayIdentifier(edid(0x4C2D, 0x0F35, 0)), "19501-3893-0") << "a monitor without a serial";

    EXPECT_FALSE(edidDisplayIdentifier({})) << "no EDID";
    EXPECT_FALSE(edidDisplayIdentifier(edid(0x10AC, 1, 1).left(127))) << "cut short";
    QByteArray broken = edid(0x10AC, 1, 1);
    broken[7] = char(0xFF);
    EXPECT_FALSE(edidDisplayIdentifier(broken)) << "no EDID header";
}

// A display descriptor at byte 54 + 18 × slot: three zero bytes, the tag, a zero, 13 bytes of text.
QByteArray withDescriptor(QByteArray bytes, int slot, unsigned char tag, const QByteArray& text)
{
    // Slots run from 0 to 3; slot 3 starts at 108 and ends at 125, within the 128-byte block.
    const int at = 54 + 18 * slot;
    bytes[at + 3] = char(tag);
    QByteArray padded = text.left(13);
    // Text shorter than 13 bytes ends with a line feed and is then filled with spaces: "PJ-500"
    // gets the line feed and six spaces. Text of 13 bytes has no room for one.
    if (padded.size() < 13) padded += '\n';
    padded = padded.leftJustified(13, ' ');
    bytes.replace(at + 5, 13, padded);
    return bytes;
}

TEST(Displays, TheMonitorsNameComesFromItsEdid)
{
    const QByteArray base = edid(0x10AC, 1, 1);
    QByteArray timing = withDescriptor(base, 0, 0xFC, "NOT A NAME");
    timing[54] = char(0x3A); // a detailed timing: its bytes only look like a name
    EXPECT_EQ(edidMonitorName(withDescriptor(withDescriptor(base, 1, 0xFF, "SN123"), 3, 0xFC, "PJ-500")), "PJ-500")
        << "the name's slot, not the serial's";
    EXPECT_EQ(edidMonitorName(withDescriptor(base, 0, 0xFC, "THIRTEEN CHRS")), "THIRTEEN CHRS") << "no line feed";
    EXPECT_EQ(edidMonitorName(withDescriptor(base, 2, 0xFC, " Stage Left ")), "Stage Left");
    EXPECT_FALSE(edidMonitorName(withDescriptor(base, 2, 0xFE, "ALPHA")));
    EXPECT_FALSE(edidMonitorName(withDescriptor(base, 0, 0xFC, "")));
    EXPECT_FALSE(edidMonitorName(timing));
    // Slot 0 lies wholly within the first 100 bytes, yet an incomplete block gives no name.
    EXPECT_FALSE(edidMonitorName(withDescriptor(base, 0, 0xFC, "PJ").left(100))) << "cut short";
}

TEST(Displays, TwoDisplaysCanBeToldApart)
{
    const struct {
        // Monitor name, connector and, where given, the X screen number. A missing or blank name
        // falls back to the connector, and a blank connector to "External Display". The connector
        // is added when names clash, and the screen number when that still leaves two alike.
        std::vector<DisplayNaming> displays;
        std::vector<QString> names;
    } cases[] = {
        {{{"PJ-500", "HDMI-1"}, {std::nullopt, "DP-2"}}, {"PJ-500", "DP-2"}},
        {{{std::nullopt, "HDMI-1"}, {std::nullopt, "DP-2"}}, {"HDMI-1", "DP-2"}},
        {{{"PJ-500", "HDMI-1"}, {"PJ-500", "DP-2"}, {"LED", "DP-3"}}, {"PJ-500 (HDMI-1)", "PJ-500 (DP-2)", "LED"}},
        {{{"  ", "DP-1"}, {"", "DP-2"}}, {"DP-1", "DP-2"}},
        {{{std::nullopt, ""}}, {"External Display"}},
        // Separate X screens, each with an output of the same name.
        {{{std::nullopt, "screen", 0}, {std::nullopt, "screen", 1}}, {"screen (X screen 0)", "screen (X screen 1)"}},
        {{{"PJ-500", "HDMI-1", 0}, {"PJ-500", "HDMI-1", 1}, {"PJ-500", "DP-2", 0}},
         {"PJ-500 (HDMI-1, X screen 0)", "PJ-500 (HDMI-1, X screen 1)", "PJ-500 (DP-2)"}},
        {{{"PJ-500", "HDMI-1", 0}, {"LED", "HDMI-1", 1}}, {"PJ-500", "LED"}},
    };
    // The first expected name labels a failure, so no row may have an empty list of names.
    for (const auto& c : cases) EXPECT_EQ(displayNames(c.displays), c.names) << c.names.front().toStdString();
}

TEST(Displays, OutputsShowingTheSameAreaMirror)
{
    // The laptop covers x from 0 to 1439 and its neighbour starts at 1440, so touching edges are
    // no overlap.
    const QRect laptop(0, 0, 1440, 900), beside(1440, 0, 1920, 1080), clone(0, 0, 1920, 1080);
    EXPECT_FALSE(anyAreasOverlap({}));
    EXPECT_FALSE(anyAreasOverlap({laptop}));
    EXPECT_FALSE(anyAreasOverlap({laptop, beside})) << "side by side";
    EXPECT_TRUE(anyAreasOverlap({laptop, laptop})) << "the same picture";
    // The first two areas do not overlap, so comparing just that pair would miss the clone.
    EXPECT_TRUE(anyAreasOverlap({beside, laptop, clone})) << "a clone at another resolution";
}

TEST(Displays, AWindowIsCentredOnTheVisibleAreaAndShrunkToFitIt)
{
    // The frame's own position plays no part. 800 × 600 lands at x = (1600 − 800) / 2 = 400 and y
    // = 30 + (870 − 600) / 2 = 165. Each side is cut on its own, so 1000 × 1200 keeps its width.
    const QRect visible(0, 30, 1600, 870);
    const struct {
        QRect frame;
        QRect expected;
    } cases[] = {
        {{1700, 100, 800, 600}, {400, 165, 800, 600}},
        {{-500, -500, 2000, 1200}, visible},
        {{10, 10, 1000, 1200}, {300, 30, 1000, 870}},
    };
    for (const auto& c : cases) EXPECT_EQ(centredFrame(c.frame, visible), c.expected) << c.frame.x();
}

TEST(Displays, BuiltInPanelsAreKnownByTheirConnector)
{
    // Letter case and the hyphen do not matter, but "DP-2" must not pass for an "eDP" panel.
    for (const char* builtIn : {"eDP-1", "eDP1", "LVDS-1", "DSI-1", "edp-1"}) EXPECT_TRUE(isBuiltInConnector(builtIn)) << builtIn;
    for (const char* external : {"HDMI-1", "DP-2", "VGA-1", "TITLES", ""}) EXPECT_FALSE(isBuiltInConnector(external)) << external;
}

} // namespace
} // namespace lumetra
