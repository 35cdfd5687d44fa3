/*
 * Builds the editor's saved JSON text for tests and reads a saved plug-in tree back into the parts
 * the host tests compare. editorTextFor writes a root holding "tabs" (each a "path" plus a "view"
 * with "regions" and "activeIndex") and "currentTab". SavedProject parses that same shape from the
 * tree's "editorStateJson", so text written by one is read by the other. tabsMatchReferences then
 * checks the tab paths against the tree's References and the current tab against "activeRefIndex".
 */
#include "host/support/SavedProject.h"

#include "host/support/HostStateChunks.h"

juce::String editorTextFor (const std::vector<juce::String>& paths, int currentTab, const std::vector<SavedLoop>& loops)
{
    juce::Array<juce::var> tabs;

    for (const auto& path : paths)
    {
        juce::Array<juce::var> regions;

        // Every tab gets the same loops, and only the one at index 0 is marked active.
        for (size_t i = 0; i < loops.size(); ++i)
        {
            auto* region = new juce::DynamicObject();
            region->setProperty ("start", loops[i].start);
            region->setProperty ("end", loops[i].end);
            region->setProperty ("active", i == 0);
            regions.add (juce::var (region));
        }

        auto* view = new juce::DynamicObject();
        view->setProperty ("regions", regions);
        // With no loops there is nothing to point at, so the index is -1 rather than 0.
        view->setProperty ("activeIndex", loops.empty() ? -1 : 0);

        auto* tab = new juce::DynamicObject();
        tab->setProperty ("path", path);
        tab->setProperty ("view", juce::var (view));
        tabs.add (juce::var (tab));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("tabs", tabs);
    root->setProperty ("currentTab", currentTab);
    return juce::JSON::toString (juce::var (root));
}

// A missing "activeRefIndex" reads as -2, unlike the -1 that currentTab gives without editor
// state, so two absent values do not match by accident.
SavedProject::SavedProject (const juce::ValueTree& tree)
    : references (HostStateChunks::pathsIn (tree)),
      active (tree.hasProperty ("activeRefIndex") ? (int) tree["activeRefIndex"] : -2),
      editorText (tree["editorStateJson"].toString()),
      editorState (juce::JSON::fromString (editorText))
{
    // Text that does not parse, or has no "tabs" array, leaves `tabs` empty.
    if (const auto* list = editorState["tabs"].getArray())
        for (const auto& tab : *list)
            tabs.push_back (tab["path"].toString());
}

int SavedProject::currentTab() const
{
    return editorState.hasProperty ("currentTab") ? (int) editorState["currentTab"] : -1;
}

juce::var SavedProject::view (size_t tab) const
{
    return editorState["tabs"][(int) tab]["view"];
}

std::vector<SavedLoop> SavedProject::loops (size_t tab) const
{
    std::vector<SavedLoop> result;

    if (const auto* regions = view (tab)["regions"].getArray())
        for (const auto& region : *regions)
            result.push_back ({ (double) region["start"], (double) region["end"] });

    return result;
}

bool SavedProject::tabsMatchReferences (bool noneCurrent) const
{
    // For example, References {a, b} with active 1 match tabs {a, b} whose current tab is 1; with
    // `noneCurrent`, a current tab of -1 matches whatever is active.
    return tabs == references && (currentTab() == active || (noneCurrent && currentTab() == -1));
}
