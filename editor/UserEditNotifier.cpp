/*
 * Counts nested actions; only the outermost Action snapshots the state at its start, and at its
 * end tells the host when the text changed or an edit came in meanwhile.
 */
#include "editor/UserEditNotifier.h"

UserEditNotifier::UserEditNotifier (std::function<juce::String()> writeStateIn, std::function<void()> tellHostIn)
    : writeState (std::move (writeStateIn)), tellHost (std::move (tellHostIn))
{
}

UserEditNotifier::Action::Action (UserEditNotifier& notifierIn) : notifier (notifierIn)
{
    notifier.beginAction();
}

UserEditNotifier::Action::~Action()
{
    notifier.endAction();
}

void UserEditNotifier::beginAction()
{
    // Inner actions only count; they neither reset the flag nor take a snapshot.
    if (openActions++ > 0)
        return;

    editedInAction = false;
    textBeforeAction = writeState();
}

void UserEditNotifier::endAction()
{
    jassert (openActions > 0);

    if (--openActions > 0)
        return;

    const auto changed = writeState() != textBeforeAction;

    if (changed || editedInAction)
        tellHost();

    editedInAction = false;
}

void UserEditNotifier::editMade()
{
    if (openActions > 0)
    {
        editedInAction = true;
        return;
    }

    writeState();
    tellHost();
}
