/*
 * Computes click targets by running the editor's own layout code once, in the constructor, at the
 * default size. Each point method finds a spot relative to a part of the tab page. It then shifts
 * that spot by the page's origin in the window through onPage, so a test can click the result
 * directly.
 */
#include "host/support/HostEditorSpots.h"

#include "tab/ABMetersLayout.h"
#include "tab/WaveformGeometry.h"

namespace
{
/** The level-match switch's caption above its segments. */
constexpr int kSwitchCaptionHeight = 17;
/** Where a loop's delete box lies from the loop's right edge and the waveform's top. */
constexpr int kDeleteBoxFromEnd = 8, kDeleteBoxFromTop = 18;
}

// page is computed from pageArea's size, which works because pageArea is declared, and so
// initialised, before page.
HostEditorSpots::HostEditorSpots()
    : window (EditorLayout::windowLayout (kHostEditorWidth, kHostEditorHeight)),
      pageArea (EditorLayout::tabPageBounds (kHostEditorWidth, kHostEditorHeight)),
      page (TabPageLayout::compute (pageArea.getWidth(), pageArea.getHeight(), false))
{
}

juce::Point<int> HostEditorSpots::onPage (juce::Point<int> pagePoint) const
{
    return pageArea.getPosition() + pagePoint;
}

juce::Point<int> HostEditorSpots::within (juce::Rectangle<int> part, float xFraction, float yFraction) const
{
    return onPage (part.getRelativePoint (xFraction, yFraction));
}

// Tabs are treated as equal buttons twice the bar's depth wide, counted from the bar's left edge;
// with a depth of 20, tab 1's middle lies at bar x + 40 + 20.
juce::Point<int> HostEditorSpots::tab (int index) const
{
    const auto bar = EditorLayout::tabBarBounds (kHostEditorWidth);
    const auto width = 2 * EditorLayout::kTabBarDepth;
    return { bar.getX() + index * width + width / 2, bar.getCentreY() };
}

juce::Point<int> HostEditorSpots::levelMatchToSource() const
{
    // The meters layout is recomputed from the meters area's own size, so the switch's rectangle
    // is relative to that area and must be shifted by its position before onPage.
    const auto meters = ABMetersLayout::compute (page.meters.getWidth(), page.meters.getHeight());
    const auto& levelMatch = meters.levelMatchSwitch;
    // The y is the middle of the part below the caption, top + (height + caption) / 2: a switch at
    // y 10 with height 57 gives 10 + 37 = 47, halfway between 27 and 67.
    return onPage (page.meters.getPosition()
                   + juce::Point<int> (levelMatch.getCentreX(), levelMatch.getY() + (levelMatch.getHeight() + kSwitchCaptionHeight) / 2));
}

juce::Point<int> HostEditorSpots::levelMatchSourceFill() const
{
    const auto meters = ABMetersLayout::compute (page.meters.getWidth(), page.meters.getHeight());
    // An eighth of the switch's width left of the middle stays inside the middle third, which
    // reaches a sixth to each side, while moving off the caption.
    return levelMatchToSource() - juce::Point<int> (meters.levelMatchSwitch.getWidth() / 8, 0);
}

juce::Point<int> HostEditorSpots::waveformAt (double seconds, double fileSeconds) const
{
    const auto& waveform = page.signalDisplay;
    const WaveformGeometry geometry (waveform.getWidth(), waveform.getHeight(), fileSeconds);
    return onPage (waveform.getPosition() + juce::Point<int> (juce::roundToInt (geometry.timeToX (seconds)), waveform.getHeight() / 2));
}

juce::Point<int> HostEditorSpots::loopDeleteBox (double endSeconds, double fileSeconds) const
{
    const auto& waveform = page.signalDisplay;
    const WaveformGeometry geometry (waveform.getWidth(), waveform.getHeight(), fileSeconds);
    // The box's x is the loop end's pixel, rounded, less kDeleteBoxFromEnd; its y is
    // kDeleteBoxFromTop below the waveform's top, whatever the waveform's height.
    return onPage (waveform.getPosition()
                   + juce::Point<int> (juce::roundToInt (geometry.timeToX (endSeconds)) - kDeleteBoxFromEnd, kDeleteBoxFromTop));
}
