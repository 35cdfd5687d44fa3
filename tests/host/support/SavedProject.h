#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** One loop of a tab in the editor's saved text. */
struct SavedLoop
{
    double start, end;
};

/** The editor's text of a project showing one tab per path, each with the given loops (the
    first one active), and the given current tab. */
juce::String editorTextFor (const std::vector<juce::String>& paths, int currentTab, const std::vector<SavedLoop>& loops = {});

/** What a saved project holds, as far as the host tests look: read from the plug-in's own tree
    (HostStateChunks::pluginTreeIn gives it from the component state). */
struct SavedProject
{
    explicit SavedProject (const juce::ValueTree& tree);

    /** The current tab the editor saved; -1 without editor state. */
    int currentTab() const;

    /** The view saved for the tab at an index. */
    juce::var view (size_t tab) const;

    /** The loops saved for the tab at an index. */
    std::vector<SavedLoop> loops (size_t tab) const;

    /** Whether the engine's References and the tabs agree: the same files in the same order,
        and the current tab is the active Reference's. Closing the current tab leaves none
        current until the user picks one, and the engine keeps the Reference that the removal
        left active; `noneCurrent` accepts that. */
    bool tabsMatchReferences (bool noneCurrent = false) const;

    std::vector<juce::String> references;
    int active;
    juce::String editorText;
    juce::var editorState;
    std::vector<juce::String> tabs;
};
