#include "GoniometerCapture.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A point on the goniometer's square: out-of-range values sit on its edge, non-finite
        ones count as silence, as in every measurement. */
    inline float toPoint (float x) noexcept
    {
        return std::isfinite (x) ? juce::jlimit (-1.0f, 1.0f, x) : 0.0f;
    }
}

GoniometerCapture::GoniometerCapture()
{
    prepare();
}

GoniometerCapture::~GoniometerCapture() = default;

void GoniometerCapture::prepare()
{
    for (auto* list : { &leftA, &rightA, &leftB, &rightB })
        list->reserve ((size_t) kMaxPoints);
}

void GoniometerCapture::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    beginBlock (buffer.getNumSamples());
    capturePiece (buffer, 0);
    endBlock();
}

void GoniometerCapture::beginBlock (int numSamples) noexcept
{
    const auto samples = std::max (0, numSamples);
    stepInBlock = std::max (1, (samples + kMaxPoints - 1) / kMaxPoints);
    pairsInBlock = samples > 0 ? std::max (1, samples / stepInBlock) : 0;
    pairsWritten = 0;

    // pairsInBlock never exceeds kMaxPoints, which was reserved, so resizing does not allocate.
    (writeBuffer == 0 ? leftA : leftB).resize ((size_t) pairsInBlock);
    (writeBuffer == 0 ? rightA : rightB).resize ((size_t) pairsInBlock);
}

void GoniometerCapture::capturePiece (const juce::AudioBuffer<float>& piece, int offset) noexcept
{
    const auto numSamples = piece.getNumSamples();
    const auto numChannels = piece.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const auto* left = piece.getReadPointer (0);
    const auto* right = piece.getReadPointer (numChannels > 1 ? 1 : 0);

    auto& leftOut = writeBuffer == 0 ? leftA : leftB;
    auto& rightOut = writeBuffer == 0 ? rightA : rightB;

    // The pairs before this piece were written by the earlier pieces; the next one lies in
    // this piece when its position is below the piece's end.
    for (auto position = pairsWritten * stepInBlock - offset;
         pairsWritten < pairsInBlock && position >= 0 && position < numSamples;
         position += stepInBlock)
    {
        leftOut[(size_t) pairsWritten] = toPoint (left[position]);
        rightOut[(size_t) pairsWritten] = toPoint (right[position]);
        ++pairsWritten;
    }
}

void GoniometerCapture::endBlock() noexcept
{
    if (pairsInBlock == 0 || pairsWritten < pairsInBlock)
        return;     // nothing to show, or a piece without channels: the block is not captured

    if (! lock.tryEnter())
        return;     // the editor is copying: this block is not captured

    readyBuffer = writeBuffer;
    writeBuffer = 1 - writeBuffer;
    sequence.fetch_add (1);
    lock.exit();
}

bool GoniometerCapture::copyLatest (std::vector<float>& left, std::vector<float>& right,
                                    int& lastSeenSequence) const
{
    // Room for a full capture is made before the lock is taken, so the copy under the lock
    // never allocates and the audio thread skips as few blocks as possible.
    left.reserve ((size_t) kMaxPoints);
    right.reserve ((size_t) kMaxPoints);

    const juce::SpinLock::ScopedLockType scopedLock (lock);

    const auto current = sequence.load();

    if (readyBuffer < 0 || current == lastSeenSequence)
        return false;

    left = getLeft (readyBuffer);
    right = getRight (readyBuffer);
    lastSeenSequence = current;
    return true;
}
