/*
 * Gives every parameter a fixed string id as a constant in vorlaps::pid: sixty-six single ids,
 * then four arrays that hold one id per modulation slot, then their total. The arrays all take
 * numModSlots as their length, so one index picks out a slot's source, destination, amount and
 * curve ids together. Nothing here builds an id at run time; every string is written out in full.
 */
#pragma once

// The parameter ids, in layout order. Every part of the program names a
// parameter through these constants; the strings are stored in presets and
// host projects and must never change.
namespace vorlaps::pid
{
// Each constant holds a string spelled exactly as its own name, so the identifier and the stored
// id can be searched for interchangeably.
inline constexpr const char* osc1Wave        = "osc1Wave";
inline constexpr const char* osc1DcwDepth    = "osc1DcwDepth";
inline constexpr const char* osc1DcwAttack   = "osc1DcwAttack";
inline constexpr const char* osc1DcwDecay    = "osc1DcwDecay";
inline constexpr const char* osc1DcwSustain  = "osc1DcwSustain";
inline constexpr const char* osc1DcwRelease  = "osc1DcwRelease";
inline constexpr const char* osc1Level       = "osc1Level";
inline constexpr const char* osc1PulseWidth  = "osc1PulseWidth";
inline constexpr const char* syncOsc1        = "syncOsc1";
inline constexpr const char* osc2Wave        = "osc2Wave";
inline constexpr const char* osc2DcwDepth    = "osc2DcwDepth";
inline constexpr const char* osc2DcwAttack   = "osc2DcwAttack";
inline constexpr const char* osc2DcwDecay    = "osc2DcwDecay";
inline constexpr const char* osc2DcwSustain  = "osc2DcwSustain";
inline constexpr const char* osc2DcwRelease  = "osc2DcwRelease";
inline constexpr const char* osc2Level       = "osc2Level";
inline constexpr const char* osc2Detune      = "osc2Detune";
inline constexpr const char* osc2DetuneHz    = "osc2DetuneHz";
inline constexpr const char* detuneMode      = "detuneMode";
inline constexpr const char* osc2PhaseOffset = "osc2PhaseOffset";
inline constexpr const char* osc2PulseWidth  = "osc2PulseWidth";
inline constexpr const char* syncOsc2        = "syncOsc2";
inline constexpr const char* oscDrift        = "oscDrift";
inline constexpr const char* subMode         = "subMode";
inline constexpr const char* subWave         = "subWave";
inline constexpr const char* subDcwDepth     = "subDcwDepth";
inline constexpr const char* subLevel        = "subLevel";
inline constexpr const char* subRouting      = "subRouting";
inline constexpr const char* noiseLevel      = "noiseLevel";
inline constexpr const char* noiseColour     = "noiseColour";
inline constexpr const char* noiseRouting    = "noiseRouting";
inline constexpr const char* mode            = "mode";
inline constexpr const char* driveEnabled    = "driveEnabled";
inline constexpr const char* drive           = "drive";
inline constexpr const char* velToDrive      = "velToDrive";
inline constexpr const char* driveGain       = "driveGain";
inline constexpr const char* driveAutoMakeup = "driveAutoMakeup";
inline constexpr const char* driveMode       = "driveMode";
inline constexpr const char* drivePosition   = "drivePosition";
inline constexpr const char* filterEnabled   = "filterEnabled";
inline constexpr const char* filterCutoff    = "filterCutoff";
inline constexpr const char* filterReso      = "filterReso";
inline constexpr const char* filterEnvAmount = "filterEnvAmount";
inline constexpr const char* velToFilterEnv  = "velToFilterEnv";
inline constexpr const char* filterModel     = "filterModel";
inline constexpr const char* filterAttack    = "filterAttack";
inline constexpr const char* filterDecay     = "filterDecay";
inline constexpr const char* filterSustain   = "filterSustain";
inline constexpr const char* filterRelease   = "filterRelease";
inline constexpr const char* ampAttack       = "ampAttack";
inline constexpr const char* ampDecay        = "ampDecay";
inline constexpr const char* ampSustain      = "ampSustain";
inline constexpr const char* ampRelease      = "ampRelease";
inline constexpr const char* glideTime       = "glideTime";
inline constexpr const char* legato          = "legato";
inline constexpr const char* phaseMode       = "phaseMode";
inline constexpr const char* stereoMode      = "stereoMode";
inline constexpr const char* octave          = "octave";
inline constexpr const char* outputGain      = "outputGain";
inline constexpr const char* lfo1Rate        = "lfo1Rate";
inline constexpr const char* lfo1Depth       = "lfo1Depth";
inline constexpr const char* lfo1Shape       = "lfo1Shape";
inline constexpr const char* lfo1Sync        = "lfo1Sync";
inline constexpr const char* lfoSyncBpm      = "lfoSyncBpm";
inline constexpr const char* lfo1Phase       = "lfo1Phase";
inline constexpr const char* lfo1Retrig      = "lfo1Retrig";

// The modulation slots: index 0 is slot 1.
inline constexpr int numModSlots = 4;

// Index k holds slot k+1's id, so modSource[2] is "mod3Source"; an index of numModSlots or more
// runs past the end of the array.
inline constexpr const char* modSource[numModSlots]   = { "mod1Source", "mod2Source", "mod3Source", "mod4Source" };
// The destination, amount and curve arrays share the same indexing, so index k in any of the four
// arrays belongs to the same slot.
inline constexpr const char* modDest[numModSlots]     = { "mod1Dest", "mod2Dest", "mod3Dest", "mod4Dest" };
inline constexpr const char* modAmount[numModSlots]   = { "mod1Amount", "mod2Amount", "mod3Amount", "mod4Amount" };
// Unlike the three arrays above, these ids begin with "matrix" rather than "mod", so a slot's four
// ids do not all share one prefix.
inline constexpr const char* matrixCurve[numModSlots] = { "matrix1Curve", "matrix2Curve", "matrix3Curve", "matrix4Curve" };

// Matches the ids declared above: 66 single ids plus 4 slots of 4 ids each (16) gives 82. Adding
// an id or a slot changes that sum, and nothing here works it out again, so this constant has to
// be updated by hand.
inline constexpr int numParameters = 82;
} // namespace vorlaps::pid
