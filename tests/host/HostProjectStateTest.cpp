// What the host saves is what the window shows. The built bundle in JUCE's own VST3 host, its
// editor in a real window, driven only through the X server: loops drawn, moved and deleted
// reach the saved project while the window stays open or is hidden (a host such as Ardour
// hides the window instead of destroying the editor, and saves with it open); playheads reach
// it on a seek, while playing and on stop; and a project the host restores while the window
// is open or closed shows that project and nothing of the last one, also when the user closes
// the window or clicks a tab in the same turn of the message loop, or when the restore comes
// in the middle of a gesture, a menu or a dialog. Everything is read from outside: the state
// the host saves. Screenshots go to the build folder's "screenshots".
#include "host/support/HostAudioThread.h"
#include "host/support/HostEditorSpots.h"
#include "host/support/HostEditorWindow.h"
#include "host/support/HostStateChunks.h"
#include "host/support/HostedPlugin.h"
#include "host/support/SavedProject.h"
#include "support/AudioFileFixtures.h"
#include "support/SavedStateTrees.h"
#include "support/XTestInput.h"
#include "tab/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace HostStateChunks;
using SavedStateTrees::blobOf;
using SavedStateTrees::stateTree;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kFileSeconds = 3.0;
constexpr int kTimeoutMs = 20000;
/** Time for the framework's menus to take clicks, and for gestures to reach the plug-in. */
constexpr int kMenuReadyMs = 300;
constexpr int kSettleMs = 150;
/** Longer than the editor leaves a moving playhead unsaved. */
constexpr int kPlayheadAgeMs = 1200;
constexpr auto kAudioPause = std::chrono::milliseconds (10);

struct HostProjectState : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (XTestInput::isAvailable());

        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        {
            const auto file = folder.file (name);
            ASSERT_TRUE (AudioFileFixtures::writeSine (file, kRate, 2, kFileSeconds, 220.0 * (double) (paths.size() + 1), 0.5f));
            paths.push_back (file.getFullPathName());
        }

        instance = create();
        ASSERT_NE (instance, nullptr);
        playHead.playing = false;
        instance->setPlayHead (&playHead);
        instance->prepareToPlay (kRate, kBlock);
    }

    void TearDown() override
    {
        audio.reset();
        window.reset();

        if (instance != nullptr)
            instance->releaseResources();
    }

    static std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto created = HostedPlugin::create (KALVORIN_BUNDLE_PATH, kRate, kBlock, error);
        EXPECT_NE (created, nullptr) << error;
        return created;
    }

    /** A project of the given References, active index and editor text (none when void). */
    static juce::MemoryBlock projectOf (const std::vector<juce::String>& references, int active, const juce::var& editorText = {})
    {
        return hostChunkCarrying (blobOf (stateTree (references, active, 0.0, editorText)));
    }

    /** The project a host saves from an instance it has just created: no References and no
        editor state. */
    static juce::MemoryBlock freshProject()
    {
        auto fresh = create();
        return fresh != nullptr ? chunkOf (*fresh) : juce::MemoryBlock();
    }

    SavedProject saved() { return SavedProject (pluginTreeIn (componentStateIn (chunkOf (*instance)))); }

    /** Turns the message loop until the saved project satisfies the condition; false when it
        never did. */
    bool waitForSaved (const std::function<bool (const SavedProject&)>& condition)
    {
        return MessagePump::runUntil ([&] { return condition (saved()); }, kTimeoutMs);
    }

    void openWindow()
    {
        window = std::make_unique<HostEditorWindow> (*instance, kBlock);
        ASSERT_NE (window->editor, nullptr);
        ASSERT_EQ (window->screenArea().getWidth(), kHostEditorWidth);
    }

    /** A point of the editor on the screen. */
    juce::Point<int> onScreen (juce::Point<int> editorPoint) const { return window->screenArea().getPosition() + editorPoint; }

    /** The point of the waveform at a time of a test file. */
    juce::Point<int> waveformAt (double seconds) const { return onScreen (spots.waveformAt (seconds, kFileSeconds)); }

    /** Drags with the left button from one time of the waveform to another. */
    void dragInWaveform (double fromSeconds, double toSeconds)
    {
        const auto from = waveformAt (fromSeconds), to = waveformAt (toSeconds);
        XTestInput::moveTo (from);
        XTestInput::pressButton();

        constexpr int steps = 6;

        for (int i = 1; i <= steps; ++i)
            XTestInput::moveTo (from + (to - from) * i / steps);

        XTestInput::releaseButton();
    }

    /** The time of one pixel of the waveform: how closely a dragged loop can follow the pointer. */
    double pixelSeconds() const
    {
        const auto& waveform = spots.page.signalDisplay;
        return 2.0 * kFileSeconds / WaveformGeometry (waveform.getWidth(), waveform.getHeight(), kFileSeconds).getInnerWidth();
    }

    void screenshot (const juce::String& name) const
    {
        EXPECT_TRUE (window->grabInto (screenshotFile ("project-" + name + ".png"))) << name;
    }

    TemporaryFolder folder;
    std::vector<juce::String> paths;
    PlayingHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostEditorWindow> window;
    std::unique_ptr<HostAudioThread> audio;
    const HostEditorSpots spots;
};
} // namespace

//==============================================================================
// Loops drawn in the waveform are in what the host saves at once, whether the window stays on
// the screen or is hidden right after the gesture; so are loops moved and deleted.
TEST_F (HostProjectState, loopsDrawnMovedAndDeletedAreSavedWhileTheWindowIsOpenOrHidden)
{
    restore (*instance, projectOf ({ paths[0] }, 0, editorTextFor ({ paths[0] }, 0)));
    openWindow();

    const auto hasLoops = [] (size_t count) { return [count] (const SavedProject& p) { return p.loops (0).size() == count; }; };

    dragInWaveform (0.3, 0.9);
    ASSERT_TRUE (waitForSaved (hasLoops (1))) << saved().editorText;
    screenshot ("01-loop-drawn");

    // The second loop, then the window hidden, as Ardour does when the user closes it: the
    // editor lives on, and the host saves what the window showed before it went.
    dragInWaveform (1.6, 2.2);
    ASSERT_TRUE (waitForSaved (hasLoops (2))) << saved().editorText;
    window->window.setVisible (false);
    MessagePump::runFor (kSettleMs);
    auto project = saved();
    ASSERT_EQ (project.loops (0).size(), 2u) << project.editorText;
    EXPECT_NEAR (project.loops (0)[0].start, 0.3, pixelSeconds());
    EXPECT_NEAR (project.loops (0)[0].end, 0.9, pixelSeconds());
    EXPECT_NEAR (project.loops (0)[1].start, 1.6, pixelSeconds());
    EXPECT_NEAR (project.loops (0)[1].end, 2.2, pixelSeconds());
    EXPECT_EQ ((int) project.view (0)["activeIndex"], 1);

    // Back on the screen: the first loop moved 0.5 s right by its middle, the second deleted.
    window->window.setVisible (true);
    MessagePump::runFor (kSettleMs);
    dragInWaveform (0.6, 1.1);
    ASSERT_TRUE (waitForSaved ([&] (const SavedProject& p) { return ! p.loops (0).empty() && p.loops (0)[0].start > 0.6; }))
        << saved().editorText;
    XTestInput::click (onScreen (spots.loopDeleteBox (saved().loops (0)[1].end, kFileSeconds)));
    ASSERT_TRUE (waitForSaved (hasLoops (1))) << saved().editorText;
    screenshot ("02-loop-moved-other-deleted");

    project = saved();
    EXPECT_NEAR (project.loops (0)[0].start, 0.8, pixelSeconds());
    EXPECT_NEAR (project.loops (0)[0].end, 1.4, pixelSeconds());
    EXPECT_EQ ((int) project.view (0)["activeIndex"], 0);

    // What the window showed is what comes back: closed and opened again, it saves the same.
    window->close();
    EXPECT_EQ (saved().editorText, project.editorText);
}

// A click in the waveform moves the playhead, and the host's save has it at once; while the
// transport plays the saved playhead follows within about a second, and where the transport
// stopped is saved when it stops.
TEST_F (HostProjectState, playheadsAreSavedOnASeekWhilePlayingAndOnStop)
{
    restore (*instance, projectOf ({ paths[0] }, 0, editorTextFor ({ paths[0] }, 0)));
    openWindow();

    const auto playheadOf = [] (const SavedProject& p) { return (double) p.view (0)["playhead"]; };

    XTestInput::click (waveformAt (1.2));
    ASSERT_TRUE (waitForSaved ([&] (const SavedProject& p) { return std::abs (playheadOf (p) - 1.2) < pixelSeconds(); }))
        << saved().editorText;

    playHead.playing = true;
    audio = std::make_unique<HostAudioThread> (*instance, kBlock, kAudioPause, [] (juce::AudioBuffer<float>& b, int) { b.clear(); });
    EXPECT_TRUE (waitForSaved ([&] (const SavedProject& p) { return playheadOf (p) > 1.5; })) << saved().editorText;

    playHead.playing = false;
    MessagePump::runFor (kSettleMs);
    audio.reset();

    // Where the transport stopped is saved, and stays saved.
    MessagePump::runFor (kPlayheadAgeMs);
    const auto stoppedAt = playheadOf (saved());
    EXPECT_GT (stoppedAt, 1.5);
    MessagePump::runFor (kPlayheadAgeMs);
    EXPECT_DOUBLE_EQ (playheadOf (saved()), stoppedAt);
    screenshot ("03-stopped");
}

//==============================================================================
// A project saved by a fresh instance (no References, no editor state) empties the window and
// the engine, whether the window was open when it came or is opened afterwards, and stays
// empty when the window is closed and opened again.
TEST_F (HostProjectState, aFreshInstancesProjectLeavesNothingOfThePreviousOne)
{
    const auto fresh = freshProject();
    const auto previous = projectOf ({ paths[0], paths[1] }, 1, editorTextFor ({ paths[0], paths[1] }, 1));
    const auto isEmpty = [] (const SavedProject& p) { return p.references.empty() && p.tabs.empty() && p.active == -1; };

    restore (*instance, previous);
    openWindow();
    ASSERT_EQ (saved().tabs.size(), 2u);

    restore (*instance, fresh);
    EXPECT_TRUE (waitForSaved (isEmpty)) << saved().editorText;
    window->pump();
    screenshot ("04-fresh-while-open");

    window->close();
    EXPECT_TRUE (isEmpty (saved())) << saved().editorText;
    openWindow();
    EXPECT_TRUE (isEmpty (saved())) << saved().editorText;
    screenshot ("05-fresh-reopened");
    window->close();

    // The same with the window closed when the fresh project comes: the editor text its last
    // opening wrote belongs to the previous project and must not bring its files back.
    restore (*instance, previous);
    openWindow();
    window->close();
    ASSERT_EQ (saved().tabs.size(), 2u);

    restore (*instance, fresh);
    openWindow();
    EXPECT_TRUE (isEmpty (saved())) << saved().editorText;
    screenshot ("06-fresh-then-opened");
}

// References without editor state, restored while the window shows another project: one tab
// per Reference in their order, the active one current; closing the current tab with Ctrl+W
// leaves the other alone in both the engine and the tabs.
TEST_F (HostProjectState, referencesWithoutEditorStateGetOneTabEachWithTheActiveOneCurrent)
{
    restore (*instance, projectOf ({ paths[2] }, 0, editorTextFor ({ paths[2] }, 0)));
    openWindow();

    restore (*instance, projectOf ({ paths[0], paths[1] }, 0));
    ASSERT_TRUE (waitForSaved ([&] (const SavedProject& p) { return p.tabs.size() == 2; })) << saved().editorText;
    window->pump();

    auto project = saved();
    EXPECT_EQ (project.references, (std::vector<juce::String> { paths[0], paths[1] }));
    EXPECT_EQ (project.active, 0);
    EXPECT_TRUE (project.tabsMatchReferences()) << project.editorText;
    screenshot ("07-references-without-editor-state");

    XTestInput::click (onScreen (spots.tab (0)));
    XTestInput::pressWithControl ('w');
    ASSERT_TRUE (waitForSaved ([] (const SavedProject& p) { return p.references.size() == 1; }));
    project = saved();
    EXPECT_EQ (project.references, std::vector<juce::String> { paths[1] });
    EXPECT_EQ (project.active, 0);
    EXPECT_TRUE (project.tabsMatchReferences (true)) << project.editorText;
    screenshot ("08-first-closed");
}

// A host that builds the editor without ever showing it (and saves) keeps the project's active
// Reference: the editor's tabs follow the project, not the order they were built in.
TEST_F (HostProjectState, anEditorNeverShownKeepsTheProjectsActiveReference)
{
    restore (*instance, projectOf ({ paths[0], paths[1], paths[2] }, 1));

    std::unique_ptr<juce::AudioProcessorEditor> hidden (instance->createEditorIfNeeded());
    ASSERT_NE (hidden, nullptr);
    MessagePump::runFor (500);

    auto project = saved();
    EXPECT_EQ (project.active, 1);
    EXPECT_TRUE (project.tabs.empty() || project.tabsMatchReferences()) << project.editorText;

    hidden.reset();
    MessagePump::runFor (kSettleMs);
    project = saved();
    EXPECT_EQ (project.active, 1);
    EXPECT_TRUE (project.tabs.empty() || project.tabsMatchReferences()) << project.editorText;
}

//==============================================================================
// A restore followed in the same turn of the message loop by what the user does to the tabs
// it replaces: what the host then saves is the restored project, with its tabs and loops.
TEST_F (HostProjectState, aRestoreFollowedAtOnceByClosingTheWindowOrClickingATabKeepsTheRestoredProject)
{
    const std::vector<SavedLoop> loops { { 0.5, 1.0 } };
    const auto previous = projectOf ({ paths[0], paths[1] }, 1, editorTextFor ({ paths[0], paths[1] }, 1));
    const auto restored = projectOf ({ paths[2] }, 0, editorTextFor ({ paths[2] }, 0, loops));

    const std::vector<std::pair<const char*, std::function<void()>>> gestures {
        { "the window closed", [this] { window->close(); } },
        // The previous project's first tab, which is not its current one; in the restored
        // project that place holds its only tab, current already.
        { "a tab clicked", [this]
          {
              const XTestInput::ScopedSettleTime noSettle (0);
              XTestInput::click (onScreen (spots.tab (0)));
          } },
    };

    for (const auto& [what, gesture] : gestures)
    {
        SCOPED_TRACE (what);
        restore (*instance, previous);
        openWindow();

        instance->setStateInformation (restored.getData(), (int) restored.getSize());
        gesture();
        MessagePump::runFor (kSettleMs);

        const auto project = saved();
        EXPECT_EQ (project.references, std::vector<juce::String> { paths[2] });
        EXPECT_EQ (project.tabs, std::vector<juce::String> { paths[2] }) << project.editorText;
        ASSERT_EQ (project.loops (0).size(), 1u) << project.editorText;
        EXPECT_DOUBLE_EQ (project.loops (0)[0].start, 0.5);
        window.reset();
    }
}

// Bad input: ten restores in one turn, a restore in the middle of a loop drag, with the tab
// menu or the settings dialog open, and one naming a file that is gone. Nothing crashes, and
// the tabs and the engine agree with the last project restored.
TEST_F (HostProjectState, restoresInTheMiddleOfGesturesMenusAndDialogsLeaveTabsAndEngineInAgreement)
{
    const auto missing = folder.file ("gone.wav").getFullPathName();
    const auto first = projectOf ({ paths[0], paths[1] }, 1, editorTextFor ({ paths[0], paths[1] }, 1));
    const auto last = projectOf ({ paths[2], missing, paths[0] }, 2, editorTextFor ({ paths[2], missing, paths[0] }, 1, { { 0.5, 1.0 } }));
    const std::vector<juce::String> lastListed { paths[2], paths[0] };

    const auto expectLast = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        ASSERT_TRUE (waitForSaved ([&] (const SavedProject& p) { return p.tabs == lastListed; })) << saved().editorText;
        const auto project = saved();
        EXPECT_EQ (project.references, lastListed);
        EXPECT_TRUE (project.tabsMatchReferences()) << project.editorText;
        ASSERT_EQ (project.loops (0).size(), 1u) << project.editorText;
        EXPECT_DOUBLE_EQ (project.loops (0)[0].end, 1.0);
    };

    const auto fresh = freshProject();
    restore (*instance, first);
    openWindow();

    for (int i = 0; i < 10; ++i)
    {
        const auto& project = i % 3 == 2 ? first : i % 3 == 1 ? fresh : last;
        instance->setStateInformation (project.getData(), (int) project.getSize());
    }

    instance->setStateInformation (last.getData(), (int) last.getSize());
    expectLast ("after ten restores in one turn");
    // "currentTab" 1 of the rebuilt tabs: the second file listed that still exists.
    EXPECT_EQ (saved().active, 1);
    window->pump();
    screenshot ("09-after-ten-restores");

    // In the middle of a loop drag in the first project's waveform.
    restore (*instance, first);
    window->pump();
    const auto from = waveformAt (1.5), to = waveformAt (2.5);
    XTestInput::moveTo (from);
    XTestInput::pressButton();
    XTestInput::moveTo ((from + to) / 2);
    instance->setStateInformation (last.getData(), (int) last.getSize());
    MessagePump::runFor (kSettleMs);
    XTestInput::moveTo (to);
    XTestInput::releaseButton();
    expectLast ("after a restore during a loop drag");

    // With the tab menu open; its "Close Tab" then chosen. The menu opens inside the editor's
    // window, its first item just below and right of the click.
    restore (*instance, first);
    window->pump();
    const auto tabMenuAt = onScreen (spots.tab (0));
    XTestInput::click (tabMenuAt, XTestInput::MouseButton::right);
    MessagePump::runFor (kMenuReadyMs);
    screenshot ("10-tab-menu-open");
    instance->setStateInformation (last.getData(), (int) last.getSize());
    MessagePump::runFor (kSettleMs);
    XTestInput::click (tabMenuAt + kHostFirstMenuItem);
    MessagePump::runFor (kSettleMs);
    expectLast ("after a restore with the tab menu open");

    // With the settings dialog open, then confirmed.
    restore (*instance, first);
    window->pump();
    XTestInput::click (onScreen (spots.window.settingsButton.getCentre()));
    ASSERT_TRUE (MessagePump::runUntil ([] { return ! XTestInput::findWindowArea ("Settings").isEmpty(); }, kTimeoutMs));
    instance->setStateInformation (last.getData(), (int) last.getSize());
    MessagePump::runFor (kSettleMs);
    XTestInput::pressKey ("Escape");
    MessagePump::runUntil ([] { return XTestInput::findWindowArea ("Settings").isEmpty(); }, kTimeoutMs);
    expectLast ("after a restore with the settings dialog open");
    screenshot ("11-after-restores-in-gestures");

    window->close();
    expectLast ("after closing the window");
}
