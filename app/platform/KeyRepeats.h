#pragma once

// Which key presses are the X server's repeats of a held key, told from the key events as the
// server sends them (key code and server time), before Qt has made them into QKeyEvents.
//
// The server repeats a held key in one of two ways. Without XKB's detectable auto-repeat, each
// repeat is a release and a press of the key carrying the same server time, so a press at the
// time of the key's last release is a repeat. With it (per client, if anyone asked for it on the
// application's connection), a repeat is a press alone, so a press of a key still down is a
// repeat. A release may go unseen while another application has the keyboard: when the focus
// leaves, every key counts as up again, so the next press of a key released over there is never
// taken for a repeat (with detectable auto-repeat a key held across the move then acts once more,
// which is the safe side: a press is never lost).
//
// Qt's own guess flags a release as half of a repeat only when it finds the next press already in
// its queue, which it often has not read yet; most repeats then reach the widgets as presses.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra {

class KeyRepeats {
public:
    // A key went down; true when this press is a repeat of a key held down.
    bool press(std::uint32_t code, std::uint32_t time);
    void release(std::uint32_t code, std::uint32_t time);
    // The keyboard went elsewhere: releases may now go unseen.
    void focusLost();
    // Whether the press of the key at that server time was found to be a repeat. The press reaches
    // the widgets some time after it was seen; the latest repeats are kept for that.
    bool isRepeat(std::uint32_t code, std::uint32_t time) const;

private:
    struct Key {
        bool down = false;
        bool released = false;
        std::uint32_t releaseTime = 0;
    };
    struct Seen {
        std::uint32_t code = 0;
        std::uint32_t time = 0;
        bool used = false;
    };
    static constexpr std::size_t keptRepeats = 64;

    std::array<Key, 256> keys_{};
    std::array<Seen, keptRepeats> repeats_{};
    std::size_t next_ = 0;
};

} // namespace lumetra
