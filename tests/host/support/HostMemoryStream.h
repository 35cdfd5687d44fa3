#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>

/** The stream a host hands the plug-in's state calls: readable and writable bytes in memory
    with a known size (as a DAW's RAM stream has). Owned by the host's code; the plug-in only
    borrows it for the call, so its reference count is not kept. */
class HostMemoryStream final : public Steinberg::IBStream,
                               public Steinberg::ISizeableStream
{
public:
    HostMemoryStream() = default;
    explicit HostMemoryStream (const juce::MemoryBlock& contents) : data (contents) {}

    /** What has been written, or what the stream was made with. */
    const juce::MemoryBlock& getData() const noexcept { return data; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
};
