/*
 * Turns a LoopPassAccumulator into the written advice of an AdviceReport. buildHistoryAdvice
 * resets the report and writes a title from the recorded and matched time. It stops early when
 * history is off, nothing was recorded or too little was matched. Otherwise addToneLines and
 * addStereoAndPeakLines turn each band's sums into averages (sum divided by seconds). Where a gap
 * reaches its threshold they build an AdviceLine, and AdviceReport::addLine renders it into its
 * section's text and list. Both helpers set a shared measured flag, so the final title can tell
 * "nothing differs" apart from "nothing was measured".
 */
#include "analysis/AdviceReport.h"

#include "analysis/SpectrumBands.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// A tonal band's average gap that is worth a line, in dB.
constexpr double kToneGapDb = 3.0;
// Share of a band's time on the side of its average above which the gap counts as steady.
constexpr double kSteadyShare = 0.7;
// Share of a band's time on each side above which a small average hides a swing both ways.
constexpr double kSwingShare = 0.2;
// A width gap worth a line, in percentage points.
constexpr double kWidthGapPoints = 5.0;
// A crest-factor gap worth a line, in dB.
constexpr double kCrestGapDb = 2.0;

// Where a band's centre lies in the terms an engineer uses; bands are named by the first
// region whose upper limit lies above the centre.
struct Region
{
    // Exclusive upper limit: a centre exactly on it falls into the next region.
    double upToHz;
    const char* name;
};

// Must stay in ascending order, since regionName returns the first match; the infinite last limit
// catches every finite centre.
constexpr Region kRegions[] = {
    { 60.0, "Deep bass" },
    { 250.0, "Bass weight" },
    { 500.0, "Warmth" },
    { 2000.0, "Midrange body" },
    { 6000.0, "Presence and bite" },
    { 12000.0, "Brightness" },
    { std::numeric_limits<double>::infinity(), "Air and sparkle" },
};

// Indexed by stereo band 0, 1, 2 (LOW, MID, HIGH), the same order as
// LoopPassAccumulator::stereoBands.
const char* const kStereoBandLabels[] = { "Bass (20-320 Hz)", "Mids (320 Hz-3 kHz)", "Treble (from 3 kHz)" };

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

// Values from 1000 Hz up print in kHz with one decimal, e.g. 1500 gives "1.5 kHz". Lower values
// are rounded to whole Hz, so 999.6 prints as "1000 Hz" rather than switching to kHz.
juce::String frequencyText (double hz)
{
    if (hz >= 1000.0)
        return oneDecimal (hz / 1000.0) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

// Example: a band from 200 to 320 Hz has centre sqrt(64000), about 253 Hz; it is not below 250, so
// it is named "Warmth".
juce::String regionName (double centreHz)
{
    for (const auto& region : kRegions)
        if (centreHz < region.upToHz)
            return region.name;

    // Reached only for a centre that is not below infinity, i.e. infinity or NaN.
    return kRegions[std::size (kRegions) - 1].name;
}

// Writes at most one tone line per band, in band order. measured is only ever set to true here,
// never cleared, so the caller's flag accumulates across both helpers.
void addToneLines (AdviceReport& report, const LoopPassAccumulator& data, double minimumSeconds, bool& measured)
{
    for (int band = 0; band < SpectrumBands::kNumBands; ++band)
    {
        const auto& tonal = data.tonalBands[(size_t) band];

        // The negated comparison also skips a NaN seconds value.
        if (! (tonal.seconds >= minimumSeconds))
            continue;

        measured = true;
        // Guards the division when minimumSeconds is 0 and a band has no time; the average of 0
        // then produces no line.
        const double average = tonal.seconds > 0.0 ? tonal.diffSum / tonal.seconds : 0.0;
        const double lowHz = SpectrumBands::getEdgeHz (band), highHz = SpectrumBands::getEdgeHz (band + 1);
        // The geometric mean is the centre on a logarithmic frequency axis.
        const auto name = regionName (std::sqrt (lowHz * highHz));

        AdviceLine line;
        line.label = name + " (" + frequencyText (lowHz) + " - " + frequencyText (highHz) + ")";

        // The average is Reference minus Source, so a positive gap means the Reference is louder
        // in this band and the mix has less.
        if (std::abs (average) >= kToneGapDb)
        {
            const bool mixHasLess = average > 0.0;
            // The share of time spent on the same side as the average. Example: 10 s with an
            // average of +4 dB and 8 s at +3 dB or more gives 0.8, a steady gap, so the EQ
            // suggestion is used.
            const double share = (mixHasLess ? tonal.aboveSeconds : tonal.belowSeconds) / tonal.seconds;

            line.value = juce::String ("Your mix has ") + (mixHasLess ? "less " : "more ") + name.toLowerCase()
                       + " than the Reference.";

            if (share >= kSteadyShare)
            {
                line.detail = juce::String ("In your EQ, try ") + (mixHasLess ? "raising" : "lowering")
                            + " this range by 1-2 dB first. Listen again before making a bigger change.";
            }
            else
            {
                line.value += " The difference changes between passages.";
                line.detail = "Compare those passages first; one EQ setting may not suit them all.";
            }

            line.followUp = "Average gap: " + oneDecimal (std::abs (average)) + " dB.";
            report.addLine (AdviceReport::kToneSection, std::move (line));
        }
        else if (tonal.aboveSeconds > kSwingShare * tonal.seconds && tonal.belowSeconds > kSwingShare * tonal.seconds)
        {
            // Reached only when the average gap is under 3 dB. Example: 10 s with 3 s at +3 dB or
            // more and 3 s at -3 dB or less gives 0.3 on each side, above 0.2, so a small average
            // hides a swing both ways.
            line.value = "Your mix has more here in some passages and less in others.";
            line.detail = "Listen to those passages separately before changing EQ across the whole track.";
            report.addLine (AdviceReport::kToneSection, std::move (line));
        }
    }
}

// Precondition: widthSeconds > 0, which the caller checks. A line is written for a width gap, for
// any mono risk, or both, and its texts are appended in that order.
void addWidthLine (AdviceReport& report, const LoopPassAccumulator::StereoBand& stereo, int band)
{
    const double width = stereo.widthDiffSum / stereo.widthSeconds;
    // Any negative-correlation time at all, however short, counts as a mono risk.
    const bool sourceLosesInMono = stereo.sourceNegativeSeconds > 0.0;
    const bool referenceLosesInMono = stereo.referenceNegativeSeconds > 0.0;

    if (! (std::abs (width) >= kWidthGapPoints || sourceLosesInMono || referenceLosesInMono))
        return;

    AdviceLine line;
    line.label = kStereoBandLabels[band];

    if (std::abs (width) >= kWidthGapPoints)
    {
        // Width is Reference minus Source in percentage points, so positive means the Reference is
        // wider than the mix.
        if (width > 0.0)
        {
            line.value = "Your mix is more centered; the Reference spreads farther left and right. ";

            if (sourceLosesInMono || referenceLosesInMono)
                line.detail = "Check mono playback before adding more width. ";
            else if (band == 0)
                line.detail = "If the bass feels too narrow, try a small width increase on its upper layers. "
                              "Keep deep bass centered and check mono playback. ";
            else
                line.detail = "Try a small width increase in this range, or move suitable instruments a little "
                              "farther left and right. ";
        }
        else
        {
            line.value = "Your mix spreads farther left and right than the Reference. ";
            line.detail = "Try reducing a stereo widener in this range, or move widely panned instruments a "
                          "little closer to the center. ";
        }

        line.followUp = "Measured width gap: " + oneDecimal (std::abs (width))
                      + " percentage points (not a widener setting). ";
    }

    // The correlation-time check keeps the percentage's division away from zero. When there is no
    // width gap, value, detail and followUp start empty, so these texts stand alone.
    if (stereo.sourceCorrelationSeconds > 0.0 && sourceLosesInMono)
    {
        line.value += "Some sounds may get quieter or disappear in mono, when left and right are combined. ";
        line.detail += "Switch your monitoring to mono and listen. If the mix loses body, reduce widening or "
                       "stereo-delay effects. ";
        line.followUp += "Negative correlation in "
                       + juce::String (100.0 * stereo.sourceNegativeSeconds / stereo.sourceCorrelationSeconds)
                       + "% of recorded readings.";
    }

    if (referenceLosesInMono)
    {
        line.value += "The Reference shows a risk of losing sound in mono.";
        line.detail += "Do not copy its width blindly; check how your mix sounds with left and right combined.";
    }

    report.addLine (AdviceReport::kStereoSection, std::move (line));
}

// Precondition: crestSeconds > 0, which the caller checks. The crest gap is Reference minus
// Source, so a positive gap means the Reference's peaks stand out more and the mix is flatter.
void addPeaksLine (AdviceReport& report, const LoopPassAccumulator::StereoBand& stereo, int band)
{
    const double crest = stereo.crestDiffSum / stereo.crestSeconds;

    if (! (std::abs (crest) >= kCrestGapDb))
        return;

    const bool mixIsFlatter = crest > 0.0;
    AdviceLine line;
    line.label = kStereoBandLabels[band];
    line.value = juce::String (mixIsFlatter ? "Loud peaks stand out less in your mix than in the Reference."
                                            : "Loud peaks stand out more in your mix than in the Reference.")
               + " Different instruments or arrangements can also explain this gap.";
    line.detail = juce::String (mixIsFlatter
                                    ? "If hits sound too soft, try less compression or limiting on the sounds in this "
                                      "range to let their attack through. "
                                    : "If hits jump out too much, try gentle compression on the sounds in this range "
                                      "to turn down the loudest moments. ")
                + "Listen again at a similar volume.";
    line.followUp = "Average peak-to-body difference: " + oneDecimal (std::abs (crest)) + " dB.";
    report.addLine (AdviceReport::kPunchSection, std::move (line));
}

// Marks the run as measured if either the width or the crest data of any band meets
// minimumSeconds, even when no line results.
void addStereoAndPeakLines (AdviceReport& report, const LoopPassAccumulator& data, double minimumSeconds, bool& measured)
{
    for (int band = 0; band < kNumStereoBands; ++band)
    {
        const auto& stereo = data.stereoBands[(size_t) band];
        const bool widthMeasured = stereo.widthSeconds >= minimumSeconds;
        const bool crestMeasured = stereo.crestSeconds >= minimumSeconds;

        if (widthMeasured || crestMeasured)
            measured = true;

        // The extra > 0 test matters when minimumSeconds is 0, where the threshold alone would let
        // a zero divisor through.
        if (widthMeasured && stereo.widthSeconds > 0.0)
            addWidthLine (report, stereo, band);

        if (crestMeasured && stereo.crestSeconds > 0.0)
            addPeaksLine (report, stereo, band);
    }
}
}

void AdviceReport::addLine (int section, AdviceLine line)
{
    // Any section number other than tone or stereo is filed under punch.
    const auto index = (size_t) (section == kToneSection || section == kStereoSection ? section : kPunchSection);
    auto& text = sections[index];

    // Renders as "label: value detail", then " followUp" only when that is not empty, one line per
    // finding.
    text << line.label << ": " << line.value << " " << line.detail;

    if (line.followUp.isNotEmpty())
        text << " " << line.followUp;

    text << "\n";
    lines[index].push_back (std::move (line));
}

// Only the rendered texts are checked; the line lists grow together with them in addLine.
bool AdviceReport::hasNoFindings() const noexcept
{
    for (const auto& text : sections)
        if (text.isNotEmpty())
            return false;

    return true;
}

void buildHistoryAdvice (AdviceReport& report, const LoopPassAccumulator& data, bool historyEnabled,
                         double minimumSeconds)
{
    // Clears titles, texts and lists first, so every early return below leaves only its own title.
    report = {};

    if (! historyEnabled)
    {
        report.title = "Playback history is disabled. Enable it in Settings to record an analysis.";
        return;
    }

    if (! (data.totalSeconds > 0.0))
    {
        report.title = "No playback history yet. Start playback with your mix (Source) and a Reference loaded. "
                       "Only the recorded playback will be compared.";
        return;
    }

    report.title = oneDecimal (data.totalSeconds) + " s of saved playback / " + oneDecimal (data.matchedSeconds)
                 + " s ready to compare. Suggestions apply to your mix (Source).";

    // The matched time, not the total time, has to reach minimumSeconds before any band is
    // compared.
    if (minimumSeconds > data.matchedSeconds)
    {
        report.title << "\nNot enough audio to compare yet. Play your mix and the Reference together for at "
                        "least 3 seconds, then keep playing.";
        return;
    }

    bool measured = false;
    addToneLines (report, data, minimumSeconds, measured);
    addStereoAndPeakLines (report, data, minimumSeconds, measured);

    // With no findings, measured tells whether bands were measured and simply agree, or no band
    // had enough time.
    if (report.hasNoFindings())
        report.title << (measured ? "\nNo relevant differences in the measured ranges."
                                  : "\nNot enough sound recorded to compare. Record a section where both tracks "
                                    "are audible.");
}
