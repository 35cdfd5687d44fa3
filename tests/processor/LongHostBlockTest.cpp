// A host block longer than the prepared size is processed in pieces of the prepared size, but
// what is published of a block as a whole describes all of it: the peaks count every sample of
// every piece, and the goniometer captures the block thinned over its whole length.
#include "support/AudioFileFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr float kQuietLevel = 0.1f;
constexpr float kLoudLevel = 0.9f;

/** A Source block whose left channel rises to kQuietLevel and whose right channel is its
    negative, so that every captured pair tells which sample it came from, with one sample of
    kLoudLevel (on the left, its negative on the right) at `loudAt`. */
juce::AudioBuffer<float> quietBlockWithOneLoudSample (int numSamples, int loudAt)
{
    juce::AudioBuffer<float> block (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = i == loudAt ? kLoudLevel : kQuietLevel * (float) (i + 1) / (float) numSamples;
        block.setSample (0, i, value);
        block.setSample (1, i, -value);
    }

    return block;
}

struct LongBlockCase
{
    const char* name;
    int preparedSize;
    int blockLength;
    int loudAt;
    int expectedPairs;
    int expectedStep;
};

const LongBlockCase longBlockCases[] = {
    { "eightPiecesWithTheLoudSampleInTheFirst", 512, 4096, 10, 2048, 2 },
    { "eightPiecesWithTheLoudSampleInTheLast", 512, 4096, 4000, 2048, 2 },
    { "aShortLastPieceHoldingTheLoudSample", 512, 3000, 2990, 1500, 2 },
    { "aLoudSampleTheThinningLeavesOut", 1024, 2049, 2048, 1024, 2 },
    { "thinnedToEveryThirdSample", 512, 5000, 4999, 1666, 3 },
    { "aBlockOfThePreparedSize", 512, 512, 10, 512, 1 },
};

/** Names a case in failure messages. */
void PrintTo (const LongBlockCase& c, std::ostream* os)
{
    *os << c.name;
}

struct LongHostBlock : ::testing::TestWithParam<LongBlockCase>
{
    TemporaryFolder temp;
    ProcessorHarness harness { temp.folder };
    KalvorinAudioProcessor& processor = *harness.processor;
};

std::string caseName (const ::testing::TestParamInfo<LongBlockCase>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (LongHostBlock, sourcePeakAndGoniometerDescribeTheWholeBlock)
{
    const auto& c = GetParam();
    harness.prepare (kRate, c.preparedSize);
    harness.playHead.playing = true;

    const auto input = quietBlockWithOneLoudSample (c.blockLength, c.loudAt);
    auto block = input;
    harness.process (block);

    EXPECT_FLOAT_EQ (processor.sourcePeak.load(), kLoudLevel);

    std::vector<float> left, right;
    int seen = -1;
    ASSERT_TRUE (processor.sourceGoniometer.copyLatest (left, right, seen));
    ASSERT_EQ ((int) left.size(), c.expectedPairs);
    ASSERT_EQ ((int) right.size(), c.expectedPairs);

    for (int i = 0; i < c.expectedPairs; ++i)
    {
        ASSERT_EQ (left[(size_t) i], input.getSample (0, i * c.expectedStep)) << "pair " << i;
        ASSERT_EQ (right[(size_t) i], input.getSample (1, i * c.expectedStep)) << "pair " << i;
    }

    // The next block is measured afresh, not on top of the long one.
    auto next = quietBlockWithOneLoudSample (c.preparedSize, -1);
    harness.process (next);
    EXPECT_FLOAT_EQ (processor.sourcePeak.load(), kQuietLevel);
    ASSERT_TRUE (processor.sourceGoniometer.copyLatest (left, right, seen));
    EXPECT_EQ ((int) left.size(), c.preparedSize);
}

INSTANTIATE_TEST_SUITE_P (LongBlocks, LongHostBlock, ::testing::ValuesIn (longBlockCases), caseName);

// The Reference's rendering is measured the same way: a Reference loud only at its start,
// played in one long block, publishes the loud start's peak and points.
TEST (LongHostBlockReference, referencePeakAndGoniometerDescribeTheWholeBlock)
{
    constexpr int kPrepared = 512;
    constexpr int kLong = 8 * kPrepared;
    constexpr int kLoudSamples = 1000;
    constexpr float kTolerance = 0.02f;

    TemporaryFolder temp;
    ProcessorHarness harness { temp.folder };
    auto& processor = *harness.processor;

    // One second of a 1 kHz sine, loud for its first samples and quiet afterwards.
    juce::AudioBuffer<float> file (2, (int) kRate);

    for (int i = 0; i < file.getNumSamples(); ++i)
    {
        const auto level = i < kLoudSamples ? kLoudLevel : kQuietLevel;
        const auto value = level * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / kRate);
        file.setSample (0, i, value);
        file.setSample (1, i, value);
    }

    const auto reference = temp.file ("loud-start.wav");
    ASSERT_TRUE (AudioFileFixtures::writeWav (reference, file, kRate));
    ASSERT_EQ (processor.addReference (reference.getFullPathName()), 0);
    harness.prepare (kRate, kPrepared);
    harness.playHead.playing = true;

    juce::AudioBuffer<float> block (2, kLong);
    block.clear();
    harness.process (block);

    EXPECT_NEAR (processor.referencePeak.load(), kLoudLevel, kTolerance);

    std::vector<float> left, right;
    int seen = -1;
    ASSERT_TRUE (processor.referenceGoniometer.copyLatest (left, right, seen));
    ASSERT_EQ (left.size(), (size_t) GoniometerCapture::kMaxPoints);
    EXPECT_NEAR (*std::max_element (left.begin(), left.end()), kLoudLevel, kTolerance);
}
