/*
 * Builds the plug-in's saved state by hand for tests: a "KalvorinState" tree with optional
 * top-level properties and one "ref" child per path, its serialised blob, and the editor's JSON
 * text with one tab per path. Each function stands alone; blobOf is meant for the output of
 * stateTree.
 */
#include "support/SavedStateTrees.h"

namespace SavedStateTrees
{
juce::ValueTree stateTree (const std::vector<juce::String>& paths, const juce::var& activeRefIndex,
                           const juce::var& monitorRef, const juce::var& editorState)
{
    juce::ValueTree state ("KalvorinState");

    // A void var means the property is left out entirely, so a test can build a state that lacks
    // it; any other var, even of an odd type, is written as given.
    if (! monitorRef.isVoid())
        state.setProperty ("monitorRef", monitorRef, nullptr);

    if (! activeRefIndex.isVoid())
        state.setProperty ("activeRefIndex", activeRefIndex, nullptr);

    if (! editorState.isVoid())
        state.setProperty ("editorStateJson", editorState, nullptr);

    juce::ValueTree refs ("refs");

    // The children keep the order of paths, which sets the order of the References.
    for (const auto& path : paths)
        refs.appendChild (juce::ValueTree ("ref").setProperty ("path", path, nullptr), nullptr);

    state.appendChild (refs, nullptr);
    return state;
}

juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    // False starts the stream at the beginning of the new, empty block rather than appending to
    // it.
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

juce::String editorTextWithOneTabPerFile (const std::vector<juce::String>& paths)
{
    juce::Array<juce::var> tabs;

    for (const auto& path : paths)
    {
        auto* tab = new juce::DynamicObject();
        tab->setProperty ("path", path);
        tabs.add (juce::var (tab));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("tabs", tabs);
    // The first tab is current; with no paths, "tabs" is an empty array and currentTab still reads
    // 0.
    root->setProperty ("currentTab", 0);
    return juce::JSON::toString (juce::var (root));
}
} // namespace SavedStateTrees
