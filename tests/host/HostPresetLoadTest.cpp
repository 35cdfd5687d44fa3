// A preset loaded by a host that guards the plug-in with a lock of its own, as Ardour 7.3 does:
// the host holds its lock across the component's setState and the controller's
// setComponentState, and its component handler takes the same lock. A call back into the
// handler from inside those calls hangs such a host for good; here the host refuses it and
// counts it, so that the test fails instead of hanging. After the load the host must learn the
// preset's "Monitor" value within a second of message-loop turns, and the engine, the saved state
// and the window (open or never opened) must hold the preset: its References, active Reference,
// tabs, current tab and loops. Bad presets (empty, truncated, another plug-in's, or naming a
// missing file) return at once and leave the project as the restore rules say.
#include "host/support/HostEditorWindow.h"
#include "host/support/HostStateChunks.h"
#include "host/support/LockingHost.h"
#include "host/support/SavedProject.h"
#include "support/MessageLoop.h"
#include "support/SavedStateTrees.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace HostStateChunks;
using SavedStateTrees::blobOf;
using SavedStateTrees::stateTree;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
/** How long the host may take to learn a loaded preset: a second of message-loop turns. */
constexpr int kLearnMs = 1000;
/** Long enough for the window to map, and for an open editor to show a restored project. */
constexpr int kShowMs = 1500;
constexpr int kSettleMs = 200;
constexpr double kLoopTolerance = 1.0e-6;

enum class Window { open, neverOpened };

std::string nameOf (Window window)
{
    return window == Window::open ? "windowOpen" : "windowNeverOpened";
}

struct HostPresetLoad : ::testing::TestWithParam<Window>
{
    void SetUp() override
    {
        ASSERT_TRUE (XTestInput::isAvailable());
        ASSERT_TRUE (host.isReady());

        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
            paths.push_back (files.sine (name, 220.0 * (double) (paths.size() + 1)));

        if (GetParam() == Window::open)
        {
            ASSERT_TRUE (host.openEditor());
            MessagePump::runFor (kShowMs);
        }
    }

    bool windowOpen() const { return GetParam() == Window::open; }

    SavedProject saved() { return SavedProject (pluginTreeIn (host.savedState())); }
    double savedMonitor() { return (double) pluginTreeIn (host.savedState())["monitorRef"]; }

    /** Loads a state under the host's lock and gives the plug-in its turns to show it. */
    void load (const juce::MemoryBlock& state)
    {
        host.loadPreset (state);
        MessagePump::runFor (kSettleMs);
    }

    /** The project the user is working on when they load the preset: Reference c, the Source
        monitored. */
    void workOnAnotherProject()
    {
        load (blobOf (stateTree ({ paths[2] }, 0, 1.0, editorTextFor ({ paths[2] }, 0))));
        ASSERT_TRUE (MessagePump::runUntil ([this] { return host.hostMonitorValue() == 1.0; }, kLearnMs));
        ASSERT_EQ (saved().references, std::vector<juce::String> { paths[2] });
    }

    void screenshot (const juce::String& name)
    {
        if (! windowOpen())
            return;

        // The saved tabs change before the window repaints them.
        MessagePump::runFor (kSettleMs);
        EXPECT_TRUE (grabScreenArea (host.editorScreenArea(), screenshotFile ("preset-" + name + ".png"))) << name;
    }

    void expectNoCallFromInsideTheHostsCall()
    {
        EXPECT_EQ (host.reentrantCalls(), 0) << "the plug-in called the host's component handler from inside the host's "
                                                 "state call, while the host held its lock: Ardour 7.3 hangs there";
        EXPECT_EQ (host.timedOutCalls(), 0);
    }

    AudioFolder files;
    std::vector<juce::String> paths;
    LockingHost host { kRate, kBlock };
};

TEST_P (HostPresetLoad, loadsWithoutCallingIntoTheLockedHostAndTheHostLearnsThePreset)
{
    // The preset the user saved: References a and b, b current with a loop, the Reference
    // monitored.
    const std::vector<SavedLoop> loops { { 0.05, 0.15 } };
    load (blobOf (stateTree ({ paths[0], paths[1] }, 1, 0.0, editorTextFor ({ paths[0], paths[1] }, 1, loops))));
    ASSERT_TRUE (MessagePump::runUntil ([this] { return saved().tabsMatchReferences(); }, kShowMs));
    const auto preset = host.savedState();

    workOnAnotherProject();
    screenshot ("before-" + nameOf (GetParam()));

    const auto result = host.loadPreset (preset);
    EXPECT_EQ (result, Steinberg::kResultOk);
    expectNoCallFromInsideTheHostsCall();

    EXPECT_TRUE (MessagePump::runUntil ([this] { return host.hostMonitorValue() == 0.0; }, kLearnMs))
        << "the host still shows Monitor " << host.hostMonitorValue();
    EXPECT_EQ (host.pluginMonitorValue(), 0.0);
    EXPECT_EQ (savedMonitor(), 0.0);

    // With the window open the editor shows the preset's tabs and writes them back; without it
    // the preset's editor text is kept for the next opening.
    EXPECT_TRUE (MessagePump::runUntil ([this] { return saved().tabsMatchReferences(); }, kShowMs));
    const auto project = saved();
    EXPECT_EQ (project.references, (std::vector<juce::String> { paths[0], paths[1] }));
    EXPECT_EQ (project.active, 1);
    EXPECT_EQ (project.tabs, project.references);
    EXPECT_EQ (project.currentTab(), 1);

    for (size_t tab = 0; tab < 2; ++tab)
    {
        const auto shown = project.loops (tab);
        ASSERT_EQ (shown.size(), loops.size()) << "tab " << tab;
        EXPECT_NEAR (shown[0].start, loops[0].start, kLoopTolerance) << "tab " << tab;
        EXPECT_NEAR (shown[0].end, loops[0].end, kLoopTolerance) << "tab " << tab;
    }

    screenshot ("loaded-" + nameOf (GetParam()));
    expectNoCallFromInsideTheHostsCall();
}

/** A preset file as a DAW writes one (".vstpreset"): header with the class ID, the component
    state, and a chunk list at the end. `listOffsetShift` moves the list's offset away from
    where the list is, for damaged files. */
juce::MemoryBlock presetFile (const char* classId, const juce::MemoryBlock& componentState, juce::int64 listOffsetShift = 0)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId, 32);
    const auto listOffset = (juce::int64) (48 + componentState.getSize());
    out.writeInt64 (listOffset + listOffsetShift);
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (48);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

TEST_P (HostPresetLoad, badPresetsReturnAtOnceAndKeepTheProject)
{
    load (blobOf (stateTree ({ paths[0], paths[1] }, 1, 0.0, editorTextFor ({ paths[0], paths[1] }, 1))));
    const auto good = host.savedState();
    workOnAnotherProject();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return saved().tabsMatchReferences(); }, kShowMs));
    const auto before = saved();

    std::vector<std::pair<std::string, juce::MemoryBlock>> bad;
    bad.emplace_back ("empty", juce::MemoryBlock());

    // Every cut through the headers the VST3 layer puts before the plug-in's own state, and a
    // few through the state itself.
    const auto headers = kVstWHeaderBytes + kBankHeaderBytes;

    for (size_t length = 1; length <= headers + 4; ++length)
        bad.emplace_back ("truncated to " + std::to_string (length), juce::MemoryBlock (good.getData(), length));

    // Cuts through the plug-in's own data; a cut behind it, in the layer's own trailer, leaves
    // the plug-in's state whole, and that loads.
    const auto ownSize = blobOf (pluginTreeIn (good)).getSize();
    ASSERT_LT (headers + ownSize, good.getSize());

    for (const auto length : { headers + ownSize / 2, headers + ownSize - 1 })
        bad.emplace_back ("truncated to " + std::to_string (length), juce::MemoryBlock (good.getData(), length));

    // Another plug-in's state: its own tree behind the same headers, and its preset file with
    // another class ID, whole and with its chunk list pointing past the end.
    auto foreign = good;
    const auto foreignTree = blobOf (juce::ValueTree ("PARAMS").setProperty ("gain", 0.5, nullptr));
    foreign.setSize (headers);
    foreign.append (foreignTree.getData(), foreignTree.getSize());
    const auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) foreignTree.getSize());
    std::memcpy (static_cast<char*> (foreign.getData()) + kVstWHeaderBytes + kBankSizeOffset, &size, 4);
    bad.emplace_back ("another plug-in's state", foreign);

    const auto* otherClass = "0123456789ABCDEF0123456789ABCDEF";
    bad.emplace_back ("another plug-in's preset file", presetFile (otherClass, foreign));
    bad.emplace_back ("preset file with its list past the end", presetFile (otherClass, foreign, 1 << 20));
    bad.emplace_back ("preset file with its list before the start", presetFile (otherClass, foreign, -(1 << 20)));

    auto cutList = presetFile (otherClass, foreign);
    cutList.setSize (cutList.getSize() - 4);
    bad.emplace_back ("preset file cut in its chunk list", cutList);

    // The layer's own private section at the end of a state, whose size reaches past the start.
    {
        juce::MemoryOutputStream damaged;
        damaged.write (good.getData(), 40);
        damaged.writeInt64 (0);
        damaged.writeInt64 ((juce::int64) 1 << 40);
        damaged.write ("JUCEPrivateData", 15);
        bad.emplace_back ("private section larger than the state", damaged.getMemoryBlock());
    }

    for (unsigned int seed = 0; seed < 8; ++seed)
    {
        std::mt19937 random (seed);
        juce::MemoryBlock noise (1 + random() % 600);

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random();

        // Half of them dressed in the VST3 layer's headers, so that the noise reaches its parser.
        if (seed % 2 == 1 && noise.getSize() > 20)
            std::memcpy (noise.getData(), seed % 4 == 1 ? "VstW" : "CcnK", 4);

        bad.emplace_back ("noise, seed " + std::to_string (seed), noise);
    }

    for (const auto& [what, bytes] : bad)
    {
        host.loadPreset (bytes);
        MessagePump::runFor (10);

        const auto after = saved();
        EXPECT_EQ (after.references, before.references) << what;
        EXPECT_EQ (after.active, before.active) << what;
        EXPECT_EQ (after.editorText, before.editorText) << what;
        EXPECT_EQ (savedMonitor(), 1.0) << what;
    }

    EXPECT_TRUE (MessagePump::runUntil ([this] { return host.hostMonitorValue() == 1.0; }, kLearnMs));
    EXPECT_EQ (host.pluginMonitorValue(), 1.0);
    screenshot ("bad-" + nameOf (GetParam()));
    expectNoCallFromInsideTheHostsCall();
}

TEST_P (HostPresetLoad, aPresetNamingAMissingFileLoadsTheOthers)
{
    const auto missing = files.file ("gone.wav").getFullPathName();
    const std::vector<juce::String> listed { paths[0], missing, paths[1] };
    const auto preset = blobOf (stateTree (listed, 2, 0.0, editorTextFor (listed, 2)));
    workOnAnotherProject();

    host.loadPreset (preset);
    expectNoCallFromInsideTheHostsCall();
    EXPECT_TRUE (MessagePump::runUntil ([this] { return host.hostMonitorValue() == 0.0; }, kLearnMs));

    // The missing file is skipped; "activeRefIndex" 2 now lies past the end and selects the
    // first. The open editor shows a tab for each loaded file.
    EXPECT_TRUE (MessagePump::runUntil ([this] { return saved().references.size() == 2; }, kShowMs));
    const auto project = saved();
    EXPECT_EQ (project.references, (std::vector<juce::String> { paths[0], paths[1] }));
    EXPECT_EQ (project.active, 0);

    if (windowOpen())
    {
        EXPECT_TRUE (MessagePump::runUntil ([this] { return saved().tabsMatchReferences(); }, kShowMs));
        EXPECT_EQ (saved().tabs, project.references);
    }

    screenshot ("missing-file-" + nameOf (GetParam()));
}

// A DAW opening a project creates the plug-in, hands the controller its fresh state, shows the
// project's own value on its controls and only then hands the plug-in the project's state. The
// fresh state changes no value, so nothing may make the host read the values back in between:
// it would put the plug-in's defaults over the project's controls (Ardour 7.3 did).
TEST (HostProjectOpen, theProjectsMonitorControlIsNotOverwrittenByThePluginsDefaults)
{
    LockingHost host { kRate, kBlock, 1.0 };
    ASSERT_TRUE (host.isReady());
    MessagePump::runFor (kLearnMs);
    EXPECT_EQ (host.hostMonitorValue(), 1.0);
    EXPECT_EQ (host.reentrantCalls(), 0);

    host.loadPreset (blobOf (stateTree ({}, -1, 1.0)));
    MessagePump::runFor (kLearnMs);
    EXPECT_EQ (host.hostMonitorValue(), 1.0);
    EXPECT_EQ (host.pluginMonitorValue(), 1.0);
    EXPECT_EQ (host.reentrantCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P (Window, HostPresetLoad, ::testing::Values (Window::open, Window::neverOpened),
                          [] (const auto& info) { return nameOf (info.param); });
} // namespace
