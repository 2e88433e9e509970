/*
 * Checks the parts of the remote control that work on plain values: reading a request line,
 * mapping command names, comparing keys, and choosing the address to publish. The address choice
 * takes a list of interfaces and the name of the default-route interface, which is itself read
 * from the text of the Linux routing table. Fixed lists and tables make those cases independent of
 * the machine; the last test alone asks the real system and therefore checks just what must hold
 * everywhere.
 */
#include "engine/Network.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

using namespace lumetra;

TEST(RequestLine, ReadsMethodPathAndQuery)
{
    const auto line = RequestLine::parse("GET /remote/state?k=ab%20c&x HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->method, u"GET");
    EXPECT_EQ(line->path, u"/remote/state");
    EXPECT_EQ(line->query, (std::map<std::u16string, std::u16string>{{u"k", u"ab c"}, {u"x", u""}}));

    // The method keeps its case, repeated spaces count as one separator, and the line needs no CR
    // LF at its end.
    EXPECT_EQ(RequestLine::parse("get  /events  HTTP/1.1"), (RequestLine{u"get", u"/events", {}}));
    // Escapes are decoded in the query but not in the path, so a path is compared in the form in
    // which it was sent.
    EXPECT_EQ(RequestLine::parse("GET /a%20b HTTP/1.1")->path, u"/a%20b");
}

TEST(RequestLine, RefusesLinesWithoutAPathTarget)
{
    for (const char* head : {"GET", "GET events HTTP/1.1", "", "   ", "\r\nGET / HTTP/1.1", "GET\r\n/ HTTP/1.1"})
        EXPECT_EQ(RequestLine::parse(head), std::nullopt) << head;
    // Only CR LF ends the line: with LF alone the whole head is one line.
    const auto line = RequestLine::parse("GET /a?x=1\nHost: h\n");
    ASSERT_TRUE(line);
    // The target runs to the next space, so the line feed and "Host:" end up in the value of x.
    EXPECT_EQ(line->query.at(u"x"), u"1\nHost:");
}

TEST(RequestLine, DecodesQueryPiecesOneByOne)
{
    using Query = std::map<std::u16string, std::u16string>;
    struct Case {
        const char* target;
        std::u16string path;
        Query query;
    };
    // The query starts at the first "?", and a piece is divided at its first "=", so later ones
    // belong to the value. Splitting comes before decoding. The last of several equal keys wins,
    // empty pieces are skipped, "+" is no space, and an incomplete or invalid escape stays as
    // written.
    const Case cases[] = {
        {"/?k=1&k=2", u"/", {{u"k", u"2"}}},
        {"/?k=%zz&j=%4", u"/", {{u"k", u"%zz"}, {u"j", u"%4"}}},
        {"/?a+b=c+d", u"/", {{u"a+b", u"c+d"}}},
        {"/?=v&&", u"/", {{u"", u"v"}}},
        {"/a?b?c", u"/a", {{u"b?c", u""}}},
        {"/?k=a=b", u"/", {{u"k", u"a=b"}}},
        {"/?n=%C3%A9%e2%82%ac", u"/", {{u"n", u"\u00E9\u20AC"}}},
        {"/?n=%C3&m=%FF%FE", u"/", {{u"n", u"%C3"}, {u"m", u"%FF%FE"}}}, // not UTF-8: kept as sent
        {"/?%6B=%41", u"/", {{u"k", u"A"}}},
    };
    for (const auto& c : cases) {
        const auto line = RequestLine::parse(std::string("GET ") + c.target + " HTTP/1.1");
        ASSERT_TRUE(line) << c.target;
        EXPECT_EQ(line->path, c.path) << c.target;
        EXPECT_EQ(line->query, c.query) << c.target;
    }
}

TEST(RemoteCommand, ExactRawValues)
{
    for (RemoteCommand c : allRemoteCommands) EXPECT_EQ(remoteCommandFromRaw(rawValue(c)), c);
    EXPECT_EQ(rawValue(RemoteCommand::blackout), u"blackout");
    EXPECT_EQ(remoteCommandFromRaw(u"go"), RemoteCommand::go);
    // Names are matched exactly: neither a capital letter nor a trailing space is forgiven.
    for (const auto* raw : {u"Go", u"pause", u"", u"go "}) EXPECT_EQ(remoteCommandFromRaw(raw), std::nullopt);
}

TEST(ConstantTimeEquals, ComparesWholeKeys)
{
    EXPECT_FALSE(constantTimeEquals(std::nullopt, u"key"));
    // Two empty keys do not match, so a key that was never set cannot be met by sending an empty
    // one.
    EXPECT_FALSE(constantTimeEquals(u"", u""));
    EXPECT_FALSE(constantTimeEquals(u"key", u""));
    EXPECT_TRUE(constantTimeEquals(u"k\u00E9y", u"k\u00E9y"));
    EXPECT_FALSE(constantTimeEquals(u"keyA", u"keyB"));
    EXPECT_FALSE(constantTimeEquals(u"key", u"keys"));
}

namespace {
InterfaceAddress lan(const char16_t* name, const char16_t* address)
{
    // An interface that is up, is no loopback and has type 1; the tunnel case below differs in
    // that last number.
    return {name, true, false, 1, address};
}
} // namespace

TEST(PreferredLANAddress, PrefersPrivateAddressOnTheDefaultRoute)
{
    // A private address on the default route comes first, then another private address, then the
    // rest. Without a default route the order of the list decides between equals, as the next line
    // shows.
    EXPECT_EQ(preferredLANAddress({lan(u"en1", u"192.168.1.5"), lan(u"en0", u"10.0.0.2")}, u"en0"), u"10.0.0.2");
    EXPECT_EQ(preferredLANAddress({lan(u"en1", u"192.168.1.5"), lan(u"en0", u"10.0.0.2")}, u""), u"192.168.1.5");
    EXPECT_EQ(preferredLANAddress({lan(u"en0", u"169.254.3.4"), lan(u"en1", u"172.20.1.1")}, u"en0"), u"172.20.1.1");
    EXPECT_EQ(preferredLANAddress({lan(u"en1", u"8.8.8.8"), lan(u"en0", u"172.32.0.1")}, u"en0"), u"172.32.0.1");
    EXPECT_EQ(preferredLANAddress({lan(u"en1", u"8.8.8.8"), lan(u"en0", u"172.32.0.1")}, u""), u"8.8.8.8");
    EXPECT_EQ(preferredLANAddress({lan(u"eth0", u"172.15.0.1"), lan(u"wlp2s0", u"172.31.9.9")}, u"eth0"), u"172.31.9.9");
    EXPECT_EQ(preferredLANAddress({lan(u"wlan0", u"192.168.0.7"), lan(u"enp3s0", u"10.1.1.1")}, u"wlan0"), u"192.168.0.7");
    EXPECT_EQ(preferredLANAddress({}, u"eth0"), std::nullopt);
}

TEST(PreferredLANAddress, SkipsVirtualDownAndLoopbackInterfaces)
{
    const InterfaceAddress down{u"eth0", false, false, 1, u"192.168.1.2"};
    const InterfaceAddress loopback{u"en0", true, true, 1, u"10.0.0.1"};
    // The name looks like that of an ordinary network card, so it is the type that must rule this
    // one out.
    const InterfaceAddress tunnel{u"enx0", true, false, 65534, u"10.8.0.2"};
    for (const auto& list : std::vector<std::vector<InterfaceAddress>>{
             {lan(u"bridge0", u"192.168.2.1")}, {lan(u"docker0", u"172.17.0.1")}, {lan(u"veth12ab", u"10.0.0.3")},
             {lan(u"br-1f2e", u"172.18.0.1")}, {lan(u"virbr0", u"192.168.122.1")}, {down}, {loopback}, {tunnel},
             {lan(u"eth0", u"127.0.0.1")}}) {
        EXPECT_EQ(preferredLANAddress(list, u"eth0"), std::nullopt) << utf8(list[0].name);
    }
    // The container bridge is skipped although its address is private, leaving the public address
    // as the choice.
    EXPECT_EQ(preferredLANAddress({lan(u"docker0", u"172.17.0.1"), lan(u"eth0", u"8.8.4.4")}, u""), u"8.8.4.4");
}

TEST(DefaultRouteInterface, TakesTheLowestMetricDefaultRoute)
{
    // Destination 00000000 marks a default route, so the first row does not count. The tun0 row
    // has the lowest metric, but its flags 0002 lack the "up" bit 0001. Of the other two, eth0
    // with metric 100 beats wlan0 with 600.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0002\t0\t0\t1\t00000000\t0\t0\t0\n";
    EXPECT_EQ(defaultRouteInterface(table), u"eth0");
    EXPECT_EQ(defaultRouteInterface(""), u"");
    EXPECT_EQ(defaultRouteInterface("Iface\tDestination\n"), u"");
}

TEST(LocalInterfaceAddresses, ListsLoopbackAsLoopback)
{
    // Whatever the machine has, the system reader never publishes a loopback address.
    for (const auto& i : localInterfaceAddresses()) {
        if (i.address.rfind(u"127.", 0) == 0) {
            EXPECT_TRUE(i.isLoopback);
        }
    }
    const auto chosen = systemLANAddress();
    // A machine without a usable network has no address to offer, and that is no failure.
    if (chosen) {
        EXPECT_NE(chosen->rfind(u"127.", 0), 0u);
    }
}
