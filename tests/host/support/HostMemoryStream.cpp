/*
 * Implements an in-memory byte stream over a juce::MemoryBlock with one cursor shared by reads and
 * writes. Reads copy from the cursor and stop at the end, and writes grow the block as needed.
 * Seek, tell and the size calls move or report the cursor and the size. queryInterface hands out
 * the IBStream or ISizeableStream view of the same object.
 */
#include "host/support/HostMemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

tresult PLUGIN_API HostMemoryStream::queryInterface (const TUID iid, void** obj)
{
    if (std::memcmp (iid, IBStream_iid, sizeof (TUID)) == 0 || std::memcmp (iid, FUnknown_iid, sizeof (TUID)) == 0)
    {
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (std::memcmp (iid, ISizeableStream_iid, sizeof (TUID)) == 0)
    {
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostMemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Bytes left after the cursor, clamped to 0 when a seek has put the cursor past the end; a
    // request for 10 bytes with 4 left copies 4 and reports 4 read.
    const auto available = std::max<int64> (0, (int64) data.getSize() - position);
    const auto count = (int32) std::clamp<int64> (numBytes, 0, available);

    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);

    // The cursor advances only by what was copied, so a read at the end leaves it in place and
    // still returns kResultOk with zero bytes read.
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    // A write that reaches past the end, including one after seeking beyond it, grows the block to
    // the write's end, and the true flag zero-fills any gap.
    const auto end = (size_t) position + (size_t) numBytes;

    if (end > data.getSize())
        data.setSize (end, true);

    if (numBytes > 0)
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);

    position = (int64) end;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than current or end counts from the start; seeking past the end is allowed,
    // and only a negative target is refused, leaving the cursor unchanged.
    const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) data.getSize() : 0;

    if (base + pos < 0)
        return kInvalidArgument;

    position = base + pos;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::getStreamSize (int64& size)
{
    size = (int64) data.getSize();
    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // Growing zero-fills the new bytes; shrinking leaves the cursor where it was, possibly past
    // the new end.
    data.setSize ((size_t) size, true);
    return kResultOk;
}
