// Files dropped on the window are an edit of the project, which the host must hear of, once
// per drop; a drop that changes nothing is none. (The host tests make every other edit through
// the bundle's window; a drop cannot reach the plug-in's window there, since the drag-and-drop
// protocol delivers it to the host's own top-level window.)
#include "support/EditorSession.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the processor's notices to its host that its state changed outside any parameter. */
struct HostNotices final : juce::AudioProcessorListener
{
    explicit HostNotices (juce::AudioProcessor& processorIn) : processor (processorIn) { processor.addListener (this); }
    ~HostNotices() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;

        ++count;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        referencesWhenTold = juce::ValueTree::readFromData (state.getData(), state.getSize()).getChildWithName ("refs").getNumChildren();
    }

    juce::AudioProcessor& processor;
    int count = 0;
    /** How many References the state the host would save held when it was last told. */
    int referencesWhenTold = -1;
};
} // namespace

TEST (EditorUserEdit, droppedFilesTellTheHostOncePerDropThatChangesTheProject)
{
    EditorSession session;
    auto& editor = session.open();
    HostNotices notices (*session.harness.processor);

    const auto a = session.writeWav ("a.wav").getFullPathName();
    const auto b = session.writeWav ("b.wav").getFullPathName();
    const auto notAudio = session.folder.file ("notes.txt");
    ASSERT_TRUE (notAudio.replaceWithText ("no audio here"));

    struct Drop
    {
        const char* what;
        juce::StringArray files;
        int expectedNotices;
    };

    const Drop drops[] = {
        { "two new files", { a, b }, 1 },
        { "the file of the current tab", { b }, 1 },
        { "a file that is no audio", { notAudio.getFullPathName() }, 1 },
        { "the file of the other tab, which becomes current", { a }, 2 },
    };

    for (const auto& drop : drops)
    {
        editor.filesDropped (drop.files, 300, 300);
        MessagePump::runFor (50);
        EXPECT_EQ (notices.count, drop.expectedNotices) << drop.what;
    }

    // When the host was told, the state it would save already held the drop: both files.
    EXPECT_EQ (notices.referencesWhenTold, 2);
    EXPECT_EQ (session.referencePaths(), (juce::StringArray { a, b }));
}
