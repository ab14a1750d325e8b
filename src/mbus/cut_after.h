#pragma once
// How many telegrams (frames) are read from one wired meter. The scan
// window counts frames ("Cut After 3": at most three telegrams); M_Bus.xml
// stores frames - 1 in `Cut_After` (0..249), the editor lists it as "1" to
// "250" frames and the device gets the frame count. An absent or unreadable
// `Cut_After` means the most frames, as the device has always read it.

#include <algorithm>

namespace vireon {

constexpr int kMaxMeterFrames = 250;
constexpr int kCutAfterWhenAbsent = kMaxMeterFrames - 1;

// The stored value for a frame count; a count below 1 reads one telegram
// (the scan stops after the first), one above 250 reads 250.
constexpr int stored_cut_after(int frames) {
    return std::clamp(frames, 1, kMaxMeterFrames) - 1;
}

// The frame count of a stored value.
constexpr int frames_of_cut_after(int stored) {
    return stored + 1;
}

}  // namespace vireon
