#pragma once

#include "editor/EditorLayout.h"
#include "tab/TabPageLayout.h"

#include <juce_graphics/juce_graphics.h>

/** The editor opens at its default size; everything a window test clicks is placed from it. */
constexpr int kHostEditorWidth = 1200, kHostEditorHeight = 720;

/** Where the middle of the first item of the editor's tab menu lies from the point the menu was
    opened at (the menu opens inside the plug-in's window, its top left corner at the click). */
const juce::Point<int> kHostFirstMenuItem { 40, 14 };

/** Where the parts of the editor are, in its own coordinates, at its default size: what a
    window test clicks, taken from the editor's own layout classes. */
struct HostEditorSpots
{
    HostEditorSpots();

    /** A point of the tab page. */
    juce::Point<int> onPage (juce::Point<int> pagePoint) const;

    /** A point at fractions of a part of the tab page. */
    juce::Point<int> within (juce::Rectangle<int> part, float xFraction, float yFraction) const;

    /** The middle of a Reference tab's button. A tab whose text is short is as wide as the bar's
        minimum, twice its depth, so the tests name their files briefly. */
    juce::Point<int> tab (int index) const;

    /** The segment "SOURCE" of the level-match switch: the middle third, below the switch's
        caption (its top 17 px). */
    juce::Point<int> levelMatchToSource() const;

    /** A point of the "SOURCE" segment's fill beside its caption, which is lit once the switch
        shows the choice. */
    juce::Point<int> levelMatchSourceFill() const;

    /** The point of the waveform at a time of a file of the given length, halfway down. */
    juce::Point<int> waveformAt (double seconds, double fileSeconds) const;

    /** The middle of the delete box of a loop that ends at `endSeconds`. */
    juce::Point<int> loopDeleteBox (double endSeconds, double fileSeconds) const;

    EditorLayout::WindowLayout window;
    juce::Rectangle<int> pageArea;
    TabPageLayout page;
};
