/*
 * Keeps the text under its own lock and mirrors it into the tree property. Each change updates the
 * text, and the restore count for a restore, inside the lock, then calls afterChange outside it.
 * The tree write therefore never runs while the lock is held.
 */
#include "engine/EditorStateText.h"

EditorStateText::EditorStateText (juce::ValueTree& treeToUse, const juce::Identifier& propertyToUse)
    : tree (treeToUse), property (propertyToUse)
{
}

EditorStateText::~EditorStateText()
{
    cancelPendingUpdate();
}

juce::String EditorStateText::get() const
{
    const juce::ScopedLock scope (lock);
    return text;
}

void EditorStateText::set (const juce::String& newText)
{
    {
        const juce::ScopedLock scope (lock);
        text = newText;
    }

    afterChange();
}

void EditorStateText::restore (const juce::String& restoredText)
{
    {
        const juce::ScopedLock scope (lock);
        text = restoredText;
        ++restores;
    }

    afterChange();
}

int EditorStateText::getRestoreCount() const
{
    const juce::ScopedLock scope (lock);
    return restores;
}

bool EditorStateText::setUnlessRestoredSince (const juce::String& newText, int restoresSeen)
{
    {
        const juce::ScopedLock scope (lock);

        // A restore since the writer read the count rejects the write, and the tree is left
        // untouched.
        if (restores != restoresSeen)
            return false;

        text = newText;
    }

    afterChange();
    return true;
}

void EditorStateText::afterChange()
{
    // A thread holding the message manager lock may write the tree directly; any other thread
    // defers.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        copyIntoTree();
    else
        triggerAsyncUpdate();
}

void EditorStateText::handleAsyncUpdate()
{
    copyIntoTree();
}

void EditorStateText::copyIntoTree()
{
    // Whatever was set last is copied: a later `set` from another thread posts its own update.
    tree.setProperty (property, get(), nullptr);
}
