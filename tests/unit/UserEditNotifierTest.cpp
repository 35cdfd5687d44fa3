// When the editor tells the host that the user changed the project: once per action or reported
// edit that changed the saved text, after the text is written, and never for what changed on
// its own between writes (a playhead moving with the transport).
#include "editor/UserEditNotifier.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
/** What the window shows and what the project holds: a write copies the one into the other. */
struct Project
{
    juce::String shown { "tabs a b, current a, playhead 0" };
    juce::String stored = shown;
    int writes = 0;
    int tells = 0;
    /** Whether every tell came after the project held what was shown. */
    bool toldBeforeWritten = false;

    UserEditNotifier notifier { [this]
                                {
                                    ++writes;
                                    stored = shown;
                                    return stored;
                                },
                                [this]
                                {
                                    ++tells;
                                    toldBeforeWritten = toldBeforeWritten || stored != shown;
                                } };
};

struct Case
{
    std::string name;
    std::function<void (Project&)> run;
    int expectedTells;
    juce::String expectedStored;
};

std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.name; }

const juce::String kPlayheadMoved { "tabs a b, current a, playhead 7" };

const Case kCases[] = {
    { "an action that chooses another tab", [] (Project& p)
      {
          const UserEditNotifier::Action action (p.notifier);
          p.shown = "tabs a b, current b, playhead 0";
      }, 1, "tabs a b, current b, playhead 0" },

    { "an action that changes nothing (a dismissed menu)", [] (Project& p)
      {
          const UserEditNotifier::Action action (p.notifier);
      }, 0, "tabs a b, current a, playhead 0" },

    { "an action after the playhead moved on its own", [] (Project& p)
      {
          p.shown = kPlayheadMoved;
          const UserEditNotifier::Action action (p.notifier);
      }, 0, kPlayheadMoved },

    { "nested actions that close a tab", [] (Project& p)
      {
          const UserEditNotifier::Action outer (p.notifier);
          {
              const UserEditNotifier::Action inner (p.notifier);
              p.shown = "tabs b, current b, playhead 0";
          }
          p.shown = "tabs b, current b, playhead 1";
      }, 1, "tabs b, current b, playhead 1" },

    { "a loop drawn, reported once it is made", [] (Project& p)
      {
          p.shown = "tabs a b, current a, loop 1-2, playhead 1";
          p.notifier.editMade();
      }, 1, "tabs a b, current a, loop 1-2, playhead 1" },

    { "an edit reported inside an action that changes nothing else", [] (Project& p)
      {
          const UserEditNotifier::Action action (p.notifier);
          p.notifier.editMade();
      }, 1, "tabs a b, current a, playhead 0" },

    { "two actions, each an edit", [] (Project& p)
      {
          {
              const UserEditNotifier::Action first (p.notifier);
              p.shown = "tabs a b c, current c, playhead 0";
          }
          {
              const UserEditNotifier::Action second (p.notifier);
              p.shown = "tabs a b, current b, playhead 0";
          }
      }, 2, "tabs a b, current b, playhead 0" },
};

struct UserEdits : ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (UserEdits, tellTheHostOnceAfterTheProjectHoldsTheEditAndOnlyForAnEdit)
{
    Project project;
    GetParam().run (project);

    EXPECT_EQ (project.tells, GetParam().expectedTells);
    EXPECT_EQ (project.stored, GetParam().expectedStored);
    EXPECT_FALSE (project.toldBeforeWritten);
}

INSTANTIATE_TEST_SUITE_P (Actions, UserEdits, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<Case>& param) { return testNameOf (param.param.name); });
