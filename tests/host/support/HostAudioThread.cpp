/*
 * Runs a background loop, started by the constructor and stopped by the destructor, that clears a
 * stereo block, lets the SourceWriter fill it, passes it through the plug-in and publishes the
 * first channel's RMS and a block count through atomics.
 */
#include "host/support/HostAudioThread.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> PlayingHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing.load());
    return info;
}

HostAudioThread::HostAudioThread (juce::AudioPluginInstance& p, int blockSizeToUse,
                                  std::chrono::milliseconds pauseToUse, SourceWriter writer)
    : plugin (p), blockSize (blockSizeToUse), pause (pauseToUse), writeSource (std::move (writer)),
      thread ([this] { run(); })
{
}

HostAudioThread::~HostAudioThread()
{
    // The loop checks this flag once per block, so destruction waits for up to one block plus one
    // pause.
    keepRunning.store (false);
    thread.join();
}

void HostAudioThread::run()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; keepRunning.load(); ++block)
    {
        buffer.clear();
        writeSource (buffer, block);
        plugin.processBlock (buffer, midi);
        outputRms.store (buffer.getRMSLevel (0, 0, blockSize));
        blocksProcessed.fetch_add (1);
        std::this_thread::sleep_for (pause);
    }
}
