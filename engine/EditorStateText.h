#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The editor-state JSON text of one plug-in instance: what the editor keeps of its tabs, which
    the host's state blob carries as "editorStateJson".

    Two sides need the text: the host's state calls, on whatever thread the host makes them, and
    the editor on the message thread. So the text itself lives here, behind a lock of its own,
    and `get` and `set` work from any thread without ever waiting for the message thread: a host
    that makes its state calls from its own message loop cannot deadlock, and destroying the
    processor right after a call leaves at most one update message, which is cancelled.

    A copy of the text is kept as a property of the parameter state tree, for readers of that
    tree. JUCE's parameter timer writes into the same tree on the message thread, under a lock no
    other writer can share, and a write walks the tree's listener lists without any lock; so the
    copy is written on the message thread only: at once when `set` is called there (or by a
    thread that holds the message manager's lock), otherwise on the message thread's next turn.
*/
class EditorStateText final : private juce::AsyncUpdater
{
public:
    /** Keeps the copy in `tree`'s property `property`. The tree must outlive this object and is
        touched only on the message thread. */
    EditorStateText (juce::ValueTree& tree, const juce::Identifier& property);
    ~EditorStateText() override;

    /** The current text; empty until one is set. Any thread. */
    juce::String get() const;

    /** Replaces the text. Any thread. */
    void set (const juce::String& newText);

    /** Replaces the text with a restored project's (empty for a project without one) and counts
        a restore, so that a writer still holding tabs from before it can tell. Any thread. */
    void restore (const juce::String& restoredText);

    /** How many restores have replaced the text so far. Any thread. */
    int getRestoreCount() const;

    /** Replaces the text only when no restore has replaced it since the writer read
        `restoresSeen` from getRestoreCount; returns whether it did. Any thread.
        The check and the write are one step, so a restore that lands between a writer's
        reading and its writing is never overwritten with what the writer showed before it. */
    bool setUnlessRestoredSince (const juce::String& newText, int restoresSeen);

private:
    void handleAsyncUpdate() override;
    /** Brings the tree's copy up to date: at once on the message thread, else on its next turn. */
    void afterChange();
    void copyIntoTree();

    juce::ValueTree& tree;
    const juce::Identifier property;

    mutable juce::CriticalSection lock;
    juce::String text;
    int restores = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorStateText)
};
