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
        std::vector<std::string> reads;
        State state;
    };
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
    EXPECT_EQ(head, get);
}

} // namespace
} // namespace lumetra
