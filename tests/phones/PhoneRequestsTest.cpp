/*
 * Checks the two steps a phone's request goes through: RequestHead gathers the bytes read until
 * the head is complete or refused, and routeRequest turns a head into a route or a ready response.
 * Both tests are tables whose rows run independently, each naming its input in the failure
 * message. The first varies how the bytes are split and what they hold, the second only the mark
 * on a command.
 */
#include "app/phones/PhoneRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace {

using State = RequestHead::State;

// Feeds the reads in order; the state after the last one.
State afterReads(const std::vector<std::string>& reads, std::string* head = nullptr)
{
    RequestHead reader(16384);
    // Reads go on being appended after the state is settled, so a complete or refused head must
    // also stay so when more bytes follow.
    for (const auto& piece : reads) reader.append(piece);
    if (head) *head = std::string(reader.head());
    return reader.state();
}

TEST(RequestHead, CompleteRefusedOrWaiting)
{
    const std::string get = "GET /events HTTP/1.1\r\nHost: 10.0.0.5:8080\r\n\r\n";
    std::vector<std::string> bytewise;
    for (char c : get) bytewise.emplace_back(1, c);
    struct Case {
        const char* name;
        // A read with a zero byte needs its length given, since a string made from a plain literal
        // would stop at that byte.
        std::vector<std::string> reads;
        State state;
    };
    // The limit is 16384 bytes, but an end arriving in the read that crosses it still counts: 8019
    // + 8000 = 16019 bytes are waiting, and the last 1004 make 17023, complete. Without an end,
    // 8195 + 8192 = 16387 is refused.
    const Case cases[] = {
        {"a head in one read", {get}, State::complete},
        {"a head one byte at a time", bytewise, State::complete},
        {"the end split over two reads", {get.substr(0, get.size() - 3), get.substr(get.size() - 3)}, State::complete},
        {"a binary body after the head", {get + std::string("\x00\x01\xff", 3)}, State::complete},
        {"half a head", {"GET / HTTP/1.1\r\nHost: "}, State::reading},
        {"a method so far", {"GE"}, State::reading},
        {"the end in the read that passes the limit",
         {"GET / HTTP/1.1\r\nX: " + std::string(8000, 'a'), std::string(8000, 'b'), std::string(1000, 'c') + "\r\n\r\n"},
         State::complete},
        {"past the limit without an end", {"GET /" + std::string(8190, 'a'), std::string(8192, 'a'), "a"}, State::refused},
        {"not UTF-8", {"GET /caf\xc3 HTTP/1.1\r\n\r\n"}, State::refused},
        {"a TLS greeting", {std::string("\x16\x03\x01\x02\x00", 5)}, State::refused},
        {"a control byte in a field", {"GET / HTTP/1.1\r\nX: a\x01"}, State::refused},
        {"a target without its slash", {"GET index.html HTTP/1.1\r\n"}, State::refused},
        {"an empty line first", {"\r\nGET / HTTP/1.1\r\n\r\n"}, State::refused},
        {"a first word longer than any method", {std::string(40, 'A')}, State::refused},
    };
    for (const Case& c : cases) EXPECT_EQ(afterReads(c.reads), c.state) << c.name;

    std::string head;
    afterReads({get + "body"}, &head);
    // The head includes its closing blank line and stops there; the four bytes of "body" are not
    // part of it.
    EXPECT_EQ(head, get);
}

// A command's mark is what it was issued against: plain decimal numbers, anything else refused.
TEST(PhoneRoutes, CommandsCarryTheirMark)
{
    // Both services are on and the key matches the requests, so the mark alone decides each case.
    const PhoneServices services{true, true, u"key"};
    // An optional holding an empty mark is not the same as no optional: the first is a command
    // sent without a mark, the second a refusal.
    const auto mark = [](std::optional<uint64_t> revision, std::optional<uint64_t> issuedAt) {
        return std::optional<CommandMark>(CommandMark{revision, issuedAt});
    };
    struct Case {
        std::string query;
        std::optional<CommandMark> mark; // none: refused as a bad mark
    };
    // Values are percent-decoded before they are checked: 0%31 becomes 01 and gives 1, while 12%20
    // ends in a space and is refused. Fifteen digits pass and sixteen do not. A name without a
    // value is refused, though leaving the name out is fine.
    const Case cases[] = {
        {"", mark(std::nullopt, std::nullopt)},
        {"&r=12", mark(12, std::nullopt)},
        {"&t=999999999999999", mark(std::nullopt, 999999999999999)},
        {"&t=4&r=3", mark(3, 4)},
        {"&r=0%31", mark(1, std::nullopt)},
        {"&r=", std::nullopt},
        {"&r", std::nullopt},
        {"&r=-1", std::nullopt},
        {"&t=1e3", std::nullopt},
        {"&t=12%20", std::nullopt},
        {"&r=1000000000000000", std::nullopt},
        {"&r=%D9%A3", std::nullopt}, // an Arabic-Indic three
    };
    for (const Case& c : cases) {
        const PhoneRoute route = routeRequest("POST /remote/command?c=go&k=key" + c.query + " HTTP/1.1\r\n\r\n", services);
        if (c.mark) {
            EXPECT_EQ(route.kind, PhoneRoute::Kind::command) << c.query;
            EXPECT_EQ(route.mark, *c.mark) << c.query;
        } else {
            // The whole response is compared, so a refusal for another reason would not pass for a
            // bad mark.
            EXPECT_EQ(route.response, plainResponse("400 Bad Request", "text/plain", "Bad mark")) << c.query;
        }
    }
}

} // namespace
} // namespace lumetra
