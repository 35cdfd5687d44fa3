/*
 * Accumulates the time-weighted comparison of the Reference and the Source. addMatchedMoment folds
 * one matched moment, weighted by dt, into the per-band sums and time counters, using the shared
 * helper addDifference. add merges another accumulator field by field. Every field is a plain sum,
 * so merging passes gives the same averages as feeding all their moments into one accumulator.
 */
#include "analysis/LoopPassAccumulator.h"

#include <cmath>

namespace
{
// Adds one difference, weighted by dt, to its running sum and time, and the time to the above
// or below counter when the difference reaches the threshold on that side.
void addDifference (double difference, double threshold, double dt, double& sum, double& seconds,
                    double& aboveSeconds, double& belowSeconds) noexcept
{
    // Example: a +4 dB difference with threshold 3 and dt 0.05 adds 0.2 to sum, 0.05 to seconds
    // and 0.05 to aboveSeconds.
    sum += difference * dt;
    seconds += dt;

    if (difference >= threshold)
        aboveSeconds += dt;

    if (difference <= -threshold)
        belowSeconds += dt;
}
}

void LoopPassAccumulator::addMatchedMoment (const AnalysisSnapshot::BandDifferences& bandDifferenceDb,
                                            const AnalysisSnapshot::BandResultSet& measuredBands,
                                            double dt) noexcept
{
    // Counted for every moment, even one where no band has a finite difference.
    matchedSeconds += dt;

    for (size_t band = 0; band < tonalBands.size(); ++band)
    {
        const double difference = bandDifferenceDb[band];

        // Unmeasured bands hold NaN (kNotMeasured), and infinities are skipped too.
        if (! std::isfinite (difference))
            continue;

        auto& tonal = tonalBands[band];
        addDifference (difference, kTonalThresholdDb, dt, tonal.diffSum, tonal.seconds, tonal.aboveSeconds,
                       tonal.belowSeconds);
    }

    for (size_t k = 0; k < stereoBands.size(); ++k)
    {
        const auto& reference = measuredBands[k];
        // The Source record of stereo band k sits kNumStereoBands places after the Reference
        // record.
        const auto& source = measuredBands[k + (size_t) kNumStereoBands];

        if (! reference.valid || ! source.valid)
            continue;

        auto& stereo = stereoBands[k];

        // Reference minus Source, so a positive sum means the Reference was wider.
        if (std::isfinite (reference.widthPercent) && std::isfinite (source.widthPercent))
            addDifference ((double) reference.widthPercent - (double) source.widthPercent, kWidthThresholdPoints, dt,
                           stereo.widthDiffSum, stereo.widthSeconds, stereo.widthAboveSeconds, stereo.widthBelowSeconds);

        // Source correlation is counted apart from width, so its time can differ from
        // widthSeconds.
        if (std::isfinite (source.correlation))
        {
            stereo.sourceCorrelationSeconds += dt;

            if (source.correlation < 0.0f)
                stereo.sourceNegativeSeconds += dt;
        }

        // Only negative Reference time is kept; there is no Reference correlation total.
        if (std::isfinite (reference.correlation) && reference.correlation < 0.0f)
            stereo.referenceNegativeSeconds += dt;

        if (std::isfinite (reference.crestDb) && std::isfinite (source.crestDb))
            addDifference ((double) reference.crestDb - (double) source.crestDb, kCrestThresholdDb, dt,
                           stereo.crestDiffSum, stereo.crestSeconds, stereo.crestAboveSeconds, stereo.crestBelowSeconds);
    }
}

// Assumes both accumulators use the same band layout; totalSeconds and matchedSeconds are summed
// like the rest.
void LoopPassAccumulator::add (const LoopPassAccumulator& other) noexcept
{
    totalSeconds += other.totalSeconds;
    matchedSeconds += other.matchedSeconds;

    for (size_t band = 0; band < tonalBands.size(); ++band)
    {
        auto& mine = tonalBands[band];
        const auto& theirs = other.tonalBands[band];
        mine.diffSum += theirs.diffSum;
        mine.seconds += theirs.seconds;
        mine.aboveSeconds += theirs.aboveSeconds;
        mine.belowSeconds += theirs.belowSeconds;
    }

    for (size_t k = 0; k < stereoBands.size(); ++k)
    {
        auto& mine = stereoBands[k];
        const auto& theirs = other.stereoBands[k];
        mine.widthDiffSum += theirs.widthDiffSum;
        mine.widthSeconds += theirs.widthSeconds;
        mine.widthAboveSeconds += theirs.widthAboveSeconds;
        mine.widthBelowSeconds += theirs.widthBelowSeconds;
        mine.crestDiffSum += theirs.crestDiffSum;
        mine.crestSeconds += theirs.crestSeconds;
        mine.crestAboveSeconds += theirs.crestAboveSeconds;
        mine.crestBelowSeconds += theirs.crestBelowSeconds;
        mine.sourceCorrelationSeconds += theirs.sourceCorrelationSeconds;
        mine.sourceNegativeSeconds += theirs.sourceNegativeSeconds;
        mine.referenceNegativeSeconds += theirs.referenceNegativeSeconds;
    }
}
