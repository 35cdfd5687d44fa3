/*
 * Drives the recorder through simulated editor sessions and asserts what it records and shows.
 * This covers the last ten seconds of playing time, loop passes merged into one range, the nearest
 * moment shown for a stopped playhead, and the history emptied on new play, user seeks, another
 * file or disabling. It also covers loop pass counting and its reset, the status text, and the
 * rate of report rebuilds. A Session owns the recorder, a fake tab and a clock that moves only by
 * the timer interval. Every time stamp and tick count is therefore exact.
 */
#include "analysis/PlaybackHistoryRecorder.h"
#include "support/FakeAnalysisTab.h"
#include "support/SyntheticAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using SeekOrigin = WaveformSeekOrigin;

// The editor's timer and the waveform's loop seeks, on a clock of their own: each tick records
// at the playhead and then moves it on by one timer interval; when a loop is active and the
// playhead passed its end, the waveform sends its LoopWrap seek back to the loop start.
struct Session
{
    explicit Session (int timerIntervalMs = 41) : intervalMs (timerIntervalMs)
    {
        // The callback keeps the last report and counts calls, so tests can read what the recorder
        // sent when it emptied the history.
        recorder.onHistoryCleared = [this] (const AdviceReport& report)
        {
            clearedReport = report;
            ++historyClears;
        };
    }

    void tick (bool playing)
    {
        // Recording happens before the clock moves, so the first tick records at 1000 ms with the
        // playhead where the test left it.
        recorder.recordPlaybackHistory (&tab, playing, playhead, live, intervalMs);
        clockMs += intervalMs;
    }

    void play (double seconds)
    {
        // Durations round to whole ticks: 6.1 s at 41 ms is lround(148.8) = 149 ticks.
        const int ticks = (int) std::lround (seconds * 1000.0 / intervalMs);

        for (int i = 0; i < ticks; ++i)
        {
            tick (true);
            playhead += intervalMs / 1000.0;

            // The key is rebuilt every tick from the tab's current loops, so a test that edits the
            // loops mid-play is followed at once.
            const auto key = LoopPassState::computeLoopKey (tab.fullPath, tab.loopsVisible, tab.activeLoopIndex, tab.loops);

            // Only a valid key with the playhead past its end wraps; without one, the playhead
            // simply runs on.
            if (key.valid && playhead > key.end)
            {
                // The position before the wrap goes in as the previous playhead, as a real loop
                // seek would report it.
                const auto response = recorder.handleSeek (tab, SeekOrigin::LoopWrap, key.start, true, playhead, live,
                                                           intervalMs);
                EXPECT_FALSE (response.discardLiveMeasurements);
                playhead = key.start;
            }
        }
    }

    PlaybackHistoryRecorder::SeekResponse seek (double seconds, bool playing)
    {
        const double before = playhead;
        playhead = seconds;
        // The position before the jump is passed along with the target, so the recorder sees both
        // ends of the seek.
        return recorder.handleSeek (tab, SeekOrigin::UserSeek, seconds, playing, before, live, intervalMs);
    }

    int intervalMs;
    // The recorder reads time only through the lambda below, so this value is the sole clock and
    // advances by intervalMs per tick.
    double clockMs = 1000.0;
    PlaybackHistoryRecorder recorder { [this] { return clockMs; } };
    FakeAnalysisTab tab;
    // Built with a 4 dB reference-over-source difference, which later checks read back from
    // recorded moments and loop passes.
    AnalysisSnapshot live = SyntheticAnalysis::makeLiveSnapshot (4.0f);
    double playhead = 0.0;
    AdviceReport clearedReport;
    int historyClears = 0;
};

// Every loop status title in these tests ends with this sentence.
const juce::String kStatusEnding = " Suggestions apply to Source. Based on recorded 3-second measurement windows.";
}

TEST (PlaybackHistoryRecorder, twentySecondsOfPlayKeepTheLastTenSecondsOfPlayingTime)
{
    // At 50 ms, 20 s is 400 ticks. The window keeps entries stamped within 10 s of the total, so
    // the oldest sits near playhead 10 s.
    Session session (50);
    session.play (20.0);

    const auto& history = session.recorder.getHistory();
    const double recorded = session.recorder.getRecordedSeconds();
    EXPECT_NEAR (recorded, 20.0, 1.0e-9);
    EXPECT_LE (recorded - history.getEntry (0).timeStamp, 10.0);
    EXPECT_GT (recorded - history.getEntry (0).timeStamp, 10.0 - 0.05);
    EXPECT_NEAR (history.getEntry (0).playheadSeconds, 10.0, 0.051);
    // The tab stays on the live view while playing.
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::live);
}

TEST (PlaybackHistoryRecorder, aLoopPlayedThreeTimesIsOneRecordedRange)
{
    Session session;
    session.tab.setSingleLoop (2.0, 4.0);
    session.playhead = 2.0;
    // Starting at 2.0, 6.1 s runs the 2-to-4 s loop three times. The passes cover the same
    // stretch, so they merge into one range ending within a tick of 4.0.
    session.play (6.1);

    const auto& ranges = session.tab.recordedRanges;
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_EQ (ranges[0].start, 2.0);
    EXPECT_NEAR (ranges[0].end, 4.0, 0.041);
}

TEST (PlaybackHistoryRecorder, aStoppedPlayheadInsideTheRecordingShowsTheNearestMoment)
{
    Session session;
    session.play (5.0);
    const double lastPlayhead = session.recorder.getHistory().getEntry (session.recorder.getHistory().size() - 1).playheadSeconds;
    // A stopped tick with no seek clears the shown analysis instead of showing a recorded moment.
    session.tick (false);
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::cleared);

    session.seek (3.0, false);
    // Entries sit at multiples of 0.041 s, so the nearest to 3.0 is round(73.17) = 73 ticks, that
    // is 2.993 s.
    const double nearest = std::round (3.0 / 0.041) * 0.041;
    EXPECT_TRUE (session.recorder.isInspecting());
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::recorded);
    EXPECT_NEAR (session.tab.shownSnapshot.playheadSeconds, nearest, 1.0e-9);
    EXPECT_TRUE (session.tab.inspectMarkerShown);
    EXPECT_NEAR (session.tab.inspectMarkerSeconds, nearest, 1.0e-9);
    EXPECT_NEAR (session.tab.shownSnapshot.bandDifferenceDb[10], 4.0f, 1.0e-3);

    // A target 4 ms past the last recorded playhead still counts as inside, and the marker snaps
    // back to that last entry.
    session.seek (lastPlayhead + 0.004, false);
    EXPECT_TRUE (session.recorder.isInspecting());
    EXPECT_NEAR (session.tab.inspectMarkerSeconds, lastPlayhead, 1.0e-9);

    // At 6.0 s the target is beyond the recording, so inspection ends, but the entries stay: 5 s
    // at 41 ms is lround(121.95) = 122.
    session.seek (6.0, false);
    EXPECT_FALSE (session.recorder.isInspecting());
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::cleared);
    EXPECT_FALSE (session.tab.inspectMarkerShown);
    EXPECT_EQ (session.recorder.getHistory().size(), 122);
}

TEST (PlaybackHistoryRecorder, startingPlaybackBeginsANewHistory)
{
    Session session;
    session.play (5.0);
    session.tick (false);
    session.seek (3.0, false);
    ASSERT_TRUE (session.tab.inspectMarkerShown);

    // A single playing tick after inspecting starts a history of one entry and returns the tab to
    // live.
    session.play (0.041);

    EXPECT_EQ (session.recorder.getHistory().size(), 1);
    EXPECT_FALSE (session.recorder.isInspecting());
    EXPECT_FALSE (session.tab.inspectMarkerShown);
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::live);
}

TEST (PlaybackHistoryRecorder, aUserSeekWhilePlayingDiscardsWhatWasMeasuredButALoopWrapDoesNot)
{
    Session session;
    session.play (5.0);

    // A LoopWrap seek while playing keeps all 122 entries and the live measurements.
    const auto wrap = session.recorder.handleSeek (session.tab, SeekOrigin::LoopWrap, 1.0, true, session.playhead,
                                                   session.live, session.intervalMs);
    EXPECT_FALSE (wrap.discardLiveMeasurements);
    EXPECT_EQ (session.recorder.getHistory().size(), 122);

    // A user seek while playing empties the history and its ranges, and asks the caller to discard
    // live measurements.
    const auto user = session.seek (1.0, true);
    EXPECT_TRUE (user.discardLiveMeasurements);
    EXPECT_TRUE (session.recorder.getHistory().isEmpty());
    EXPECT_TRUE (session.tab.recordedRanges.empty());
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::cleared);

    session.play (0.041 * 3);
    // Exactly three entries after three ticks shows the clear happened once, at the seek, and the
    // new range starts at the seek target.
    EXPECT_EQ (session.recorder.getHistory().size(), 3); // the next tick did not clear again
    EXPECT_EQ (session.tab.recordedRanges.at (0).start, 1.0);
}

TEST (PlaybackHistoryRecorder, anotherFileOrADisabledHistoryEmptiesTheHistory)
{
    Session session;
    session.play (2.0);

    // A different path between ticks makes the next tick start over with one entry.
    session.tab.fullPath = "/music/Other.wav";
    session.play (0.041);
    EXPECT_EQ (session.recorder.getHistory().size(), 1);

    // Disabling clears at once and reports through the callback, before any further tick.
    session.recorder.setHistorySettings (false, 10.0);
    EXPECT_EQ (session.clearedReport.title, "Playback history is disabled. Enable it in Settings to record an analysis.");

    // While disabled, playing records nothing, the tab stays live, and its report is the disabled
    // message.
    session.play (1.0);
    EXPECT_TRUE (session.recorder.getHistory().isEmpty());
    EXPECT_TRUE (session.tab.recordedRanges.empty());
    EXPECT_EQ (session.tab.shown, FakeAnalysisTab::Shown::live);
    EXPECT_EQ (session.tab.report.title, session.clearedReport.title);
}

TEST (PlaybackHistoryRecorder, aTwoSecondLoopCompletesItsFirstPassAtTheThirdWrap)
{
    Session session;
    session.tab.setSingleLoop (0.0, 2.0);
    const auto& loop = session.recorder.getLoopState();

    std::vector<int> passesAtWrap;
    double previous = 0.0;

    // A wrap shows up as the playhead moving backward between steps. The pass count is read right
    // after each wrap's seek.
    while (passesAtWrap.size() < 3)
    {
        session.play (0.041);

        if (session.playhead < previous)
            passesAtWrap.push_back (loop.completedPasses);

        previous = session.playhead;
    }

    // The count reads 0 at the first two wraps and 1 at the third.
    EXPECT_EQ (passesAtWrap, (std::vector<int> { 0, 0, 1 }));
    // Band 12's diffSum divided by its seconds is the average difference over the pass, matching
    // the 4 dB the snapshot was built with.
    EXPECT_NEAR (loop.lastPass.tonalBands[12].diffSum / loop.lastPass.tonalBands[12].seconds, 4.0, 1.0e-3);
}

TEST (PlaybackHistoryRecorder, movingTheLoopHidingLoopsOrSwitchingTheActiveLoopEmptiesThePasses)
{
    const std::function<void (FakeAnalysisTab&)> changes[] = {
        [] (FakeAnalysisTab& tab) { tab.loops.getReference (0).end += 0.01; },
        [] (FakeAnalysisTab& tab) { tab.loopsVisible = false; },
        [] (FakeAnalysisTab& tab) { tab.activeLoopIndex = 1; },
    };

    for (const auto& change : changes)
    {
        Session session;
        session.tab.setSingleLoop (0.0, 2.0);
        // A second, inactive loop gives the third change another loop to switch to.
        session.tab.loops.add ({ 3.0, 4.0, false });
        // Seven seconds over a 2-second loop passes the third wrap, so at least one pass is
        // complete before the change.
        session.play (7.0);
        ASSERT_GE (session.recorder.getLoopState().completedPasses, 1);

        change (session.tab);
        // One tick after the change is enough to drop the completed passes to zero.
        session.tick (true);
        EXPECT_EQ (session.recorder.getLoopState().completedPasses, 0);
    }
}

TEST (PlaybackHistoryRecorder, theLoopStatusTellsTheWarmUp)
{
    // At 40 ms, 1.2 s is exactly 30 ticks, so the warm-up reads 1.2 of 3 s.
    Session session (40);
    session.tab.usesLoop = true;
    session.tab.setSingleLoop (1.25, 3.75);
    session.playhead = 1.25;
    session.play (1.2);
    session.recorder.updateAnalysisStatus (session.tab, false);

    EXPECT_EQ (session.tab.report.title, "Active loop: 1.25 - 3.75 s. Warming up measurements (1.2/3 s). Keep both "
                                         "tracks playing; short loops need several passes." + kStatusEnding);
    EXPECT_TRUE (session.tab.report.hasNoFindings());

    // Stopping replaces the warm-up text with the stopped message, still under the loop heading.
    session.tick (false);
    EXPECT_EQ (session.tab.report.title, "Active loop: 1.25 - 3.75 s. Playback stopped. Play to record a complete loop."
                                         + kStatusEnding);
}

TEST (PlaybackHistoryRecorder, aCompletedPassIsShownWithItsAdvice)
{
    Session session;
    session.tab.usesLoop = true;
    session.tab.setSingleLoop (0.0, 2.0);
    // Starting at the loop start, 6.5 s passes three wraps, so pass 1 is complete. The part
    // between is not checked exactly, so only the start and end of the title are tested.
    session.play (6.5);
    session.recorder.updateAnalysisStatus (session.tab, false);

    const auto& title = session.tab.report.title;
    EXPECT_TRUE (title.startsWith ("Active loop: 0.00 - 2.00 s. Showing completed pass 1. Recording loop: ")) << title;
    EXPECT_TRUE (title.endsWith ("%." + kStatusEnding)) << title;
    ASSERT_FALSE (session.tab.report.lines[0].empty());
    // The Session snapshot has the reference 4 dB above the source, and the first advice line
    // reports that for the deep bass.
    EXPECT_EQ (session.tab.report.lines[0][0].value, "Your mix has less deep bass than the Reference.");
}

TEST (PlaybackHistoryRecorder, choosingLoopWithoutAnActiveLoopFallsBackToTheHistory)
{
    Session session;
    session.tab.usesLoop = true;
    // Loop is chosen but the tab has no loops, so the status heading reports the fallback.
    session.play (1.0);
    session.recorder.updateAnalysisStatus (session.tab, false);

    EXPECT_TRUE (session.tab.report.title.startsWith ("No active loop - using Playback History.\n")) << session.tab.report.title;
}

TEST (PlaybackHistoryRecorder, theAnalysisIsRebuiltAtMostFourTimesASecondWhilePlayingAndOnlyWhenShown)
{
    Session session;
    // With the analysis hidden, two seconds of play produce no report.
    session.tab.showingAnalysis = false;
    session.play (2.0);
    EXPECT_EQ (session.tab.reportsReceived, 0);

    session.tab.showingAnalysis = true;
    session.play (0.041);
    // Showing the analysis gets one report at the next tick, without waiting for the rate limit.
    EXPECT_EQ (session.tab.reportsReceived, 1); // at once on showing ANALYSIS

    session.play (2.0);
    // Two more seconds at most four rebuilds a second bring the running total, including the one
    // on showing, to 8 or 9.
    EXPECT_GE (session.tab.reportsReceived, 8);
    EXPECT_LE (session.tab.reportsReceived, 9);
    // 49 + 1 + 49 = 99 ticks of 41 ms give 4.059 s, which prints as 4.1.
    EXPECT_TRUE (session.tab.report.title.startsWith ("4.1 s of saved playback / 4.1 s ready to compare."))
        << session.tab.report.title;
    // The first report section holds one line per band, 30 in all.
    EXPECT_EQ (session.tab.report.lines[0].size(), 30u);

    const int beforeStop = session.tab.reportsReceived;
    session.tick (false);
    session.tick (false);
    // Two stopped ticks add at most one rebuild.
    EXPECT_LE (session.tab.reportsReceived, beforeStop + 1);
}
