// A host block longer than the size the built bundle was prepared for, in JUCE's own VST3 host:
// the plug-in's goniometer shows the whole block, not only its last prepared-size stretch. The
// editor is open in a real window with its STEREO view chosen by a click, and what it shows is
// read from the screen.
#include "editor/EditorLayout.h"
#include "host/support/HostAudioThread.h"
#include "host/support/HostEditorWindow.h"
#include "host/support/HostStateChunks.h"
#include "host/support/HostedPlugin.h"
#include "support/AudioFileFixtures.h"
#include "support/MessageLoop.h"
#include "support/SavedStateTrees.h"
#include "support/TemporaryFolder.h"
#include "support/XTestInput.h"
#include "tab/TabPageLayout.h"
#include "tab/views/GoniometerGeometry.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace HostStateChunks;
using SavedStateTrees::blobOf;
using SavedStateTrees::editorTextWithOneTabPerFile;
using SavedStateTrees::stateTree;

constexpr double kRate = 48000.0;
constexpr int kPreparedBlock = 512;
constexpr int kLongBlock = 8 * kPreparedBlock;

/** The editor opens at its default size; the view is placed from it. */
constexpr int kEditorWidth = 1200, kEditorHeight = 720;

/** "monitorRef" on the Source: the STEREO view shows the Source's points. */
constexpr double kMonitorSource = 1.0;

/** The long block: quiet and centred, with a loud stretch leaning left in its first prepared-size
    stretch and one leaning right in its last. Each stretch lands on its own spot of the view. */
constexpr float kQuiet = 0.1f;
constexpr float kLoud = 0.8f, kLoudOtherSide = 0.45f;
constexpr int kStretchStart = 8, kStretchLength = 256;

/** Time the editor's timer (30 Hz in the STEREO view) takes to show new points, and the most
    the test waits for them. */
constexpr int kTickMs = 40;
constexpr int kTimeoutMs = 20000;

/** How far from the computed spot a point may land (the view's inset and rounding), in px. */
constexpr int kSpotTolerance = 5;

juce::AudioBuffer<float> longBlockWithLoudEnds()
{
    juce::AudioBuffer<float> block (2, kLongBlock);

    for (int i = 0; i < kLongBlock; ++i)
    {
        auto left = kQuiet, right = kQuiet;

        if (i >= kStretchStart && i < kStretchStart + kStretchLength)
        {
            left = kLoud;
            right = kLoudOtherSide;
        }
        else if (i >= kLongBlock - kPreparedBlock + kStretchStart && i < kLongBlock - kPreparedBlock + kStretchStart + kStretchLength)
        {
            left = kLoudOtherSide;
            right = kLoud;
        }

        block.setSample (0, i, left);
        block.setSample (1, i, right);
    }

    return block;
}

/** Whether the screen shows the Source's near-white colour anywhere around a point. */
bool sourcePointShownNear (juce::Point<int> screenPoint)
{
    const auto area = juce::Rectangle<int> (screenPoint, screenPoint).expanded (kSpotTolerance);
    const auto shown = grabScreenImage (area);

    for (int y = 0; y < shown.getHeight(); ++y)
    {
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            const auto pixel = shown.getPixelAt (x, y);

            if (juce::jmin (pixel.getRed(), pixel.getGreen(), pixel.getBlue()) > 200)
                return true;
        }
    }

    return false;
}

struct HostLongBlock : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (XTestInput::isAvailable());

        const auto reference = files.file ("ref.wav");
        ASSERT_TRUE (AudioFileFixtures::writeSine (reference, kRate, 2, 1.0, 440.0, 0.5f));

        juce::String error;
        instance = HostedPlugin::create (KALVORIN_BUNDLE_PATH, kRate, kPreparedBlock, error);
        ASSERT_NE (instance, nullptr) << error;

        // The editor shows live points while the transport plays.
        instance->setPlayHead (&playHead);
        instance->prepareToPlay (kRate, kPreparedBlock);

        const auto path = reference.getFullPathName();
        restore (*instance, hostChunkCarrying (blobOf (stateTree ({ path }, 0, kMonitorSource, editorTextWithOneTabPerFile ({ path })))));
    }

    void TearDown() override
    {
        window.reset();

        if (instance != nullptr)
            instance->releaseResources();
    }

    /** Where a pair of the Source lands on the screen in the STEREO view. */
    juce::Point<int> onScreen (float left, float right) const
    {
        const auto page = EditorLayout::tabPageBounds (kEditorWidth, kEditorHeight);
        const auto view = TabPageLayout::compute (page.getWidth(), page.getHeight(), false).displayHost + page.getPosition();
        const auto radius = GoniometerGeometry::radiusFor ((float) view.getWidth(), (float) view.getHeight());
        const auto at = GoniometerGeometry::toScreen (GoniometerGeometry::toPoint (left, right), view.toFloat().getCentre(), radius);
        return window->screenArea().getPosition() + at.roundToInt();
    }

    juce::Point<int> stereoButtonOnScreen() const
    {
        const auto page = EditorLayout::tabPageBounds (kEditorWidth, kEditorHeight);
        const auto buttons = TabPageLayout::compute (page.getWidth(), page.getHeight(), false).viewButtons;
        return window->screenArea().getPosition() + page.getPosition() + buttons[2].getCentre();
    }

    TemporaryFolder files;
    PlayingHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostEditorWindow> window;
};
} // namespace

TEST_F (HostLongBlock, stereoViewShowsEveryStretchOfABlockEightTimesThePreparedSize)
{
    window = std::make_unique<HostEditorWindow> (*instance, kPreparedBlock);
    ASSERT_NE (window->editor, nullptr);
    ASSERT_EQ (window->screenArea().getWidth(), kEditorWidth);

    XTestInput::click (stereoButtonOnScreen());
    window->pump();

    const auto firstStretch = onScreen (kLoud, kLoudOtherSide);
    const auto lastStretch = onScreen (kLoudOtherSide, kLoud);
    ASSERT_FALSE (sourcePointShownNear (firstStretch)) << "silent blocks put their points in the middle only";
    ASSERT_FALSE (sourcePointShownNear (lastStretch));

    auto block = longBlockWithLoudEnds();
    juce::MidiBuffer midi;
    bool lastShown = false, firstShown = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kTimeoutMs;

    while (! (lastShown && firstShown) && juce::Time::getMillisecondCounter() < end)
    {
        auto copy = block;
        instance->processBlock (copy, midi);
        MessagePump::runFor (kTickMs);
        lastShown = sourcePointShownNear (lastStretch);
        firstShown = sourcePointShownNear (firstStretch);
    }

    EXPECT_TRUE (window->grabInto (screenshotFile ("long-block-stereo.png")));
    ASSERT_TRUE (lastShown) << "the STEREO view shows the Source's newest points";
    EXPECT_TRUE (firstShown) << "the block's first stretch is shown as well as its last";
}
