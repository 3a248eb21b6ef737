// The voice's oscillators: their steps one at a time and in stretches, the retrigger fade, the
// controls they take, and the copy of the left side over the right.

#include "engine/VoiceEngine.h"
#include "engine/VoiceEngineDetail.h"

#include <algorithm>

using namespace voicedetail;

// Each oscillator 1 is the sync partner of the oscillator 2 of its side.
void VoiceEngine::pairSyncPartners (std::array<PdOscillator, 4>& oscs) noexcept
{
    oscs[0].syncMaster = &oscs[2];
    oscs[2].syncMaster = &oscs[0];
    oscs[1].syncMaster = &oscs[3];
    oscs[3].syncMaster = &oscs[1];
}

void VoiceEngine::copyLeftOscillatorsToRight (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                              SubOscillator& right) noexcept
{
    // Whole blocks, so that no state can be missed; only what makes each oscillator itself stays:
    // its drift generator (which stands still while the sides share) and its sync partner.
    for (size_t r : { size_t { 1 }, size_t { 3 } })
    {
        auto& to = oscs[r];
        const auto driftState = to.driftState;
        const auto driftSmoothed = to.driftSmoothed;
        auto* const master = to.syncMaster;
        to = oscs[r - 1];
        to.driftState = driftState;
        to.driftSmoothed = driftSmoothed;
        to.syncMaster = master;
    }
    right = left;
}

void VoiceEngine::copyLeftSideToRight() noexcept
{
    copyLeftOscillatorsToRight (oscillators, subLeft, subRight);
    if (retriggerFading())
        copyLeftOscillatorsToRight (outgoing.oscillators, outgoing.subLeft, outgoing.subRight);
    mixBlockerRight = mixBlockerLeft;
    for (auto& pair : stagePairs)
    {
        pair.drive.copyLane (0, 1);
        pair.filter.copyLane (0, 1);
    }
}

// One oversampled step of a set of oscillators, in the order oscillator 1 left, 1 right, 2 left,
// 2 right: oscillator 2 sees a wrap of its sync partner in the same step.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::stepOscillators (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                                            SubOscillator& right) noexcept
{
    OscillatorValues v;
    v[Value::osc1Left] = oscs[0].render();
    v[Value::osc1Right] = mirrored ? v[Value::osc1Left] : oscs[1].render();
    v[Value::osc2Left] = oscs[2].render();
    v[Value::osc2Right] = mirrored ? v[Value::osc2Left] : oscs[3].render();
    v[Value::subLeft] = left.render();
    v[Value::subRight] = mirrored ? v[Value::subLeft] : right.render();
    return v;
}

// The voice's oscillators' step, through the retrigger fade while it runs. Flattened, as the
// stretch's loops are.
template <bool mirrored>
[[gnu::flatten]] VoiceEngine::OscillatorValues VoiceEngine::renderOscillatorStep() noexcept
{
    const auto v = stepOscillators<mirrored> (oscillators, subLeft, subRight);
    return retriggerFading() ? fadeFromOutgoing<mirrored> (v) : v;
}

// One step of the retrigger fade: the outgoing oscillators' values fading into the reset ones'.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::fadeFromOutgoing (const OscillatorValues& incoming) noexcept
{
    const auto old = stepOscillators<mirrored> (outgoing.oscillators, outgoing.subLeft, outgoing.subRight);
    const float in = 1.0f - static_cast<float> (outgoing.counter) / static_cast<float> (outgoing.length);
    --outgoing.counter;

    OscillatorValues v;
    for (size_t k = 0; k < Value::count; ++k)
        v[k] = old[k] + (incoming[k] - old[k]) * in;
    return v;
}

template VoiceEngine::OscillatorValues VoiceEngine::renderOscillatorStep<true>() noexcept;
template VoiceEngine::OscillatorValues VoiceEngine::renderOscillatorStep<false>() noexcept;

// Oscillators 1 and 2 and the sub of one side (0 left, 1 right) for a stretch of base-rate
// samples, two oversampled steps each, 1 before 2 at every step so that hard sync reads the
// partner's wrap of the same step. With `moving`, each sample's controls are handed over
// before its steps, as the control stage would; without, the controls they have hold. With
// `drifting`, each step takes its increment from those worked out ahead (see
// driftIncrementsAhead). The steps run serially first (sync, DCW, phase), recording what each
// value needs; the values follow, four steps at a time on lanes, the wave dispatched once.
// Flattened, so that the oscillators' steps (their DCW envelopes too) sit in the loop bodies;
// the buffers never alias an oscillator's state.
template <bool moving, bool drifting>
[[gnu::flatten]] void VoiceEngine::renderSideStretch (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                                      const SampleControls* controls, const Lanes4* increments,
                                                      int side, StepRecords& records, float* __restrict out1,
                                                      float* __restrict out2, float* __restrict outSub, int samples) noexcept
{
    // An oscillator without sync and without a pending correction gets neither in the stretch
    // (the controls handed over leave sync alone), so its steps leave those checks out.
    auto record = [&] (PdOscillator& osc, bool mayResync, float increment, PdOscillator::StepRecord& to, int i) noexcept
    {
        if (mayResync)
            osc.recordStep<true> (increment, to, i);
        else
            osc.recordStep<false> (increment, to, i);
    };
    const bool resync1 = osc1.resyncsOrCorrects();
    const bool resync2 = osc2.resyncsOrCorrects();

    for (int j = 0; j < samples; ++j)
    {
        if constexpr (moving)
            giveSideControls (osc1, osc2, sub, controls[j].oscillators, side);

        for (int i = 2 * j; i < 2 * j + 2; ++i)
        {
            if constexpr (drifting)
            {
                record (osc1, resync1, increments[i][(size_t) side], records.osc1, i);
                record (osc2, resync2, increments[i][2 + (size_t) side], records.osc2, i);
            }
            else
            {
                record (osc1, resync1, osc1.nextIncrement(), records.osc1, i);
                record (osc2, resync2, osc2.nextIncrement(), records.osc2, i);
            }
        }
    }

    for (int j = 0; j < samples; ++j)
    {
        if constexpr (moving)
        {
            sub.setOscillatorFrequency (controls[j].oscillators.subFrequency);
            sub.dcw = controls[j].oscillators.subDcw;
        }
        sub.recordStep (records.sub, 2 * j);
        sub.recordStep (records.sub, 2 * j + 1);
    }

    osc1.recordedValues<Lanes4> (records.osc1, 2 * samples, out1);
    osc2.recordedValues<Lanes4> (records.osc2, 2 * samples, out2);
    sub.recordedValues<Lanes4> (records.sub, 2 * samples, outSub);
}

// Whether the oscillators drift during a stretch; if so, the four oscillators' increments for
// each of its steps go into the stretch's buffer, worked out all at once on lanes as their own
// steps would (the four share each sample's drift amount). A mirrored stretch runs only the
// left side, so the right side's drift stands still.
bool VoiceEngine::driftIncrementsAhead (bool mirrored, int samples, const SampleControls* controls) noexcept
{
    auto amountAt = [&] (int j) noexcept
    {
        return controls != nullptr ? controls[j].oscillators.drift : oscillators[0].driftAmount;
    };
    bool drifting = false;
    for (int j = 0; j < (controls != nullptr ? samples : 1); ++j)
        drifting = drifting || amountAt (j) > 0.0f;
    if (! drifting)
        return false;

    jassert (std::all_of (oscillators.begin(), oscillators.end(), [this] (const PdOscillator& osc) noexcept
                          { return juce::exactlyEqual (osc.driftAmount, oscillators[0].driftAmount); }));
    PdDriftLanes<Lanes4> drift (oscillators);
    const auto& osc = oscillators;
    Lanes4 frequency { osc[0].frequency, osc[1].frequency, osc[2].frequency, osc[3].frequency };
    for (int j = 0; j < samples; ++j)
    {
        if (controls != nullptr)
        {
            const auto& f = controls[j].oscillators.frequency;
            frequency = Lanes4 { f[0], f[1], f[2], f[3] };
        }
        const float amount = amountAt (j);
        stretch.increments[(size_t) (2 * j)] = drift.next (amount, frequency);
        stretch.increments[(size_t) (2 * j + 1)] = drift.next (amount, frequency);
    }
    drift.store (oscillators, mirrored);
    return true;
}

// The oscillators of a stretch of base-rate samples, into the stretch's buffers: each object
// runs the same sequence of steps as renderOscillatorStep would, in a tight loop of its own.
// controls: each sample's controls, or null when the controls they have hold.
void VoiceEngine::renderOscillatorStretch (bool mirrored, int samples, const SampleControls* controls) noexcept
{
    auto& s = stretch;
    const bool drifting = driftIncrementsAhead (mirrored, samples, controls);
    for (int side = 0; side < (mirrored ? 1 : 2); ++side)
    {
        auto& osc1 = oscillators[(size_t) side];
        auto& osc2 = oscillators[2 + (size_t) side];
        auto& sub = side == 0 ? subLeft : subRight;
        auto* const out1 = s.values[Value::osc1Left + (size_t) side].data();
        auto* const out2 = s.values[Value::osc2Left + (size_t) side].data();
        auto* const outSub = s.values[Value::subLeft + (size_t) side].data();
        const auto* const increments = s.increments.data();
        if (controls != nullptr && drifting)
            renderSideStretch<true, true> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else if (controls != nullptr)
            renderSideStretch<true, false> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else if (drifting)
            renderSideStretch<false, true> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else
            renderSideStretch<false, false> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
    }
}

// One side's oscillators 1 and 2 and sub (side 0 left, 1 right) take a sample's controls.
void VoiceEngine::giveSideControls (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                    const OscillatorControls& c, int side) noexcept
{
    osc1.frequency = c.frequency[(size_t) side];
    osc1.dcwDepth = c.dcwDepth1;
    osc1.pulseWidth = c.pulseWidth1;
    osc1.driftAmount = c.drift;
    osc2.frequency = c.frequency[2 + (size_t) side];
    osc2.dcwDepth = c.dcwDepth2;
    osc2.pulseWidth = c.pulseWidth2;
    osc2.driftAmount = c.drift;
    sub.setOscillatorFrequency (c.subFrequency);
    sub.dcw = c.subDcw;
}

void VoiceEngine::giveOscillatorControls (const OscillatorControls& c) noexcept
{
    giveSideControls (oscillators[0], oscillators[2], subLeft, c, 0);
    giveSideControls (oscillators[1], oscillators[3], subRight, c, 1);
}
