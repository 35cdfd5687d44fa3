/*
 * Checks how LoopPassState turns analysis ticks during loop playback into completed passes.
 * computeLoopKey builds a key from a file path, a flag, a loop index and the loop list;
 * resetLoopPasses starts counting for it, and hasKey tells whether a later key still matches. Each
 * tick reaches trackLoopPass with the playhead position, the tick's length and a BandComparison,
 * and a jump from the loop end back to its start goes through closeLoopPass. Ticks first build
 * warm-up time; recording begins at a wrap once warm-up is enough and the last tick was
 * level-matched, and a recorded pass counts only if playback reached the loop end with enough
 * matched time.
 */
#include "analysis/LoopPassState.h"
#include "support/SyntheticAnalysis.h"

#include <gtest/gtest.h>

namespace
{
// One analysis tick in seconds; 0.041 does not divide a 2 s loop, so wraps land at varying offsets
// past the start.
constexpr double kTick = 0.041;

// Valid band differences all set to one dB value: the kind of tick these tests treat as
// level-matched.
BandComparison matchedTick (float referenceOverSourceDb = 4.0f)
{
    BandComparison comparison;
    comparison.bandDifferencesValid = true;
    comparison.bandDifferenceDb.fill (referenceOverSourceDb);
    return comparison;
}

LoopPassState stateForLoop (double start, double end)
{
    juce::Array<LoopRegion> loops;
    loops.add ({ start, end, true });

    LoopPassState state;
    // Key for loop 0 of "/a.wav" with the flag set, a form computeLoopKey takes as valid.
    state.resetLoopPasses (LoopPassState::computeLoopKey ("/a.wav", true, 0, loops));
    return state;
}

// Plays the loop from its start for a number of wraps, with the playhead jumping back to the
// loop start after the tick that passed the end. Returns the completed passes after each wrap.
std::vector<int> playWraps (LoopPassState& state, int wraps, const BandComparison& tick = matchedTick())
{
    std::vector<int> passesAfterWrap;
    // Playback starts on the key's loop start.
    double position = state.keyStart;

    while ((int) passesAfterWrap.size() < wraps)
    {
        state.trackLoopPass (position, kTick, tick);
        position += kTick;

        if (position > state.keyEnd)
        {
            // The overshoot past the end carries into the next pass, as in real playback.
            position = state.keyStart + (position - state.keyEnd);
            state.trackLoopPass (position, kTick, tick); // the wrap is seen on this tick
            // The pass count read right after the tick that saw the wrap.
            passesAfterWrap.push_back (state.completedPasses);
            position += kTick;
        }
    }

    return passesAfterWrap;
}
}

TEST (LoopPassState, theKeyIsValidOnlyForAShownActiveLoopWithALength)
{
    juce::Array<LoopRegion> loops;
    loops.add ({ 1.0, 3.0, true });
    // A second loop of zero length with its flag off.
    loops.add ({ 5.0, 5.0, false });

    const auto valid = LoopPassState::computeLoopKey ("/a.wav", true, 0, loops);
    EXPECT_TRUE (valid.valid);
    EXPECT_EQ (valid.start, 1.0);
    EXPECT_EQ (valid.end, 3.0);

    // Invalid when the flag is off, the index is negative or the index is past the last loop.
    EXPECT_FALSE (LoopPassState::computeLoopKey ("/a.wav", false, 0, loops).valid);
    EXPECT_FALSE (LoopPassState::computeLoopKey ("/a.wav", true, -1, loops).valid);
    EXPECT_FALSE (LoopPassState::computeLoopKey ("/a.wav", true, 2, loops).valid);

    const auto empty = LoopPassState::computeLoopKey ("/a.wav", true, 1, loops);
    // Loop 1 has no length, so its key is invalid and carries start 0, not the loop's 5.
    EXPECT_FALSE (empty.valid);
    EXPECT_EQ (empty.start, 0.0);
}

TEST (LoopPassState, aTwoSecondLoopRecordsFromItsSecondWrapAndCompletesPassOneAtTheThird)
{
    auto state = stateForLoop (0.0, 2.0);
    const auto passes = playWraps (state, 4);

    // The first wrap comes during warm-up, recording starts at the second, and each later wrap
    // completes a pass.
    EXPECT_EQ (passes, (std::vector<int> { 0, 0, 1, 2 }));
    // A band's average difference is its diffSum over its seconds; every tick carried 4 dB, so the
    // average is 4.
    EXPECT_NEAR (state.lastPass.tonalBands[5].diffSum / state.lastPass.tonalBands[5].seconds, 4.0, 1.0e-9);
    // The pass lasted about one loop length, within two ticks for the partial ticks at its ends.
    EXPECT_NEAR (state.lastPass.totalSeconds, 2.0, 2 * kTick);
}

TEST (LoopPassState, withoutLevelMatchingNoPassIsRecorded)
{
    auto state = stateForLoop (0.0, 2.0);
    // Default BandComparison ticks are not level-matched, so no wrap starts recording.
    EXPECT_EQ (playWraps (state, 4, BandComparison {}), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_FALSE (state.recording);
    EXPECT_EQ (state.running.matchedSeconds, 0.0);
}

TEST (LoopPassState, thePassMinimumIsAQuarterOfTheLoopButAtMostHalfASecond)
{
    // 1 s / 4 = 0.25 s; 4 s / 4 = 1 s, capped at 0.5 s.
    EXPECT_DOUBLE_EQ (stateForLoop (0.0, 1.0).getMinimumPassSeconds(), 0.25);
    EXPECT_DOUBLE_EQ (stateForLoop (2.0, 6.0).getMinimumPassSeconds(), 0.5);
}

TEST (LoopPassState, aPassWithTooLittleMatchedTimeIsDiscardedAtItsWrap)
{
    struct Case { double loopSeconds; double matchedSeconds; int passes; };

    for (const auto& c : { Case { 4.0, 0.3, 0 }, Case { 4.0, 0.6, 1 }, Case { 1.0, 0.3, 1 } })
    {
        auto state = stateForLoop (0.0, c.loopSeconds);
        // Warm-up and a matched last tick are set by hand so this first close starts recording at
        // once.
        state.warmupSeconds = 3.0;
        state.matchedLastTick = true;
        state.closeLoopPass (0.0, c.loopSeconds); // starts recording

        const double step = 0.05;
        // 4 s / 0.05 = 80 ticks; 0.3 s matched is 6 ticks, 0.6 s is 12.
        const int ticks = (int) std::lround (c.loopSeconds / step);
        const int matchedTicks = (int) std::lround (c.matchedSeconds / step);

        for (int i = 0; i < ticks; ++i)
            state.trackLoopPass (i * step, step, i < matchedTicks ? matchedTick() : BandComparison {});

        // 0.3 s falls short of the 4 s loop's 0.5 s minimum, 0.6 s reaches it, and 0.3 s passes
        // the 1 s loop's 0.25 s minimum.
        state.closeLoopPass (0.0, c.loopSeconds);
        EXPECT_EQ (state.completedPasses, c.passes) << c.loopSeconds << " s loop, " << c.matchedSeconds << " s matched";
    }
}

TEST (LoopPassState, aWrapOnlyCompletesAPassWhenThePlayheadReachedTheLoopEnd)
{
    auto state = stateForLoop (0.0, 2.0);
    playWraps (state, 2);
    ASSERT_TRUE (state.recording);

    // Plays only the first 1.5 s of the 2 s loop.
    for (double t = 0.0; t < 1.5; t += kTick)
        state.trackLoopPass (t, kTick, matchedTick());

    // Back to the start from 1.5 s, short of the end, so no pass is completed.
    state.closeLoopPass (0.0, 1.5);
    EXPECT_EQ (state.completedPasses, 0);

    state.closeLoopPass (0.7, 2.0); // a jump to somewhere else is no wrap of this loop
    EXPECT_EQ (state.completedPasses, 0);
}

TEST (LoopPassState, leavingTheLoopStopsRecordingButKeepsTheWarmUp)
{
    auto state = stateForLoop (0.0, 2.0);
    playWraps (state, 3);
    ASSERT_EQ (state.completedPasses, 1);
    ASSERT_TRUE (state.recording);

    const double warmup = state.warmupSeconds;
    // 2.2 s lies outside the 0 ... 2 s loop.
    state.trackLoopPass (2.2, kTick, matchedTick());

    EXPECT_FALSE (state.recording);
    // The running pass is dropped; warm-up and finished passes stay.
    EXPECT_EQ (state.running.totalSeconds, 0.0);
    EXPECT_EQ (state.warmupSeconds, warmup);
    EXPECT_EQ (state.completedPasses, 1);
}

TEST (LoopPassState, aBackwardJumpThatIsNoWrapRestartsTheWarmUp)
{
    auto state = stateForLoop (0.0, 2.0);
    playWraps (state, 3);

    state.trackLoopPass (1.0, kTick, matchedTick());
    // 0.5 s after 1.0 s is a backward jump that does not go from the end to the start.
    state.trackLoopPass (0.5, kTick, matchedTick());

    EXPECT_TRUE (state.trackingActive);
    EXPECT_FALSE (state.recording);
    // The warm-up now holds only the one tick at 0.5 s.
    EXPECT_NEAR (state.warmupSeconds, kTick, 1.0e-12);
    EXPECT_EQ (state.completedPasses, 1);
}

TEST (LoopPassState, anyChangeOfTheKeyEmptiesThePasses)
{
    juce::Array<LoopRegion> loops;
    loops.add ({ 0.0, 2.0, true });
    loops.add ({ 3.0, 5.0, false });
    const auto key = LoopPassState::computeLoopKey ("/a.wav", true, 0, loops);

    LoopPassState state;
    state.resetLoopPasses (key);
    playWraps (state, 3);
    ASSERT_EQ (state.completedPasses, 1);
    EXPECT_TRUE (state.hasKey (key));

    auto movedEnd = loops;
    // A shift of 1e-9 s already gives a different key.
    movedEnd.getReference (0).end = 2.0 + 1.0e-9;
    auto nanEnd = loops;
    nanEnd.getReference (0).end = std::numeric_limits<double>::quiet_NaN();

    for (const auto& changed : { LoopPassState::computeLoopKey ("/a.wav", true, 0, movedEnd),
                                 LoopPassState::computeLoopKey ("/a.wav", false, 0, loops),
                                 LoopPassState::computeLoopKey ("/a.wav", true, 1, loops),
                                 LoopPassState::computeLoopKey ("/b.wav", true, 0, loops) })
        EXPECT_FALSE (state.hasKey (changed));

    // A NaN end does not match the stored key either.
    EXPECT_FALSE (state.hasKey (LoopPassState::computeLoopKey ("/a.wav", true, 0, nanEnd)));

    // Resetting to a changed key empties the completed passes, the last pass and tracking.
    state.resetLoopPasses (LoopPassState::computeLoopKey ("/a.wav", true, 0, movedEnd));
    EXPECT_EQ (state.completedPasses, 0);
    EXPECT_EQ (state.lastPass.totalSeconds, 0.0);
    EXPECT_FALSE (state.trackingActive);
}
