// A host asks to save a project, or saves it, only when it knows the project changed: from a
// parameter edit, or from the plug-in's setDirty (true). So every edit the user makes in the
// window that changes what the project keeps (tabs, References, loops, playheads, the analysis
// source) must reach the host as setDirty, on the message thread and never from inside one of
// the host's calls; and nothing else may: a project that shows as changed right after it was
// opened, or after it played, asks the user to save work they never did.
//
// The bundle runs in the locking host (Ardour 7.3's habits: a non-recursive lock across its
// state calls that its component handler takes too). The edits are made with the X server's
// pointer and keys on the plug-in's own window, one after another as a user works.
#include "host/support/HostEditorSpots.h"
#include "host/support/HostEditorWindow.h"
#include "host/support/HostStateChunks.h"
#include "host/support/LockingHost.h"
#include "host/support/SavedProject.h"
#include "support/MessageLoop.h"
#include "support/SavedStateTrees.h"
#include "support/TestNames.h"
#include "support/XTestInput.h"
#include "support/Xdotool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace HostStateChunks;
using SavedStateTrees::blobOf;
using SavedStateTrees::stateTree;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
/** An edit must reach the host within a second of message-loop turns. */
constexpr int kTellMs = 1000;
/** How long a non-edit is watched for a notice: past the editor's own once-a-second save. */
constexpr int kQuietMs = 1500;
/** Long enough for the window to map and show a restored project. */
constexpr int kShowMs = 1500;
/** Every wait for something the window does ends after this (generous for sanitizer builds). */
constexpr int kTimeoutMs = 20000;
/** The framework's menus take no click in their first 250 ms on the screen. */
constexpr int kMenuReadyMs = 600;
/** How far down the file dialog its file name box lies. */
constexpr float kFileNameBoxHeight = 0.874f;
/** AudioFolder's files last a quarter of a second. */
constexpr double kFileSeconds = 0.25;
/** The loop every tab of the project starts with. */
const SavedLoop kProjectLoop { 0.05, 0.10 };

/** The user's project: References a, b and c with a tab each, a loop on each tab (or none), the
    first tab current, the Source monitored. */
juce::MemoryBlock projectState (const std::vector<juce::String>& paths, bool withLoops)
{
    return blobOf (stateTree (paths, 0, 1.0, editorTextFor (paths, 0, withLoops ? std::vector<SavedLoop> { kProjectLoop }
                                                                                : std::vector<SavedLoop> {})));
}

struct UserEditHost
{
    void setUpHost()
    {
        ASSERT_TRUE (XTestInput::isAvailable());
        ASSERT_TRUE (Xdotool::isAvailable());
        ASSERT_TRUE (host.isReady());

        for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
            paths.push_back (files.sine (name, 220.0 * (double) (paths.size() + 1)));

        project = { paths[0], paths[1], paths[2] };
    }

    /** Opens the project as a DAW does: the plug-in's state handed over under the host's lock. */
    void openProject (bool withLoops = true)
    {
        host.loadPreset (projectState (project, withLoops));
        ASSERT_TRUE (MessagePump::runUntil ([this] { return saved().references.size() == project.size(); }, kTimeoutMs));
    }

    void openWindow()
    {
        ASSERT_TRUE (host.openEditor());
        MessagePump::runFor (kShowMs);
        ASSERT_TRUE (MessagePump::runUntil ([this] { return saved().tabsMatchReferences (true); }, kTimeoutMs));
    }

    SavedProject saved() { return SavedProject (pluginTreeIn (host.savedState())); }

    /** A point of the plug-in's window on the screen. */
    juce::Point<int> onScreen (juce::Point<int> editorPoint) const { return host.editorScreenArea().getPosition() + editorPoint; }

    /** A point of the current tab's waveform at a time of the file. */
    juce::Point<int> waveformAt (double seconds) const { return onScreen (spots.waveformAt (seconds, kFileSeconds)); }

    /** The middle of a part of the tab page, or a point at fractions of it. */
    juce::Point<int> pagePart (juce::Rectangle<int> part, float x = 0.5f, float y = 0.5f) const
    {
        return onScreen (spots.within (part, x, y));
    }

    /** The saved loops of the current tab. */
    std::vector<SavedLoop> currentLoops()
    {
        const auto now = saved();
        return now.loops ((size_t) juce::jmax (0, now.currentTab()));
    }

    void expectNoticesOnlyOnTheMessageThreadAndOutsideTheHostsCalls()
    {
        EXPECT_EQ (host.reentrantCalls(), 0) << "the plug-in called the host's component handler from inside the host's "
                                                 "own call, while the host held its lock: Ardour 7.3 hangs there";
        EXPECT_EQ (host.timedOutCalls(), 0);
        EXPECT_EQ (host.dirtyNoticesOffMessageThread(), 0);
    }

    /** Keeps what the window shows now, when it is open. */
    void screenshot (const juce::String& name)
    {
        if (host.editorScreenArea().isEmpty())
            return;

        MessagePump::runFor (100);
        EXPECT_TRUE (grabScreenArea (host.editorScreenArea(), screenshotFile ("user-edit-" + name + ".png"))) << name;
    }

    AudioFolder files;
    std::vector<juce::String> paths, project;
    LockingHost host { kRate, kBlock };
    const HostEditorSpots spots;
};

struct HostUserEdits : UserEditHost, ::testing::Test
{
    void SetUp() override { setUpHost(); }
};

/** One thing a user or the host does. */
struct Step
{
    std::string name;
    std::function<void (UserEditHost&)> act;
};

std::ostream& operator<< (std::ostream& out, const Step& step) { return out << step.name; }

struct HostNonEdits : UserEditHost, ::testing::TestWithParam<Step>
{
    void SetUp() override { setUpHost(); }
};

std::string describe (const std::string& name, const SavedProject& before, const SavedProject& after)
{
    return name + "\nbefore: " + before.editorText.toStdString() + "\nafter: " + after.editorText.toStdString();
}
} // namespace

TEST_F (HostUserEdits, everyEditInTheWindowTellsTheHostThatTheProjectChanged)
{
    openProject();
    openWindow();
    MessagePump::runFor (kQuietMs);
    ASSERT_EQ (host.dirtyNotices(), 0) << "opening the project told the host it had changed";
    screenshot ("00-opened");

    const std::vector<Step> edits {
        { "another tab chosen", [] (UserEditHost& t) { XTestInput::click (t.onScreen (t.spots.tab (1))); } },

        { "a loop drawn", [] (UserEditHost& t) { ASSERT_TRUE (Xdotool::drag (t.waveformAt (0.15), t.waveformAt (0.22))); } },

        { "the other loop chosen", [] (UserEditHost& t)
          {
              XTestInput::click (t.waveformAt ((kProjectLoop.start + kProjectLoop.end) / 2.0));
          } },

        { "a loop moved", [] (UserEditHost& t)
          {
              const auto middle = (kProjectLoop.start + kProjectLoop.end) / 2.0;
              ASSERT_TRUE (Xdotool::drag (t.waveformAt (middle), t.waveformAt (middle + 0.01)));
          } },

        { "a loop resized by its end", [] (UserEditHost& t)
          {
              const auto loops = t.currentLoops();
              ASSERT_FALSE (loops.empty());
              ASSERT_TRUE (Xdotool::drag (t.waveformAt (loops[0].end), t.waveformAt (loops[0].end + 0.015)));
          } },

        { "a loop deleted", [] (UserEditHost& t)
          {
              const auto loops = t.currentLoops();
              ASSERT_EQ (loops.size(), 2u);
              XTestInput::click (t.onScreen (t.spots.loopDeleteBox (loops[1].end, kFileSeconds)));
          } },

        { "the loops hidden", [] (UserEditHost& t) { XTestInput::click (t.pagePart (t.spots.page.hideLoopsButton)); } },

        { "a click in the waveform moves the playhead", [] (UserEditHost& t) { XTestInput::click (t.waveformAt (0.2)); } },

        { "the loops shown again", [] (UserEditHost& t) { XTestInput::click (t.pagePart (t.spots.page.hideLoopsButton)); } },

        { "the loops cleared", [] (UserEditHost& t) { XTestInput::click (t.pagePart (t.spots.page.clearLoopsButton)); } },

        { "the analysis source switched to LOOP", [] (UserEditHost& t)
          {
              // The switch shows with the ANALYSIS view; choosing a view saves nothing itself.
              XTestInput::click (t.pagePart (t.spots.page.viewButtons[4]));
              XTestInput::click (t.pagePart (t.spots.page.switches, 0.75f));
          } },

        { "a tab closed from its menu", [] (UserEditHost& t)
          {
              const auto clicked = t.onScreen (t.spots.tab (2));
              XTestInput::click (clicked, XTestInput::MouseButton::right);
              MessagePump::runFor (kMenuReadyMs);
              t.screenshot ("tab-menu");
              XTestInput::click (clicked + kHostFirstMenuItem);
          } },

        { "a tab closed with a middle click", [] (UserEditHost& t)
          {
              XTestInput::click (t.onScreen (t.spots.tab (0)), XTestInput::MouseButton::middle);
          } },

        { "a Reference added from the file dialog", [] (UserEditHost& t)
          {
              // One tab is left, then "+ ADD", which opens the dialog.
              XTestInput::click (t.onScreen (t.spots.tab (1)));
              ASSERT_TRUE (MessagePump::runUntil ([] { return ! XTestInput::findWindowArea ("Open audio file").isEmpty(); },
                                                  kTimeoutMs));
              MessagePump::runFor (kMenuReadyMs);
              const auto dialog = XTestInput::findWindowArea ("Open audio file");
              EXPECT_TRUE (grabScreenArea (dialog, screenshotFile ("user-edit-file-dialog.png")));
              // The file name box, above the buttons, takes the full path; the first Return goes
              // to its folder and picks the file, the second opens it.
              XTestInput::click (dialog.getRelativePoint (0.5f, kFileNameBoxHeight));
              ASSERT_TRUE (Xdotool::run ({ "type", "--delay", "20", t.paths[3] }));
              XTestInput::pressKey ("Return");
              MessagePump::runFor (kMenuReadyMs);
              XTestInput::pressKey ("Return");
              MessagePump::runUntil ([] { return XTestInput::findWindowArea ("Open audio file").isEmpty(); }, kTimeoutMs);
          } },

        { "the current tab closed with Ctrl+W", [] (UserEditHost& t)
          {
              // A click on the current tab (the one just added) changes nothing, and puts the
              // pointer, and so the keys, on the plug-in's window.
              XTestInput::click (t.onScreen (t.spots.tab (1)));
              XTestInput::pressWithControl ('w');
          } },
    };

    int shot = 1;

    for (const auto& edit : edits)
    {
        const auto before = saved();
        const auto noticesBefore = host.dirtyNotices();
        edit.act (*this);

        // The window takes its time with the input (more so in a sanitizer build); once what the
        // host would save holds the edit, the host must hear of it within a second.
        EXPECT_TRUE (MessagePump::runUntil ([&] { return saved().editorText != before.editorText; }, kTimeoutMs))
            << edit.name << ": the edit never reached the project";
        EXPECT_TRUE (MessagePump::runUntil ([&] { return host.dirtyNotices() > noticesBefore; }, kTellMs))
            << describe (edit.name, before, saved());
        expectNoticesOnlyOnTheMessageThreadAndOutsideTheHostsCalls();
        screenshot (juce::String (shot++).paddedLeft ('0', 2) + "-" + juce::String (edit.name).replaceCharacter (' ', '-'));
    }

    // Of the project's files only b is left: a and c were closed, and d was added and closed.
    const auto end = saved();
    EXPECT_EQ (end.references, std::vector<juce::String> { paths[1] }) << end.editorText;
    EXPECT_EQ (end.tabs, end.references);
}

TEST_P (HostNonEdits, tellTheHostNothing)
{
    GetParam().act (*this);
    MessagePump::runFor (kQuietMs);

    EXPECT_EQ (host.dirtyNotices(), 0) << GetParam().name << ": the host would ask to save a project nobody changed\n"
                                       << saved().editorText;
    expectNoticesOnlyOnTheMessageThreadAndOutsideTheHostsCalls();
    screenshot ("quiet-" + juce::String (GetParam().name).replaceCharacter (' ', '-'));
}

namespace
{
/** Another project, loaded over the first as a preset: Reference b alone, the Reference monitored. */
void loadAnotherProject (UserEditHost& t)
{
    const std::vector<juce::String> other { t.paths[1] };
    t.host.loadPreset (blobOf (stateTree (other, 0, 0.0, editorTextFor (other, 0, { kProjectLoop }))));
    ASSERT_TRUE (MessagePump::runUntil ([&] { return t.saved().references == other; }, kTimeoutMs));
}

const Step kNonEdits[] = {
    { "project opened with the window closed", [] (UserEditHost& t) { t.openProject(); } },

    { "project opened into the open window", [] (UserEditHost& t)
      {
          t.openWindow();
          t.openProject();
          ASSERT_TRUE (MessagePump::runUntil ([&] { return t.saved().tabsMatchReferences(); }, kTimeoutMs));
      } },

    { "window opened on the project, closed and opened again", [] (UserEditHost& t)
      {
          t.openProject();
          t.openWindow();
          t.host.closeEditor();
          MessagePump::runFor (kShowMs);
          t.openWindow();
      } },

    { "preset loaded with the window closed", [] (UserEditHost& t)
      {
          t.openProject();
          loadAnotherProject (t);
      } },

    { "preset loaded into the open window", [] (UserEditHost& t)
      {
          t.openProject();
          t.openWindow();
          loadAnotherProject (t);
          ASSERT_TRUE (MessagePump::runUntil ([&] { return t.saved().tabsMatchReferences(); }, kTimeoutMs));
      } },

    { "ten seconds of playback with the window open", [] (UserEditHost& t)
      {
          // Without loops the playhead runs through the whole file, wrapping at its end.
          t.openProject (false);
          t.openWindow();
          const auto before = t.saved();
          t.host.play (10000);
          // The playhead moved, and the project keeps where it is; that is no edit.
          EXPECT_NE (t.saved().editorText, before.editorText) << "the transport never moved the playhead";
      } },

    { "every view chosen", [] (UserEditHost& t)
      {
          t.openProject();
          t.openWindow();

          for (const auto& button : t.spots.page.viewButtons)
              XTestInput::click (t.pagePart (button));
      } },
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Cases, HostNonEdits, ::testing::ValuesIn (kNonEdits),
                          [] (const ::testing::TestParamInfo<Step>& param) { return testNameOf (param.param.name); });
