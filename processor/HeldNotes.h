#pragma once

#include <algorithm>
#include <vector>

// The held keys, oldest first, each at most once: last-note priority for the
// monophonic voice. It decides what the voice must do; the processor does it.
struct HeldNotes
{
    struct Action
    {
        enum Kind { none, play, release } kind = none;
        int note = -1;
        float velocity = 0.0f;
        bool legato = false;
    };

    // Room for every MIDI note, so the audio thread never grows the list.
    HeldNotes() { notes.reserve (128); }

    // A key goes down: it sounds, as a legato change when the switch is on
    // and another key was already held.
    Action noteOn (int note, float velocity, bool legatoSwitch)
    {
        const bool wasEmpty = notes.empty();
        remove (note);
        notes.push_back (note);
        return { Action::play, note, velocity, legatoSwitch && ! wasEmpty };
    }

    // A key comes up: the voice is released when no key is left, and the most
    // recent remaining key sounds again (full velocity, legato) unless it is
    // the one already sounding.
    Action noteOff (int note, int soundingNote)
    {
        remove (note);

        if (notes.empty())
            return { Action::release, -1, 0.0f, false };

        const int m = notes.back();
        if (m != soundingNote)
            return { Action::play, m, 1.0f, true };

        return { Action::none, m, 0.0f, false };
    }

    void clear() noexcept { notes.clear(); }
    bool empty() const noexcept { return notes.empty(); }
    int size() const noexcept { return (int) notes.size(); }
    int last() const noexcept { return notes.empty() ? -1 : notes.back(); }

    std::vector<int> notes;

private:
    void remove (int note) { notes.erase (std::remove (notes.begin(), notes.end(), note), notes.end()); }
};
