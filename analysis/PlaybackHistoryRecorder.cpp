/*
 * Turns each timer tick into history, loop-pass and display updates for one analysis tab.
 * recordPlaybackHistory updates the loop key and measures band levels at most once. It then either
 * appends a playing tick or shows the recorded moment nearest a stopped playhead, and lets
 * updateAnalysisStatus rebuild the report when dirty and unthrottled. handleSeek ends a pass on a
 * loop wrap, starts over on a user seek while playing, and otherwise runs a stopped tick at once.
 */
#include "analysis/PlaybackHistoryRecorder.h"

#include <cmath>

namespace
{
const char* const kNoLoopNotice = "No active loop - using Playback History.\n";
const char* const kNothingFoundText = "No relevant differences";

double readSystemClockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool isInsideAnyRange (const std::vector<RecordedRange>& ranges, double seconds, double tolerance)
{
    for (const auto& range : ranges)
        if (range.start - tolerance <= seconds && seconds <= range.end + tolerance)
            return true;

    return false;
}
}

PlaybackHistoryRecorder::PlaybackHistoryRecorder()
    : PlaybackHistoryRecorder (readSystemClockMs)
{
}

// Any callable returning milliseconds can drive the status throttle instead of the system counter.
PlaybackHistoryRecorder::PlaybackHistoryRecorder (std::function<double()> clockMs)
    : clock (std::move (clockMs))
{
}

PlaybackHistoryRecorder::~PlaybackHistoryRecorder() = default;

void PlaybackHistoryRecorder::setHistorySettings (bool enabled, double seconds)
{
    const bool wasEnabled = historyEnabled;
    historyEnabled = enabled;
    historySeconds = seconds;

    // Only switching off clears; switching on or changing the length keeps the history, and a
    // shorter length takes effect at the next playing tick. Dirty is set after the clear, which
    // resets it.
    if (wasEnabled && ! enabled)
    {
        clearPlaybackHistory();
        analysisDirty = true;
    }
}

LoopKey PlaybackHistoryRecorder::computeLoopKey (const AnalysisTabTarget& tab) const
{
    return LoopPassState::computeLoopKey (tab.getFullPath(), tab.areLoopsVisible(), tab.getActiveLoopIndex(),
                                          tab.getLoops());
}

void PlaybackHistoryRecorder::recordPlaybackHistory (AnalysisTabTarget* tab, bool playing, double positionSeconds,
                                                     const AnalysisSnapshot& live, int timerIntervalMs)
{
    // Without a tab, only the pass restarts and wasPlaying is kept current; the history is left
    // alone.
    if (tab == nullptr)
    {
        loopState.restartPass();
        wasPlaying = playing;
        return;
    }

    const auto path = tab->getFullPath();
    const auto key = computeLoopKey (*tab);
    const bool changed = ! loopState.hasKey (key);

    if (changed)
        loopState.resetLoopPasses (key);

    // For example, a 33 ms interval gives 0.033 s, which is both the history weight and the pass
    // time of this tick.
    const double tickSeconds = timerIntervalMs / 1000.0;

    // Band levels of this tick's spectra, measured once for the comparison and the history.
    SpectrumBands::Levels referenceLevels {}, sourceLevels {};
    bool levelsMeasured = false;
    // The levels are measured at most once per tick, whether the comparison, the history or both
    // need them.
    const auto measureLevels = [&]
    {
        if (levelsMeasured)
            return;

        referenceLevels = SpectrumBands::measure (live.referenceSpectrum, live.referenceSampleRate);
        sourceLevels = SpectrumBands::measure (live.sourceSpectrum, live.sourceSampleRate);
        levelsMeasured = true;
    };

    BandComparison comparison;

    // The comparison is computed only while playing and only when the history or a loop pass uses
    // it; otherwise it stays default.
    if (playing)
    {
        if (historyEnabled || loopState.keyValid)
        {
            measureLevels();
            comparison = SpectrumBands::computeBandDifferences (live, referenceLevels, sourceLevels);
        }

        if (loopState.keyValid)
            loopState.trackLoopPass (positionSeconds, tickSeconds, comparison);
    }
    else if (loopState.keyValid && loopState.trackingActive)
    {
        loopState.restartPass();
    }

    // Stopping inside a loop changes what its status line says.
    const bool refresh = changed || (! playing && loopState.keyValid && wasPlaying);
    const bool usable = historyEnabled && historySeconds > 0.0 && path.isNotEmpty();
    const double playhead = std::isfinite (positionSeconds) ? std::max (positionSeconds, 0.0) : 0.0;

    if (! usable)
    {
        // Cleared only when something is held, since each clear fires onHistoryCleared; dirty is
        // set afterwards because the clear resets it.
        if (! history.isEmpty() || historyPath.isNotEmpty())
        {
            clearPlaybackHistory();
            analysisDirty = true;
        }

        tab->showSnapshot (live, true);

        if (tab->isInspectMarkerShown())
            tab->setInspectMarker (false, 0.0);

        if (tab->hasRecordedRanges())
            tab->setRecordedRanges ({});
    }
    else
    {
        if (historyPath != path)
        {
            clearPlaybackHistory();
            historyPath = path;
        }

        if (playing)
        {
            if (! wasPlaying)
            {
                // Each start of playback begins a new history.
                clearPlaybackHistory();
                historyPath = path;
            }

            inspecting = false;

            if (tab->isInspectMarkerShown())
                tab->setInspectMarker (false, 0.0);

            // Time stamps count playing time only, so the history window is measured in seconds of
            // playback.
            recordedSeconds += tickSeconds;
            measureLevels();
            history.append (live, referenceLevels, sourceLevels, comparison, playhead, recordedSeconds, tickSeconds);
            analysisDirty = true;
            history.dropOlderThan (recordedSeconds, historySeconds);
            tab->showSnapshot (live, true);
            tab->setRecordedRanges (history.getRecordedRanges());
        }
        else
        {
            auto ranges = history.getRecordedRanges();

            // The snapshot is rebuilt only when the playhead moved since the last usable tick; a
            // parked playhead reuses shownSnapshot instead of rebuilding it every tick.
            if (playhead != lastRecordedPlayhead && ! history.isEmpty())
            {
                // For example, with a recorded range of 10..20 s, a playhead up to
                // kInspectToleranceSeconds past 20 still inspects; one further out clears the
                // displays.
                inspecting = isInsideAnyRange (ranges, playhead, kInspectToleranceSeconds);

                if (inspecting)
                    shownSnapshot = history.makeSnapshot (history.findNearest (playhead));
            }

            if (inspecting)
            {
                tab->showSnapshot (shownSnapshot, false);
                tab->setInspectMarker (true, std::max (shownSnapshot.playheadSeconds, 0.0));
            }
            else
            {
                tab->clearDisplays();

                if (tab->isInspectMarkerShown())
                    tab->setInspectMarker (false, 0.0);
            }

            tab->setRecordedRanges (std::move (ranges));
        }
    }

    analysisDirty = analysisDirty || refresh;
    // Playing ticks are throttled, except one whose key changed while the analysis follows the
    // loop; stopped ticks rebuild as soon as the report is dirty.
    updateAnalysisStatus (*tab, playing && (! changed || ! tab->analysisUsesLoop()));

    if (usable)
        lastRecordedPlayhead = playhead;

    wasPlaying = playing;
}

PlaybackHistoryRecorder::SeekResponse PlaybackHistoryRecorder::handleSeek (AnalysisTabTarget& tab,
                                                                           WaveformSeekOrigin origin,
                                                                           double seconds, bool playing,
                                                                           double positionBeforeSeek,
                                                                           const AnalysisSnapshot& live,
                                                                           int timerIntervalMs)
{
    const auto key = computeLoopKey (tab);

    // A new key also zeroes nextStatusUpdateMs, so the next rebuild is not held back by the
    // throttle.
    if (! loopState.hasKey (key))
    {
        loopState.resetLoopPasses (key);
        analysisDirty = true;
        nextStatusUpdateMs = 0.0;
    }

    if (playing && origin == WaveformSeekOrigin::LoopWrap)
    {
        // The waveform's own jump back to the loop start: the pass ends at the loop end, and
        // the history simply goes on from the loop start.
        if (loopState.keyValid && loopState.trackingActive)
            loopState.closeLoopPass (seconds, positionBeforeSeek);

        return {};
    }

    if (playing)
    {
        // The user moved the playhead: what was measured before the jump no longer belongs to
        // what plays now.
        loopState.resetLoopPasses (loopState.getKey());
        clearPlaybackHistory();
        // Set after the clear, which empties it, so the next playing tick sees no change of file
        // and keeps the new history.
        historyPath = tab.getFullPath();
        lastRecordedPlayhead = std::isfinite (seconds) ? std::max (seconds, 0.0) : 0.0;
        tab.clearDisplays();
        tab.setRecordedRanges ({});
        // The next playing tick must not count as a start of playback; dirty is set after the
        // clear, which resets it.
        wasPlaying = true;
        analysisDirty = true;
        updateAnalysisStatus (tab, false);

        SeekResponse response;
        response.discardLiveMeasurements = true;
        return response;
    }

    // Stopped: show the recorded moment at the new position at once.
    recordPlaybackHistory (&tab, false, seconds, live, timerIntervalMs);
    return {};
}

void PlaybackHistoryRecorder::clearPlaybackHistory()
{
    history.clear();
    // A clear leaves the report clean and the throttle lifted; callers that want a rebuild set
    // analysisDirty afterwards.
    analysisDirty = false;
    nextStatusUpdateMs = 0.0;
    recordedSeconds = 0.0;
    lastRecordedPlayhead = -1.0;
    historyPath.clear();
    inspecting = false;
    shownSnapshot = {};

    AdviceReport report;
    buildHistoryAdvice (report, {}, historyEnabled, kHistoryMinimumSeconds);

    if (onHistoryCleared)
        onHistoryCleared (report);
}

std::vector<RecordedRange> PlaybackHistoryRecorder::getRecordedRanges() const
{
    return history.getRecordedRanges();
}

void PlaybackHistoryRecorder::analysisSourceChanged() noexcept
{
    analysisDirty = true;
    nextStatusUpdateMs = 0.0;
}

void PlaybackHistoryRecorder::updateAnalysisStatus (AnalysisTabTarget& tab, bool throttled)
{
    // While no analysis is shown, the throttle is lifted so the report rebuilds as soon as it
    // shows again; the dirty flag is kept.
    if (! tab.isShowingAnalysis())
    {
        nextStatusUpdateMs = 0.0;
        return;
    }

    if (! analysisDirty)
        return;

    const double now = clock();

    // A throttled skip leaves the report dirty for a later tick.
    if (throttled && nextStatusUpdateMs > now)
        return;

    AdviceReport report;

    if (tab.analysisUsesLoop() && loopState.keyValid)
    {
        report = buildLoopReport();
    }
    else
    {
        buildHistoryAdvice (report, history.aggregate(), historyEnabled, kHistoryMinimumSeconds);

        // Loop mode without a valid loop falls back to the history, with kNoLoopNotice put before
        // its title.
        if (tab.analysisUsesLoop())
            report.title = kNoLoopNotice + report.title;
    }

    tab.setAnalysisReport (report);
    analysisDirty = false;
    // For example, a rebuild at 5000 ms holds throttled rebuilds until 5000 +
    // kStatusRebuildIntervalMs.
    nextStatusUpdateMs = now + kStatusRebuildIntervalMs;
}

AdviceReport PlaybackHistoryRecorder::buildLoopReport() const
{
    AdviceReport report;

    if (loopState.completedPasses > 0)
        buildHistoryAdvice (report, loopState.lastPass, true, loopState.getMinimumPassSeconds());

    // Read before the title is replaced, since the status line overwrites whatever
    // buildHistoryAdvice put there.
    const bool foundNothing = report.title.contains (kNothingFoundText);
    report.title = describeLoopStatus (loopState.completedPasses > 0 && report.hasNoFindings(), foundNothing);
    return report;
}

juce::String PlaybackHistoryRecorder::describeLoopStatus (bool passHasNoFindings, bool passFoundNothing) const
{
    juce::String status;
    // For example, keyStart 1.5 and keyEnd 4.25 read "Active loop: 1.50 - 4.25 s. ".
    status << "Active loop: " << juce::String (loopState.keyStart, 2) << " - " << juce::String (loopState.keyEnd, 2)
           << " s. ";

    if (loopState.completedPasses > 0)
        status << "Showing completed pass " << loopState.completedPasses << ". ";

    if (loopState.trackingActive)
    {
        // Warm-up shows while too little time is measured or the last tick had no match, with its
        // time capped at kMeasurementWindowSeconds to one decimal. The recording percentage
        // truncates, e.g. progress 0.429 shows 42%.
        if (loopState.warmupSeconds < LoopPassState::kWarmupSeconds || ! loopState.matchedLastTick)
            status << "Warming up measurements ("
                   << juce::String (std::min (loopState.warmupSeconds, LoopPassState::kMeasurementWindowSeconds), 1)
                   << "/3 s). Keep both tracks playing; short loops need several passes.";
        else if (loopState.recording)
            status << "Recording loop: " << (int) (100.0 * loopState.progress) << "%.";
        else
            status << "Waiting for the next loop start to record a full pass.";
    }
    else
    {
        status << "Playback stopped. Play to record a complete loop.";
    }

    // Only for a completed pass without findings; the title check in buildLoopReport picks which
    // reason is given.
    if (passHasNoFindings)
        status << (passFoundNothing ? " No relevant differences in the measured ranges."
                                    : " Not enough sound in the completed pass for reliable advice.");

    status << " Suggestions apply to Source. Based on recorded 3-second measurement windows.";
    return status;
}
