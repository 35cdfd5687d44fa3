/*
 * Builds one Reference tab page: the waveform strip (SignalDisplay) with its zoom, hide-loops and
 * clear-loops buttons, the meters, and a display host whose five views are picked by toolbar
 * buttons, plus history legend buttons and two switches. The constructor wires everything through
 * callbacks. Loop edits, loop-visibility toggles and analysis-source changes end in
 * notifyViewStateChanged, which forwards to onViewStateChanged. The meters' callbacks are passed
 * on to this page's own callbacks. syncToolbar makes the buttons' toggle states and visibility
 * follow the display host's current mode. restoreViewState rebuilds loops, loop visibility, the
 * analysis source and the playhead from a saved var object, then asks for a seek. paint and
 * resized both take their geometry from TabPageLayout::compute, which depends on the size and the
 * zoom toggle.
 */
#include "tab/SignalViewTab.h"

#include "engine/ThemePalette.h"
#include "tab/TabPageLayout.h"

#include <cmath>
#include <limits>

namespace
{
// Pixel sizes used only by paint and drawLegendItem below.
constexpr float kPanelCorner = 6.0f;
constexpr float kSeparatorInset = 7.0f;
constexpr float kToolbarLineOffset = 5.5f;
constexpr float kSwitchFontHeight = 11.0f;
constexpr float kLegendDotSize = 7.0f, kLegendFontHeight = 11.0f;
constexpr int kLegendTextIndent = 14;

// Property names that restoreViewState reads from a saved view object; startKey and endKey name
// the edges of each element of the regions array.
const juce::Identifier activeIndexKey { "activeIndex" }, analysisUsesLoopKey { "analysisUsesLoop" };
const juce::Identifier regionsKey { "regions" }, loopsVisibleKey { "loopsVisible" }, playheadKey { "playhead" };
const juce::Identifier startKey { "start" }, endKey { "end" };

/** A saved number as an int; values outside the int range (or not finite) are limited to it
    rather than converted with undefined behaviour. */
int readInt (const juce::var& value)
{
    // Only double and int64 values can lie outside the int range; a plain int var is converted
    // directly. For example, 3e10 becomes 2147483647, and an infinite value is limited to the
    // nearest end of the range.
    if (value.isDouble() || value.isInt64())
    {
        const auto wide = (double) value;

        // NaN would compare false inside jlimit, so it is mapped to 0 explicitly.
        if (std::isnan (wide))
            return 0;

        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), wide);
    }

    return (int) value;
}

// The toggle buttons whose label changes with their state keep name and tooltip equal through
// this.
void setNameAndTooltip (juce::Button& button, const juce::String& text)
{
    button.setName (text);
    button.setTooltip (text);
}
}

// Keys into the component's own properties set; getFullPath reads fullPathProperty from there.
const juce::Identifier SignalViewTab::fullPathProperty { "fullPath" };
const juce::Identifier SignalViewTab::refIndexProperty { "refIndex" };

SignalViewTab::AnalysisSourceSwitch::AnalysisSourceSwitch() = default;

SignalViewTab::AnalysisSourceSwitch::~AnalysisSourceSwitch() = default;

juce::String SignalViewTab::AnalysisSourceSwitch::getTooltip()
{
    // Which half the mouse is over is decided by isOverLeftHalf from the mouse x and the switch
    // width.
    if (isOverLeftHalf (getMouseXYRelative().x, getWidth()))
        return "Analyze the retained playback history";

    return "Analyze complete passes of the active loop; use history when no loop is active";
}

SignalViewTab::SignalViewTab (const juce::String& title, juce::AudioFormatManager& formatManager,
                              juce::AudioThumbnailCache& thumbnailCache, const juce::File& file)
    : signalDisplay (formatManager, thumbnailCache),
      zoomButton ("Expand waveform"),
      hideLoopsButton ("Hide loops"),
      clearLoopsButton ("Clear all loops"),
      spectrumButton ("SPECTRUM"),
      matchButton ("MATCH"),
      stereoButton ("STEREO"),
      historyButton ("HISTORY"),
      analysisButton ("ANALYSIS"),
      sourceLegendButton ("Source", ThemePalette::sourceSignal),
      referenceLegendButton ("Reference", ThemePalette::accent)
{
    zoomButton.setClickingTogglesState (true);
    zoomButton.setTooltip ("Expand waveform");
    hideLoopsButton.setClickingTogglesState (true);
    hideLoopsButton.setTooltip ("Hide loops");
    // The loop buttons start disabled and hidden (added with addChildComponent below);
    // onLoopsChanged enables and shows them once loops exist.
    hideLoopsButton.setEnabled (false);
    clearLoopsButton.setTooltip ("Clear all loops");
    clearLoopsButton.setEnabled (false);

    setOpaque (true);
    setName (title);

    addAndMakeVisible (signalDisplay);
    signalDisplay.setFile (file);

    addAndMakeVisible (zoomButton);
    addChildComponent (hideLoopsButton);
    addChildComponent (clearLoopsButton);
    addAndMakeVisible (meters);
    addAndMakeVisible (displayHost);

    for (auto* button : { &spectrumButton, &matchButton, &stereoButton, &historyButton, &analysisButton })
        addViewButton (*button);

    addChildComponent (sourceLegendButton);
    addChildComponent (referenceLegendButton);
    addChildComponent (matchModeSwitch);
    addChildComponent (analysisSourceSwitch);

    // resized is needed because TabPageLayout::compute takes the zoom toggle, and expanding also
    // hides the meters. repaint is needed because paint draws the panel, separator and toolbar
    // line from that layout.
    zoomButton.onClick = [this]
    {
        setNameAndTooltip (zoomButton, zoomButton.getToggleState() ? "Collapse waveform" : "Expand waveform");
        resized();
        repaint();
    };

    hideLoopsButton.onClick = [this]
    {
        signalDisplay.setLoopsVisible (! hideLoopsButton.getToggleState());
        setNameAndTooltip (hideLoopsButton, hideLoopsButton.getToggleState() ? "Show loops" : "Hide loops");
        notifyViewStateChanged();
    };

    // When the last loop goes, the strip is forced back to showing loops and the hide button is
    // reset without notification. As a result, the next loop drawn is visible and the button reads
    // "Hide loops" again.
    signalDisplay.onLoopsChanged = [this] (bool hasLoops)
    {
        for (auto* button : { static_cast<juce::Button*> (&hideLoopsButton), static_cast<juce::Button*> (&clearLoopsButton) })
        {
            button->setEnabled (hasLoops);
            button->setVisible (hasLoops);
        }

        if (! hasLoops)
        {
            signalDisplay.setLoopsVisible (true);
            hideLoopsButton.setToggleState (false, juce::dontSendNotification);
            setNameAndTooltip (hideLoopsButton, "Hide loops");
        }

        repaint();
    };

    // clearLoops reports onLoopsChanged(false), which hides both loop buttons, this one included,
    // before the project is told.
    clearLoopsButton.onClick = [this]
    {
        signalDisplay.clearLoops();
        notifyViewStateChanged();
    };

    // The display calls onEdited once per finished gesture, so the project is notified once per
    // drag, not once per step.
    signalDisplay.onEdited = [this] { notifyViewStateChanged(); };

    // Meter callbacks are passed through and skipped while this page's own callback is unset.
    meters.onOutputSelectionChanged = [this] (OutputSelection selection)
    {
        if (onOutputSelectionChanged)
            onOutputSelectionChanged (selection);
    };

    meters.onLevelMatchModeChanged = [this] (int mode)
    {
        if (onLevelMatchModeChanged)
            onLevelMatchModeChanged (mode);
    };

    // MATCH goes through setViewMode, which turns match EQ mode on, so clicking it returns to
    // MATCH EQ even if DIFF was chosen.
    spectrumButton.onClick = [this] { setViewMode (static_cast<int> (ViewMode::Spectrum)); };
    matchButton.onClick = [this] { setViewMode (static_cast<int> (ViewMode::Match)); };
    stereoButton.onClick = [this] { setViewMode (static_cast<int> (ViewMode::Stereo)); };
    historyButton.onClick = [this] { setViewMode (static_cast<int> (ViewMode::History)); };
    analysisButton.onClick = [this] { setViewMode (static_cast<int> (ViewMode::Analysis)); };

    // After toggling a series, syncToolbar refreshes the legend toggle states and their "Hide
    // …"/"Show …" tooltips.
    sourceLegendButton.onClick = [this]
    {
        displayHost.peakHistoryView.toggleSourceVisible();
        syncToolbar();
    };

    referenceLegendButton.onClick = [this]
    {
        displayHost.peakHistoryView.toggleReferenceVisible();
        syncToolbar();
    };

    matchModeSwitch.onClick = [this]
    {
        displayHost.differenceView.setMatchEqMode (matchModeSwitch.getToggleState());
        syncToolbar();
    };

    analysisSourceSwitch.onClick = [this]
    {
        auto& analysis = displayHost.analysisView;
        // setUsesLoop reports whether the source actually changed; the analysis callback fires
        // only then.
        const auto changed = analysis.setUsesLoop (analysisSourceSwitch.getToggleState());

        if (changed && analysis.onAnalysisSourceChanged)
            analysis.onAnalysisSourceChanged();

        syncToolbar();

        // A click on the half already chosen changes nothing the project keeps.
        if (changed)
            notifyViewStateChanged();
    };

    // The page starts in Spectrum mode, with hover readouts off for the spectrum and peak history
    // views.
    displayHost.setViewMode (static_cast<int> (ViewMode::Spectrum));
    displayHost.spectrumView.setShowHoverReadout (false);
    displayHost.peakHistoryView.setShowHoverReadout (false);

    spectrumButton.setTooltip ("Show spectrum");
    matchButton.setTooltip ("Show Match EQ or DIFF");
    stereoButton.setTooltip ("Show stereo image");
    historyButton.setTooltip ("Show peak history");
    analysisButton.setTooltip ("Summarize recorded playback history");

    matchModeSwitch.setName ("Match display mode");
    matchModeSwitch.setLabels ("MATCH EQ", "DIFF");
    matchModeSwitch.setColours (ThemePalette::accent, ThemePalette::sourceSignal);
    matchModeSwitch.setFontHeight (kSwitchFontHeight);
    matchModeSwitch.setTooltip ("Choose Match EQ or DIFF");

    analysisSourceSwitch.setName ("Analysis source");
    analysisSourceSwitch.setLabels ("LOOP", "HISTORY");
    analysisSourceSwitch.setColours (ThemePalette::loopRegion, ThemePalette::historyMark);
    analysisSourceSwitch.setFontHeight (kSwitchFontHeight);

    // Brings the toggle states, legends and switches in line with the initial Spectrum mode.
    syncToolbar();
}

SignalViewTab::~SignalViewTab() = default;

void SignalViewTab::notifyViewStateChanged()
{
    if (onViewStateChanged)
        onViewStateChanged();
}

// NamedValueSet returns a void var for a missing key, so this yields an empty string until the
// property is set.
juce::String SignalViewTab::getFullPath() const
{
    return getProperties()[fullPathProperty].toString();
}

void SignalViewTab::setViewMode (int mode)
{
    // Diff and Match share one button and one display mode. For example, mode Diff sets match EQ
    // mode off and continues as Match, while Match sets it on.
    if (mode == static_cast<int> (ViewMode::Diff) || mode == static_cast<int> (ViewMode::Match))
    {
        displayHost.differenceView.setMatchEqMode (mode != static_cast<int> (ViewMode::Diff));
        mode = static_cast<int> (ViewMode::Match);
    }

    displayHost.setViewMode (mode);
    syncToolbar();
}

void SignalViewTab::syncToolbar()
{
    const auto m = displayHost.getViewMode();

    // paint draws the legend items only in Spectrum mode, so a full repaint is needed only when
    // that mode starts or stops.
    if (spectrumButton.getToggleState() != (m == static_cast<int> (ViewMode::Spectrum)))
        repaint();

    spectrumButton.setToggleState (m == static_cast<int> (ViewMode::Spectrum), juce::dontSendNotification);
    matchButton.setToggleState (m == static_cast<int> (ViewMode::Diff) || m == static_cast<int> (ViewMode::Match), juce::dontSendNotification);
    stereoButton.setToggleState (m == static_cast<int> (ViewMode::Stereo), juce::dontSendNotification);
    historyButton.setToggleState (m == static_cast<int> (ViewMode::History), juce::dontSendNotification);
    analysisButton.setToggleState (m == static_cast<int> (ViewMode::Analysis), juce::dontSendNotification);

    const auto showsHistory = m == static_cast<int> (ViewMode::History);
    const auto& history = displayHost.peakHistoryView;

    // Each legend button shows only in History mode and mirrors its series' visibility.
    for (auto [button, seriesVisible] : { std::pair<HistoryLegendButton*, bool> { &sourceLegendButton, history.isSourceVisible() },
                                          std::pair<HistoryLegendButton*, bool> { &referenceLegendButton, history.isReferenceVisible() } })
    {
        button->setVisible (showsHistory);
        button->setToggleState (seriesVisible, juce::dontSendNotification);
        button->setTooltip ((seriesVisible ? "Hide " : "Show ") + button->getSeriesName());
    }

    // The two switches share the same bounds (see resized). Their modes exclude each other, so at
    // most one is visible.
    matchModeSwitch.setVisible (m == static_cast<int> (ViewMode::Diff) || m == static_cast<int> (ViewMode::Match));
    analysisSourceSwitch.setVisible (m == static_cast<int> (ViewMode::Analysis));

    analysisSourceSwitch.setToggleState (displayHost.analysisView.getUsesLoop(), juce::dontSendNotification);
    matchModeSwitch.setToggleState (displayHost.differenceView.isMatchEqMode(), juce::dontSendNotification);
}

void SignalViewTab::clearDisplays()
{
    displayHost.spectrumView.clearSpectra();
    displayHost.differenceView.clearSpectra();
    displayHost.differenceView.clearStats();

    // While PeakHistoryDisplay reports frozen, the peak history series are kept.
    if (! PeakHistoryDisplay::isFrozen())
        displayHost.peakHistoryView.clearSeries();

    displayHost.goniometerView.clearPoints();

    // The strip is repainted only when a marker was actually shown.
    if (signalDisplay.showInspectMarker)
    {
        signalDisplay.showInspectMarker = false;
        signalDisplay.repaint();
    }
}

void SignalViewTab::restoreViewState (const juce::var& view)
{
    auto* object = view.getDynamicObject();

    // A value that is not an object leaves the page unchanged.
    if (object == nullptr)
        return;

    // A missing activeIndex means the first loop. A missing analysisUsesLoop converts to false,
    // which selects history.
    const auto activeIndex = object->hasProperty (activeIndexKey) ? readInt (object->getProperty (activeIndexKey)) : 0;

    const auto usesLoop = (bool) object->getProperty (analysisUsesLoopKey);
    displayHost.analysisView.setUsesLoop (usesLoop);
    analysisSourceSwitch.setToggleState (usesLoop, juce::dontSendNotification);

    juce::Array<LoopRegion> regions;

    if (auto* saved = object->getProperty (regionsKey).getArray())
    {
        for (const auto& element : *saved)
        {
            auto* region = element.getDynamicObject();

            // Elements that are not objects are skipped, as are regions with non-finite edges
            // below.
            if (region == nullptr)
                continue;

            const auto start = (double) region->getProperty (startKey);
            const auto end = (double) region->getProperty (endKey);

            // A loop without finite edges cannot be drawn or played; it is dropped.
            if (! std::isfinite (start) || ! std::isfinite (end))
                continue;

            // Edges are ordered, so a saved {start 5, end 2} becomes 2..5. Each region starts
            // inactive until the flags are set below. Fitting to the file length is left to the
            // display once that length is known.
            regions.add ({ juce::jmin (start, end), juce::jmax (start, end), false });
        }
    }

    auto& display = signalDisplay;
    display.loops = regions;

    const auto count = display.loops.size();
    // The active index is limited to the loops present. For example, 7 with three loops gives 2,
    // -5 gives -1, and no loops gives -1.
    const auto active = juce::jlimit (-1, count - 1, activeIndex);
    display.activeLoopIndex = active;

    for (int i = 0; i < count; ++i)
        display.loops.getReference (i).active = (i == active);

    // Gesture state and hit areas refer to the old loop list, so they are dropped before the
    // change is reported.
    display.resetGestureState();

    // Called directly, the same way the display reports changes, so the loop buttons and the
    // forced visibility follow the restored list.
    if (display.onLoopsChanged)
        display.onLoopsChanged (count > 0);

    display.repaint();

    // The saved visibility counts only when loops exist; with none the strip always shows loops.
    const auto loopsVisible = count > 0 && object->hasProperty (loopsVisibleKey) ? (bool) object->getProperty (loopsVisibleKey)
                                                                                : true;
    display.setLoopsVisible (loopsVisible);
    hideLoopsButton.setToggleState (! loopsVisible, juce::dontSendNotification);
    setNameAndTooltip (hideLoopsButton, loopsVisible ? "Hide loops" : "Show loops");

    double playhead = 0.0;

    // With loops shown, the playhead goes to a loop's start rather than to the saved playhead.
    // Otherwise the saved playhead is used when present, else 0.
    if (count > 0 && loopsVisible)
        playhead = display.loops[juce::isPositiveAndBelow (activeIndex, count) ? activeIndex : 0].start;
    else if (object->hasProperty (playheadKey))
        playhead = (double) object->getProperty (playheadKey);

    if (! std::isfinite (playhead))
        playhead = 0.0;

    display.playheadSeconds = juce::jmax (0.0, playhead);
    display.repaint();

    // The seek is sent as a user seek, so playback follows the restored playhead.
    if (display.onSeek)
        display.onSeek (playhead, SignalDisplay::SeekOrigin::UserSeek);
}

void SignalViewTab::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::surface);

    const auto panel = waveformPanelBounds.toFloat();
    // The half-pixel inset puts the 1 px border on pixel centres. Width and height are clamped to
    // 0 for tiny panels.
    const juce::Rectangle<float> panelBox (panel.getX() + 0.5f, panel.getY() + 0.5f,
                                           juce::jmax (0.0f, panel.getWidth() - 1.0f), juce::jmax (0.0f, panel.getHeight() - 1.0f));
    g.setColour (ThemePalette::panel);
    g.fillRoundedRectangle (panelBox, kPanelCorner);
    g.setColour (ThemePalette::border);
    g.drawRoundedRectangle (panelBox, kPanelCorner, 1.0f);

    // A vertical rule just right of the waveform strip, inset from the panel's top and bottom,
    // drawn only when the panel is taller than both insets.
    const auto separatorX = (float) signalDisplay.getRight() + 0.5f;
    const auto separatorTop = panel.getY() + kSeparatorInset;
    const auto separatorBottom = panel.getBottom() - kSeparatorInset;

    if (separatorBottom > separatorTop)
    {
        g.setColour (ThemePalette::border.withAlpha ((juce::uint8) 0x8c));
        g.drawLine (separatorX, separatorTop, separatorX, separatorBottom, 1.0f);
    }

    const auto layout = TabPageLayout::compute (getWidth(), getHeight(), zoomButton.getToggleState());
    // A horizontal rule just below the toolbar, across the content area.
    const auto lineY = (float) (layout.content.getY() + layout.toolbarHeight) + kToolbarLineOffset;
    g.setColour (ThemePalette::border.withAlpha ((juce::uint8) 0xbf));
    g.drawLine ((float) layout.content.getX(), lineY, (float) layout.content.getRight(), lineY, 1.0f);

    if (getViewMode() == static_cast<int> (ViewMode::Spectrum))
    {
        drawLegendItem (g, layout.sourceLegend, ThemePalette::sourceSignal, "SOURCE");
        drawLegendItem (g, layout.referenceLegend, ThemePalette::accent, "REFERENCE");
    }
}

void SignalViewTab::resized()
{
    const auto expanded = zoomButton.getToggleState();
    const auto layout = TabPageLayout::compute (getWidth(), getHeight(), expanded);

    // The buttons are placed in the same order as the entries of layout.viewButtons.
    std::array<ModernViewButton*, 5> viewButtons { &spectrumButton, &matchButton, &stereoButton, &historyButton, &analysisButton };

    for (size_t i = 0; i < viewButtons.size(); ++i)
        viewButtons[i]->setBounds (layout.viewButtons[i]);

    sourceLegendButton.setBounds (layout.sourceLegend);
    referenceLegendButton.setBounds (layout.referenceLegend);
    matchModeSwitch.setBounds (layout.switches);
    analysisSourceSwitch.setBounds (layout.switches);
    displayHost.setBounds (layout.displayHost);

    // Expanding hides the meters and leaves their old bounds as they were.
    meters.setVisible (! expanded);

    if (! expanded)
        meters.setBounds (layout.meters);

    waveformPanelBounds = layout.waveformPanel;
    signalDisplay.setBounds (layout.signalDisplay);
    zoomButton.setBounds (layout.zoomButton);
    hideLoopsButton.setBounds (layout.hideLoopsButton);
    clearLoopsButton.setBounds (layout.clearLoopsButton);
}

void SignalViewTab::addViewButton (ModernViewButton& button)
{
    addAndMakeVisible (button);
    // The view buttons do not toggle on click; their toggle state is set only by syncToolbar from
    // the display host's mode.
    button.setClickingTogglesState (false);
}

void SignalViewTab::drawLegendItem (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, const juce::String& text)
{
    // The dot is centred vertically in the area. The label starts kLegendTextIndent pixels to its
    // right and is fitted to one line.
    const auto dotTop = (float) (area.getY() + area.getHeight() / 2) - kLegendDotSize / 2.0f;
    g.setColour (colour);
    g.fillEllipse ((float) area.getX(), dotTop, kLegendDotSize, kLegendDotSize);

    g.setColour (ThemePalette::textDim);
    g.setFont (juce::Font (kLegendFontHeight, juce::Font::bold));
    g.drawFittedText (text, area.withTrimmedLeft (kLegendTextIndent), juce::Justification::centredLeft, 1);
}
