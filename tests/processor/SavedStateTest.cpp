// The saved state as the host sees it: what a project keeps (monitor choice, References in
// order, the active one, the editor's text), how a restore rebuilds it from real files, and how
// damaged or foreign blobs are refused without touching what the user has.
#include "engine/StateBlobReader.h"
#include "support/AudioFileFixtures.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHarness.h"
#include "support/SavedStateTrees.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using SavedStateTrees::blobOf;
using SavedStateTrees::stateTree;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// Length of each sine that Instance::sine writes: 0.25 s at 48 kHz is 12000 frames, enough to
// decode but quick to write.
constexpr double kFileSeconds = 0.25;

/** Far above what any restore here needs; only a hang gets near it. */
constexpr double kHangGuardSeconds = 2.0;

// The property under which the parameter tree keeps its own copy of the editor text, checked in
// the message-thread test.
const juce::Identifier kEditorState { "editorStateJson" };

// getStateInformation appends to whatever the block already holds, so a fresh empty block is
// needed to get the state alone.
juce::MemoryBlock stateOf (KalvorinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** What a restore may change, as the editor and the host see it. */
struct Observed
{
    std::vector<juce::String> paths;
    // Starts at -1, the index meaning no Reference is active.
    int active = -1;
    // The parameter's value as the host reads it, so 1.0 after setMonitor (1).
    float monitor = 0.0f;
    juce::String editorState;

    // The monitor is compared exactly: a round trip must give back the very same float.
    bool operator== (const Observed& other) const
    {
        return paths == other.paths && active == other.active && monitor == other.monitor
            && editorState == other.editorState;
    }
};

// Lets googletest print an Observed in failure messages; empty editor text prints as "(none)".
void PrintTo (const Observed& o, std::ostream* os)
{
    *os << "{ paths:";

    for (const auto& p : o.paths)
        *os << " " << p;

    *os << ", active " << o.active << ", monitor " << o.monitor << ", editor state "
        << (o.editorState.isEmpty() ? juce::String ("(none)") : o.editorState) << " }";
}

// Reads the References' paths in list order, then the active index, the monitor parameter and the
// editor text.
Observed observe (KalvorinAudioProcessor& processor)
{
    Observed o;

    for (const auto& entry : processor.references)
        o.paths.push_back (entry.fullPath);

    o.active = processor.getActiveReferenceIndex();
    o.monitor = processor.parameters.getParameter ("monitorRef")->getValue();
    o.editorState = processor.getEditorStateJson();
    return o;
}

/** The list is whole: every entry playable, no path twice, the active index inside it. */
void expectConsistent (KalvorinAudioProcessor& processor)
{
    const auto count = (int) processor.references.size();

    // The inner loop compares each pair of entries once, so any path that appears twice fails.
    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE (processor.references[(size_t) i].isValid()) << i;

        for (int j = 0; j < i; ++j)
            EXPECT_NE (processor.references[(size_t) i].fullPath, processor.references[(size_t) j].fullPath);
    }

    // -1 is allowed: it means none is active.
    EXPECT_GE (processor.getActiveReferenceIndex(), -1);
    EXPECT_LT (processor.getActiveReferenceIndex(), count);
}

// Measures with the steady clock, so a change of the wall clock during the work cannot distort the
// time.
double secondsToRun (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** A processor with a folder of its own for settings and audio files. */
struct Instance
{
    // Each Instance is prepared at once, so every test can process and restore without a further
    // step.
    Instance() { harness.prepare (kRate, kBlock); }

    KalvorinAudioProcessor& operator*() { return *harness.processor; }
    KalvorinAudioProcessor* operator->() { return harness.processor.get(); }

    /** Writes a short stereo sine and returns its full path. */
    juce::String sine (const juce::String& name)
    {
        const auto file = temp.file (name);
        // EXPECT, not ASSERT, since googletest's ASSERT can only be used in functions returning
        // void; a failed write still lets the path be returned.
        EXPECT_TRUE (AudioFileFixtures::writeSine (file, kRate, 2, kFileSeconds, 440.0)) << name;
        return file.getFullPathName();
    }

    void restore (const juce::MemoryBlock& blob)
    {
        harness.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Declared before `harness` on purpose: members are built in declaration order, and the
    // harness is given `temp.folder`.
    TemporaryFolder temp;
    ProcessorHarness harness { temp.folder };
};

struct SavedState : ::testing::Test
{
    Instance a;
    // Bound to the processor inside `a`, which is built first because it is declared first.
    KalvorinAudioProcessor& processor = *a;
};
} // namespace

//==============================================================================
TEST_F (SavedState, roundTripKeepsMonitorReferencesActiveIndexAndEditorState)
{
    // Three file formats, so that the round trip is checked beyond wav alone.
    const std::vector<juce::String> paths { a.sine ("one.wav"), a.sine ("two.flac"), a.sine ("three.aiff") };

    for (const auto& path : paths)
        ASSERT_GE (processor.addReference (path), 0) << path;

    processor.setActiveReference (2);
    a.harness.setMonitor (1);
    // The editor text is kept as it is; it need not agree with the References.
    processor.setEditorStateJson (R"({"tabs":["three.aiff","one.wav"],"view":2})");
    const auto saved = stateOf (processor);

    Instance b;
    b.restore (saved);

    // The whole observed state first, then each part alone, so a failure names what differs.
    EXPECT_EQ (observe (*b), observe (processor));
    EXPECT_EQ (observe (*b).paths, paths);
    EXPECT_EQ (b->getActiveReferenceIndex(), 2);
    EXPECT_EQ (b->parameters.getParameter ("monitorRef")->getValue(), 1.0f);
    expectConsistent (*b);

    // Saved again, the restored instance writes the very same bytes.
    EXPECT_EQ (stateOf (*b), saved);
}

TEST_F (SavedState, blobIsOneKalvorinStateTreeWithItsValuesInOrder)
{
    // Two References and a short editor text, so that every property and both "ref" children are
    // written.
    const auto one = a.sine ("one.wav");
    const auto two = a.sine ("two.wav");
    processor.addReference (one);
    processor.addReference (two);
    processor.setActiveReference (1);
    a.harness.setMonitor (1);
    processor.setEditorStateJson ("{}");

    const auto blob = stateOf (processor);
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());

    ASSERT_EQ (tree.getType().toString(), "KalvorinState");
    // Three properties because editor text was set; without it there are two, as the next tests
    // show.
    ASSERT_EQ (tree.getNumProperties(), 3);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "monitorRef");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "activeRefIndex");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "editorStateJson");
    // The monitor is stored as a double and the active index as an int; a reader that demands
    // those types depends on this.
    EXPECT_TRUE (tree["monitorRef"].isDouble());
    EXPECT_EQ ((double) tree["monitorRef"], 1.0);
    EXPECT_TRUE (tree["activeRefIndex"].isInt());
    EXPECT_EQ ((int) tree["activeRefIndex"], 1);
    EXPECT_EQ (tree["editorStateJson"].toString(), "{}");

    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto refs = tree.getChild (0);
    EXPECT_EQ (refs.getType().toString(), "refs");
    ASSERT_EQ (refs.getNumChildren(), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (refs.getChild (i).getType().toString(), "ref");
        // A "ref" holds its path and nothing more.
        EXPECT_EQ (refs.getChild (i).getNumProperties(), 1);
    }

    EXPECT_EQ (refs.getChild (0)["path"].toString(), one);
    EXPECT_EQ (refs.getChild (1)["path"].toString(), two);
}

TEST_F (SavedState, stateWithoutReferencesHoldsAnEmptyListAndRestoringItEmptiesTheList)
{
    // Saved before any Reference is added, so the list is empty and nothing is active.
    const auto empty = stateOf (processor);
    const auto tree = juce::ValueTree::readFromData (empty.getData(), empty.getSize());

    ASSERT_TRUE (tree.getChildWithName ("refs").isValid());
    EXPECT_EQ (tree.getChildWithName ("refs").getNumChildren(), 0);
    EXPECT_EQ ((int) tree["activeRefIndex"], -1);

    processor.addReference (a.sine ("one.wav"));
    processor.addReference (a.sine ("two.wav"));
    // Adding the first Reference makes it the active one.
    ASSERT_EQ (processor.getActiveReferenceIndex(), 0);

    // Restoring the empty state must clear the list, not merge into it.
    a.restore (empty);

    EXPECT_TRUE (processor.references.empty());
    EXPECT_EQ (processor.getActiveReferenceIndex(), -1);
}

TEST_F (SavedState, emptyEditorStateTextIsNotWritten)
{
    // Never set, and set empty.
    for (const auto setEmpty : { false, true })
    {
        if (setEmpty)
            processor.setEditorStateJson ({});

        const auto blob = stateOf (processor);
        const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());

        ASSERT_TRUE (tree.isValid());
        EXPECT_FALSE (tree.hasProperty ("editorStateJson"));
        // Two properties left: the monitor and the active index.
        EXPECT_EQ (tree.getNumProperties(), 2);
    }
}

TEST_F (SavedState, stateIsAppendedToWhatTheBlockAlreadyHolds)
{
    processor.addReference (a.sine ("one.wav"));
    const auto alone = stateOf (processor);

    // The block starts with four bytes of the host's own, as a host may hand in.
    juce::MemoryBlock block ("host", 4);
    processor.getStateInformation (block);

    // The state must follow those four bytes unchanged, and the bytes must stay in front of it.
    ASSERT_EQ (block.getSize(), 4 + alone.getSize());
    EXPECT_EQ (std::memcmp (block.getData(), "host", 4), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 4, alone.getData(), alone.getSize()), 0);
}

TEST_F (SavedState, restoreRequestsTheReferenceResetAndForgetsItsReadings)
{
    processor.addReference (a.sine ("one.wav"));
    const auto saved = stateOf (processor);

    // Play long enough for the Reference to have readings of its own.
    a.harness.playHead.playing = true;

    // (int) (1.2 * 48000) / 512 is 57600 / 512, which integer division makes 112 blocks, about
    // 1.19 seconds of play.
    for (int i = 0; i < (int) (1.2 * kRate) / kBlock; ++i)
        a.harness.processConstant (kBlock);

    ASSERT_TRUE (std::isfinite (processor.meterReadings.referenceRmsDb.load()));
    ASSERT_GT (processor.referencePeak.load(), 0.0f);
    // Cleared, so that the check after the restore shows the restore itself raised the flag.
    processor.resetReferenceRequested.store (false);

    a.restore (saved);

    EXPECT_TRUE (processor.resetReferenceRequested.load());
    // NaN is how the meters say they have no reading.
    EXPECT_TRUE (std::isnan (processor.meterReadings.referenceRmsDb.load()));
    EXPECT_TRUE (std::isnan (processor.meterReadings.referenceShortTermLufs.load()));
    EXPECT_EQ (processor.referencePeak.load(), 0.0f);
    EXPECT_EQ (processor.getActiveReferenceIndex(), 0);
}

// The monitor choice is the host parameter's: a project without one keeps it. The editor text
// belongs to the project: one without it has no editor state, so that the previous project's
// tabs and files never come back into it.
TEST_F (SavedState, restoreWithoutMonitorKeepsItAndWithoutEditorStateHasNone)
{
    // The monitor starts at 1, so a restore that reset it to 0 would show.
    a.harness.setMonitor (1);
    const auto path = a.sine ("one.wav");

    // Absent, and present with a type that is not theirs.
    for (const auto& tree : { stateTree ({ path }, 0, juce::var(), juce::var()),
                              stateTree ({ path }, 0, "1", 42) })
    {
        // Set again on each pass, so text left over from before the restore would show.
        processor.setEditorStateJson (R"({"tabs":[]})");
        a.restore (blobOf (tree));

        EXPECT_EQ (processor.getEditorStateJson(), juce::String());
        EXPECT_EQ (processor.parameters.getParameter ("monitorRef")->getValue(), 1.0f);
        EXPECT_EQ (observe (processor).paths, std::vector<juce::String> { path });
        // Saving again must not write an empty "editorStateJson" property back.
        const auto saved = stateOf (processor);
        EXPECT_FALSE (juce::ValueTree::readFromData (saved.getData(), saved.getSize()).hasProperty ("editorStateJson"));
    }
}

// A writer that read the restore count before a restore never overwrites the restored text,
// whichever thread restores.
TEST_F (SavedState, editorTextWrittenForTabsFromBeforeARestoreIsRefused)
{
    processor.setEditorStateJson ("old");
    // The number of restores begun so far; a writer passes it back to say which project its tabs
    // belong to.
    const auto seen = processor.getStateRestoresBegun();
    // No restore has begun since `seen`, so the write is taken.
    EXPECT_TRUE (processor.setEditorStateJsonUnlessRestoredSince ("edited", seen));
    EXPECT_EQ (processor.getEditorStateJson(), "edited");

    a.restore (blobOf (stateTree ({}, -1, 0.0, "restored")));
    // One restore began, and once setStateInformation returned the finished count has caught up
    // with it.
    EXPECT_EQ (processor.getStateRestoresBegun(), seen + 1);
    EXPECT_EQ (processor.getStateRestoreCount(), processor.getStateRestoresBegun());

    // Written against the count from before the restore, this text is refused and the restored
    // text stays.
    EXPECT_FALSE (processor.setEditorStateJsonUnlessRestoredSince ("stale", seen));
    EXPECT_EQ (processor.getEditorStateJson(), "restored");
    // Against the current count, the write is taken again.
    EXPECT_TRUE (processor.setEditorStateJsonUnlessRestoredSince ("new", seen + 1));
    EXPECT_EQ (processor.getEditorStateJson(), "new");

    // A blob that is no state is no restore.
    a.restore (juce::MemoryBlock());
    // An empty blob is refused before it counts as a restore begun.
    EXPECT_EQ (processor.getStateRestoresBegun(), seen + 1);
}

TEST_F (SavedState, restoredEditorTextReachesTheParameterTreeOnlyOnTheMessageThread)
{
    const auto path = a.sine ("one.wav");

    // Restored on the message thread (this one), the tree's copy follows at once.
    a.restore (blobOf (stateTree ({ path }, 0, 0.0, R"({"tabs":[1]})")));
    // On the message thread the tree's copy is updated inside the restore itself.
    EXPECT_EQ (processor.parameters.state[kEditorState].toString(), R"({"tabs":[1]})");

    // Restored on a host thread, the text is there at once but the tree is left to the message
    // thread, which copies it on its next turn.
    std::thread host ([&] { a.restore (blobOf (stateTree ({ path }, 0, 0.0, R"({"tabs":[2]})"))); });
    // Joined before checking, so the host thread's restore has finished.
    host.join();

    EXPECT_EQ (processor.getEditorStateJson(), R"({"tabs":[2]})");
    // The tree still holds the earlier text; only the processor's own copy changed.
    EXPECT_EQ (processor.parameters.state[kEditorState].toString(), R"({"tabs":[1]})");

    // Runs the message loop once, delivering the message that copies the text into the tree.
    deliverPendingMessages();
    EXPECT_EQ (processor.parameters.state[kEditorState].toString(), R"({"tabs":[2]})");
}

TEST_F (SavedState, monitorChoiceFromTheBlobIsAlwaysALegalChoice)
{
    // NaN is not a choice: the parameter must not hand it to the host or the editor.

    const struct { double saved; float expected; } cases[] = {
        { 0.0, 0.0f }, { 1.0, 1.0f }, { 7.0, 1.0f }, { -3.0, 0.0f },
        { std::numeric_limits<double>::infinity(), 1.0f }, { -std::numeric_limits<double>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        a.restore (blobOf (stateTree ({}, -1, c.saved)));
        EXPECT_EQ (processor.parameters.getParameter ("monitorRef")->getValue(), c.expected) << c.saved;
    }

    // Whatever NaN leads to, it must be one of the two choices, tried from both starting values.
    for (const auto before : { 0, 1 })
    {
        a.harness.setMonitor (before);
        a.restore (blobOf (stateTree ({}, -1, std::numeric_limits<double>::quiet_NaN())));

        const auto value = processor.parameters.getParameter ("monitorRef")->getValue();
        EXPECT_TRUE (value == 0.0f || value == 1.0f) << value;
        // The raw value the processor reads must agree with the value the host sees.
        EXPECT_EQ (*processor.parameters.getRawParameterValue ("monitorRef"), value);
    }
}

//==============================================================================
namespace
{
/** What one entry of "refs" holds in a restore case. */
enum class Ref
{
    audio,          // a short sine file
    missing,        // a path where no file is
    directory,      // a folder named like audio
    notAudio,       // a text file named like audio
    emptyFile,      // a file of no bytes
    noPath,         // a "ref" without "path"
    numberPath,     // "path" holding a number
    emptyPath,      // "path" holding ""
    otherType,      // a child of another type whose "path" names a sine file
    nestedOnly      // a "ref" whose own child names a sine file; nested trees are not entries
};

struct RestoreCase
{
    const char* name;
    std::vector<Ref> refs;
    // A void var means the property is left out of the tree altogether.
    juce::var activeRefIndex;
    std::vector<int> expectedEntries;   // positions in `refs` that end up in the list, in order
    // The active index expected after the restore; -1 for none.
    int expectedActive;
    bool sameFileTwice = false;         // every audio entry names the first audio file
};

// Names a case in googletest's output.
std::ostream& operator<< (std::ostream& os, const RestoreCase& c) { return os << c.name; }

class SavedStateRestores : public ::testing::TestWithParam<RestoreCase> {};
} // namespace

TEST_P (SavedStateRestores, theListThatTheFilesAllow)
{
    const auto& c = GetParam();
    Instance instance;
    auto& processor = *instance;

    // Something to replace, so a restore that leaves old entries shows.
    ASSERT_EQ (processor.addReference (instance.sine ("old.wav")), 0);

    // Built by hand instead of with stateTree, so that each "ref" child can be malformed in its
    // own way.
    juce::ValueTree state (StateBlobReader::kStateType);
    state.setProperty ("monitorRef", 0.0, nullptr);

    if (! c.activeRefIndex.isVoid())
        state.setProperty ("activeRefIndex", c.activeRefIndex, nullptr);

    juce::ValueTree refs ("refs");
    std::vector<juce::String> paths;
    juce::String firstAudio;

    for (size_t i = 0; i < c.refs.size(); ++i)
    {
        // Each entry gets its own path, entry0.wav, entry1.wav and so on, even when no file is
        // written there, so `paths[i]` always belongs to `refs[i]`.
        const auto file = instance.temp.file ("entry" + juce::String ((int) i) + ".wav");
        juce::ValueTree ref ("ref");
        juce::String path = file.getFullPathName();

        switch (c.refs[i])
        {
            case Ref::audio:
                // With `sameFileTwice`, the second and any later audio entries name the first file
                // instead of writing new ones.
                if (c.sameFileTwice && firstAudio.isNotEmpty())
                    path = firstAudio;
                else
                    path = instance.sine (file.getFileName());

                if (firstAudio.isEmpty())
                    firstAudio = path;

                ref.setProperty ("path", path, nullptr);
                break;
            case Ref::missing:    ref.setProperty ("path", path, nullptr); break;
            // A failed ASSERT here ends the test at once; the case would be meaningless without
            // its file.
            case Ref::directory:  ASSERT_TRUE (file.createDirectory()); ref.setProperty ("path", path, nullptr); break;
            case Ref::notAudio:   ASSERT_TRUE (file.replaceWithText ("not a sound\n")); ref.setProperty ("path", path, nullptr); break;
            case Ref::emptyFile:  ASSERT_TRUE (file.create()); ref.setProperty ("path", path, nullptr); break;
            // The entry stays without "path"; its unused path is still recorded so positions keep
            // lining up.
            case Ref::noPath:     break;
            case Ref::numberPath: ref.setProperty ("path", 3, nullptr); break;
            case Ref::emptyPath:  ref.setProperty ("path", "", nullptr); break;
            case Ref::otherType:
                // Replaces the child with one of type "junk"; its sine file is expected to count
                // as an entry.
                ref = juce::ValueTree ("junk");
                path = instance.sine (file.getFileName());
                ref.setProperty ("path", path, nullptr);
                break;
            case Ref::nestedOnly:
                // The "ref" itself carries no path; only its nested child names a real file, which
                // must be ignored.
                ref.appendChild (juce::ValueTree ("ref").setProperty ("path", instance.sine (file.getFileName()), nullptr), nullptr);
                break;
        }

        // Recorded for every entry, because `expectedEntries` holds positions into `refs`.
        paths.push_back (path);
        refs.appendChild (ref, nullptr);
    }

    state.appendChild (refs, nullptr);

    // Timed, so that a restore which stalls on some entry fails the hang guard instead of just
    // running slowly.
    const auto seconds = secondsToRun ([&] { instance.restore (blobOf (state)); });

    std::vector<juce::String> expectedPaths;

    // Turns the expected positions into the paths the list should end up holding, in order.
    for (const auto position : c.expectedEntries)
        expectedPaths.push_back (paths[(size_t) position]);

    EXPECT_EQ (observe (processor).paths, expectedPaths);
    EXPECT_EQ (processor.getActiveReferenceIndex(), c.expectedActive);
    expectConsistent (processor);
    EXPECT_LT (seconds, kHangGuardSeconds) << "hang guard";
}

// As the cases show, the saved index is applied to the list that survives the restore: with
// entries 0 and 2 left after a missing file, index 1 selects the file that was at position 2, and
// index 2, now past the end, selects the first. An index past the end of a non-empty list selects
// the first entry, while a negative or absent index selects none.
INSTANTIATE_TEST_SUITE_P (
    Cases, SavedStateRestores,
    ::testing::Values (
        RestoreCase { "threeFilesKeepTheirOrderAndIndex", { Ref::audio, Ref::audio, Ref::audio }, 1, { 0, 1, 2 }, 1 },
        RestoreCase { "middleMissingIndexTwoSelectsTheFirst", { Ref::audio, Ref::missing, Ref::audio }, 2, { 0, 2 }, 0 },
        RestoreCase { "middleMissingIndexOneNamesTheFileAfterIt", { Ref::audio, Ref::missing, Ref::audio }, 1, { 0, 2 }, 1 },
        RestoreCase { "indexPastTheEndSelectsTheFirst", { Ref::audio, Ref::audio }, 9, { 0, 1 }, 0 },
        RestoreCase { "negativeIndexSelectsNone", { Ref::audio, Ref::audio }, -1, { 0, 1 }, -1 },
        RestoreCase { "absentIndexSelectsNone", { Ref::audio, Ref::audio }, juce::var(), { 0, 1 }, -1 },
        RestoreCase { "samePathTwiceGivesOneEntry", { Ref::audio, Ref::audio }, 0, { 0 }, 0, true },
        RestoreCase { "samePathTwiceIndexOfTheSecondSelectsTheFirst", { Ref::audio, Ref::audio }, 1, { 0 }, 0, true },
        RestoreCase { "allMissingLeavesAnEmptyList", { Ref::missing, Ref::missing }, 0, {}, -1 },
        RestoreCase { "noRefsLeavesAnEmptyList", {}, 0, {}, -1 },
        RestoreCase { "directoriesAreSkipped", { Ref::directory, Ref::audio }, 0, { 1 }, 0 },
        RestoreCase { "filesThatAreNotAudioAreSkipped", { Ref::notAudio, Ref::emptyFile, Ref::audio }, 0, { 2 }, 0 },
        RestoreCase { "refsWithoutAStringPathAreSkipped", { Ref::noPath, Ref::numberPath, Ref::emptyPath, Ref::audio }, 0, { 3 }, 0 },
        RestoreCase { "childrenOfAnyTypeCount", { Ref::otherType, Ref::audio }, 1, { 0, 1 }, 1 },
        RestoreCase { "nestedTreesAreNotEntries", { Ref::nestedOnly, Ref::audio }, 0, { 1 }, 0 }),
    [] (const auto& c) { return std::string (c.param.name); });

//==============================================================================
namespace
{
/** A processor with something to lose: two References, the second active, Source monitored
    and editor text. */
struct RestoreOverLoadedProcessor : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_EQ (processor.addReference (a.sine ("one.wav")), 0);
        ASSERT_EQ (processor.addReference (a.sine ("two.wav")), 1);
        processor.setActiveReference (1);
        a.harness.setMonitor (1);
        processor.setEditorStateJson (R"({"tabs":["two.wav"]})");
        before = observe (processor);
        // Setting up the References can raise the reset flag; it is cleared here so restoreRefused
        // sees only the restore's own request.
        processor.resetReferenceRequested.store (false);
    }

    /** Restores the bytes under the hang guard; true when they were refused. */
    bool restoreRefused (const void* data, size_t size, const std::string& what)
    {
        // The raw bytes are handed straight to the processor, so lengths and contents need not
        // form a whole state.
        const auto seconds = secondsToRun ([&] { processor.setStateInformation (data, (int) size); });
        EXPECT_LT (seconds, kHangGuardSeconds) << "hang guard, " << what;

        // Refused means nothing the editor or host can see changed and no reset of the Reference
        // was asked for.
        const auto refused = observe (processor) == before && ! processor.resetReferenceRequested.load();

        // A blob that was taken must still leave a whole, playable list.
        if (! refused)
            expectConsistent (processor);

        return refused;
    }

    Instance a;
    KalvorinAudioProcessor& processor = *a;
    Observed before;
};

struct BadBlob
{
    const char* name;
    // Given the Instance, so that a blob can name real audio files in its folder.
    std::function<juce::MemoryBlock (Instance&)> make;
};

std::ostream& operator<< (std::ostream& os, const BadBlob& blob) { return os << blob.name; }

juce::MemoryBlock bytes (const std::string& text)
{
    // Copies the characters without a terminating zero, including any zero bytes inside the
    // string.
    return { text.data(), text.size() };
}

juce::MemoryBlock written (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryBlock block;
    // The stream writes into `block`, which starts out empty.
    juce::MemoryOutputStream out (block, false);
    write (out);
    // Flushed so that every written byte is in the block before it is returned.
    out.flush();
    return block;
}

// The loaded-processor fixture, with a BadBlob as each test's parameter.
class SavedStateRefuses : public RestoreOverLoadedProcessor, public ::testing::WithParamInterface<BadBlob> {};
} // namespace

TEST_P (SavedStateRefuses, badBlobAndChangesNothing)
{
    const auto blob = GetParam().make (a);
    EXPECT_TRUE (restoreRefused (blob.getData(), blob.getSize(), GetParam().name));
    // Checked again apart from restoreRefused, so a failure prints both Observed values.
    EXPECT_EQ (observe (processor), before);
}

// Blobs that must all be refused: empty or one byte, a zero first byte, a tree of another type,
// XML text, counts and lengths far beyond the bytes present, nesting 50000 levels deep, 200000
// properties, and the plug-in's own content under another type name.
INSTANTIATE_TEST_SUITE_P (
    Blobs, SavedStateRefuses,
    ::testing::Values (
        BadBlob { "empty", [] (Instance&) { return juce::MemoryBlock(); } },
        BadBlob { "oneByte", [] (Instance&) { return bytes ("K"); } },
        BadBlob { "firstByteZero", [] (Instance&) { return bytes (std::string ("\0KalvorinState\0\0\0", 17)); } },
        BadBlob { "anotherPluginsTree", [] (Instance& i)
        {
            // JUCE would read this tree happily; it is not ours, so nothing of it is taken.
            juce::ValueTree other ("PARAMS");
            // The properties and the "refs" child mimic a real state, so only the tree's type
            // tells it apart.
            other.setProperty ("monitorRef", 0.0, nullptr);
            other.setProperty ("editorStateJson", "{}", nullptr);
            other.appendChild (juce::ValueTree ("refs", {}, { juce::ValueTree ("ref", { { "path", i.sine ("x.wav") } }) }), nullptr);
            return blobOf (other);
        } },
        BadBlob { "xml", [] (Instance&) { return bytes ("<?xml version=\"1.0\"?>\n<KalvorinState monitorRef=\"0\"/>"); } },
        BadBlob { "hugeChildCount", [] (Instance&)
        {
            // A type name, zero properties, then a child count of the largest int with no children
            // behind it.
            return written ([] (auto& out) { out.writeString ("KalvorinState"); out.writeCompressedInt (0); out.writeCompressedInt (std::numeric_limits<int>::max()); });
        } },
        BadBlob { "hugePropertyCount", [] (Instance&)
        {
            // A property count of the largest int with no properties behind it.
            return written ([] (auto& out) { out.writeString ("KalvorinState"); out.writeCompressedInt (std::numeric_limits<int>::max()); });
        } },
        BadBlob { "hugeStringLength", [] (Instance&)
        {
            return written ([] (auto& out)
            {
                out.writeString ("KalvorinState");
                out.writeCompressedInt (1);
                out.writeString ("editorStateJson");
                // The value's length is given as the largest int, far more than the few bytes that
                // follow.
                out.writeCompressedInt (std::numeric_limits<int>::max());
                out.writeByte (5);
                out.writeString ("{}");
                out.writeCompressedInt (0);
            });
        } },
        BadBlob { "deeplyNested", [] (Instance&)
        {
            return written ([] (auto& out)
            {
                out.writeString ("KalvorinState");

                // Each turn writes no properties, one child, and that child's type, so "refs"
                // trees nest 50000 deep.
                for (int i = 0; i < 50000; ++i)
                {
                    out.writeCompressedInt (0);
                    out.writeCompressedInt (1);
                    out.writeString ("refs");
                }

                // The innermost tree: no properties and no children.
                out.writeCompressedInt (0);
                out.writeCompressedInt (0);
            });
        } },
        BadBlob { "twoHundredThousandPropertyNames", [] (Instance&)
        {
            return written ([] (auto& out)
            {
                out.writeString ("KalvorinState");
                // 200000 distinct property names, each with a value of zero length.
                out.writeCompressedInt (200000);

                for (int i = 0; i < 200000; ++i)
                {
                    out.writeString ("p" + juce::String (i));
                    out.writeCompressedInt (0);
                }

                // No children after the properties.
                out.writeCompressedInt (0);
            });
        } },
        BadBlob { "ourTreeUnderAnotherTypeName", [] (Instance& i)
        {
            auto tree = stateTree ({ i.sine ("y.wav") }, 0, 0.0, "{}");
            auto other = juce::ValueTree ("Kalvorin");
            // The same properties and children as a valid state, only the type name differs.
            other.copyPropertiesAndChildrenFrom (tree, nullptr);
            return blobOf (other);
        } }),
    [] (const auto& blob) { return std::string (blob.param.name); });

TEST_F (RestoreOverLoadedProcessor, everyTruncationOfARealStateChangesNothing)
{
    Instance other;
    // Two References and editor text, so that the state is long enough to cut inside every part of
    // it.
    other->addReference (other.sine ("first.wav"));
    other->addReference (other.sine ("second.wav"));
    other->setEditorStateJson (R"({"tabs":["first.wav","second.wav"]})");
    const auto saved = stateOf (*other);

    // Every length from 0 up to one byte short of the whole, each handed to the processor.
    for (size_t length = 0; length < saved.getSize(); ++length)
    {
        EXPECT_TRUE (restoreRefused (saved.getData(), length, "length " + std::to_string (length)))
            << "length " << length << " of " << saved.getSize();
    }

    // The whole of it is taken.
    EXPECT_FALSE (restoreRefused (saved.getData(), saved.getSize(), "whole"));
    // The whole state is taken and matches the instance that saved it.
    EXPECT_EQ (observe (processor), observe (*other));
}

TEST_F (RestoreOverLoadedProcessor, randomOrDamagedBytesAreRefusedOrRestoredWhole)
{
    // Random bytes, random bytes behind the plug-in's type name, and this processor's own
    // state with a few bytes changed. Whatever is not refused must leave a whole, playable list.
    const auto own = stateOf (processor);
    // Fourteen bytes: the 13 characters and the terminating zero that a stream writes after a
    // string.
    const std::string typeName ("KalvorinState", 14);
    int refused = 0, taken = 0;

    // Each seed gives the same blob on every run, so a failure can be reproduced from its seed.
    for (unsigned int seed = 0; seed < 1500; ++seed)
    {
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> anyByte (0, 255);
        std::string blob;

        // Seeds alternate: pure random bytes, random bytes after the type name, and this
        // processor's state with a few bytes changed.
        switch (seed % 3)
        {
            case 0:
            case 1:
            {
                blob = seed % 3 == 0 ? std::string() : typeName;
                const auto length = std::uniform_int_distribution<size_t> (0, 300) (random);

                for (size_t i = 0; i < length; ++i)
                    blob += (char) (random() % 4 == 0 ? anyByte (random) : anyByte (random) % 8);
                break;
            }

            default:
            {
                blob.assign (static_cast<const char*> (own.getData()), own.getSize());

                // n is drawn from 1 to 3 and the loop runs n times; with n = 2 it runs for 1 and
                // 0, replacing two bytes, which may be the same one.
                for (int n = std::uniform_int_distribution<int> (1, 3) (random); --n >= 0;)
                    blob[std::uniform_int_distribution<size_t> (0, blob.size() - 1) (random)] = (char) anyByte (random);
                break;
            }
        }

        // Either the blob leaves everything as it was or the list it left is whole; restoreRefused
        // checks both.
        if (restoreRefused (blob.data(), blob.size(), "seed " + std::to_string (seed)))
        {
            ++refused;
        }
        else
        {
            ++taken;

            // Back to the state the next blob may damage.
            processor.setStateInformation (own.getData(), (int) own.getSize());
            ASSERT_EQ (observe (processor), before) << "seed " << seed;
            // That restore asked for a reset too, which must not be counted against the next blob.
            processor.resetReferenceRequested.store (false);
        }
    }

    // Both outcomes must occur, so that each branch was exercised.
    EXPECT_GT (refused, 0);
    EXPECT_GT (taken, 0);
}

TEST_F (SavedState, savedPathNamingAPipeIsSkippedWithoutWaitingForAWriter)
{
    const auto pipe = a.temp.file ("pipe.wav");
    // A named pipe with no writer: a plain open for reading waits until one appears.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // The pipe comes first, with index 0, so skipping it makes the sine the active entry.
    const auto state = blobOf (stateTree ({ pipe.getFullPathName(), a.sine ("one.wav") }, 0));

    // Should the restore wait on the pipe, open it for writing once the hang guard has passed
    // so that the reader sees an empty file and the test ends instead of hanging.
    std::atomic<bool> done { false };
    // Once the hang guard has passed, it opens the pipe for writing and closes it, so a waiting
    // reader sees an empty file and the test ends.
    std::thread unblocker ([&]
    {
        const auto start = std::chrono::steady_clock::now();

        while (! done.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double> (kHangGuardSeconds))
            {
                // A non-blocking open for writing succeeds only while a reader has the pipe open,
                // so it does nothing unless the restore is waiting there.
                const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                if (fd >= 0)
                    ::close (fd);
            }
        }
    });

    const auto seconds = secondsToRun ([&] { a.restore (state); });
    // Stops the unblocker, which polls every 20 ms until this flag is set.
    done.store (true);
    unblocker.join();

    EXPECT_LT (seconds, kHangGuardSeconds) << "hang guard";
    // Only the sine is left, and the saved index 0 now names it.
    EXPECT_EQ (observe (processor).paths, std::vector<juce::String> { a.temp.file ("one.wav").getFullPathName() });
    EXPECT_EQ (processor.getActiveReferenceIndex(), 0);
}
