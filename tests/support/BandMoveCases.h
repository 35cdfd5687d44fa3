#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>
#include <string>

/**
    Moves of a band selection over the default bands (a tenth of a decade each, all the same width
    on screen), shared by the tests of the selection logic and of the band views: a selection of
    one or three bands, grabbed at its low edge, its middle or its top, and dragged by whole bands
    or past an end of the axis. Whole-band drags keep the grabbed point at the same place in its
    band, so the band the selection lands on is known in advance: the grabbed band under the
    mouse, or the end band when the mouse leaves the axis.
*/
namespace BandMoveCases
{
/** Where the selection is pressed. */
enum class Grab
{
    lowEdge,
    middle,
    top
};

/** A move of the mouse, in bands, that leaves the plot on either side. */
constexpr float kPastTheEnd = 1000.0f;

/** One move: the selection before it, how far the mouse goes and where the selection lands. */
struct Move
{
    const char* name;
    /** The selection's first band before the move, and its width in bands. */
    int lowBand;
    int bandCount;
    /** How far the mouse moves, in bands; negative to the left. */
    float shiftBands;
    /** The selection's first band after the move. */
    int expectedLowBand;
};

inline constexpr Move kMoves[] = {
    { "oneBandRightByOneBand",        10, 1,  1.0f,          11 },
    { "oneBandLeftByOneBand",         10, 1, -1.0f,           9 },
    { "oneBandRightByTwoDecades",      5, 1,  20.0f,         25 },
    { "oneBandLeftByTwoDecades",      25, 1, -20.0f,          5 },
    { "oneBandPastTheTop",            10, 1,  kPastTheEnd,   29 },
    { "oneBandPastTheBottom",         10, 1, -kPastTheEnd,    0 },
    { "threeBandsRightByOneBand",     10, 3,  1.0f,          11 },
    { "threeBandsLeftByOneBand",      10, 3, -1.0f,           9 },
    { "threeBandsRightByTwoDecades",   5, 3,  20.0f,         25 },
    { "threeBandsLeftByTwoDecades",   25, 3, -20.0f,          5 },
    { "threeBandsPastTheTop",         10, 3,  kPastTheEnd,   27 },
    { "threeBandsPastTheBottom",      10, 3, -kPastTheEnd,    0 },
};

inline constexpr Grab kGrabs[] = { Grab::lowEdge, Grab::middle, Grab::top };

/** The press of a move on the selection's column: at its left x, halfway, or half a pixel inside
    its right x (the right x itself lies outside the selection); low in the plot, clear of the
    edge handles at middle height and of the close badge at the top. */
inline juce::Point<float> pressPoint (Grab grab, juce::Rectangle<float> column)
{
    const auto x = grab == Grab::lowEdge ? column.getX()
                 : grab == Grab::middle  ? column.getCentreX()
                                         : column.getRight() - 0.5f;
    return { x, column.getBottom() - 10.0f };
}

/** Where the mouse is released: the press moved sideways by the move's number of bands. */
inline juce::Point<float> dragTarget (juce::Point<float> press, const Move& move, juce::Rectangle<float> plot, int numBands)
{
    return press.translated (move.shiftBands * plot.getWidth() / (float) numBands, 0.0f);
}

/** How a grab reads in test names and messages, such as grabbedAtTheMiddle. */
inline const char* nameOf (Grab grab)
{
    return grab == Grab::lowEdge ? "grabbedAtTheLowEdge"
         : grab == Grab::middle  ? "grabbedAtTheMiddle"
                                 : "grabbedAtTheTop";
}

/** A test name from the move and the grab, such as oneBandPastTheTop_grabbedAtTheMiddle. */
inline std::string nameOf (const Move& move, Grab grab)
{
    return std::string (move.name) + "_" + nameOf (grab);
}

/** Let a failing case name its move and grab instead of printing their bytes. */
inline void PrintTo (const Move& move, std::ostream* stream) { *stream << move.name; }
inline void PrintTo (Grab grab, std::ostream* stream) { *stream << nameOf (grab); }
} // namespace BandMoveCases
