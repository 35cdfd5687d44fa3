/*
 * Runs the plugin window. It keeps one tab page per Reference the processor lists, plus one
 * trailing "+" page that opens a file dialog, and shows a title, a hint, the supported formats and
 * a large logo when no Reference is open. A timer drives the live parts: it applies a pending host
 * restore and changed settings, reads the engine through the timer feed, feeds the current tab's
 * meters and the playback history recorder, and saves when playheads have moved. Each page stores
 * its file path and processor index as component properties, and the indices are recomputed from
 * the paths whenever the processor's list changes. Every edit ends in saveEditorState, which
 * writes the tabs as JSON into the processor, except while restoresShown lags the processor's
 * begun-restores count; in that case the tabs are rebuilt from the restored text instead.
 */
#include "editor/KalvorinAudioProcessorEditor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorSettings.h"
#include "editor/EditorStateJson.h"
#include "editor/EditorText.h"
#include "editor/ReferenceFileCheck.h"
#include "editor/SettingsComponent.h"
#include "editor/SnapshotPresenter.h"
#include "engine/KalvorinAudioProcessor.h"
#include "engine/ThemePalette.h"
#include "resources/EmbeddedResources.h"

#include <map>

namespace
{
// The default size is 5:3 (1200 / 720), and the constructor fixes that ratio on the constrainer.
// The minimum (1000 x 600) and maximum (1600 x 960) sizes keep the same ratio, so the limits never
// conflict with it.
constexpr int kDefaultWidth = 1200, kDefaultHeight = 720;
constexpr int kMinWidth = 1000, kMinHeight = 600;
constexpr int kMaxWidth = 1600, kMaxHeight = 960;
// Milliseconds the mouse must rest before the tooltip window shows a tooltip.
constexpr int kTooltipDelayMs = 200;
// Number of thumbnails the one shared AudioThumbnailCache keeps. Every tab's waveform draws from
// this cache.
constexpr int kThumbnailCacheSize = 10;
constexpr float kTitleFontHeight = 30.0f, kHintFontHeight = 16.0f, kFormatsFontHeight = 13.0f;
// The drop highlight is a rounded rectangle inset by 6 pixels on each side. At 1200 x 720 it spans
// 1188 x 708 from (6, 6).
constexpr float kDropHighlightInset = 6.0f, kDropHighlightCorner = 8.0f, kDropHighlightLine = 2.0f;
// Opacity of the settings icon at rest. When hovered or pressed, the icon is drawn at full opacity
// over an accent tint of two strengths.
constexpr float kSettingsNormalOpacity = 0.72f;

/** The product's web page behind the logo. There is none yet: while this is empty the logo
    shows its tooltip and a click opens nothing. */
constexpr const char* kProductWebAddress = "";

// Colour given to every tab, whether it is a Reference tab or the plus tab.
const juce::Colour kTabColour { 0xff0b1713 };

const juce::String kMonitorParameterId { "monitorRef" };
// Property marking the single placeholder page whose tab adds a Reference. Pages without the
// property read as false, so they count as Reference tabs.
const juce::Identifier kPlusTabKey { "isPlusTab" };
/** A seek of a page whose Reference was not active when it was asked for. */
const juce::Identifier kPendingSeekKey { "pendingSeekSeconds" };

// Decodes a named image from the embedded resources. An unknown name or undecodable data gives an
// invalid image, and every caller checks isValid before drawing.
juce::Image loadEmbeddedImage (const char* resourceName)
{
    int size = 0;

    if (const auto* data = EmbeddedResources::lookupResource (resourceName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

// Returns one extension list per registered audio format, in the format manager's order. It feeds
// both the formats label and the file dialog's wildcard.
std::vector<juce::StringArray> getExtensionsPerFormat (juce::AudioFormatManager& formats)
{
    std::vector<juce::StringArray> extensions;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        extensions.push_back (formats.getKnownFormat (i)->getFileExtensions());

    return extensions;
}

// Function-local statics: each menu icon is decoded once, on first use, and then shared by every
// tab menu shown afterwards.
const juce::Image& getMenuCloseIcon()
{
    static const auto icon = loadEmbeddedImage ("Close_png");
    return icon;
}

const juce::Image& getMenuSettingsIcon()
{
    static const auto icon = loadEmbeddedImage ("Settings_png");
    return icon;
}

// Returns the page's index into the processor's reference list. It is -1 when the property is
// missing, as on the plus page, or when recomputeTabReferenceIndices found no listed Reference
// with the page's path.
int getRefIndex (const juce::Component& page)
{
    return (int) page.getProperties().getWithDefault (SignalViewTab::refIndexProperty, -1);
}

// Returns the page's full file path. The result is empty when the property is missing, and
// saveEditorState and closeReferenceTab treat an empty path as a page with no Reference.
juce::String getFullPath (const juce::Component& page)
{
    return page.getProperties()[SignalViewTab::fullPathProperty].toString();
}
}

//==============================================================================
KalvorinAudioProcessorEditor::KalvorinAudioProcessorEditor (KalvorinAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltipWindow (this, kTooltipDelayMs),
      thumbnailCache (kThumbnailCacheSize),
      settingsButton ("Settings"),
      logoButton ({}, juce::URL (juce::String (kProductWebAddress))),
      userEdits ([this]
                 {
                     // Gives the notifier the state after an edit. The tabs are written into the
                     // processor first, so the text returned reflects the edit just made.
                     saveEditorState();
                     return processor.getEditorStateJson();
                 },
                 [this]
                 {
                     // While a restored project waits to be shown, the tabs are the old
                     // project's: an edit of them saves nothing, and there is nothing to tell.
                     if (! isRestorePending())
                         processor.notifyHostOfUserEdit();
                 })
{
    {
        // The font is looked up under two resource names in turn. When neither exists, the
        // look-and-feel keeps its own typeface.
        int size = 0;
        auto* data = EmbeddedResources::lookupResource ("Oswald-Regular.ttf", size);

        if (data == nullptr)
            data = EmbeddedResources::lookupResource ("OswaldRegular_ttf", size);

        if (data != nullptr)
            oswaldLookAndFeel.loadTypeface (data, (size_t) size);
    }

    // Fonts find their typeface through the default look-and-feel, not the component's.
    oswaldLookAndFeel.installAsDefault();

    // Opaque, because paint fills every pixel with the background first, so nothing behind the
    // window needs drawing.
    setOpaque (true);
    // The registered formats decide which files canLoadFile accepts and which extensions the
    // formats label and the file dialog list.
    formatManager.registerBasicFormats();
    setLookAndFeel (&oswaldLookAndFeel);

    // The large logo image is used for both the header logo and the empty-window logo.
    // drawCachedLogo scales it down for each, and the smaller resource is only a fallback.
    logoImage = loadEmbeddedImage ("Logo_Big_png");

    if (! logoImage.isValid())
        logoImage = loadEmbeddedImage ("Logo_png");

    logoButton.setName ("Audio-Kalvorin logo - homepage");
    logoButton.setTooltip ("Open Audio-Kalvorin website");
    logoButton.setMouseCursor (juce::MouseCursor::NormalCursor);
    addAndMakeVisible (logoButton);

    settingsIcon = loadEmbeddedImage ("Settings_png");

    if (settingsIcon.isValid())
        settingsButton.setImages (false, true, true,
                                  settingsIcon, kSettingsNormalOpacity, juce::Colours::transparentBlack,
                                  settingsIcon, 1.0f, ThemePalette::accent.withAlpha ((juce::uint8) 0x1a),
                                  settingsIcon, 1.0f, ThemePalette::accent.withAlpha ((juce::uint8) 0x2e),
                                  0.0f);

    settingsButton.setTooltip ("Open settings");
    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this] { showSettingsDialog (*this, processor.settingsStore); };

    supportedFormatsText = EditorText::makeSupportedFormatsText (getExtensionsPerFormat (formatManager));

    // The tab bar gets its own look-and-feel. The tabbed component's background and outline are
    // transparent, so the editor's painted background shows behind the tabs.
    auto& bar = tabs.getTabbedButtonBar();
    bar.setLookAndFeel (&tabsLookAndFeel);
    tabs.setTabBarDepth (EditorLayout::kTabBarDepth);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
    tabs.setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::TabbedButtonBar::tabTextColourId, ThemePalette::textDim);
    bar.setColour (juce::TabbedButtonBar::frontTextColourId, ThemePalette::text);
    tabs.onCurrentTabChanged = [this] (int index) { handleCurrentTabChanged (index); };
    // The editor selects tabs itself as it builds and restores them; only a click is the user's.
    tabs.runUserClick = [this] (const std::function<void()>& selectClickedTab)
    {
        // The action's lifetime brackets the selection, so the tab change a click causes counts as
        // one user edit. The editor's own calls to setCurrentTabIndex do not go through here.
        const UserEditNotifier::Action action (userEdits);
        selectClickedTab();
    };

    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);
    tooltipWindow.setOpaque (false);

    addAndMakeVisible (tabs);

    // The three empty-window labels ignore the mouse. A click on them reaches mouseDown, which
    // opens the file dialog while the hint is visible.
    for (auto* label : { &hintLabel, &titleLabel, &formatsLabel })
    {
        addAndMakeVisible (*label);
        label->setInterceptsMouseClicks (false, false);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    }

    titleLabel.setText ("Audio-Kalvorin", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, ThemePalette::text);

    hintLabel.setText ("Drag & drop an audio file here or click to load a reference", juce::dontSendNotification);
    hintLabel.setFont (juce::Font (kHintFontHeight));
    hintLabel.setColour (juce::Label::textColourId, ThemePalette::accent);

    formatsLabel.setText (supportedFormatsText, juce::dontSendNotification);
    formatsLabel.setFont (juce::Font (kFormatsFontHeight));
    formatsLabel.setColour (juce::Label::textColourId, ThemePalette::textDim);

    // The limits and the fixed aspect ratio all keep 5:3, so any drag of the resizer lands on a
    // size within both.
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);

    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio ((double) kDefaultWidth / (double) kDefaultHeight);

    // This size change makes resized run before any tab exists. refreshTabs then finds no
    // Reference tab, hides the tab component and shows the empty-window labels.
    setSize (kDefaultWidth, kDefaultHeight);

    // The editor hears the tab bar's clicks through a listener; its own clicks reach it
    // directly. Listening to itself as well would deliver every click twice.
    bar.addMouseListener (this, true);
    // Keyboard focus is needed for keyPressed to receive the close-tab shortcut.
    setWantsKeyboardFocus (true);

    // The listener is added only when the parameter exists. The destructor calls
    // removeParameterListener either way.
    if (processor.parameters.getParameter (kMonitorParameterId) != nullptr)
        processor.parameters.addParameterListener (kMonitorParameterId, this);

    // An emptied history leaves every tab's analysis saying so.
    recorder.onHistoryCleared = [this] (const AdviceReport& report)
    {
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (auto* page = getReferencePage (i))
                page->displayHost.analysisView.setReport (report);
    };

    // The settings are applied once before restoreTabs below builds pages. Those pages copy the
    // meter units from the timer feed in addReferenceTab.
    applyMeterUnitSettings();
    applyPlotStyleSetting();
    applyHistorySettings();

    // Starts at the feed's initial rate. timerCallback restarts the timer whenever the feed asks
    // for a different interval for the current view.
    startTimer (TimerFeed::intervalMsForRate (TimerFeed::kInitialRateHz));

    // Taking the processor's current count marks every restore so far as shown. restoreTabs then
    // builds from the text the processor holds now, and isRestorePending starts out false.
    restoresShown = processor.getStateRestoresBegun();
    restoreTabs();
}

KalvorinAudioProcessorEditor::~KalvorinAudioProcessorEditor()
{
    // The timer and any queued async update are stopped first, so no callback reaches members that
    // are being torn down.
    stopTimer();
    cancelPendingUpdate();
    processor.parameters.removeParameterListener (kMonitorParameterId, this);
    // Not while a restored project waits to be shown: the processor holds its text already,
    // and the tabs here are the previous project's.
    if (! isRestorePending())
        saveEditorState();

    // The recorder's callback captures this editor, so it is cleared before the tabs and the
    // editor go away.
    recorder.onHistoryCleared = nullptr;

    tabs.onCurrentTabChanged = nullptr;
    tabs.runUserClick = nullptr;
    tabs.getTabbedButtonBar().removeMouseListener (this);
    // clearTabs deletes the pages, which were added with deletion enabled, while the
    // look-and-feels they use are still attached.
    tabs.clearTabs();

    // Each look-and-feel is detached from the components using it before the editor's members are
    // destroyed. The typeface look-and-feel stops being the default last.
    tabs.getTabbedButtonBar().setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    oswaldLookAndFeel.removeAsDefault();
}

//==============================================================================
void KalvorinAudioProcessorEditor::resized()
{
    // Layout comes first. Then the tooltips, then the tab refresh, which shows or hides the
    // empty-window labels that were just placed.
    layoutComponents();
    updateTabTooltips();
    refreshTabs();
}

void KalvorinAudioProcessorEditor::layoutComponents()
{
    // All bounds come from one layout of the current size. paint asks the same function for the
    // header logo's area.
    const auto layout = EditorLayout::windowLayout (getWidth(), getHeight());

    tabs.setBounds (layout.tabs);
    logoButton.setBounds (layout.logoButton);
    // The logo and settings button were added before the tabs. toFront keeps them above the tabs,
    // so they still receive clicks where their bounds meet.
    logoButton.toFront (false);
    settingsButton.setBounds (layout.settingsButton);
    settingsButton.toFront (false);

    bigLogoBounds = layout.bigLogo;
    titleLabel.setBounds (layout.title);
    hintLabel.setBounds (layout.hint);
    formatsLabel.setBounds (layout.formats);
}

void KalvorinAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Draws the background, a 1-pixel border around the window, then the header band across the
    // top.
    g.fillAll (ThemePalette::background);
    g.setColour (ThemePalette::borderStrong);
    g.drawRect (getLocalBounds(), 1);

    g.setColour (ThemePalette::surface);
    g.fillRect (0, 0, w, EditorLayout::kHeaderHeight);

    if (logoImage.isValid())
        drawCachedLogo (g, logoImage, smallLogoCache, EditorLayout::windowLayout (w, h).logoButton);

    // The half-pixel offset centres the 1-pixel line on a pixel row. With a header height of H,
    // the line covers row H-1, the last row of the header.
    const auto separatorY = (float) EditorLayout::kHeaderHeight - 0.5f;
    g.setColour (ThemePalette::border.withAlpha ((juce::uint8) 0xbf));
    g.drawLine (0.0f, separatorY, (float) w, separatorY, 1.0f);

    // While a loadable file hovers over the window, a translucent rounded rectangle covers it,
    // inset by 6 pixels. jmax stops the size going negative in a window narrower than 12 pixels.
    if (dragHover)
    {
        const juce::Rectangle<float> highlight (kDropHighlightInset, kDropHighlightInset,
                                                juce::jmax (0.0f, (float) w - 2.0f * kDropHighlightInset),
                                                juce::jmax (0.0f, (float) h - 2.0f * kDropHighlightInset));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (highlight, kDropHighlightCorner);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (highlight, kDropHighlightCorner, kDropHighlightLine);
    }

    // With any Reference tab open, the tabs cover the body, so the big logo is drawn only in the
    // empty state.
    if (countReferenceTabs() > 0)
        return;

    if (bigLogoBounds.getWidth() < 1 || bigLogoBounds.getHeight() < 1)
    {
        layoutComponents();
        updateTabTooltips();
        refreshTabs();
    }

    if (logoImage.isValid())
        drawCachedLogo (g, logoImage, bigLogoCache, bigLogoBounds);
}

// Keeps a square copy of the logo sized to the area's width in physical pixels, and rebuilds it
// only when that width changes. For example, a 200-pixel-wide area at scale 2 caches a 400 by 400
// image.
void KalvorinAudioProcessorEditor::drawCachedLogo (juce::Graphics& g, const juce::Image& source, juce::Image& cache,
                                                   juce::Rectangle<int> area)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto target = juce::jmax (1, juce::roundToInt (scale * (float) area.getWidth()));

    if (! (cache.isValid() && cache.getWidth() == target))
    {
        cache = source;

        if (! cache.isValid())
            return;

        // Large reductions in halves first: one big step would alias.
        while (cache.getWidth() > 2 * target && cache.getHeight() >= 2)
            cache = cache.rescaled (cache.getWidth() / 2, cache.getHeight() / 2, juce::Graphics::highResamplingQuality);

        // The last step lands on exactly target by target pixels. For example, a 2048-pixel source
        // and a target of 400 halve to 1024, then 512 (no longer above 800), then rescale to 400.
        cache = cache.rescaled (target, target, juce::Graphics::highResamplingQuality);
    }

    if (! cache.isValid())
        return;

    // Saving the state keeps the resampling quality from carrying over into later drawing on this
    // context.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Centred placement fits the square image inside the area without distorting it, even when the
    // area is not square.
    g.drawImage (cache, area.toFloat(), juce::RectanglePlacement::centred);
}

//==============================================================================
void KalvorinAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // May run on the audio thread: only record the choice; the timer shows it on the tabs.
    if (parameterID == kMonitorParameterId)
        pendingMonitorSelection.store (newValue < 0.5f ? 0 : 1);
}

// The exchange with -1 takes each recorded choice at most once; -1 means no change since the last
// tick. A value of 1 shows the Source as selected on every tab's meters.
void KalvorinAudioProcessorEditor::applyPendingMonitorSelection()
{
    const auto selection = pendingMonitorSelection.exchange (-1);

    if (selection >= 0)
        applyMonitorSelectionToTabs (selection == 1);
}

// The order matters. A pending restore is applied before anything reads the tabs, settings are
// applied before the meters are fed, and the live snapshot is updated before the history records
// it.
void KalvorinAudioProcessorEditor::timerCallback()
{
    applyPendingRestore();
    applyPendingMonitorSelection();
    applyMeterUnitSettings();
    applyPlotStyleSetting();
    applyHistorySettings();

    auto* tab = currentSignalViewTab();

    // The feed is told the current view, or none without a Reference tab. It returns an interval
    // only when the rate should change, and startTimer restarts the timer at that interval.
    if (const auto intervalMs = timerFeed.takeIntervalChange (tab != nullptr ? std::optional<int> (tab->getViewMode()) : std::nullopt))
        startTimer (*intervalMs);

    timerFeed.readMeters (getTimerInterval());

    // Only the current tab's meters are fed. Other tabs keep their last values until they become
    // current.
    if (tab != nullptr)
        tab->meters.setValues (timerFeed.meterValues());

    timerFeed.updateLiveSnapshot (liveSnapshot);
    recordPlaybackHistory (tab);

    if (tab != nullptr)
        tab->syncToolbar();

    // This tick's transport state decides whether the playheads are saved now.
    savePlayheadsWhenDue (timerFeed.getLastReading().playing);
}

// Saves when playback stopped since the last tick, or when a second has passed since the last save
// of any kind, because every saveEditorState sets lastSaveMs. The unsigned subtraction keeps the
// age right when the millisecond counter wraps.
void KalvorinAudioProcessorEditor::savePlayheadsWhenDue (bool playing)
{
    constexpr juce::uint32 kMaxPlayheadAgeMs = 1000;
    const auto stopped = wasPlaying && ! playing;
    wasPlaying = playing;

    // Edits save as they are made; this catches the playheads, which move on their own.
    if (stopped || juce::Time::getMillisecondCounter() - lastSaveMs >= kMaxPlayheadAgeMs)
        saveEditorState();
}

// Without a Reference tab, the recorder still hears the transport state and position, but gets no
// target and no fresh measurements. With a tab, the live snapshot's measurements are refreshed
// before recording.
void KalvorinAudioProcessorEditor::recordPlaybackHistory (SignalViewTab* tab)
{
    const auto playing = timerFeed.getLastReading().playing;
    auto& reader = timerFeed.getReader();
    const auto position = reader.readPlayheadSeconds();

    if (tab == nullptr)
    {
        recorder.recordPlaybackHistory (nullptr, playing, position, liveSnapshot, getTimerInterval());
        return;
    }

    reader.readLiveMeasurements (liveSnapshot);
    auto target = targetFor (*tab);
    recorder.recordPlaybackHistory (&target, playing, position, liveSnapshot, getTimerInterval());
}

SignalViewTab* KalvorinAudioProcessorEditor::currentSignalViewTab() const
{
    return getReferencePage (tabs.getCurrentTabIndex());
}

// The target pairs the page with a callback through pushSnapshotToTab, so the recorder can show
// its results on that tab.
SignalViewTabTarget KalvorinAudioProcessorEditor::targetFor (SignalViewTab& tab)
{
    return SignalViewTabTarget (tab, [this] (SignalViewTab& page, const AnalysisSnapshot& snapshot, bool live)
                                {
                                    pushSnapshotToTab (page, snapshot, live);
                                });
}

void KalvorinAudioProcessorEditor::pushSnapshotToTab (SignalViewTab& tab, const AnalysisSnapshot& snapshot, bool live)
{
    // Each push reads the output selection at that moment, so the pushed display follows the
    // monitor parameter as it stands.
    SnapshotPresenter::push (snapshot, tab, live, timerFeed.getReader().readOutputSelection());
}

void KalvorinAudioProcessorEditor::applyMonitorSelectionToTabs (bool sourceSelected)
{
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* page = getReferencePage (i))
            page->meters.setOutputSelection (sourceSelected ? OutputSelection::Source : OutputSelection::Reference);
}

void KalvorinAudioProcessorEditor::applyMeterUnitSettings()
{
    // The feed returns units only when they changed since it last handed them out. The pages are
    // touched only then, although this runs on every tick.
    const auto units = timerFeed.takeChangedMeterUnits (processor.settingsStore);

    if (! units.has_value())
        return;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* page = getReferencePage (i))
            page->meters.setMeterUnits (units->left, units->right);
}

void KalvorinAudioProcessorEditor::applyPlotStyleSetting()
{
    // The style is read from the settings and applied to every Reference page on each call,
    // changed or not.
    const auto style = EditorSettings::readPlotStyle (processor.settingsStore);

    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* page = getReferencePage (i))
            SnapshotPresenter::applyPlotStyle (*page, style);
}

void KalvorinAudioProcessorEditor::applyHistorySettings()
{
    // History enable and length reach the recorder on every tick, so a change made in the settings
    // dialog takes effect without reopening the window.
    const auto history = EditorSettings::readHistory (processor.settingsStore);
    recorder.setHistorySettings (history.enabled, history.seconds);
}

//==============================================================================
SignalViewTab* KalvorinAudioProcessorEditor::getReferencePage (int tabIndex) const
{
    // Returns nullptr for an index out of range, and for a page that is not a SignalViewTab, such
    // as the plus page, which is a plain Component.
    if (! juce::isPositiveAndBelow (tabIndex, tabs.getNumTabs()))
        return nullptr;

    return dynamic_cast<SignalViewTab*> (tabs.getTabContentComponent (tabIndex));
}

bool KalvorinAudioProcessorEditor::isPlusTab (int tabIndex) const
{
    if (! juce::isPositiveAndBelow (tabIndex, tabs.getNumTabs()))
        return false;

    if (auto* page = tabs.getTabContentComponent (tabIndex))
        return (bool) page->getProperties().getWithDefault (kPlusTabKey, false);

    return false;
}

// Counts every page without the plus marker. A page lacking the property counts as a Reference
// tab.
int KalvorinAudioProcessorEditor::countReferenceTabs() const
{
    int count = 0;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (! isPlusTab (i))
            ++count;

    return count;
}

// Adds a plus tab at the end only when at least one Reference tab exists and no plus tab does yet,
// so there is never more than one.
void KalvorinAudioProcessorEditor::addPlusTabIfNeeded()
{
    if (tabs.getNumTabs() == 0 || countReferenceTabs() == 0)
        return;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (isPlusTab (i))
            return;

    auto* page = new juce::Component();
    page->getProperties().set (kPlusTabKey, true);
    tabs.addTab (DarkTabsLookAndFeel::kAddTabText, kTabColour, page, true, tabs.getNumTabs());
}

// Removes the last plus tab only once no Reference tab remains. An empty window then has no tabs
// at all and shows the labels instead.
void KalvorinAudioProcessorEditor::removePlusTabIfUnneeded()
{
    if (countReferenceTabs() > 0)
        return;

    for (int i = tabs.getNumTabs(); --i >= 0;)
    {
        if (isPlusTab (i))
        {
            tabs.removeTab (i);
            return;
        }
    }
}

// Tab buttons missing from the bar are skipped. Reference tabs show their full path as a tooltip,
// and a page with no content gets none.
void KalvorinAudioProcessorEditor::updateTabTooltips()
{
    auto& bar = tabs.getTabbedButtonBar();

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        auto* button = bar.getTabButton (i);

        if (button == nullptr)
            continue;

        if (isPlusTab (i))
            button->setTooltip ("Add reference");
        else if (auto* page = tabs.getTabContentComponent (i))
            button->setTooltip (getFullPath (*page));
        else
            button->setTooltip ({});
    }
}

// Maps each listed path to its position; a path listed twice maps to its last position. Pages
// whose path is not listed get -1, and the plus page is left alone.
void KalvorinAudioProcessorEditor::recomputeTabReferenceIndices()
{
    std::map<juce::String, int> indexByPath;

    for (size_t i = 0; i < processor.references.size(); ++i)
        indexByPath[processor.references[i].fullPath] = (int) i;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        if (isPlusTab (i))
            continue;

        if (auto* page = tabs.getTabContentComponent (i))
        {
            const auto found = indexByPath.find (getFullPath (*page));
            page->getProperties().set (SignalViewTab::refIndexProperty, found != indexByPath.end() ? found->second : -1);
        }
    }
}

// After the indices change, the current Reference tab's Reference is made active again, so
// playback follows the visible tab under the new numbering.
void KalvorinAudioProcessorEditor::syncTabReferenceIndices()
{
    recomputeTabReferenceIndices();

    const auto current = tabs.getCurrentTabIndex();

    if (current >= 0 && ! isPlusTab (current) && tabs.getTabContentComponent (current) != nullptr)
        activateReferenceOfTab (current);
}

// Asks the processor to activate the page's Reference, or none (-1) when there is no page. Only
// when the activation took effect is a seek stored while the Reference was inactive sent; its key
// is removed first, so it is sent once.
void KalvorinAudioProcessorEditor::activateReferenceOfTab (int tabIndex)
{
    auto* page = tabs.getTabContentComponent (tabIndex);
    const auto refIndex = page != nullptr ? getRefIndex (*page) : -1;

    processor.setActiveReference (refIndex);

    if (page == nullptr || refIndex < 0 || processor.getActiveReferenceIndex() != refIndex)
        return;

    auto& pageProperties = page->getProperties();

    if (pageProperties.contains (kPendingSeekKey))
    {
        const auto seconds = (double) pageProperties[kPendingSeekKey];
        pageProperties.remove (kPendingSeekKey);
        processor.requestSeek (seconds);
    }
}

void KalvorinAudioProcessorEditor::refreshTabs()
{
    const auto isListed = [this] (const juce::String& path)
    {
        return std::any_of (processor.references.begin(), processor.references.end(),
                            [&path] (const auto& entry) { return entry.fullPath == path; });
    };

    bool removedAny = false;

    // Walks backwards, so removing tab i leaves the indices of the tabs still to visit unchanged.
    for (int i = tabs.getNumTabs(); --i >= 0;)
    {
        if (isPlusTab (i))
            continue;

        auto* page = tabs.getTabContentComponent (i);

        if (page == nullptr || isListed (getFullPath (*page)))
            continue;

        if (! removedAny)
        {
            // The list changed under the tabs: give the remaining tabs their indices before a
            // removal re-selects one of them.
            recomputeTabReferenceIndices();
            removedAny = true;
        }

        tabs.removeTab (i);
    }

    // A removal may have moved the selection to another tab. Syncing makes that tab's Reference
    // the active one.
    if (removedAny)
        syncTabReferenceIndices();

    // An empty window shows the labels and hides the tab component, and the other way round.
    const auto empty = countReferenceTabs() == 0;

    for (auto* label : { &hintLabel, &titleLabel, &formatsLabel })
        label->setVisible (empty);

    tabs.setVisible (! empty);

    // The plus tab is added or removed once the Reference tabs are final. Each of these calls does
    // nothing when the state is already right.
    addPlusTabIfNeeded();
    removePlusTabIfUnneeded();
    repaint();
}

// Removes the page's file from the processor by path; a page without a path is only removed from
// the tab bar. An index out of range does nothing.
void KalvorinAudioProcessorEditor::closeReferenceTab (int tabIndex)
{
    if (! juce::isPositiveAndBelow (tabIndex, tabs.getNumTabs()))
        return;

    if (auto* page = tabs.getTabContentComponent (tabIndex))
    {
        const auto path = getFullPath (*page);

        if (path.isNotEmpty())
            processor.removeReferenceByPath (path);
    }

    // The removal renumbered the processor's list. Bring every tab's index up to date and keep
    // the current tab's Reference active before the tab bar re-selects anything.
    recomputeTabReferenceIndices();

    const auto current = tabs.getCurrentTabIndex();

    // This is skipped when the closing tab is the current one. Its removal makes the tab bar
    // select another tab, and handleCurrentTabChanged activates that tab's Reference.
    if (current >= 0 && current != tabIndex && ! isPlusTab (current))
        activateReferenceOfTab (current);

    tabs.removeTab (tabIndex);
}

// Follow-ups after tabs are closed: indices first, then the plus tab, tooltips and visibility, and
// the save last, so the saved text sees the final tabs.
void KalvorinAudioProcessorEditor::runTabFollowUps()
{
    syncTabReferenceIndices();
    addPlusTabIfNeeded();
    removePlusTabIfUnneeded();
    updateTabTooltips();
    refreshTabs();
    saveEditorState();
}

void KalvorinAudioProcessorEditor::handleCurrentTabChanged (int newIndex)
{
    // A negative index means no tab is selected, for example while the tab bar is emptied, so
    // there is nothing to activate.
    if (newIndex < 0)
        return;

    // A tab of the project before a restore: its index means nothing in the restored list.
    // The restore is applied on the next turn, outside the tab bar's own call.
    if (isRestorePending())
    {
        triggerAsyncUpdate();
        return;
    }

    if (isPlusTab (newIndex))
    {
        // A click on the plus tab moves the selection to the nearest Reference tab, preferring the
        // left side. For example, tabs [A, B, +] with + at 2 select B.
        int target = -1;

        for (int i = newIndex - 1; i >= 0 && target < 0; --i)
            if (! isPlusTab (i))
                target = i;

        for (int i = newIndex + 1; i < tabs.getNumTabs() && target < 0; ++i)
            if (! isPlusTab (i))
                target = i;

        // The dialog is asynchronous, so the selection moves back to a Reference tab right away,
        // before any file is chosen.
        openFileDialog();

        if (target >= 0)
            tabs.setCurrentTabIndex (target, true);

        saveEditorState();
        return;
    }

    activateReferenceOfTab (newIndex);

    // Only the current tab's playhead timer runs. Hidden tabs stop theirs.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        if (auto* page = getReferencePage (i))
        {
            if (i == newIndex)
                page->signalDisplay.startPlayheadTimer();
            else
                page->signalDisplay.stopPlayheadTimer();
        }
    }

    saveEditorState();
}

// A path that is already open gets its view restored and its tab selected, with no second tab.
// Otherwise a new page is wired to the editor and inserted before the plus tab.
void KalvorinAudioProcessorEditor::addReferenceTab (const juce::File& file, int refIndex, const juce::var* view)
{
    const auto path = file.getFullPathName();
    // A view counts only when it is a JSON object. Any other var leaves the page's view as built.
    const auto hasView = view != nullptr && view->getDynamicObject() != nullptr;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        auto* existing = getReferencePage (i);

        if (existing == nullptr || getFullPath (*existing) != path)
            continue;

        if (hasView)
            existing->restoreViewState (*view);

        tabs.setCurrentTabIndex (i, true);
        return;
    }

    const auto title = EditorText::shortenTabTitle (file.getFileName());
    auto page = std::make_unique<SignalViewTab> (title, formatManager, thumbnailCache, file);
    page->getProperties().set (SignalViewTab::fullPathProperty, path);
    page->getProperties().set (SignalViewTab::refIndexProperty, refIndex < 0 ? -1 : refIndex);

    auto* tab = page.get();

    // The waveform's playhead reads the engine's active playhead, which is 0 without an active
    // Reference.
    tab->signalDisplay.getPlayheadSeconds = [this] { return timerFeed.getReader().readPlayheadSeconds(); };
    tab->signalDisplay.hasPlayheadSource = true;

    tab->signalDisplay.onSeek = [this, tab] (double seconds, SignalDisplay::SeekOrigin origin)
    {
        handleSeek (*tab, origin, seconds);
    };

    tab->displayHost.analysisView.onAnalysisSourceChanged = [this] { recorder.analysisSourceChanged(); };

    // What the user changes in a tab reaches the project at once, and the host hears of it: a
    // host may save at any moment, with the window open or hidden, and never asks the window
    // first, and it asks to save only a project it knows has changed.
    tab->onViewStateChanged = [this] { userEdits.editMade(); };

    tab->onOutputSelectionChanged = [this] (OutputSelection selection)
    {
        // The tabs follow through the parameter listener, like for the host's own changes.
        if (auto* parameter = processor.parameters.getParameter (kMonitorParameterId))
            parameter->setValueNotifyingHost (monitorValueFor (selection));
    };

    tab->displayHost.onPlotStyleChanged = [this] (BandDisplayBase::PlotStyle style)
    {
        processor.settingsStore.setValue (SettingsStore::kGeneralSection, EditorSettings::kPlotStyleKey,
                                          style == BandDisplayBase::PlotStyle::Lines ? EditorSettings::kLinesStyleText
                                                                                     : EditorSettings::kDefaultStyleText);
        processor.settingsStore.save();
        applyPlotStyleSetting();
    };

    // The mode is clamped to 0..2, applied to the processor, saved to the settings, and shown on
    // the meters of every Reference page.
    tab->onLevelMatchModeChanged = [this] (int mode)
    {
        mode = juce::jlimit (0, 2, mode);
        processor.setLevelMatchMode (mode);
        EditorSettings::saveLevelMatchMode (processor.settingsStore, mode);

        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (auto* anyPage = getReferencePage (i))
                anyPage->meters.setLevelMatchMode (mode);
    };

    tab->displayHost.onBandSelectionChanged = [this] (FocusBand band) { processor.setFocusBand (band); };

    SnapshotPresenter::applyPlotStyle (*tab, EditorSettings::readPlotStyle (processor.settingsStore));
    // A new page takes the saved mode, clamped the same way, together with the feed's current
    // meter units and the output selection.
    tab->meters.setLevelMatchMode (juce::jlimit (0, 2, processor.settingsStore.getInt (SettingsStore::kGeneralSection,
                                                                                        EditorSettings::kLevelMatchModeKey, 0)));
    tab->meters.setMeterUnits (timerFeed.getMeterUnits().left, timerFeed.getMeterUnits().right);
    tab->meters.setOutputSelection (timerFeed.getReader().readOutputSelection());

    if (hasView)
        tab->restoreViewState (*view);

    // Inserts the page before the plus tab, or at the end when there is none. For example, [A, B,
    // +] gives insertIndex 2, the new tab's text is numbered 3, and + moves to 3.
    auto insertIndex = tabs.getNumTabs();

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        if (isPlusTab (i))
        {
            insertIndex = i;
            break;
        }
    }

    tabs.addTab (EditorText::makeTabText (insertIndex + 1, title), kTabColour, page.release(), true, insertIndex);
    tabs.setCurrentTabIndex (insertIndex, true);
    // Selecting the tab may already have activated its Reference through handleCurrentTabChanged.
    // Activating it here covers the case where the selection did not change.
    activateReferenceOfTab (insertIndex);

    // The follow-ups run on a later turn of the message loop. The SafePointer skips them when the
    // editor was deleted in between.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KalvorinAudioProcessorEditor> (this)]
    {
        if (safe == nullptr)
            return;

        safe->addPlusTabIfNeeded();
        safe->updateTabTooltips();
        safe->refreshTabs();
        safe->saveEditorState();
    });
}

void KalvorinAudioProcessorEditor::handleSeek (SignalViewTab& tab, SignalDisplay::SeekOrigin origin, double seconds)
{
    // The tab's stored index is compared with the active one. A tab whose path is not listed (-1)
    // always stores its seek for later.
    const auto refIndex = getRefIndex (tab);

    // Each Reference keeps its own playhead: a seek for a Reference that is not active (a tab
    // restored in the background) waits until its tab makes it active.
    if (refIndex < 0 || refIndex != processor.getActiveReferenceIndex())
    {
        tab.getProperties().set (kPendingSeekKey, seconds);
        return;
    }

    tab.getProperties().remove (kPendingSeekKey);

    // What the transport and the playhead were before the jump decide what the jump means.
    const auto playing = processor.isPlaying.load();
    auto& reader = timerFeed.getReader();
    const auto positionBeforeSeek = reader.readPlayheadSeconds();

    // The processor refuses a seek without an active Reference or without a file rate.
    processor.requestSeek (seconds);

    // While stopped, the live measurements are refreshed here, so the recorder sees the moment of
    // the seek.
    if (! playing)
        reader.readLiveMeasurements (liveSnapshot);

    auto target = targetFor (tab);
    const auto response = recorder.handleSeek (target, origin, seconds, playing, positionBeforeSeek, liveSnapshot,
                                               getTimerInterval());

    // When the recorder says the jump breaks the measured run, the peak series and the whole live
    // snapshot start empty.
    if (response.discardLiveMeasurements)
    {
        timerFeed.clearPeakSeries();
        liveSnapshot = {};
    }
}

//==============================================================================
bool KalvorinAudioProcessorEditor::canLoadFile (const juce::File& file)
{
    return ReferenceFileCheck::canLoadFile (file, formatManager);
}

// The chooser is kept as a member so it lives while the asynchronous dialog is open;
// loadChosenFile resets it. The wildcard lists every registered format's extensions.
void KalvorinAudioProcessorEditor::openFileDialog()
{
    const auto wildcard = EditorText::makeFileDialogWildcard (getExtensionsPerFormat (formatManager));

    fileChooser = std::make_unique<juce::FileChooser> ("Open audio file", juce::File(), wildcard);
    ++fileDialogsOpened;

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<KalvorinAudioProcessorEditor> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->loadChosenFile (chooser.getResult());
                              });
}

void KalvorinAudioProcessorEditor::loadReferenceFile (const juce::File& file)
{
    // Files canLoadFile refuses never reach the processor.
    if (! canLoadFile (file))
        return;

    const auto index = processor.addReference (file.getFullPathName());

    // A file the processor could not decode gets no tab.
    if (index >= 0)
        addReferenceTab (file, index, nullptr);
}

void KalvorinAudioProcessorEditor::loadChosenFile (const juce::File& file)
{
    // A pending restore is applied first, so the chosen file joins the restored project's tabs,
    // not the previous project's.
    applyPendingRestore();

    {
        // The action's end saves the editor state.
        const UserEditNotifier::Action action (userEdits);
        loadReferenceFile (file);
        updateTabTooltips();
        refreshTabs();
    }

    fileChooser.reset();
}

// Accepts the drag when at least one absolute path names a loadable file. Relative paths are
// ignored.
bool KalvorinAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && canLoadFile (juce::File (path)))
            return true;

    return false;
}

// The highlight appears only for drags carrying a loadable file. Leaving the window always clears
// it.
void KalvorinAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
    {
        dragHover = true;
        repaint();
    }
}

void KalvorinAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

// Each absolute path is loaded in order. loadReferenceFile skips files it cannot load, and the
// tabs are refreshed once at the end.
void KalvorinAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();
    applyPendingRestore();
    // The action's end saves the editor state.
    const UserEditNotifier::Action action (userEdits);

    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path))
            loadReferenceFile (juce::File (path));

    updateTabTooltips();
    refreshTabs();
}

//==============================================================================
bool KalvorinAudioProcessorEditor::isInTabBar (const juce::Component* component) const
{
    // True for the bar itself or any component inside it, such as a tab button. False for null.
    auto& bar = tabs.getTabbedButtonBar();

    if (component == nullptr)
        return false;

    return component == &bar || component->findParentComponentOfClass<juce::TabbedButtonBar>() == &bar;
}

// Converts the event to the bar's coordinates and returns the tab button under it, or -1 over
// empty bar space.
int KalvorinAudioProcessorEditor::findTabUnder (const juce::MouseEvent& e) const
{
    auto& bar = tabs.getTabbedButtonBar();
    const auto position = e.getEventRelativeTo (&bar).position;

    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton (i))
            if (button->getBounds().toFloat().contains (position))
                return i;

    return -1;
}

// Clicks on the logo or settings button are theirs alone. A right click on a Reference tab opens
// its menu, and menuOpen blocks a second menu until the result is handled.
void KalvorinAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &logoButton || e.eventComponent == &settingsButton)
        return;

    if (isInTabBar (e.eventComponent) && e.mods.isRightButtonDown())
    {
        const auto index = findTabUnder (e);

        if (index >= 0 && ! isPlusTab (index) && ! menuOpen)
        {
            menuOpen = true;
            showTabMenu (index, e.getScreenPosition());
            return;
        }
    }

    // In the empty state, a left click anywhere else opens the file dialog.
    if (hintLabel.isVisible() && e.mods.isLeftButtonDown())
        openFileDialog();
}

// A middle-button release over a Reference tab closes it. Any other button, or a release outside
// the bar, does nothing.
void KalvorinAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! isInTabBar (e.eventComponent) || ! e.mods.isMiddleButtonDown())
        return;

    // The click was aimed at a tab of the project before a restore: show the restored one.
    if (isRestorePending())
    {
        triggerAsyncUpdate();
        return;
    }

    const auto index = findTabUnder (e);

    if (index < 0 || isPlusTab (index))
        return;

    const UserEditNotifier::Action action (userEdits);
    closeReferenceTab (index);
    runTabFollowUps();
}

bool KalvorinAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // X11 reports the letter's own key code ('w'), not the upper-case 'W' other systems give.
    const auto isCloseKey = (key.getKeyCode() == 'w' || key.getKeyCode() == 'W') && key.getModifiers().isCommandDown();

    // Returning false lets other keys, and the shortcut when it has nothing to close, go on to
    // other handlers.
    if (! isCloseKey)
        return false;

    // While a restore is pending, the shortcut shows the restored tabs instead of closing one of
    // the old project's.
    if (isRestorePending())
    {
        applyPendingRestore();
        return true;
    }

    const auto current = tabs.getCurrentTabIndex();

    if (tabs.getNumTabs() == 0 || current < 0 || isPlusTab (current))
        return false;

    const UserEditNotifier::Action action (userEdits);
    closeReferenceTab (current);
    runTabFollowUps();
    return true;
}

// Close Tab is always enabled. Close Others needs two Reference tabs, and Close All and Settings
// need at least one.
juce::PopupMenu KalvorinAudioProcessorEditor::createTabMenu (int numReferenceTabs)
{
    juce::PopupMenu menu;
    menu.addItem (closeTabItem, "Close Tab", true, false, getMenuCloseIcon());
    menu.addItem (closeOthersItem, "Close Others", numReferenceTabs > 1, false, getMenuCloseIcon());
    menu.addItem (closeAllItem, "Close All", numReferenceTabs > 0, false, getMenuCloseIcon());
    menu.addSeparator();
    menu.addItem (settingsItem, "Settings...", numReferenceTabs > 0, false, getMenuSettingsIcon());
    return menu;
}

// The menu opens at the click point. The captured restore count lets the callback tell whether the
// tabs were rebuilt while it was open.
void KalvorinAudioProcessorEditor::showTabMenu (int tabIndex, juce::Point<int> screenPosition)
{
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (this)
                             .withTargetComponent (&tabs.getTabbedButtonBar())
                             .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 });

    createTabMenu (countReferenceTabs())
        .showMenuAsync (options, [safe = juce::Component::SafePointer<KalvorinAudioProcessorEditor> (this), tabIndex,
                                  restores = restoresShown] (int result)
                        {
                            juce::PopupMenu::dismissAllActiveMenus();

                            if (safe == nullptr)
                                return;

                            // A restore since the menu opened took the tab it was opened on.
                            safe->applyPendingRestore();

                            // Only Settings survives a restore since the menu opened. Any other
                            // choice becomes 0, which closes nothing but still runs the
                            // follow-ups.
                            if (restores != safe->restoresShown && result != settingsItem)
                                result = 0;

                            safe->handleTabMenuResult (result, tabIndex);
                        });
}

// menuOpen is cleared for every result, including a dismissed menu (0), so right clicks can open
// the menu again.
void KalvorinAudioProcessorEditor::handleTabMenuResult (int result, int tabIndex)
{
    menuOpen = false;
    const UserEditNotifier::Action action (userEdits);

    switch (result)
    {
        case closeTabItem:
            if (! isPlusTab (tabIndex))
                closeReferenceTab (tabIndex);
            break;

        case closeOthersItem:
            // Backwards, so each removal shifts only tabs already visited. tabIndex and lower
            // indices stay valid for the comparison.
            for (int i = tabs.getNumTabs(); --i >= 0;)
                if (i != tabIndex && ! isPlusTab (i))
                    closeReferenceTab (i);
            break;

        case closeAllItem:
            for (int i = tabs.getNumTabs(); --i >= 0;)
                if (! isPlusTab (i))
                    closeReferenceTab (i);
            break;

        case settingsItem:
            showSettingsDialog (*this, processor.settingsStore);
            break;

        default:
            break;
    }

    // Follow-ups run for every result, so the plus tab, tooltips and the saved text stay
    // consistent even after Settings or a dismissal.
    runTabFollowUps();
}

//==============================================================================
juce::String KalvorinAudioProcessorEditor::readStoredEditorState() const
{
    return processor.getEditorStateJson();
}

// Unchanged text is not written. The processor refuses the text when a restore began after
// restoresShown, and the async update then rebuilds the tabs from that restore.
void KalvorinAudioProcessorEditor::storeEditorState (const juce::String& text)
{
    // The processor keeps the text for the host's state calls, whatever thread they come on.
    // A restore that began since the tabs were built wins over them.
    if (text != processor.getEditorStateJson()
        && ! processor.setEditorStateJsonUnlessRestoredSince (text, restoresShown))
        triggerAsyncUpdate();
}

// lastSaveMs is set even when the save is deferred, so savePlayheadsWhenDue waits a full second
// before trying again.
void KalvorinAudioProcessorEditor::saveEditorState()
{
    lastSaveMs = juce::Time::getMillisecondCounter();

    if (isRestorePending())
    {
        triggerAsyncUpdate();
        return;
    }

    // Each Reference page becomes one entry with its path and index. Pages that are SignalViewTabs
    // also store their loops, active loop, loop visibility, playhead and whether the analysis uses
    // the loop.
    std::vector<EditorStateJson::Tab> saved;

    for (int i = 0; i < tabs.getNumTabs(); ++i)
    {
        if (isPlusTab (i))
            continue;

        auto* page = tabs.getTabContentComponent (i);

        if (page == nullptr)
            continue;

        EditorStateJson::Tab tab;
        tab.path = getFullPath (*page);

        if (tab.path.isEmpty())
            continue;

        tab.refIndex = getRefIndex (*page);

        if (auto* reference = dynamic_cast<SignalViewTab*> (page))
        {
            const auto& display = reference->signalDisplay;
            EditorStateJson::TabView view;
            view.regions.assign (display.loops.begin(), display.loops.end());
            view.activeIndex = display.activeLoopIndex;
            view.loopsVisible = display.loopsVisible;
            view.playhead = display.playheadSeconds;
            view.analysisUsesLoop = reference->displayHost.analysisView.getUsesLoop();
            tab.view = view;
        }

        saved.push_back (std::move (tab));
    }

    storeEditorState (EditorStateJson::write (saved, tabs.getCurrentTabIndex()));
}

// Pending while the processor has begun more restores than this editor has rebuilt its tabs for.
bool KalvorinAudioProcessorEditor::isRestorePending() const
{
    return processor.getStateRestoresBegun() != restoresShown;
}

void KalvorinAudioProcessorEditor::handleAsyncUpdate()
{
    applyPendingRestore();
}

void KalvorinAudioProcessorEditor::applyPendingRestore()
{
    // The host restored a project while the window was open (shown or hidden): its tabs belong
    // to the old one. Building them again from the restored project keeps its tabs and loops,
    // which any write from the old tabs would otherwise overwrite.
    const auto begun = processor.getStateRestoresBegun();

    if (begun == restoresShown)
        return;

    // A restore on another thread that has not ended yet: its list is not complete. The timer
    // comes back to it.
    if (processor.getStateRestoreCount() != begun)
        return;

    // The rebuild is marked as shown before it starts, so the saves and edits inside restoreTabs
    // are not deferred again.
    restoresShown = begun;
    // The history measured the previous project's tabs, so it is cleared before the new tabs
    // appear.
    recorder.clearPlaybackHistory();
    tabs.clearTabs();
    restoreTabs();
}

void KalvorinAudioProcessorEditor::restoreTabs()
{
    const auto restore = EditorStateJson::read (readStoredEditorState());

    // The views of the listed tabs by path (a path listed twice keeps its last view), and the
    // tabs in the order the text lists them, for its "currentTab".
    std::map<juce::String, juce::var> views;
    juce::StringArray listed;

    if (restore.kind == EditorStateJson::RestoreKind::listedTabs)
    {
        for (const auto& saved : restore.tabs)
        {
            if (! juce::File::isAbsolutePath (saved.path))
                continue;

            const juce::File file (saved.path);

            // Only regular files: a folder is no Reference, and reading a device or pipe could
            // block the host's message thread for good.
            if (! ReferenceFileCheck::isRegularFile (file))
                continue;

            // A file the host state did not restore is loaded now and joins the list.
            if (processor.addReference (file.getFullPathName()) < 0)
                continue;

            // listed keeps each path once, at its first position, in the text's order. It is used
            // only to resolve the text's currentTab.
            listed.addIfNotAlreadyThere (file.getFullPathName());

            if (saved.view.getDynamicObject() != nullptr)
                views[file.getFullPathName()] = saved.view;
        }
    }

    // One tab per Reference, in the processor's order, so that no Reference plays or is saved
    // without a tab the user can see and close.
    juce::StringArray paths;

    // Relative paths in the processor's list get no tab.
    for (const auto& entry : processor.references)
        if (juce::File::isAbsolutePath (entry.fullPath))
            paths.add (entry.fullPath);

    // The current tab: the one the text names, else the restored active Reference's, else the
    // first.
    auto current = juce::isPositiveAndBelow (restore.currentTab, listed.size()) ? paths.indexOf (listed[restore.currentTab]) : -1;

    if (current < 0 && juce::isPositiveAndBelow (processor.getActiveReferenceIndex(), (int) processor.references.size()))
        current = paths.indexOf (processor.references[(size_t) processor.getActiveReferenceIndex()].fullPath);

    // Falls back to the first tab when neither the text nor the active Reference names one.
    buildRestoredTabs (paths, views, juce::jmax (current, 0));
}

// Tab i gets index i, a position in paths. syncTabReferenceIndices below recomputes every index
// from the processor's list by path.
void KalvorinAudioProcessorEditor::buildRestoredTabs (const juce::StringArray& paths,
                                                      const std::map<juce::String, juce::var>& views, int current)
{
    for (int i = 0; i < paths.size(); ++i)
    {
        const auto view = views.find (paths[i]);
        addReferenceTab (juce::File (paths[i]), i, view != views.end() ? &view->second : nullptr);
    }

    // Each addReferenceTab selects its own new tab, which leaves the last one current, so the
    // chosen tab is selected again here when it exists.
    if (juce::isPositiveAndBelow (current, countReferenceTabs()))
        tabs.setCurrentTabIndex (current, true);

    addPlusTabIfNeeded();
    updateTabTooltips();
    refreshTabs();
    syncTabReferenceIndices();
    saveEditorState();
}
