/*
 * Keeps one state per key code to judge each press, and rings the latest repeats so that a later
 * isRepeat can find them by code and time.
 */
#include "app/platform/KeyRepeats.h"

namespace lumetra {

bool KeyRepeats::press(std::uint32_t code, std::uint32_t time)
{
    if (code >= keys_.size()) return false;
    Key& key = keys_[code];
    const bool repeat = key.down || (key.released && key.releaseTime == time);
    key.down = true;
    key.released = false;
    if (repeat) {
        repeats_[next_] = {code, time, true};
        next_ = (next_ + 1) % repeats_.size();
    }
    return repeat;
}

void KeyRepeats::release(std::uint32_t code, std::uint32_t time)
{
    if (code >= keys_.size()) return;
    keys_[code] = {false, true, time};
}

void KeyRepeats::focusLost()
{
    // Release times stay, so a release at 500 and a press at 500 remain a repeat across the focus
    // change.
    for (Key& key : keys_) key.down = false;
}

bool KeyRepeats::isRepeat(std::uint32_t code, std::uint32_t time) const
{
    for (const Seen& seen : repeats_)
        if (seen.used && seen.code == code && seen.time == time) return true;
    return false;
}

} // namespace lumetra
