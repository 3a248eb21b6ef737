/*
 * Drives HeldNotes, the list of held keys, one call at a time and checks the Action each call
 * returns: noteOn takes a key, a velocity and the legato switch, and noteOff takes the released
 * key and the note sounding now. The tests pin last-note priority and the replay of the key a
 * release uncovers. They also cover duplicate, covered and unknown keys, and check that all 128
 * MIDI keys fit in the notes storage without it moving.
 */
#include "processor/HeldNotes.h"

#include <gtest/gtest.h>

using Kind = HeldNotes::Action::Kind;

TEST (HeldNotes, LastNotePriorityWithRetriggerOfTheUncoveredKey)
{
    // note on 60, note on 64, note off 64, note off 60 with the legato switch on and off.
    for (const bool legatoSwitch : { false, true })
    {
        SCOPED_TRACE (legatoSwitch);
        HeldNotes held;

        auto a = held.noteOn (60, 0.5f, legatoSwitch);
        EXPECT_EQ (a.kind, Kind::play);
        EXPECT_EQ (a.note, 60);
        EXPECT_FLOAT_EQ (a.velocity, 0.5f);
        EXPECT_FALSE (a.legato); // nothing was held before

        a = held.noteOn (64, 0.25f, legatoSwitch);
        EXPECT_EQ (a.note, 64);
        EXPECT_EQ (a.legato, legatoSwitch);

        // The second argument is the note sounding now. Releasing the top key uncovers 60, which
        // plays again at velocity 1.0, not the 0.5 it was pressed with.
        a = held.noteOff (64, 64);
        EXPECT_EQ (a.kind, Kind::play);
        EXPECT_EQ (a.note, 60);
        EXPECT_FLOAT_EQ (a.velocity, 1.0f);
        EXPECT_TRUE (a.legato); // always a legato change, whatever the switch

        a = held.noteOff (60, 60);
        EXPECT_EQ (a.kind, Kind::release);
        EXPECT_TRUE (held.empty());
    }
}

TEST (HeldNotes, EdgeCases)
{
    // sounding goes to noteOff as its second argument. expectNote is checked for play and none,
    // but not for release.
    struct Step { bool on; int note; int sounding; Kind expect; int expectNote; };
    struct Case { const char* name; std::vector<Step> steps; };

    const Case cases[] {
        { "same key twice is held once",
          { { true, 60, -1, Kind::play, 60 }, { true, 60, 60, Kind::play, 60 }, { false, 60, 60, Kind::release, -1 } } },
        { "releasing a covered key changes nothing audible",
          { { true, 60, -1, Kind::play, 60 }, { true, 64, 60, Kind::play, 64 }, { false, 60, 64, Kind::none, 64 } } },
        { "a note-off for a key never held still releases an empty list",
          { { false, 61, -1, Kind::release, -1 } } },
        { "re-pressing an older key moves it to the top",
          { { true, 60, -1, Kind::play, 60 }, { true, 64, 60, Kind::play, 64 }, { true, 60, 64, Kind::play, 60 },
            { false, 60, 60, Kind::play, 64 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldNotes held;
        for (const auto& s : c.steps)
        {
            // Every press here uses velocity 1.0 with the legato switch off, so only kind and note
            // tell the cases apart.
            const auto a = s.on ? held.noteOn (s.note, 1.0f, false) : held.noteOff (s.note, s.sounding);
            EXPECT_EQ (a.kind, s.expect);
            if (s.expect != Kind::release)
            {
                EXPECT_EQ (a.note, s.expectNote);
            }
        }
    }
}

TEST (HeldNotes, AllNotesFitWithoutGrowing)
{
    HeldNotes held;
    // The pointer is taken before any key goes down. If the 128 noteOn calls made the storage
    // grow, the pointer read after them would differ.
    const auto* storage = held.notes.data();
    for (int n = 0; n < 128; ++n)
        held.noteOn (n, 1.0f, false);
    EXPECT_EQ (held.size(), 128);
    EXPECT_EQ (held.notes.data(), storage);
}
