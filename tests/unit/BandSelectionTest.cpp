/*
 * Drives BandSelection through mouse gestures on a fixed 660 x 300 px view and checks the
 * frequency range it keeps and the band it reports. Points are built from band and edge indices,
 * so positions follow the 20 px band grid, and kept edges are compared exactly with
 * BandAxis::getEdge values. A gesture is a press, then drags that carry only an x, then a release.
 * In the cases here, where the press lands decides whether the gesture grabs an edge handle, moves
 * the selection, hits the removal badge or picks a new band. Each Outcome says whether to repaint
 * and whether a report, with or without a band, goes out.
 */
#include "support/BandMoveCases.h"
#include "tab/views/BandSelection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A band view 660 x 300 px: the plot is 50 ... 650 px wide, 10 ... 274 px high, 20 px per band.
const juce::Rectangle<float> kPlot = BandAxis::plotAreaFor (660.0f, 300.0f, 26.0f);
// 600 px of plot over 30 bands: edges 0 ... 30 are used below, with edge 30 on the plot's right
// side.
constexpr float kBandWidth = 20.0f;
// Halfway between the plot's top (10) and bottom (274), which is also the height the edge handles
// sit at.
constexpr float kMiddleY = 142.0f;

// gtest builds a new fixture for each test, so every test starts with an untouched axis and an
// empty selection.
struct BandSelectionTest : ::testing::Test
{
    // The x of the middle of a band.
    static float bandX (int band) { return kPlot.getX() + ((float) band + 0.5f) * kBandWidth; }
    // Edge n is the boundary below band n: edgeX (0) is 50 px, edgeX (13) is 310 px, edgeX (30) is
    // 650 px.
    static float edgeX (int edge) { return kPlot.getX() + (float) edge * kBandWidth; }

    // Press at x (middle height), drag to each x in turn, release; returns the release's outcome.
    BandSelection::Outcome gesture (float pressX, std::initializer_list<float> dragXs, float y = kMiddleY)
    {
        // The y is given only here; drags carry just an x, so after the press the vertical
        // position cannot affect the gesture.
        selection.press (axis, kPlot, { pressX, y });

        for (auto x : dragXs)
            selection.drag (axis, kPlot, x);

        // Only the release's outcome comes back; tests that check what a press or drag returns
        // call them directly.
        return selection.release();
    }

    void expectSelection (int lowEdge, int highEdge)
    {
        // Exact equality: a snapped edge must be the very value getEdge returns, not a nearby
        // frequency.
        EXPECT_DOUBLE_EQ (selection.selection.low, axis.getEdge (lowEdge));
        EXPECT_DOUBLE_EQ (selection.selection.high, axis.getEdge (highEdge));
    }

    BandAxis axis;
    BandSelection selection;
};
}

TEST_F (BandSelectionTest, aClickSelectsTheBandUnderTheMouseAndReportsItOnRelease)
{
    // bandX (17) is 50 + 17.5 * 20 = 400 px, the middle of band 17.
    const auto pressed = selection.press (axis, kPlot, { bandX (17), kMiddleY });
    EXPECT_TRUE (pressed.repaint);
    // A click reports nothing until the mouse goes up.
    EXPECT_FALSE (pressed.report);

    const auto released = selection.release();
    ASSERT_TRUE (released.report);
    ASSERT_TRUE (released.band.has_value());
    // Band 17 spans edges 17 ... 18, about 1002.37 ... 1261.91 Hz.
    EXPECT_NEAR (released.band->getStart(), 1002.37, 0.01);
    EXPECT_NEAR (released.band->getEnd(), 1261.91, 0.01);
    // A new selection also turns band listen on.
    EXPECT_TRUE (selection.bandListenOn);
}

TEST_F (BandSelectionTest, clicksInTheMarginsDoNothingAndTheRightEdgeSelectsTheLastBand)
{
    // x 25 lies left of the plot's 50 px start, y 285 below its 274 px bottom, x 655 right of its
    // 650 px end.
    for (auto position : { juce::Point<float> (25.0f, kMiddleY),              // left margin
                           juce::Point<float> (300.0f, 285.0f),               // bottom margin
                           juce::Point<float> (655.0f, kMiddleY) })           // right margin
    {
        // None of these presses repaints, the release after each reports nothing, and the
        // selection stays empty.
        EXPECT_FALSE (selection.press (axis, kPlot, position).repaint);
        EXPECT_FALSE (selection.release().report);
        EXPECT_TRUE (selection.selection.isEmpty());
    }

    // x 650 is the plot's right side itself; counting 20 px bands from 50 px it would fall on
    // index 30, one past the last band, yet band 29 is selected, so the right side counts as
    // inside.
    gesture (kPlot.getRight(), {});
    expectSelection (29, 30);
}

TEST_F (BandSelectionTest, aThreeBandSelectionMovedFarRightEndsAt20kHz)
{
    // Select three bands by dragging the upper edge, then move them past the right end.
    gesture (bandX (12), {});
    // Presses the upper handle of band 12 (edge 13, 310 px) at middle height and drags it to edge
    // 15 at 350 px, giving three bands.
    selection.press (axis, kPlot, { edgeX (13), kMiddleY });
    selection.drag (axis, kPlot, edgeX (15));
    selection.release();
    expectSelection (12, 15);

    // The press inside the selection moves it; x 2000 is far past the 650 px end, so the move
    // stops with the top edge on the axis end, 20000 Hz.
    gesture (bandX (13), { 2000.0f });
    // The three-band width is kept, so the low edge lands three bands below the top, at about
    // 10023.7 Hz.
    EXPECT_NEAR (selection.selection.low, 10023.7, 0.05);
    EXPECT_NEAR (selection.selection.high, 20000.0, 1e-6);
}

TEST_F (BandSelectionTest, aMovedSelectionKeepsItsWidthAndSnapsToBandEdges)
{
    // With no selection the press picks band 5 and the drags carry it; the last x, 454 px, lies in
    // band 20 ((454 - 50) / 20 = 20.2), and the band snaps there at its one-band width.
    gesture (bandX (5), { bandX (9) + 3.0f, bandX (20) - 6.0f });
    expectSelection (20, 21);

    // Dragged far left of the plot, the band stops at the bottom of the axis, band 0.
    gesture (bandX (20), { -100.0f });
    expectSelection (0, 1);
}

TEST_F (BandSelectionTest, aSelectionGrabbedFarAboveItsLowEdgeStaysUnderTheMouse)
{
    // Moves a user made in the window: a band picked at 5.6 kHz and dragged to 1.1 kHz in one
    // gesture, and three bands grabbed near their top and dragged down to 3 kHz.
    struct Case
    {
        // The range mirrored in before the gesture.
        BandSelection::Range before;
        // Press and release points in hertz, turned into x with frequencyToX so they fall where
        // the user's did.
        double pressHz, releaseHz;
        int expectedLowEdge, expectedHighEdge;
    };

    // The band picked at 5600 Hz must end as band 17, the one holding 1100 Hz; bands 23 ... 25
    // grabbed near their top must land on 19 ... 21, so the point pressed, not the low edge,
    // follows the mouse.
    const Case cases[] = {
        { {},                                      5600.0, 1100.0, 17, 18 },
        { { axis.getEdge (23), axis.getEdge (26) }, 7065.0, 3000.0, 19, 22 },
    };

    for (const auto& c : cases)
    {
        selection.mirror (axis, kPlot, c.before, true);
        // y 200 is inside the plot but well below the 16 px handle squares around y 142, so each
        // press lands on the selection body or on empty plot rather than on a handle.
        gesture (axis.frequencyToX (c.pressHz, kPlot), { axis.frequencyToX (c.releaseHz, kPlot) }, 200.0f);
        expectSelection (c.expectedLowEdge, c.expectedHighEdge);
    }
}

namespace
{
// Each parameter pairs a move from BandMoveCases::kMoves with a grab from kGrabs; every pair runs
// as its own test.
struct BandSelectionMove : ::testing::TestWithParam<std::tuple<BandMoveCases::Move, BandMoveCases::Grab>>
{
    BandAxis axis;
    BandSelection selection;
};
}

TEST_P (BandSelectionMove, landsWithTheGrabbedBandUnderTheMouseOrAtTheEnd)
{
    const auto& [move, grab] = GetParam();
    // Starts from a selection of move.bandCount bands beginning at edge move.lowBand, with band
    // listen on.
    selection.mirror (axis, kPlot, { axis.getEdge (move.lowBand), axis.getEdge (move.lowBand + move.bandCount) }, true);

    // The grab picks the press point inside the selection's pixel bounds on this plot.
    const auto from = BandMoveCases::pressPoint (grab, axis.getRangeBounds (selection.selection.low, selection.selection.high, kPlot));
    selection.press (axis, kPlot, from);
    // Fatal check: a press that hit a handle or missed the selection would make the drag below
    // test something else.
    ASSERT_EQ (selection.dragMode, BandSelection::DragMode::move);

    // Only the x of the helper's target is used, since drag takes no y.
    selection.drag (axis, kPlot, BandMoveCases::dragTarget (from, move, kPlot, axis.getNumBands()).x);
    const auto released = selection.release();

    // The selection keeps its band count and lands with its low edge on move.expectedLowBand.
    EXPECT_DOUBLE_EQ (selection.selection.low, axis.getEdge (move.expectedLowBand));
    EXPECT_DOUBLE_EQ (selection.selection.high, axis.getEdge (move.expectedLowBand + move.bandCount));
    ASSERT_TRUE (released.band.has_value());
    // The reported band starts at the same low edge that is kept.
    EXPECT_DOUBLE_EQ (released.band->getStart(), axis.getEdge (move.expectedLowBand));
}

// Runs every move with every grab; names come from BandMoveCases::nameOf so a failure names its
// case.
INSTANTIATE_TEST_SUITE_P (OneAndThreeBands, BandSelectionMove,
                          ::testing::Combine (::testing::ValuesIn (BandMoveCases::kMoves), ::testing::ValuesIn (BandMoveCases::kGrabs)),
                          [] (const auto& paramInfo) { return BandMoveCases::nameOf (std::get<0> (paramInfo.param), std::get<1> (paramInfo.param)); });

TEST_F (BandSelectionTest, draggingAnEdgeSnapsItToBandEdges)
{
    // Selects band 17, edges 17 ... 18.
    gesture (bandX (17), {});

    // The lower handle sits at edgeX (17) = 390 px; the drag ends 3 px above edge 14, under half
    // the 20 px band, so the edge snaps to 14.
    selection.press (axis, kPlot, { edgeX (17), kMiddleY });
    selection.drag (axis, kPlot, edgeX (14) + 3.0f);
    const auto lowered = selection.release();
    expectSelection (14, 18);
    ASSERT_TRUE (lowered.band.has_value());
    // The report after an edge drag carries the new start.
    EXPECT_DOUBLE_EQ (lowered.band->getStart(), axis.getEdge (14));

    // The upper handle at edgeX (18) = 410 px is dragged 4 px short of edge 22 and snaps there,
    // with the lower edge staying at 14.
    selection.press (axis, kPlot, { edgeX (18), kMiddleY });
    selection.drag (axis, kPlot, edgeX (22) - 4.0f);
    selection.release();
    expectSelection (14, 22);
}

TEST_F (BandSelectionTest, anEdgeDraggedPastTheOtherStopsOneBandShortOfIt)
{
    // 1002 ... 1262 Hz; the lower edge dragged to 1250 Hz and beyond keeps the upper edge.
    gesture (bandX (17), {});

    // Targets: 1250 Hz, just under the upper edge at about 1261.91 Hz; edge 25; and 50 px past the
    // plot. Each time the lower edge stops at 17, one band below the upper.
    for (auto target : { axis.frequencyToX (1250.0, kPlot), edgeX (25), kPlot.getRight() + 50.0f })
    {
        selection.press (axis, kPlot, { edgeX (17), kMiddleY });
        selection.drag (axis, kPlot, target);
        selection.release();
        // The selection never changes, so the lower handle is back at edgeX (17) for the next
        // press.
        expectSelection (17, 18);
    }

    // The upper edge dragged below the lower one keeps the lower edge.
    for (auto target : { edgeX (16), 0.0f })
    {
        // The upper handle dragged to edge 16 or to x 0 stops at 18, one band above the lower
        // edge.
        selection.press (axis, kPlot, { edgeX (18), kMiddleY });
        selection.drag (axis, kPlot, target);
        selection.release();
        expectSelection (17, 18);
    }

    // At the top and at the bottom of the axis.
    gesture (bandX (29), {});
    // With band 29 selected, its lower handle at 630 px is dragged past the end; the upper edge is
    // already the axis top, so the selection stays put.
    selection.press (axis, kPlot, { edgeX (29), kMiddleY });
    selection.drag (axis, kPlot, kPlot.getRight() + 50.0f);
    selection.release();
    expectSelection (29, 30);

    gesture (bandX (0), {});
    // With band 0 selected, its upper handle at 70 px is dragged to x 0 and stays one band above
    // the lower edge at the axis bottom.
    selection.press (axis, kPlot, { edgeX (1), kMiddleY });
    selection.drag (axis, kPlot, 0.0f);
    selection.release();
    expectSelection (0, 1);
}

TEST_F (BandSelectionTest, theBadgeRemovesTheSelectionAndTurnsBandListenOff)
{
    gesture (bandX (8), {});
    // Lays out badgeBounds for the current selection so the press below can aim at the badge.
    selection.updateGeometry (axis, kPlot);
    ASSERT_FALSE (selection.badgeBounds.isEmpty());

    // A press on the badge acts at once: it repaints and reports, with no band, without waiting
    // for release.
    const auto removed = selection.press (axis, kPlot, selection.badgeBounds.getCentre());
    EXPECT_TRUE (removed.repaint);
    EXPECT_TRUE (removed.report);
    EXPECT_FALSE (removed.band.has_value());
    EXPECT_TRUE (selection.selection.isEmpty());
    EXPECT_FALSE (selection.bandListenOn);
    // The badge press used up the gesture, so its release reports nothing.
    EXPECT_FALSE (selection.release().report);
}

TEST_F (BandSelectionTest, aDoubleClickInsideFlipsBandListenAndKeepsTheSelection)
{
    gesture (bandX (8), {});

    // y 40 is inside the plot and above the handles. The first double-click inside the selection
    // turns band listen off and reports no band, keeping the selection.
    const auto off = selection.doubleClick (axis, kPlot, { bandX (8), 40.0f });
    EXPECT_TRUE (off.report);
    EXPECT_FALSE (off.band.has_value());
    EXPECT_FALSE (selection.bandListenOn);
    EXPECT_FALSE (selection.selection.isEmpty());

    // The second turns band listen back on and reports the selected band again.
    const auto on = selection.doubleClick (axis, kPlot, { bandX (8), 40.0f });
    ASSERT_TRUE (on.band.has_value());
    EXPECT_DOUBLE_EQ (on.band->getStart(), axis.getEdge (8));

    // A double-click on band 12, outside the selected band 8, reports nothing.
    EXPECT_FALSE (selection.doubleClick (axis, kPlot, { bandX (12), 40.0f }).report);
}

TEST_F (BandSelectionTest, aDisabledSelectionIgnoresEveryGesture)
{
    gesture (bandX (3), {});
    // Disabling reports once, with no band, and leaves no selection.
    const auto disabled = selection.disable();
    EXPECT_TRUE (disabled.report);
    EXPECT_FALSE (disabled.band.has_value());

    EXPECT_FALSE (selection.press (axis, kPlot, { bandX (5), kMiddleY }).repaint);
    EXPECT_FALSE (selection.drag (axis, kPlot, bandX (9)).repaint);
    EXPECT_FALSE (selection.release().report);
    EXPECT_FALSE (selection.doubleClick (axis, kPlot, { bandX (5), kMiddleY }).report);
    // Even a mirrored range is ignored while disabled, as the checks below show.
    selection.mirror (axis, kPlot, { 100.0, 200.0 }, true);

    EXPECT_TRUE (selection.selection.isEmpty());
    EXPECT_FALSE (selection.bandListenOn);
}

TEST_F (BandSelectionTest, aSelectionTakenFromOutsideIsLimitedAndNeverReportsANonNumber)
{
    // 5 Hz and 50000 Hz lie beyond the axis, so the mirrored range is limited to 20 ... 20000 Hz.
    selection.mirror (axis, kPlot, { 5.0, 50000.0 }, true);
    EXPECT_DOUBLE_EQ (selection.selection.low, 20.0);
    EXPECT_DOUBLE_EQ (selection.selection.high, 20000.0);
    EXPECT_TRUE (selection.bandListenOn);
    // Mirroring lays out the handles without an updateGeometry call.
    EXPECT_FALSE (selection.lowerHandleBounds.isEmpty());

    // Moved, it snaps to whole bands; every reported edge is a finite frequency in range.
    const auto moved = gesture (bandX (15), { bandX (2) });
    ASSERT_TRUE (moved.band.has_value());
    EXPECT_TRUE (std::isfinite (moved.band->getStart()) && std::isfinite (moved.band->getEnd()));
    EXPECT_GE (moved.band->getStart(), 20.0);
    EXPECT_LE (moved.band->getEnd(), 20000.0);

    // NaN and infinite edges, a range wholly below 20 Hz and a reversed range each clear the
    // selection, turn band listen off and leave no focus band and no badge.
    for (auto unusable : { BandSelection::Range { std::nan (""), 1000.0 },
                           BandSelection::Range { 100.0, std::numeric_limits<double>::infinity() },
                           BandSelection::Range { 2.0, 8.0 },
                           BandSelection::Range { 3000.0, 1000.0 } })
    {
        selection.mirror (axis, kPlot, unusable, true);
        EXPECT_TRUE (selection.selection.isEmpty());
        EXPECT_FALSE (selection.bandListenOn);
        EXPECT_FALSE (selection.toFocusBand().has_value());
        EXPECT_TRUE (selection.badgeBounds.isEmpty());
    }
}

TEST_F (BandSelectionTest, handlesAndBadgeSitOnTheSelectionsEdgesAndVanishWithoutHeight)
{
    // Band 10 selected; its edges sit at 250 and 270 px.
    gesture (bandX (10), {});
    selection.updateGeometry (axis, kPlot);

    auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
    };

    // Each handle is a 16 px square centred on its edge at middle height.
    expectNear (selection.lowerHandleBounds, { edgeX (10) - 8.0f, kMiddleY - 8.0f, 16.0f, 16.0f });
    expectNear (selection.upperHandleBounds, { edgeX (11) - 8.0f, kMiddleY - 8.0f, 16.0f, 16.0f });
    // The badge is an 18 px square inside the upper edge: its right side is 2 px left of edgeX
    // (11), its top 2 px below the plot's top.
    expectNear (selection.badgeBounds, { edgeX (11) - 20.0f, kPlot.getY() + 2.0f, 18.0f, 18.0f });

    // A plot with no height leaves no room, so handles and badge come out empty.
    selection.updateGeometry (axis, kPlot.withHeight (0.0f));
    EXPECT_TRUE (selection.lowerHandleBounds.isEmpty());
    EXPECT_TRUE (selection.badgeBounds.isEmpty());
}
