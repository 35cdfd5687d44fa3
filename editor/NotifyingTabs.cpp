/*
 * Keeps a top tab bar whose bar and pages are placed by EditorLayout, and shrinks the tab buttons
 * when the bar's overflow button appears. The component listens to the bar and each of its
 * children; any child added, moved, resized, shown or hidden posts one async update.
 * handleAsyncUpdate then measures the visible tab buttons against the overflow button and scales
 * them. Clicks go through a local button class that hands selection to runUserClick, and each
 * change of the current tab lays out again before calling onCurrentTabChanged.
 */
#include "editor/NotifyingTabs.h"

#include "editor/EditorLayout.h"

namespace
{
/** The framework's tab button, except that the middle button does not select its tab, and
    that the owner hears which selections come from a user's click. */
class UserTabButton final : public juce::TabBarButton
{
public:
    UserTabButton (const juce::String& name, juce::TabbedButtonBar& bar, NotifyingTabs& tabsIn)
        : juce::TabBarButton (name, bar), tabs (tabsIn)
    {
    }

    void clicked (const juce::ModifierKeys& mods) override
    {
        if (mods.isMiddleButtonDown())
            return;

        // mods is captured by copy, so the step keeps the click's modifiers whenever runUserClick
        // runs it.
        const auto select = [this, mods] { juce::TabBarButton::clicked (mods); };

        if (tabs.runUserClick)
            tabs.runUserClick (select);
        else
            select();
    }

private:
    NotifyingTabs& tabs;
};
} // namespace

NotifyingTabs::NotifyingTabs()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    // The bar's existing children are hooked here, and the first update squeezes once even if no
    // change event ever arrives.
    getTabbedButtonBar().addComponentListener (this);
    listenToBarChildren();
    triggerAsyncUpdate();
}

NotifyingTabs::~NotifyingTabs()
{
    // Cancelling first keeps a posted update from running while the component is torn down.
    cancelPendingUpdate();
    getTabbedButtonBar().removeComponentListener (this);

    // SafePointer gives null for children already deleted; only live ones are unhooked.
    for (auto& child : watchedChildren)
        if (auto* component = child.getComponent())
            component->removeComponentListener (this);
}

void NotifyingTabs::paint (juce::Graphics&)
{
}

void NotifyingTabs::resized()
{
    getTabbedButtonBar().setBounds (EditorLayout::tabBarBounds (getWidth()));

    const auto pageBounds = EditorLayout::tabPageBounds (getWidth(), getHeight());

    // Every page, not only the current one, gets the same bounds, so a page shown later is already
    // sized.
    for (int i = 0; i < getTabbedButtonBar().getNumTabs(); ++i)
        if (auto* page = getTabContentComponent (i))
            page->setBounds (pageBounds);
}

void NotifyingTabs::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    // Laying out again gives the newly shown page the editor's page bounds before the owner hears
    // of the change.
    resized();

    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex);
}

juce::TabBarButton* NotifyingTabs::createTabButton (const juce::String& tabName, int)
{
    return new UserTabButton (tabName, getTabbedButtonBar(), *this);
}

void NotifyingTabs::componentChildrenChanged (juce::Component& component)
{
    // Only the bar's own children can bring new buttons to watch; changes in a watched child just
    // need the squeeze redone.
    if (&component == &getTabbedButtonBar())
        listenToBarChildren();

    // An AsyncUpdater posts once until handled, so a burst of events leads to one squeeze.
    triggerAsyncUpdate();
}

void NotifyingTabs::componentMovedOrResized (juce::Component&, bool, bool)
{
    triggerAsyncUpdate();
}

void NotifyingTabs::componentVisibilityChanged (juce::Component&)
{
    triggerAsyncUpdate();
}

void NotifyingTabs::listenToBarChildren()
{
    // Entries whose component was deleted are dropped, so the list does not grow.
    watchedChildren.removeIf ([] (const auto& child) { return child.getComponent() == nullptr; });

    for (auto* child : getTabbedButtonBar().getChildren())
    {
        const auto alreadyWatched = std::any_of (watchedChildren.begin(), watchedChildren.end(),
                                                 [child] (const auto& watched) { return watched.getComponent() == child; });

        if (! alreadyWatched)
        {
            child->addComponentListener (this);
            watchedChildren.add (child);
        }
    }
}

void NotifyingTabs::handleAsyncUpdate()
{
    auto& bar = getTabbedButtonBar();
    int maxRight = 0;
    juce::Component* overflowButton = nullptr;

    // Visible tab buttons give the rightmost edge the tabs reach; any other visible Button in the
    // bar is taken as the overflow button.
    for (auto* child : bar.getChildren())
    {
        if (! child->isVisible())
            continue;

        if (dynamic_cast<juce::TabBarButton*> (child) != nullptr)
            maxRight = juce::jmax (maxRight, child->getRight());
        else if (dynamic_cast<juce::Button*> (child) != nullptr)
            overflowButton = child;
    }

    if (overflowButton == nullptr)
        return;

    const auto factor = EditorLayout::tabSqueezeFactor (maxRight, overflowButton->getX());

    // A factor of 1 or more leaves the buttons as they are.
    if (factor >= 1.0)
        return;

    for (int i = 0; i < bar.getNumTabs(); ++i)
    {
        auto* button = bar.getTabButton (i);

        if (button == nullptr || ! button->isVisible())
            continue;

        const auto span = EditorLayout::squeezeTabButton ({ button->getX(), button->getWidth() }, factor);
        // Only x and width change. Moving a button fires componentMovedOrResized and posts another
        // update, which measures again.
        button->setBounds (span.x, button->getY(), span.width, button->getHeight());
    }
}
