#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Decides when the host is told that the user changed the project.

    The editor writes its state into the project on many occasions: after each action of the
    user, but also while it rebuilds its tabs from a restored project, once a second while the
    playhead moves with the transport, and when the window closes. A host saves, or asks to save,
    only a project it was told has changed; so the user's edits must tell it, and nothing else
    may: a project that shows as changed right after it was opened or played asks the user to
    save work they never did.

    Two kinds of report:
    - An action of the editor (a tab chosen, added or closed) runs inside an `Action`. Its start
      writes the state first, so that what moved on its own since the last write (a playhead)
      is not taken for the action's doing; its end writes the state again and tells the host once
      when the text differs. Actions may nest; the outermost one decides.
    - An edit that a tab reports once it is made (a loop drawn, a click in the waveform) goes to
      `editMade`, which writes the state and tells the host. Within an action, that action's end
      tells it, once.

    The host is told after the write, so what it saves holds the edit. Message thread only.
*/
class UserEditNotifier final
{
public:
    /** `writeState` writes the editor state into the project and returns the text the project
        holds afterwards; `tellHost` tells the host that the project changed. */
    UserEditNotifier (std::function<juce::String()> writeState, std::function<void()> tellHost);

    /** One action of the user, for its lifetime. */
    class Action final
    {
    public:
        explicit Action (UserEditNotifier& notifier);
        ~Action();

    private:
        UserEditNotifier& notifier;

        JUCE_DECLARE_NON_COPYABLE (Action)
    };

    /** The user has just changed what the project keeps (reported after the change). */
    void editMade();

private:
    void beginAction();
    void endAction();

    std::function<juce::String()> writeState;
    std::function<void()> tellHost;

    int openActions = 0;
    juce::String textBeforeAction;
    bool editedInAction = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserEditNotifier)
};
