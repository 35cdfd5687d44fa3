/*
 * Tracks passes of the active loop from timer ticks. computeLoopKey and hasKey let the caller spot
 * a changed loop, and resetLoopPasses then stores the new key and clears everything. trackLoopPass
 * runs once per playing tick: it detects wraps and jumps, leaves the loop range, builds up warm-up
 * time and feeds the running accumulator. closeLoopPass ends a pass at a wrap; it keeps the pass
 * as lastPass when the pass is complete and decides whether the next pass records.
 */
#include "analysis/LoopPassState.h"

#include <algorithm>
#include <cmath>

LoopKey LoopPassState::computeLoopKey (const juce::String& path, bool loopsVisible, int activeLoopIndex,
                                       const juce::Array<LoopRegion>& loops)
{
    LoopKey key;
    key.path = path;
    key.loopIndex = activeLoopIndex;

    // A hidden, out-of-range or zero-length loop gives an invalid key with edges 0, but the index
    // is still stored.
    if (loopsVisible && activeLoopIndex >= 0 && activeLoopIndex < loops.size())
    {
        const auto& loop = loops.getReference (activeLoopIndex);

        if (loop.end - loop.start > 0.0)
        {
            key.start = loop.start;
            key.end = loop.end;
            key.valid = true;
        }
    }

    return key;
}

LoopKey LoopPassState::getKey() const
{
    return { keyPath, keyLoopIndex, keyStart, keyEnd, keyValid };
}

bool LoopPassState::hasKey (const LoopKey& key) const noexcept
{
    if (key.path != keyPath || key.loopIndex != keyLoopIndex || key.valid != keyValid)
        return false;

    // For invalid keys the edges are ignored; comparing them exactly means any moved edge resets
    // the passes.
    return ! key.valid || (key.start == keyStart && key.end == keyEnd);
}

void LoopPassState::resetLoopPasses (const LoopKey& key)
{
    keyPath = key.path;
    keyLoopIndex = key.loopIndex;
    keyStart = key.start;
    keyEnd = key.end;
    keyValid = key.valid;

    lastPass = {};
    completedPasses = 0;
    // The key must be stored before restartPass, which keeps it.
    restartPass();
}

void LoopPassState::restartPass() noexcept
{
    running = {};
    warmupSeconds = 0.0;
    passSeconds = 0.0;
    recording = false;
    trackingActive = false;
    matchedLastTick = false;
    // -1 means no previous tick, so the next tick cannot be read as a wrap.
    lastPlayhead = -1.0;
    progress = 0.0;
}

void LoopPassState::trackLoopPass (double position, double dt, const BandComparison& comparison) noexcept
{
    trackingActive = true;
    const double length = keyEnd - keyStart;

    if (lastPlayhead >= 0.0 && position < lastPlayhead - kBackwardJumpSeconds)
    {
        // Example: dt 0.03 on a 4 s loop gives max(0.06, 0.05) = 0.06, capped at a quarter of the
        // loop (1.0), so 0.06 s.
        const double tolerance = std::min (std::max (kWrapToleranceTicks * dt, kMinimumWrapToleranceSeconds),
                                           kMaximumWrapToleranceShare * length);

        if (lastPlayhead >= keyEnd - tolerance && position <= keyStart + tolerance)
        {
            closeLoopPass (keyStart, keyEnd);
        }
        else
        {
            // Any other backward jump drops the running pass and the warm-up; restartPass clears
            // trackingActive, which is then set again.
            restartPass();
            trackingActive = true;
        }
    }

    // warmupSeconds is kept here, so leaving the loop does not restart the warm-up.
    if (position < keyStart - kBeforeStartToleranceSeconds || position > keyEnd + kPastEndToleranceSeconds)
    {
        // Outside the loop: the pass cannot be complete, but the measurements stay settled.
        running = {};
        recording = false;
        passSeconds = 0.0;
        lastPlayhead = -1.0;
        return;
    }

    warmupSeconds += std::max (dt, 0.0);
    matchedLastTick = comparison.bandDifferencesValid;

    if (recording)
    {
        // Total time grows on every recorded tick, but matched time and passSeconds only on ticks
        // with band differences.
        running.totalSeconds += dt;

        if (comparison.bandDifferencesValid)
        {
            running.addMatchedMoment (comparison.bandDifferenceDb, comparison.measuredBands, dt);
            passSeconds += dt;
        }

        progress = juce::jlimit (0.0, 1.0, (position - keyStart) / length);
    }

    lastPlayhead = position;
}

void LoopPassState::closeLoopPass (double targetSeconds, double positionSeconds) noexcept
{
    // trackLoopPass always passes keyStart, so this check only filters other callers' targets.
    if (std::abs (targetSeconds - keyStart) > kWrapTargetToleranceSeconds)
        return;

    // The first wrap after warm-up finds recording false and keeps nothing; it only starts
    // recording.
    if (positionSeconds >= keyEnd - kPassEndToleranceSeconds && recording
        && passSeconds >= getMinimumPassSeconds())
    {
        lastPass = running;
        ++completedPasses;
    }

    running = {};
    passSeconds = 0.0;
    progress = 0.0;
    // Example: with 3.1 s of warm-up and a matched last tick the next pass records; otherwise the
    // next wrap tries again.
    recording = warmupSeconds >= kWarmupSeconds && matchedLastTick;
    lastPlayhead = -1.0;
}

double LoopPassState::getMinimumPassSeconds() const noexcept
{
    // Example: a 1 s loop needs 0.25 s of matched time; a 10 s loop is capped at 0.5 s.
    return std::min (kMinimumPassShare * (keyEnd - keyStart), kMinimumPassCapSeconds);
}
