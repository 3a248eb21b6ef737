#pragma once

// The modulation matrix's sources and destinations. A slot's source and destination
// parameters are choices whose indices are these values; the lists of names that the
// parameters show are in the same order.

// Modulation sources, in the order of `modSourceChoices`.
enum ModSource : int
{
    modSourceOff = 0,
    modSourceVelocity,
    modSourceKey,
    modSourceModWheel,
    modSourceAftertouch,
    modSourceLfo1,
    modSourceDcw1Env,
    modSourceDcw2Env,
    numModSources
};

// Modulation destinations, in the order of `modDestinationChoices`.
enum ModDestination : int
{
    modDestOff = 0,
    modDestCutoff,
    modDestDrive,
    modDestAmp,
    modDestOsc1Dcw,
    modDestOsc2Dcw,
    modDestSubLevel,
    modDestPitch,
    modDestOsc1Level,
    modDestOsc2Level,
    modDestOsc2Detune,
    modDestOsc2DetuneHz,
    modDestOsc2Phase,
    modDestSubDcw,
    modDestResonance,
    modDestFilterEnv,
    modDestDrift,
    modDestLfo1Rate,
    modDestLfo1Depth,
    modDestOutput,
    modDestNoiseLevel,
    modDestOsc1Pw,
    modDestOsc2Pw,
    numModDestinations
};
