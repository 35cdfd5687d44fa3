/*
 * Checks GoniometerCapture, which thins an audio block to at most 2048 left/right pairs and
 * publishes them in one of two buffers for a reader. A block arrives either through process or as
 * beginBlock with the full length, capturePiece for each slice with its start offset, and endBlock
 * to publish. Each published capture switches getReadyBuffer between 0 and 1 and adds one to
 * getSequence; copyLatest hands over pairs only when the sequence has moved past the count the
 * reader last saw. A block that finds the SpinLock from getLock held when it would publish is
 * dropped rather than waited on. Samples are clamped to ±1, non-finite ones become 0, and
 * capturing after prepare must not allocate.
 */
#include "engine/GoniometerCapture.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** A stereo block whose left channel rises by a small step per sample and whose right channel
    is its negative, so every captured pair tells which sample it came from. */
juce::AudioBuffer<float> makeRamp (int numSamples, float offset = 0.0f)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Steps of 1e-4 keep even 8192 samples at most 0.8192 and 64 samples after a 0.9 offset
        // below 1, inside full scale, so clamping never alters the ramp; the offset tells one
        // block's pairs from another's.
        const auto value = offset + 1.0e-4f * (float) i;
        buffer.setSample (0, i, value);
        // The right channel is the left negated, so swapped channels would show.
        buffer.setSample (1, i, -value);
    }

    return buffer;
}

// One block length with the pair count and the sample step the capture should use for it.
struct ThinningCase
{
    int blockLength;
    int expectedPairs;
    int expectedStep;
};

class GoniometerCaptureThinning : public ::testing::TestWithParam<ThinningCase> {};
} // namespace

TEST_P (GoniometerCaptureThinning, capturesEveryStepthSampleAndNeverMoreThan2048Pairs)
{
    const auto [blockLength, expectedPairs, expectedStep] = GetParam();
    const auto block = makeRamp (blockLength);

    GoniometerCapture capture;
    capture.prepare();
    capture.process (block);

    // The first capture goes to buffer 0.
    ASSERT_EQ (capture.getReadyBuffer(), 0);
    const auto& left = capture.getLeft (0);
    const auto& right = capture.getRight (0);
    ASSERT_EQ ((int) left.size(), expectedPairs);
    ASSERT_EQ ((int) right.size(), expectedPairs);

    // Pair i must equal sample i * step exactly, so thinning keeps single samples, the first of
    // each step, rather than combining them.
    for (int i = 0; i < expectedPairs; ++i)
    {
        ASSERT_EQ (left[(size_t) i], block.getSample (0, i * expectedStep)) << "pair " << i;
        ASSERT_EQ (right[(size_t) i], block.getSample (1, i * expectedStep)) << "pair " << i;
    }
}

// Up to 2048 samples the step is 1. Above that the cases use the smallest step that brings the
// count to 2048 or fewer, with the count rounded down: 2049 samples give step 2 and 2049 / 2 =
// 1024 pairs, leaving the last sample out; 8192 give step 4 and 2048 pairs.
INSTANTIATE_TEST_SUITE_P (BlockLengths, GoniometerCaptureThinning,
                          ::testing::Values (ThinningCase { 1, 1, 1 },
                                             ThinningCase { 512, 512, 1 },
                                             ThinningCase { 2048, 2048, 1 },
                                             ThinningCase { 2049, 1024, 2 },
                                             ThinningCase { 3000, 1500, 2 },
                                             ThinningCase { 4096, 2048, 2 },
                                             ThinningCase { 8192, 2048, 4 }));

namespace
{
struct PiecesCase
{
    int blockLength;
    int pieceLength;
};

class GoniometerCapturePieces : public ::testing::TestWithParam<PiecesCase> {};
} // namespace

// A long host block that the processor works through in pieces is captured as the one block it
// is: thinned over its whole length, with the pairs of every piece, not only the last.
TEST_P (GoniometerCapturePieces, blockCapturedInPiecesHoldsTheSamePairsAsTheBlockCapturedWhole)
{
    const auto [blockLength, pieceLength] = GetParam();
    auto block = makeRamp (blockLength);

    // whole takes the block in one process call; inPieces gets the same samples slice by slice.
    GoniometerCapture whole, inPieces;
    whole.process (block);

    // The full length is given before any piece, so the step can be chosen for the whole block,
    // which no single piece shows.
    inPieces.beginBlock (blockLength);

    for (int start = 0; start < blockLength; start += pieceLength)
    {
        // This JUCE constructor refers to the block's own samples from start on without copying;
        // the last piece is shorter when the piece size does not divide the length, as with 3000 /
        // 512 or 100 / 7.
        const juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), 2, start, juce::jmin (pieceLength, blockLength - start));
        // The start offset places the piece's samples within the whole block's thinning grid.
        inPieces.capturePiece (piece, start);
    }

    // Only endBlock publishes, so one block in any number of pieces counts as a single capture.
    inPieces.endBlock();

    ASSERT_EQ (inPieces.getReadyBuffer(), 0);
    EXPECT_EQ (inPieces.getSequence(), 1);
    EXPECT_EQ (inPieces.getLeft (0), whole.getLeft (0));
    EXPECT_EQ (inPieces.getRight (0), whole.getRight (0));
}

// Lengths below and above 2048, with piece sizes that do and do not divide them.
INSTANTIATE_TEST_SUITE_P (BlockAndPieceLengths, GoniometerCapturePieces,
                          ::testing::Values (PiecesCase { 4096, 512 },
                                             PiecesCase { 3000, 512 },
                                             PiecesCase { 2049, 1024 },
                                             PiecesCase { 5000, 512 },
                                             PiecesCase { 8192, 4096 },
                                             PiecesCase { 100, 7 },
                                             PiecesCase { 512, 512 }));

TEST (GoniometerCapture, blockInPiecesIsNotCapturedWhenAPieceHasNoChannelsOrTheLockIsHeldAtItsEnd)
{
    GoniometerCapture capture;
    // A first capture to compare with: afterwards buffer 0 and sequence 1 must still show it.
    const auto first = makeRamp (64, 0.1f);
    capture.process (first);

    auto block = makeRamp (1024, 0.5f);
    const juce::AudioBuffer<float> firstHalf (block.getArrayOfWritePointers(), 2, 0, 512);
    const juce::AudioBuffer<float> secondHalf (block.getArrayOfWritePointers(), 2, 512, 512);

    capture.beginBlock (1024);
    capture.capturePiece (firstHalf, 0);
    // A piece with no channels spoils the whole block, so this endBlock publishes nothing.
    capture.capturePiece (juce::AudioBuffer<float> (0, 512), 512);
    capture.endBlock();

    capture.beginBlock (1024);
    capture.capturePiece (firstHalf, 0);
    capture.capturePiece (secondHalf, 512);
    {
        // Held as a reader would hold it, the lock keeps the complete second block from being
        // published at endBlock, and the block is dropped.
        const juce::SpinLock::ScopedLockType editorCopying (capture.getLock());
        capture.endBlock();
    }

    // Had either block been published it would sit in buffer 1 with a sequence above 1.
    EXPECT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getSequence(), 1);
    EXPECT_EQ (capture.getLeft (0).size(), 64u);
    EXPECT_EQ (capture.getLeft (0)[0], first.getSample (0, 0));
}

TEST (GoniometerCapture, monoBufferGivesPairsWithEqualLeftAndRight)
{
    juce::AudioBuffer<float> mono (1, 256);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, 0.001f * (float) i);

    GoniometerCapture capture;
    // With one channel, that channel fills both sides of every pair.
    capture.process (mono);

    ASSERT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getLeft (0), capture.getRight (0));
    EXPECT_EQ (capture.getLeft (0)[100], mono.getSample (0, 100));
}

TEST (GoniometerCapture, valuesOutsideFullScaleAreClampedAndNonFiniteOnesCountAsSilence)
{
    juce::AudioBuffer<float> block (2, 4);
    // 1.5 and -2.0 clamp to ±1, 0.25 passes as it is, NaN becomes 0.
    const float left[] = { 1.5f, -2.0f, 0.25f, std::numeric_limits<float>::quiet_NaN() };
    // -1 stays, 3 clamps to 1, infinity becomes 0 rather than 1.
    const float right[] = { -1.0f, 3.0f, std::numeric_limits<float>::infinity(), -0.5f };
    block.copyFrom (0, 0, left, 4);
    block.copyFrom (1, 0, right, 4);

    GoniometerCapture capture;
    capture.process (block);

    EXPECT_EQ (capture.getLeft (0), (std::vector<float> { 1.0f, -1.0f, 0.25f, 0.0f }));
    EXPECT_EQ (capture.getRight (0), (std::vector<float> { -1.0f, 1.0f, 0.0f, -0.5f }));
}

TEST (GoniometerCapture, capturesAlternateBetweenTheTwoBuffersAndCountTheSequence)
{
    GoniometerCapture capture;
    // Before any capture no buffer is ready (-1) and the sequence is 0.
    EXPECT_EQ (capture.getReadyBuffer(), -1);
    EXPECT_EQ (capture.getSequence(), 0);

    const auto first = makeRamp (64, 0.1f);
    const auto second = makeRamp (64, 0.5f);
    const auto third = makeRamp (64, 0.9f);

    capture.process (first);
    EXPECT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getSequence(), 1);

    // The second capture goes to the other buffer and the sequence climbs to 2.
    capture.process (second);
    EXPECT_EQ (capture.getReadyBuffer(), 1);
    EXPECT_EQ (capture.getSequence(), 2);
    // The buffer that was ready before is left as it was.
    EXPECT_EQ (capture.getLeft (0)[0], first.getSample (0, 0));
    EXPECT_EQ (capture.getLeft (1)[0], second.getSample (0, 0));

    // The third goes back to buffer 0, replacing the first, while buffer 1 still holds the second.
    capture.process (third);
    EXPECT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getSequence(), 3);
    EXPECT_EQ (capture.getLeft (0)[0], third.getSample (0, 0));
    EXPECT_EQ (capture.getLeft (1)[0], second.getSample (0, 0));
}

TEST (GoniometerCapture, emptyBlockChangesNothing)
{
    GoniometerCapture capture;
    capture.process (makeRamp (32));

    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 32);
    // A block with no samples and one with no channels are both ignored: no buffer switch and the
    // sequence stays 1.
    capture.process (noSamples);
    capture.process (noChannels);

    EXPECT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getSequence(), 1);
    EXPECT_EQ (capture.getLeft (0).size(), 32u);

    // The lock was released: the next block is captured.
    capture.process (makeRamp (16));
    EXPECT_EQ (capture.getSequence(), 2);
}

TEST (GoniometerCapture, blockThatFindsTheLockHeldIsSkipped)
{
    GoniometerCapture capture;
    const auto first = makeRamp (64, 0.1f);
    capture.process (first);

    {
        const juce::SpinLock::ScopedLockType editorCopying (capture.getLock());
        // process runs on the thread that holds the lock; it returns without waiting, and the
        // 128-sample block is lost.
        capture.process (makeRamp (128, 0.7f));
    }

    EXPECT_EQ (capture.getReadyBuffer(), 0);
    EXPECT_EQ (capture.getSequence(), 1);
    EXPECT_EQ (capture.getLeft (0).size(), 64u);
    EXPECT_EQ (capture.getLeft (0)[0], first.getSample (0, 0));
}

TEST (GoniometerCapture, copyLatestCopiesEachCaptureOnce)
{
    GoniometerCapture capture;
    std::vector<float> left, right;
    // lastSeen starts at 0, the sequence before any capture.
    int lastSeen = 0;

    EXPECT_FALSE (capture.copyLatest (left, right, lastSeen)) << "nothing captured yet";

    const auto block = makeRamp (100, 0.2f);
    capture.process (block);
    // Copying returns true and moves lastSeen to the sequence it copied.
    ASSERT_TRUE (capture.copyLatest (left, right, lastSeen));
    EXPECT_EQ (lastSeen, 1);
    ASSERT_EQ (left.size(), 100u);
    EXPECT_EQ (left[42], block.getSample (0, 42));
    EXPECT_EQ (right[42], block.getSample (1, 42));

    EXPECT_FALSE (capture.copyLatest (left, right, lastSeen)) << "same capture again";

    capture.process (makeRamp (10));
    EXPECT_TRUE (capture.copyLatest (left, right, lastSeen));
    // The copy takes the new capture's length, 10 pairs, in place of the earlier 100.
    EXPECT_EQ (left.size(), 10u);
}

TEST (GoniometerCapture, capturingNeverAllocates)
{
    GoniometerCapture capture;
    // prepare runs before the guard starts counting.
    capture.prepare();
    const auto longBlock = makeRamp (8192);
    const auto shortBlock = makeRamp (3);

    // From here every allocation counts against the zero expected below, over four rounds of an
    // 8192-sample block, which is thinned, and a 3-sample block.
    AllocationGuard guard;
    for (int i = 0; i < 4; ++i)
    {
        capture.process (longBlock);
        capture.process (shortBlock);
    }

    EXPECT_EQ (guard.allocationsSoFar(), 0);
}
