/*
 * Turns mouse input on a band plot into a selected frequency range, its drag handles and a clear
 * badge. Press picks a drag mode from where it landed (badge clears, handle starts an edge drag,
 * inside the range starts a move, elsewhere selects the clicked band and starts moving it); drag
 * rewrites the selection from dragStartSelection for that mode; release ends the drag and reports
 * the selection's FocusBand. Mirror adopts a selection from elsewhere and disable clears
 * everything. Each handler returns an Outcome of two flags and a FocusBand, empty when nothing
 * happened.
 */
#include "tab/views/BandSelection.h"

#include <cmath>

namespace
{
// The plot's right edge still belongs to the last band: a click on it selects that band.
bool plotContains (juce::Rectangle<float> plot, juce::Point<float> position) noexcept
{
    return position.x >= plot.getX() && position.x <= plot.getRight() && plot.getWidth() > 0.0f
        && position.y >= plot.getY() && position.y < plot.getBottom();
}
}

void BandSelection::updateGeometry (const BandAxis& axis, juce::Rectangle<float> plot) noexcept
{
    // Cleared first so a disabled or empty selection leaves no hit areas for press to find.
    lowerHandleBounds = upperHandleBounds = badgeBounds = {};

    // Written as a negation so a NaN height is rejected as well.
    if (! selectionEnabled || selection.isEmpty() || ! (plot.getHeight() > 0.0f))
        return;

    const auto x0 = axis.frequencyToX (selection.low, plot);
    // Keeps the upper handle at least 1 px right of the lower: if both edges map to x 100, x1 is
    // 101.
    const auto x1 = x0 + std::max (axis.frequencyToX (selection.high, plot) - x0, 1.0f);
    const auto middleY = plot.getY() + plot.getHeight() * 0.5f;
    const auto halfHandle = kHandleSize * 0.5f;

    lowerHandleBounds = { x0 - halfHandle, middleY - halfHandle, kHandleSize, kHandleSize };
    upperHandleBounds = { x1 - halfHandle, middleY - halfHandle, kHandleSize, kHandleSize };
    badgeBounds = { x1 - kBadgeSize - kBadgeInset, plot.getY() + kBadgeInset, kBadgeSize, kBadgeSize };
}

BandSelection::Outcome BandSelection::press (const BandAxis& axis, juce::Rectangle<float> plot, juce::Point<float> position)
{
    if (! selectionEnabled || ! plotContains (plot, position))
        return {};

    // Recomputed from the current plot so the hit tests below match what is drawn.
    updateGeometry (axis, plot);

    if (badgeBounds.contains (position))
    {
        selection = {};
        bandListenOn = false;
        dragMode = DragMode::none;
        return { true, true, FocusBand {} };
    }

    if (lowerHandleBounds.contains (position) || upperHandleBounds.contains (position))
    {
        // Where the two handles overlap, the lower edge wins.
        dragMode = lowerHandleBounds.contains (position) ? DragMode::lowerEdge : DragMode::upperEdge;
        dragStartSelection = selection;
        return {};
    }

    const auto hzUnderMouse = axis.limitFrequency (axis.xToFrequency (position.x, plot));

    if (axis.getRangeBounds (selection.low, selection.high, plot).contains (position))
    {
        dragMode = DragMode::move;
        dragStartSelection = selection;
        grabHz = hzUnderMouse;
        // Band count kept during a snapped move, at least 1: a selection spanning edges 3 to 6
        // keeps 3 bands.
        dragBandCount = std::max (axis.findNearestBandEdge (selection.high) - axis.findNearestBandEdge (selection.low), 1);
        return {};
    }

    // A click outside the selection selects that one band and starts a move at once, so the same
    // press can drag it.
    const auto band = axis.bandIndexAtX (position.x, plot);
    const auto low = axis.getEdge (band);
    selection = { low, std::max (axis.getEdge (band + 1), low) };
    bandListenOn = true;
    dragMode = DragMode::move;
    dragStartSelection = selection;
    dragBandCount = 1;
    grabHz = hzUnderMouse;
    return { true, false, FocusBand {} };
}

BandSelection::Outcome BandSelection::drag (const BandAxis& axis, juce::Rectangle<float> plot, float x)
{
    if (! selectionEnabled || dragMode == DragMode::none)
        return {};

    const auto hz = axis.limitFrequency (axis.xToFrequency (x, plot));

    if (dragMode != DragMode::move)
    {
        // Edge drags start from dragStartSelection each time, so the result depends only on the
        // current mouse position.
        selection = dragEdge (axis, hz);
        return { true, false, FocusBand {} };
    }

    // The axis is logarithmic, so a distance along it is a ratio of frequencies: both edges
    // scale by the factor the mouse moved, and the point that was grabbed stays under the mouse.
    // (An offset in hertz would carry the selection further the higher the grab lay above its
    // lower edge.)
    const auto factor = grabHz > 0.0 ? hz / grabHz : 1.0;
    // Example: grabbed at 1000 Hz in 500–2000 Hz, mouse now at 2000 Hz gives factor 2 and
    // 1000–4000 Hz; grabHz above 0 avoids a division by zero.
    const auto newLow = dragStartSelection.low * factor;
    auto newHigh = dragStartSelection.high * factor;

    if (! snapToBands)
        newHigh = std::max (newHigh, newLow + 0.5 * axis.getMinBandSpacing());

    // Each end is clamped on its own, so at the axis ends the range narrows instead of shifting.
    const auto moved = limitBothEnds (axis, newLow, newHigh);

    if (snapToBands)
    {
        const auto bandCount = std::max (dragBandCount, 1);
        // Start is capped so start + bandCount stays a valid edge: with 11 edges and 3 bands it is
        // at most 7.
        const auto start = juce::jlimit (0, std::max (axis.getNumEdges() - 1 - bandCount, 0),
                                         axis.findNearestBandEdge (moved.low));
        selection = limitBothEnds (axis, axis.getEdge (start), axis.getEdge (start + bandCount));
    }
    else
    {
        selection = moved;
    }

    return { true, false, FocusBand {} };
}

BandSelection::Range BandSelection::dragEdge (const BandAxis& axis, double hz) const noexcept
{
    const auto startLow = dragStartSelection.low;
    const auto startHigh = dragStartSelection.high;
    const bool lower = dragMode == DragMode::lowerEdge;

    // Snapped: the edge that is not dragged stays where it was, and the dragged one stops one
    // whole band short of it, so the selection never jumps past it and never leaves the edges.
    if (snapToBands)
    {
        if (lower)
        {
            // The lower edge stops at the edge below the fixed upper one, so at least one band
            // remains.
            const auto edge = std::min (axis.findNearestBandEdge (hz), axis.findEdgeBelow (startHigh));
            return limitBothEnds (axis, axis.getEdge (edge), startHigh);
        }

        const auto edge = std::max (axis.findNearestBandEdge (hz), axis.findEdgeAbove (startLow));
        return limitBothEnds (axis, startLow, axis.getEdge (edge));
    }

    const auto minimumWidth = 0.5 * axis.getMinBandSpacing();
    auto result = lower ? limitBothEnds (axis, std::min (startHigh - minimumWidth, hz), startHigh)
                        : limitBothEnds (axis, startLow, std::max ({ minimumWidth + startLow, hz, startLow }));

    // Clamping at an axis end can squeeze the range; it is rebuilt from the fixed side to the
    // minimum width.
    if (result.high - result.low < minimumWidth)
        result = lower ? limitBothEnds (axis, result.high - minimumWidth, result.high)
                       : limitBothEnds (axis, result.low, result.low + minimumWidth);

    return result;
}

BandSelection::Outcome BandSelection::release()
{
    if (! selectionEnabled || dragMode == DragMode::none)
    {
        dragMode = DragMode::none;
        return {};
    }

    dragMode = DragMode::none;
    // Listening turns on whenever a drag leaves a non-empty selection.
    bandListenOn = ! selection.isEmpty();
    return { false, true, toFocusBand() };
}

BandSelection::Outcome BandSelection::doubleClick (const BandAxis& axis, juce::Rectangle<float> plot, juce::Point<float> position)
{
    if (! selectionEnabled || selection.isEmpty())
        return {};

    if (! axis.getRangeBounds (selection.low, selection.high, plot).contains (position))
        return {};

    // Double-click inside the selection toggles listening; switching off reports an empty
    // FocusBand.
    bandListenOn = ! bandListenOn;
    return { true, true, bandListenOn ? toFocusBand() : FocusBand {} };
}

void BandSelection::mirror (const BandAxis& axis, juce::Rectangle<float> plot, Range newSelection, bool newBandListenOn)
{
    if (! selectionEnabled)
        return;

    const bool usable = std::isfinite (newSelection.low) && std::isfinite (newSelection.high) && ! newSelection.isEmpty();
    selection = usable ? limitBothEnds (axis, newSelection.low, newSelection.high) : Range {};

    // Catches a range that became empty only after clamping, such as both ends beyond the top of
    // the axis.
    if (selection.isEmpty())
        selection = {};

    bandListenOn = ! selection.isEmpty() && newBandListenOn;
    // An adopted selection cancels any drag in progress.
    dragMode = DragMode::none;
    updateGeometry (axis, plot);
}

BandSelection::Outcome BandSelection::disable()
{
    selectionEnabled = false;
    selection = {};
    bandListenOn = false;
    dragMode = DragMode::none;
    lowerHandleBounds = upperHandleBounds = badgeBounds = {};
    return { true, true, FocusBand {} };
}

FocusBand BandSelection::toFocusBand() const
{
    if (selection.isEmpty())
        return {};

    return makeFocusBand (selection.low, selection.high);
}

BandSelection::Range BandSelection::limitBothEnds (const BandAxis& axis, double low, double high) const noexcept
{
    const auto a = axis.limitFrequency (low);
    const auto b = axis.limitFrequency (high);
    // Ordered so low never exceeds high, even for reversed input.
    return { std::min (a, b), std::max (a, b) };
}
