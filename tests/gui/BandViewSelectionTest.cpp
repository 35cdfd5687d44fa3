/*
 * Drives the spectrum, difference (Match) and peak history views of one display host with
 * synthetic mouse events. The tests check that a band selection made in one view shows in the
 * other and reaches band listen through the host's onBandSelectionChanged callback. They also
 * check that right-button input, history-view input and out-of-range restores never produce a
 * selection or a non-number band. The fixture records every report and forwards it to a
 * BandListen, so a test can check both the sequence of reports and what band listen last
 * requested. A parameterised suite runs each move case with each grab point in both views, and a
 * last test feeds the views non-numbers, infinities and bad sample rates and draws them at tiny
 * and empty sizes.
 */
#include "engine/BandListen.h"
#include "support/BandMoveCases.h"
#include "support/ViewTestKit.h"
#include "tab/DisplayHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ViewTestKit;

namespace
{
// A host of 1000 x 500 px gives views of 996 x 496 px; the spectrum view's plot then runs from
// x = 50 to 986 (31.2 px per band) and y = 10 to 470.
constexpr float kBandWidth = 936.0f / 30.0f;
constexpr float kPlotLeft = 50.0f;
constexpr float kMiddleY = 240.0f;

float bandX (int band) { return kPlotLeft + ((float) band + 0.5f) * kBandWidth; }

struct BandViewSelection : ::testing::Test
{
    BandViewSelection()
    {
        host.setSize (1000, 500);
        // The callback both records the report and hands it on, so band listen always follows the
        // latest report, including a report of no range.
        host.onBandSelectionChanged = [this] (FocusBand band)
        {
            reports.push_back (band);
            bandListen.setFocusBand (band);
        };
    }

    void showView (ViewMode mode) { host.setViewMode (static_cast<int> (mode)); }

    DisplayHost host;
    std::vector<FocusBand> reports;
    BandListen bandListen;
};
}

TEST_F (BandViewSelection, aBandSelectedInTheSpectrumViewShowsInMatchAndReachesBandListen)
{
    click (host.spectrumView, { bandX (17), kMiddleY });

    ASSERT_EQ (reports.size(), 1u);
    ASSERT_TRUE (reports[0].has_value());
    // Bands are tenth-decades from 20 Hz, so band 17 spans 20 * 10^1.7 ≈ 1002.37 Hz to 20 * 10^1.8
    // ≈ 1261.91 Hz.
    EXPECT_NEAR (reports[0]->getStart(), 1002.37, 0.01);
    EXPECT_NEAR (reports[0]->getEnd(), 1261.91, 0.01);

    // Match shows the difference view, which must already hold the selection made in the spectrum
    // view, with band listen on.
    showView (ViewMode::Match);
    EXPECT_EQ (host.getCurrentView(), &host.differenceView);
    EXPECT_DOUBLE_EQ (host.differenceView.getSelection().low, host.spectrumView.getSelection().low);
    EXPECT_DOUBLE_EQ (host.differenceView.getSelection().high, host.spectrumView.getSelection().high);
    EXPECT_TRUE (host.differenceView.isBandListenOn());

    EXPECT_TRUE (bandListen.isRequested());
    EXPECT_NEAR (bandListen.getRequestedRange().getStart(), 1002.37, 0.01);
    EXPECT_NEAR (bandListen.getRequestedRange().getEnd(), 1261.91, 0.01);
}

TEST_F (BandViewSelection, theBadgeClearsBothViewsAndTurnsBandListenOff)
{
    click (host.spectrumView, { bandX (20), kMiddleY });
    showView (ViewMode::Match);
    // The badge's rectangle is only worked out for a plot, so the difference view needs a render
    // before a click can hit it.
    render (host);   // the difference view works out its badge for its own plot

    // The badge sits in the selection's top-right corner: 2 px in from its upper edge.
    const auto upperEdgeX = kPlotLeft + 21.0f * kBandWidth;
    // The upper edge of band 20 is at 50 + 21 * 31.2 = 705.2 px. The 18 px badge, inset 2 px,
    // spans x 685.2 to 703.2 and y 12 to 30, so its centre is at x = edge - 11, y = 21.
    click (host.differenceView, { upperEdgeX - 11.0f, 21.0f });

    // One report comes from the selecting click, and the second, with no range, comes from the
    // badge.
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_FALSE (reports.back().has_value());
    EXPECT_TRUE (host.differenceView.getSelection().isEmpty());
    EXPECT_TRUE (host.spectrumView.getSelection().isEmpty());
    EXPECT_FALSE (host.spectrumView.isBandListenOn());
    EXPECT_FALSE (bandListen.isRequested());
}

TEST_F (BandViewSelection, aDoubleClickInsideTheSelectionFlipsBandListenInBothViews)
{
    click (host.spectrumView, { bandX (8), kMiddleY });
    // The first click selected band 8, so this double click falls inside the selection's column
    // and switches band listen off. The selection itself stays.
    doubleClick (host.spectrumView, { bandX (8), 300.0f });

    EXPECT_FALSE (reports.back().has_value());
    EXPECT_FALSE (host.spectrumView.isBandListenOn());
    EXPECT_FALSE (host.differenceView.isBandListenOn());
    EXPECT_FALSE (host.differenceView.getSelection().isEmpty());
    EXPECT_FALSE (bandListen.isRequested());

    // A later click and release inside switches band listen on again.
    click (host.spectrumView, { bandX (8), 300.0f });
    // The release reports the selection again, which switches band listen back on in both views.
    ASSERT_TRUE (reports.back().has_value());
    EXPECT_TRUE (host.differenceView.isBandListenOn());
    EXPECT_TRUE (bandListen.isRequested());
}

TEST_F (BandViewSelection, aDragInMatchMovesTheSelectionOfBothViews)
{
    showView (ViewMode::Match);
    // The press at band 5 selects it, and the drag moves that one band to band 11. Only the
    // release reports, so the whole gesture yields a single report.
    drag (host.differenceView, { bandX (5), 100.0f }, { bandX (11), 100.0f });

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_NEAR (host.spectrumView.getSelection().low, 20.0 * std::pow (10.0, 1.1), 1e-6);
    EXPECT_NEAR (host.spectrumView.getSelection().high, 20.0 * std::pow (10.0, 1.2), 1e-6);
}

namespace
{
using MoveParameters = std::tuple<BandMoveCases::Move, BandMoveCases::Grab, ViewMode>;

struct BandViewMove : BandViewSelection, ::testing::WithParamInterface<MoveParameters>
{
    BandDisplayBase& viewFor (ViewMode mode)
    {
        return mode == ViewMode::Spectrum ? static_cast<BandDisplayBase&> (host.spectrumView)
                                          : static_cast<BandDisplayBase&> (host.differenceView);
    }
};
}

TEST_P (BandViewMove, landsWithTheGrabbedBandUnderTheMouseInBothViews)
{
    const auto& [move, grab, mode] = GetParam();
    // The starting selection covers whole bands, from move.lowBand up to lowBand + bandCount. It
    // is mirrored into both views, which reports nothing, so the reports list starts empty.
    const BandDisplayBase::Selection before { host.spectrumView.getBandEdge (move.lowBand),
                                              host.spectrumView.getBandEdge (move.lowBand + move.bandCount) };
    host.spectrumView.mirrorSelection (before, true);
    host.differenceView.mirrorSelection (before, true);
    showView (mode);

    auto& view = viewFor (mode);
    const auto plot = view.getPlotArea();
    // The press point depends on the grab case and is taken from the selection's bounds in this
    // view's own plot. The drag target is worked out from the move and the plot's width in bands.
    const auto from = BandMoveCases::pressPoint (grab, view.getSelectionBounds (plot));
    drag (view, from, BandMoveCases::dragTarget (from, move, plot, view.getAxis().getNumBands()));

    const auto expectedLow = view.getBandEdge (move.expectedLowBand);
    const auto expectedHigh = view.getBandEdge (move.expectedLowBand + move.bandCount);

    for (auto* shown : { &viewFor (ViewMode::Spectrum), &viewFor (ViewMode::Match) })
    {
        EXPECT_DOUBLE_EQ (shown->getSelection().low, expectedLow);
        EXPECT_DOUBLE_EQ (shown->getSelection().high, expectedHigh);
        EXPECT_TRUE (shown->isBandListenOn());
    }

    // Exactly one report is expected: the mirroring made none, and the release of the drag made
    // this one.
    ASSERT_EQ (reports.size(), 1u);
    ASSERT_TRUE (reports[0].has_value());
    EXPECT_DOUBLE_EQ (reports[0]->getStart(), expectedLow);
    EXPECT_DOUBLE_EQ (reports[0]->getEnd(), expectedHigh);
}

INSTANTIATE_TEST_SUITE_P (SpectrumAndMatch, BandViewMove,
                          ::testing::Combine (::testing::ValuesIn (BandMoveCases::kMoves),
                                              ::testing::ValuesIn (BandMoveCases::kGrabs),
                                              ::testing::Values (ViewMode::Spectrum, ViewMode::Match)),
                          [] (const auto& paramInfo)
                          {
                              // The suffix keeps test names unique across the two views, since
                              // each move and grab pair runs in both.
                              const auto inView = std::get<2> (paramInfo.param) == ViewMode::Spectrum ? "_inSpectrum" : "_inMatch";
                              return BandMoveCases::nameOf (std::get<0> (paramInfo.param), std::get<1> (paramInfo.param)) + inView;
                          });

TEST_F (BandViewSelection, theRightButtonNeverSelects)
{
    // A right-button click and a right-button drag must neither select nor report.
    click (host.spectrumView, { bandX (4), kMiddleY }, juce::ModifierKeys::rightButtonModifier);
    drag (host.spectrumView, { bandX (4), kMiddleY }, { bandX (9), kMiddleY }, juce::ModifierKeys::rightButtonModifier);

    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (host.spectrumView.getSelection().isEmpty());

    click (host.spectrumView, { bandX (4), kMiddleY });
    // A click count of 2 with the right button makes a double click that must leave band listen
    // on.
    host.spectrumView.mouseDoubleClick (mouseEvent (host.spectrumView, { bandX (4), kMiddleY },
                                                    juce::ModifierKeys::rightButtonModifier, 2));
    EXPECT_TRUE (host.spectrumView.isBandListenOn());
}

TEST_F (BandViewSelection, thePeakHistoryViewIgnoresSelectionGestures)
{
    // The history view gets the same gestures as the others but must keep no selection, leave band
    // listen off and report nothing.
    showView (ViewMode::History);
    auto& view = host.peakHistoryView;

    click (view, { bandX (6), kMiddleY });
    drag (view, { bandX (6), kMiddleY }, { bandX (12), kMiddleY });
    doubleClick (view, { bandX (6), kMiddleY });

    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (view.getSelection().isEmpty());
    EXPECT_FALSE (view.isBandListenOn());
    EXPECT_TRUE (host.spectrumView.getSelection().isEmpty());
}

TEST_F (BandViewSelection, aSelectionRestoredOutsideTheRangeNeverReachesBandListenAsANonNumber)
{
    // The restored ranges reach past 20 kHz, contain a non-number, lie below 20 Hz, and span far
    // beyond both limits. Every report that follows must be finite and within 20 Hz to 20 kHz.
    for (auto restored : { BandDisplayBase::Selection { 5.0, 50000.0 }, BandDisplayBase::Selection { std::nan (""), 900.0 },
                           BandDisplayBase::Selection { 1.0, 4.0 }, BandDisplayBase::Selection { -1e9, 1e12 } })
    {
        host.spectrumView.mirrorSelection (restored, true);
        // Each round mixes a drag and a double click with the restored selection, so that any
        // range a restore lets through would reach the reports.
        drag (host.spectrumView, { bandX (15), kMiddleY }, { bandX (3), kMiddleY });
        host.spectrumView.mouseDoubleClick (mouseEvent (host.spectrumView, { bandX (3), kMiddleY }, {}, 2));
        render (host);
    }

    ASSERT_FALSE (reports.empty());
    for (const auto& band : reports)
        if (band.has_value())
        {
            EXPECT_TRUE (std::isfinite (band->getStart()) && std::isfinite (band->getEnd()));
            EXPECT_GE (band->getStart(), 20.0);
            EXPECT_LE (band->getEnd(), 20000.0);
        }

    EXPECT_TRUE (std::isfinite (bandListen.getRequestedRange().getStart()));
    EXPECT_TRUE (std::isfinite (bandListen.getRequestedRange().getEnd()));
}

TEST_F (BandViewSelection, spectraWithBadValuesAndAZeroSampleRateDrawWithoutHarm)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto& spectrum = host.spectrumView;

    spectrum.pushSpectrum (std::vector<float> (4097, 0.01f), BandDisplayBase::Series::Reference, 44100.0);
    spectrum.pushSpectrum (std::vector<float> (4097, std::nanf ("")), BandDisplayBase::Series::Reference, 0.0);
    // A push with a sample rate of 0 leaves the rate of the earlier push in place.
    EXPECT_DOUBLE_EQ (spectrum.getReferenceSampleRate(), 44100.0);

    spectrum.pushSpectrum (std::vector<float> (4097, -inf), BandDisplayBase::Series::Source, -1.0);
    // The source series never received a positive rate, so it reads 48000 Hz.
    EXPECT_DOUBLE_EQ (spectrum.getSourceSampleRate(), 48000.0);

    spectrum.updateBandLevels();
    for (size_t band = 0; band < 30; ++band)
    {
        // Every band reads the floor, because the reference's latest values are not numbers and
        // the source's are minus infinity.
        EXPECT_FLOAT_EQ (spectrum.getReferenceBandLevels()[band], BandDisplayBase::kFloorDb);
        EXPECT_FLOAT_EQ (spectrum.getSourceBandLevels()[band], BandDisplayBase::kFloorDb);
    }

    std::vector<float> mixed (4097, 0.02f);
    // Single bins of plus infinity, a non-number and minus infinity sit among ordinary values.
    mixed[100] = inf;
    mixed[200] = std::nanf ("");
    mixed[300] = -inf;

    for (auto mode : { ViewMode::Spectrum, ViewMode::Match })
    {
        showView (mode);
        auto& view = mode == ViewMode::Spectrum ? static_cast<BandDisplayBase&> (host.spectrumView)
                                                : static_cast<BandDisplayBase&> (host.differenceView);
        view.pushSpectrum (mixed, BandDisplayBase::Series::Reference, 48000.0);
        view.pushSpectrum (mixed, BandDisplayBase::Series::Source, 0.0);
        // The level difference is switched on with a non-number amount.
        host.differenceView.setLevelDifference (true, std::nanf (""));

        for (auto plotStyle : { BandDisplayBase::PlotStyle::Bars, BandDisplayBase::PlotStyle::Lines })
        {
            view.setPlotStyle (plotStyle);

            // The sizes shrink down to 0 x 0, where the plot has no height and the handles and
            // badge are left empty.
            for (auto size : { juce::Point<int> (1200, 720), juce::Point<int> (64, 30), juce::Point<int> (3, 2), juce::Point<int> (0, 0) })
            {
                host.setSize (size.x, size.y);
                // A frame at this size: the spectrum view steps its glide and works out what moved.
                view.pushSpectrum (mixed, BandDisplayBase::Series::Reference, 48000.0);
                // Handling the pending update at once makes each size take a frame of its own, not
                // just a repaint.
                host.spectrumView.handleUpdateNowIfNeeded();
                hover (view, { 30.0f, 10.0f });
                click (view, { 55.0f, 12.0f });
                render (host);
            }
        }
    }

    host.spectrumView.updateBandLevels();
    // After all the mixed frames, no reference band level may be infinite or a non-number.
    for (auto level : host.spectrumView.getReferenceBandLevels())
        EXPECT_TRUE (std::isfinite (level));
}
