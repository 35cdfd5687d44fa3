/*
 * Plays a decoded Reference file next to the host's Source signal, measures both, can match their
 * loudness, and crossfades the output between them. processBlock splits each host block into
 * pieces of the prepared size. Each piece goes through processPiece's fixed order: read the
 * transport, clear measurements, copy the Source, render the Reference, measure, analyse, match
 * levels, write the output and publish the readings. Other threads talk to the audio thread
 * through atomics: mode requests, reset requests, pending seeks, peaks and gains. Reference-list
 * edits take referenceListLock and run between suspendProcessing calls, because the audio thread
 * reads the active entry without that lock.
 */
#include "engine/KalvorinAudioProcessor.h"

#include "editor/KalvorinAudioProcessorEditor.h"
#include "engine/StateBlobReader.h"

namespace
{
// This is the parameter ID of the Monitor choice, and it is the same string as
// StateKeys::monitorRef, which setStateInformation uses to look the parameter up, so the two must
// stay equal.
constexpr auto kMonitorRefId = "monitorRef";
// This caps the channels written to the host buffer, and the per-channel fade arrays are indexed
// up to this count.
constexpr int kMaxOutputChannels = 2;
// This is the level-match gain ramp; at 48 kHz it lasts 4800 samples.
constexpr double kLevelMatchRampSeconds = 0.1;
// This is the ramp between Reference and Source monitoring; at 48 kHz it lasts 480 samples.
constexpr double kMonitorRampSeconds = 0.01;
// This is the crossfade after a seek or a playback start; at 48 kHz it lasts 240 samples.
constexpr double kReferenceFadeSeconds = 0.005;
// A matched gain is clamped to ±24 dB, so loudness 30 LU apart still only gets 24 dB of
// correction.
constexpr float kMaxMatchGainDb = 24.0f;
// A short-term or momentary reading at or below -70 LUFS counts as too quiet to match against.
constexpr float kLevelMatchFloorLufs = -70.0f;
// A published gain never reads below -100 dB, even for a gain of zero.
constexpr float kGainFloorDb = -100.0f;
// Both stored and requested level-match modes are clamped to 0..2.
constexpr int kMaxLevelMatchMode = 2;

// The Source's spectrum frames complete this many samples before the Reference's, so that with
// small host blocks, whose period is short, the two analysers' frames fall into different
// blocks. Blocks of 512 samples or more may still hold both, at a small share of their period.
constexpr int kSourceSpectrumFrameLead = SpectrumAnalyser::kHopSize / 8;

/** Largest absolute sample over every channel of the buffer's first `numSamples`, at most 1. */
float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Starting at zero means a buffer with no channels or no samples reports a peak of 0.
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (data[i]);

            if (magnitude > peak)
                peak = magnitude;
        }
    }

    // Samples beyond full scale report exactly 1.
    return juce::jmin (peak, 1.0f);
}

/** Gives a work buffer the asked shape, keeping its storage when it is large enough. */
void sizeWorkBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // The last argument avoids reallocation, so once a buffer is sized to the prepared block, each
    // smaller piece reuses its storage without allocating on the audio thread.
    buffer.setSize (channels, samples, false, false, true);
    // Reused storage still holds the previous piece, and early returns in renderReference rely on
    // the buffer being silent.
    buffer.clear();
}
} // namespace

namespace StateKeys
{
// These are the property names in the saved state tree; a blob written under other names would not
// be found on restore.
static const juce::Identifier monitorRef { "monitorRef" };
static const juce::Identifier activeRefIndex { "activeRefIndex" };
static const juce::Identifier editorStateJson { "editorStateJson" };
static const juce::Identifier refs { "refs" };
static const juce::Identifier ref { "ref" };
static const juce::Identifier path { "path" };
}

//==============================================================================
KalvorinAudioProcessor::KalvorinAudioProcessor (SettingsStore store)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      settingsStore (std::move (store)),
      editorState (parameters.state, StateKeys::editorStateJson)
{
    // This keeps a pointer to the parameter's live value, so the audio thread can read the Monitor
    // choice without a lookup; every reader still checks it for null.
    monitorRefValue = parameters.getRawParameterValue (kMonitorRefId);
    formatManager.registerBasicFormats();
    settingsStore.load();

    // The saved mode is clamped, so a stored 7 becomes 2 and a negative value becomes 0.
    levelMatchMode = juce::jlimit (0, kMaxLevelMatchMode, settingsStore.getInt (SettingsStore::kGeneralSection, "LevelMatchMode", 0));
    // The request starts equal to the current mode, so the first matchLevels sees no change and
    // keeps its state.
    requestedLevelMatchMode.exchange (levelMatchMode);
}

KalvorinAudioProcessor::~KalvorinAudioProcessor()
{
    // Every loaded Reference entry releases its resources before the list is destroyed.
    for (auto& entry : references)
        entry.release();
}

juce::AudioProcessorValueTreeState::ParameterLayout KalvorinAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Choice index 0 is Reference and 1 is Source, so a raw value below 0.5 means Reference is
    // monitored; 0 is also the default.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kMonitorRefId, 1 },
                                                              "Monitor",
                                                              juce::StringArray { "Reference", "Source" },
                                                              0));
    return layout;
}

//==============================================================================
const juce::String KalvorinAudioProcessor::getName() const { return "Audio-Kalvorin"; }
double KalvorinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KalvorinAudioProcessor::acceptsMidi() const { return false; }
bool KalvorinAudioProcessor::producesMidi() const { return false; }
bool KalvorinAudioProcessor::hasEditor() const { return true; }
int KalvorinAudioProcessor::getNumPrograms() { return 1; }
int KalvorinAudioProcessor::getCurrentProgram() { return 0; }
void KalvorinAudioProcessor::setCurrentProgram (int) {}
void KalvorinAudioProcessor::changeProgramName (int, const juce::String&) {}

// Hosts and validators expect the one program the VST3 layer exposes to carry a name.
const juce::String KalvorinAudioProcessor::getProgramName (int) { return "Default"; }

juce::AudioProcessorEditor* KalvorinAudioProcessor::createEditor()
{
    return new KalvorinAudioProcessorEditor (*this);
}

bool KalvorinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Any pairing of mono and stereo is accepted, such as mono in and stereo out; copySource and
    // renderReference spread a mono signal over both sides.
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    return monoOrStereo (layouts.getMainInputChannelSet())
        && monoOrStereo (layouts.getMainOutputChannelSet());
}

//==============================================================================
void KalvorinAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Cleared first, so processBlock takes the pass-through path until everything below has been
    // sized for the new settings.
    prepared.store (false);
    blockSize = samplesPerBlock;

    // Every loaded Reference is prepared again for the new block size and sample rate.
    for (auto& entry : references)
        entry.prepare (samplesPerBlock, sampleRate);

    // At least one work channel is used, even when the host reports no outputs.
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());

    // The meters are prepared only for a positive rate; otherwise they keep their earlier
    // preparation.
    if (sampleRate > 0.0)
    {
        referenceLoudness.prepare (channels, sampleRate);
        sourceLoudness.prepare (channels, sampleRate);
        referenceRms.prepare (channels, sampleRate);
        sourceRms.prepare (channels, sampleRate);
        referenceTruePeak.prepare (channels, samplesPerBlock, sampleRate);
        sourceTruePeak.prepare (channels, samplesPerBlock, sampleRate);
    }

    meterReadings.clear();

    // Each analyser hands its finished frames to its own snapshot through these callbacks; the
    // callbacks capture this processor.
    referenceSpectrum.onSpectrum = [this] (const std::vector<float>& magnitudes, double rate)
    {
        referenceSpectrumSnapshot.tryPublish (magnitudes, rate);
    };
    sourceSpectrum.onSpectrum = [this] (const std::vector<float>& magnitudes, double rate)
    {
        sourceSpectrumSnapshot.tryPublish (magnitudes, rate);
    };

    referenceGoniometer.prepare();
    sourceGoniometer.prepare();
    referenceSpectrumSnapshot.prepare (SpectrumAnalyser::kNumBins);
    sourceSpectrumSnapshot.prepare (SpectrumAnalyser::kNumBins);

    referenceBands.prepare (sampleRate);
    sourceBands.prepare (sampleRate);

    prepareSmoothersAndFades (sampleRate);

    // A new preparation starts with unity gains and no held match, so nothing from the old rate
    // carries over.
    gainsHeld = false;
    referenceTargetGainDb = 0.0f;
    sourceTargetGainDb = 0.0f;
    referenceGainDb.exchange (0.0f);
    sourceGainDb.exchange (0.0f);
    levelMatchReady.exchange (false);
    resetReferenceRequested.exchange (false);

    if (sampleRate > 0.0)
    {
        referenceSpectrum.prepare (sampleRate);
        sourceSpectrum.prepare (sampleRate, kSourceSpectrumFrameLead);
    }

    // The work buffers are sized to the full prepared block here, so the per-piece sizeWorkBuffer
    // calls never need to grow them.
    sizeWorkBuffer (sourceBuffer, channels, juce::jmax (1, samplesPerBlock));
    sizeWorkBuffer (referenceBuffer, channels, juce::jmax (1, samplesPerBlock));

    bandListen.prepare (sampleRate, juce::jmax (1, samplesPerBlock), channels);
    // Set last, so processBlock only sees prepared state once every part above is ready.
    prepared.store (true);
}

void KalvorinAudioProcessor::prepareSmoothersAndFades (double sampleRate)
{
    // A rate that is not positive would give meaningless ramp lengths; keep the smoothers' old
    // lengths but still put every value at its starting point.
    if (sampleRate > 0.0)
    {
        // At 48 kHz these give 4800 samples for the gains and 480 for the monitor mix, and the
        // fade below gets 240.
        referenceGain.reset ((int) std::floor (kLevelMatchRampSeconds * sampleRate));
        sourceGain.reset ((int) std::floor (kLevelMatchRampSeconds * sampleRate));
        monitorMix.reset ((int) std::floor (kMonitorRampSeconds * sampleRate));
        // Held at one or more because writeOutput divides by fadeLength.
        fadeLength = juce::jmax (1, juce::roundToInt (kReferenceFadeSeconds * sampleRate));
    }

    referenceGain.setCurrentAndTargetValue (1.0f);
    sourceGain.setCurrentAndTargetValue (1.0f);

    // A raw value below 0.5 is choice index 0, Reference.
    const auto monitorReference = monitorRefValue != nullptr && monitorRefValue->load() < 0.5f;
    // The mix starts at its end value, so a freshly prepared block does not ramp; it is 1 only
    // when Reference is monitored and an entry is active.
    monitorMix.setCurrentAndTargetValue (monitorReference && getActiveEntry() != nullptr ? 1.0f : 0.0f);

    for (int c = 0; c < kMaxOutputChannels; ++c)
    {
        lastReferenceOutput[c] = 0.0f;
        fadeFrom[c] = 0.0f;
    }

    fadeRemaining = 0;
}

void KalvorinAudioProcessor::releaseResources()
{
    // From here on processBlock passes the Source through until prepareToPlay runs again.
    prepared.store (false);

    for (auto& entry : references)
        entry.release();

    referenceLoudness.reset();
    sourceLoudness.reset();
    referenceRms.reset();
    sourceRms.reset();
    referenceTruePeak.reset();
    sourceTruePeak.reset();
    bandListen.release();
}

//==============================================================================
void KalvorinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto total = buffer.getNumSamples();

    // Before prepareToPlay (or after releaseResources) nothing is sized for a block: the Source
    // passes as it came, and an output channel without an input is silent.
    if (! prepared.load())
    {
        // Input channels are left as they came; for example, with a mono input and stereo output
        // only channel 1 is cleared.
        for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, total);

        return;
    }

    // The work buffers and engines hold one prepared block. A host that sends a longer one
    // (which it should not) has it processed in place, in pieces of the prepared size; views
    // of up to two channels point into the host's buffer without allocating. The block's peaks
    // and goniometer points still describe the whole block: they are gathered piece by piece
    // and published once, after the last piece.
    const auto channels = juce::jmin (buffer.getNumChannels(), kMaxOutputChannels);
    // With no channels, the view still gets a valid one-element pointer array, from which it reads
    // nothing.
    float* noChannels[1] = { nullptr };
    auto* const* channelData = channels > 0 ? buffer.getArrayOfWritePointers() : noChannels;
    // A blockSize of 0 would never advance the loop below, so each piece is at least one sample
    // long.
    const auto pieceSize = juce::jmax (1, blockSize);
    int start = 0;

    beginHostBlock (total);

    // This is a do-while, so a zero-sample block still runs one empty piece, which takes transport
    // edges and reset requests. A 1500-sample block with blockSize 512 runs pieces of 512, 512 and
    // 476 samples.
    do
    {
        const auto length = juce::jmin (pieceSize, total - start);
        // The view points into the host's channels at offset start, for length samples, without
        // copying.
        juce::AudioBuffer<float> piece (channelData, channels, start, length);
        processPiece (piece, start);
        start += length;
    }
    while (start < total);

    publishHostBlock();

    // Extra host channels beyond the output count, counting at least one, are silenced.
    for (int ch = juce::jmax (1, getTotalNumOutputChannels()); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, total);
}

void KalvorinAudioProcessor::beginHostBlock (int numSamples)
{
    // The host block's peaks start at zero, and measurePeaks raises them with the maximum of each
    // piece.
    hostBlockReferencePeak = 0.0f;
    hostBlockSourcePeak = 0.0f;
    sourceGoniometer.beginBlock (numSamples);
    referenceGoniometer.beginBlock (numSamples);
}

void KalvorinAudioProcessor::publishHostBlock()
{
    // Peaks and goniometer points are published once per host block, after the last piece.
    referencePeak.store (hostBlockReferencePeak);
    sourcePeak.store (hostBlockSourcePeak);
    sourceGoniometer.endBlock();
    referenceGoniometer.endBlock();
}

void KalvorinAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int offset)
{
    BlockContext block;
    // The Monitor choice and the active entry are read once per piece, so every sample of a piece
    // uses the same values.
    block.monitorReference = monitorRefValue != nullptr && monitorRefValue->load() < 0.5f;
    block.numSamples = buffer.getNumSamples();
    block.workChannels = juce::jmax (1, getTotalNumOutputChannels());
    // The pointer stays valid for the whole piece, because list changes suspend processing before
    // moving or erasing entries.
    block.activeEntry = getActiveEntry();

    // The transport is read first: the start and reset flags decide what gets cleared before this
    // piece's audio is measured.
    readTransport (block);

    if (block.startTransition || block.reset)
        clearMeasurementsForNewSegment (block);

    copySource (buffer, block);
    renderReference (block);
    measureSignals (block);
    analyseBands();
    captureGoniometers (offset);
    publishMeterReadings();
    measurePeaks();
    // Matching runs after the measurements, so the gain targets use this piece's loudness
    // readings.
    matchLevels (block);

    monitorMix.setTargetValue (block.activeEntry != nullptr && block.monitorReference ? 1.0f : 0.0f);
    // The output is written after the mix target is set, and the gains are published after it, so
    // they show the values the ramps reached at the end of this piece.
    writeOutput (buffer, block);
    publishGains();
    // Band listening works on the final mixed output.
    bandListen.process (buffer);
}

ReferenceEntry* KalvorinAudioProcessor::getActiveEntry() noexcept
{
    const auto index = activeReferenceIndex.load();

    // An index of -1, or one past the end of the list, means no Reference is active.
    if (index < 0 || index >= (int) references.size())
        return nullptr;

    return &references[(size_t) index];
}

void KalvorinAudioProcessor::readTransport (BlockContext& block)
{
    bool playing = false;

    // With no play head, or no position, the transport counts as stopped.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying();

    block.playing = playing;
    // Only the edge from stopped to playing counts as a start; isPlaying is updated after the
    // comparison.
    block.startTransition = playing && ! isPlaying.load();
    isPlaying.exchange (playing);
    // The exchange takes the request, so each reset is handled by exactly one piece.
    block.reset = resetReferenceRequested.exchange (false);
}

void KalvorinAudioProcessor::clearMeasurementsForNewSegment (const BlockContext& block)
{
    // The Reference's windows restart on a playback start and on a reset alike.
    referenceLoudness.resetWindows();
    referenceSpectrum.reset();
    referenceBands.reset();
    referenceTruePeak.reset();
    referenceRms.reset();
    // Matching waits until the windows have filled again.
    levelMatchReady.exchange (false);

    // Held gains are dropped only on a reset, such as a new active Reference, a list change or a
    // seek while stopped. A plain restart keeps them, so the previous match still applies while
    // the windows refill.
    if (block.reset)
    {
        gainsHeld = false;
        referenceTargetGainDb = 0.0f;
        sourceTargetGainDb = 0.0f;
    }

    // A new stretch of playback starts the Source's windows afresh; its RMS and the integrated
    // loudness of the session run on.
    if (block.startTransition)
    {
        sourceLoudness.resetWindows();
        sourceSpectrum.reset();
        sourceBands.reset();
        sourceTruePeak.reset();
    }

    // Integrated loudness of both signals restarts only on a reset.
    if (block.reset)
    {
        referenceLoudness.resetIntegrated();
        sourceLoudness.resetIntegrated();
    }
}

void KalvorinAudioProcessor::copySource (const juce::AudioBuffer<float>& buffer, const BlockContext& block)
{
    // The buffer is resized to this piece and cleared, so channels not copied below stay silent.
    sizeWorkBuffer (sourceBuffer, block.workChannels, block.numSamples);

    // For example, a stereo input with a mono output copies only channel 0.
    const auto channels = juce::jmin (getTotalNumInputChannels(), block.workChannels, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        sourceBuffer.copyFrom (ch, 0, buffer, ch, 0, block.numSamples);

    // A mono Source on a stereo output is heard and measured on both sides, like a mono
    // Reference; left on one channel it would sound off-centre and read 3 LU low.
    if (channels == 1 && block.workChannels > 1)
        for (int ch = 1; ch < block.workChannels; ++ch)
            sourceBuffer.copyFrom (ch, 0, sourceBuffer, 0, 0, block.numSamples);
}

void KalvorinAudioProcessor::renderReference (const BlockContext& block)
{
    // The buffer is cleared first, so with no entry, no decoded source or a stopped transport, the
    // Reference is measured and heard as silence.
    sizeWorkBuffer (referenceBuffer, block.workChannels, block.numSamples);

    auto* entry = block.activeEntry;

    if (entry == nullptr || entry->memorySource == nullptr)
        return;

    // A pending seek is applied even while stopped, so the reported position follows it at once.
    takePendingSeek (*entry, block);

    // Each playback start fades the Reference in from silence over fadeLength samples.
    if (block.startTransition)
    {
        for (auto& from : fadeFrom)
            from = 0.0f;

        fadeRemaining = fadeLength;
    }

    // While stopped the Reference does not advance.
    if (! block.playing || block.numSamples == 0)
        return;

    const juce::AudioSourceChannelInfo info (&referenceBuffer, 0, block.numSamples);

    // An entry with a resampler is read through it; otherwise the memory source is read directly.
    if (entry->resampler != nullptr)
        entry->resampler->getNextAudioBlock (info);
    else
        entry->memorySource->getNextAudioBlock (info);

    auto& source = *entry->memorySource;
    const auto length = source.getTotalLength();

    // The read position is wrapped into the file's length; for example, position 1024 in a
    // 1000-sample file becomes 24.
    if (length > 0)
        source.setNextReadPosition (source.getNextReadPosition() % length);

    const auto hostRate = getSampleRate();

    if (hostRate > 0.0 && length > 0)
    {
        auto& transport = *entry->transport;
        // The position is kept in file samples: a 512-sample host block at 48 kHz advances a 44.1
        // kHz file by 470.4 samples, wrapped at the length.
        transport.positionSamples = std::fmod (transport.positionSamples
                                                   + block.numSamples * entry->fileSampleRate / hostRate,
                                               (double) length);
        transport.positionSeconds.store (transport.positionSamples / entry->fileSampleRate);
    }

    // A mono file is copied to every work channel; a file with fewer channels than the work buffer
    // leaves the rest silent.
    if (entry->numChannels == 1)
        for (int ch = 1; ch < block.workChannels; ++ch)
            referenceBuffer.copyFrom (ch, 0, referenceBuffer, 0, 0, block.numSamples);
    else
        for (int ch = entry->numChannels; ch < block.workChannels; ++ch)
            referenceBuffer.clear (ch, 0, block.numSamples);
}

void KalvorinAudioProcessor::takePendingSeek (ReferenceEntry& entry, const BlockContext& block)
{
    auto& transport = *entry.transport;
    // A negative value means no seek is pending.
    auto seek = transport.pendingSeekSample.load();

    if (seek < 0)
        return;

    entry.memorySource->setNextReadPosition (seek);

    if (entry.resampler != nullptr)
        entry.resampler->flushBuffers();

    transport.positionSamples = (double) seek;
    transport.positionSeconds.store ((double) seek / entry.fileSampleRate);
    // The pending seek is cleared only if it still holds the value just applied; a newer seek
    // stored by requestSeek meanwhile stays for the next piece.
    transport.pendingSeekSample.compare_exchange_strong (seek, -1);

    // While playing, the output fades from the last sample it wrote to the new position. While
    // stopped, no fade is needed, because a playback start sets its own fade.
    for (int c = 0; c < kMaxOutputChannels; ++c)
        fadeFrom[c] = lastReferenceOutput[c];

    fadeRemaining = block.playing ? fadeLength : 0;
}

void KalvorinAudioProcessor::measureSignals (const BlockContext& block)
{
    sourceLoudness.process (sourceBuffer, block.playing);
    sourceRms.process (sourceBuffer);
    sourceTruePeak.process (sourceBuffer, block.playing);
    sourceSpectrum.process (sourceBuffer);

    // Reference loudness is told whether an entry exists as well as whether the transport plays.
    referenceLoudness.process (referenceBuffer, block.activeEntry != nullptr && block.playing);
    referenceRms.process (referenceBuffer);
    referenceTruePeak.process (referenceBuffer, block.playing);
    referenceSpectrum.process (referenceBuffer);
}

void KalvorinAudioProcessor::analyseBands()
{
    // Both band analysers run on every piece, whether or not their results are published.
    referenceBands.process (referenceBuffer);
    sourceBands.process (sourceBuffer);

    // The editor may be copying; then this block's results are simply not published.
    const juce::SpinLock::ScopedTryLockType lock (bandSnapshotLock);

    if (lock.isLocked())
    {
        bandSnapshot.reference = referenceBands.getResults();
        bandSnapshot.source = sourceBands.getResults();
    }
}

void KalvorinAudioProcessor::captureGoniometers (int offset)
{
    // The offset places this piece's points inside the host block that beginHostBlock opened.
    sourceGoniometer.capturePiece (sourceBuffer, offset);
    referenceGoniometer.capturePiece (referenceBuffer, offset);
}

void KalvorinAudioProcessor::publishMeterReadings()
{
    // The meters' latest values are copied into the shared readings on every piece.
    meterReadings.referenceShortTermLufs.store (referenceLoudness.shortTermLufs.load());
    meterReadings.sourceShortTermLufs.store (sourceLoudness.shortTermLufs.load());
    meterReadings.referenceRmsDb.store (referenceRms.longRmsDb.load());
    meterReadings.sourceRmsDb.store (sourceRms.longRmsDb.load());
}

void KalvorinAudioProcessor::matchLevels (const BlockContext& block)
{
    // Mode changes from other threads take effect here on the audio thread, and a change drops any
    // held match.
    const auto requested = requestedLevelMatchMode.load();

    if (requested != levelMatchMode)
    {
        levelMatchMode = requested;
        gainsHeld = false;
    }

    if (levelMatchMode == (int) LevelMatchMode::Off)
    {
        referenceTargetGainDb = 0.0f;
        sourceTargetGainDb = 0.0f;
        gainsHeld = false;
    }
    else
    {
        louderToQuieter = levelMatchMode == (int) LevelMatchMode::LouderToQuieter;
    }

    const auto windowFull = [] (const LoudnessMeter& meter)
    {
        // A window counts as full once the meter has taken at least shortTermLength samples since
        // its windows were last reset.
        return meter.shortTermLength > 0 && meter.filled >= meter.shortTermLength;
    };
    const auto measurable = [] (float lufs) { return std::isfinite (lufs) && lufs > kLevelMatchFloorLufs; };

    const auto source = sourceLoudness.shortTermLufs.load();
    const auto reference = referenceLoudness.shortTermLufs.load();

    // Matching needs an active entry, a playing transport, full windows on both sides, and
    // short-term and momentary readings above the floor for both signals.
    const auto ready = block.activeEntry != nullptr && block.playing
                    && windowFull (sourceLoudness) && windowFull (referenceLoudness)
                    && measurable (source) && measurable (reference)
                    && sourceLoudness.momentaryLufs.load() > kLevelMatchFloorLufs
                    && referenceLoudness.momentaryLufs.load() > kLevelMatchFloorLufs;

    levelMatchReady.exchange (ready);

    if (ready)
    {
        if (levelMatchMode == (int) LevelMatchMode::Off)
        {
            referenceGain.setTargetValue (1.0f);
            sourceGain.setTargetValue (1.0f);
            return;
        }

        // For example, with Source at -14 LUFS and Reference at -10, the Reference gets -4 dB. In
        // LouderToQuieter, with Source at -8 and Reference at -10, the Source gets -2 dB instead.
        // A 30 LU difference is clamped to 24 dB.
        if (! louderToQuieter || source < reference)
        {
            referenceTargetGainDb = juce::jlimit (-kMaxMatchGainDb, kMaxMatchGainDb, source - reference);
            sourceTargetGainDb = 0.0f;
        }
        else
        {
            referenceTargetGainDb = 0.0f;
            sourceTargetGainDb = juce::jlimit (-kMaxMatchGainDb, kMaxMatchGainDb, reference - source);
        }

        gainsHeld = true;
        setGainTargetsFromDb();
        return;
    }

    // When a reading is not ready, for instance in a quiet passage or while stopped, the last
    // matched gains stay applied.
    if (levelMatchMode != (int) LevelMatchMode::Off && block.activeEntry != nullptr && gainsHeld)
    {
        setGainTargetsFromDb();
        return;
    }

    referenceGain.setTargetValue (1.0f);
    sourceGain.setTargetValue (1.0f);
}

void KalvorinAudioProcessor::setGainTargetsFromDb()
{
    // The -1000 dB floor is far below the clamped ±24 dB, so every target converts exactly.
    referenceGain.setTargetValue (juce::Decibels::decibelsToGain (referenceTargetGainDb, -1000.0f));
    sourceGain.setTargetValue (juce::Decibels::decibelsToGain (sourceTargetGainDb, -1000.0f));
}

void KalvorinAudioProcessor::publishGains()
{
    // For example, a gain of 0.5 reads about -6.02 dB; a gain of zero or NaN reads -100 dB.
    const auto toDb = [] (float gain)
    {
        if (! (gain > 0.0f))
            return kGainFloorDb;

        const auto db = 20.0f * std::log10 (gain);
        return db > kGainFloorDb ? db : kGainFloorDb;
    };

    referenceGainDb.exchange (toDb (referenceGain.getCurrentValue()));
    sourceGainDb.exchange (toDb (sourceGain.getCurrentValue()));
}

void KalvorinAudioProcessor::setLevelMatchMode (int mode)
{
    // The request is applied by the next piece's matchLevels.
    requestedLevelMatchMode.exchange (juce::jlimit (0, kMaxLevelMatchMode, mode));
}

void KalvorinAudioProcessor::setFocusBand (FocusBand band)
{
    bandListen.setFocusBand (band);
}

KalvorinAudioProcessor::PeakHolds KalvorinAudioProcessor::readPeakHolds()
{
    PeakHolds holds;
    holds.referenceTruePeak = referenceTruePeak.takeTruePeakHold();
    holds.sourceTruePeak = sourceTruePeak.takeTruePeakHold();
    holds.referenceSamplePeak = referenceTruePeak.takeSamplePeakHold();
    holds.sourceSamplePeak = sourceTruePeak.takeSamplePeakHold();
    return holds;
}

void KalvorinAudioProcessor::measurePeaks()
{
    // Each piece can only raise the host block's peaks, so the published value is the maximum over
    // all pieces.
    hostBlockReferencePeak = juce::jmax (hostBlockReferencePeak, peakOf (referenceBuffer, referenceBuffer.getNumSamples()));
    hostBlockSourcePeak = juce::jmax (hostBlockSourcePeak, peakOf (sourceBuffer, sourceBuffer.getNumSamples()));
}

void KalvorinAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer, const BlockContext& block)
{
    const auto channels = juce::jmin (block.workChannels, buffer.getNumChannels(), kMaxOutputChannels);

    for (int i = 0; i < block.numSamples; ++i)
    {
        // Each smoother steps once per sample, not once per channel, so all channels share the
        // same gains.
        const auto gR = referenceGain.getNextValue();
        const auto gS = sourceGain.getNextValue();
        const auto m = monitorMix.getNextValue();
        // h climbs from 0 to 1 over the fade; with fadeLength 240 it is 0, then 1/240, and so on,
        // and it is 1 when no fade runs.
        const auto h = fadeRemaining > 0 ? 1.0f - (float) fadeRemaining / (float) fadeLength : 1.0f;

        for (int c = 0; c < channels; ++c)
        {
            const auto source = sourceBuffer.getSample (c, i) * gS * (1.0f - m);

            if (block.playing)
            {
                // The Reference is blended from the last sample written before the jump toward the
                // new audio, which avoids a click.
                const auto r = fadeFrom[c] + (referenceBuffer.getSample (c, i) - fadeFrom[c]) * h;
                lastReferenceOutput[c] = r;
                buffer.setSample (c, i, r * gR * m + source);
            }
            else
            {
                // While stopped only the Source is heard, and a later fade starts from silence.
                lastReferenceOutput[c] = 0.0f;
                buffer.setSample (c, i, source);
            }
        }

        // The fade counts down once per sample frame, not once per channel.
        if (fadeRemaining > 0)
            --fadeRemaining;
    }
}

//==============================================================================
int KalvorinAudioProcessor::addReference (const juce::String& fullPath)
{
    // Paths are compared exactly, so the same file under two spellings is loaded twice.
    const auto indexOf = [this] (const juce::String& path)
    {
        for (size_t i = 0; i < references.size(); ++i)
            if (references[i].fullPath == path)
                return (int) i;

        return -1;
    };

    {
        // The first check is made under the lock, but decoding runs outside it, so a long decode
        // does not block other users of the list, such as getStateInformation.
        const juce::ScopedLock listLock (referenceListLock);

        if (const auto existing = indexOf (fullPath); existing >= 0)
            return existing;
    }

    auto entry = ReferenceEntry::decode (fullPath, formatManager);

    // A file that fails to decode returns -1 and leaves the list unchanged.
    if (! entry.isValid())
        return -1;

    // The entry is prepared for the current block size and rate before it joins the list, so the
    // audio thread never sees an unprepared entry.
    entry.prepare (blockSize, getSampleRate());
    entry.memorySource->setNextReadPosition (0);

    const juce::ScopedLock listLock (referenceListLock);

    // Another thread may have added the same file while this one decoded it.
    if (const auto existing = indexOf (fullPath); existing >= 0)
    {
        entry.release();
        return existing;
    }

    // Growing the list moves every entry to new storage, so it happens only while no block
    // runs: the audio thread may be reading the active entry right now.
    suspendProcessing (true);

    try
    {
        // Reserving first means an allocation failure leaves the list untouched and processing
        // running again; the push_back below then needs no new storage.
        references.reserve (references.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        suspendProcessing (false);
        return -1;
    }

    references.push_back (std::move (entry));
    const auto index = (int) references.size() - 1;

    // The first Reference added becomes active on its own and requests a reset of the Reference
    // measurements.
    if (activeReferenceIndex.load() < 0)
    {
        resetReferenceRequested.exchange (true);
        activeReferenceIndex.store (index);
    }

    suspendProcessing (false);
    return index;
}

void KalvorinAudioProcessor::removeReference (int index)
{
    // The lock is recursive, so removeReferenceByPath can call this method while it already holds
    // the lock.
    const juce::ScopedLock listLock (referenceListLock);

    if (index < 0 || index >= (int) references.size())
        return;

    suspendProcessing (true);

    // The entry's resources are released before erase moves the later entries down.
    references[(size_t) index].release();
    references.erase (references.begin() + index);
    resetReferenceRequested.exchange (true);

    const auto count = (int) references.size();

    // Removing the last Reference leaves none active and clears its readings. Otherwise an index
    // past the end is pulled back; for example, with three entries and entry 2 active, removing
    // entry 2 makes entry 1 active.
    if (count == 0)
    {
        activeReferenceIndex.store (-1);
        clearReferenceReadings();
    }
    else if (activeReferenceIndex.load() >= count)
    {
        activeReferenceIndex.store (count - 1);
    }

    suspendProcessing (false);
}

void KalvorinAudioProcessor::removeReferenceByPath (const juce::String& fullPath)
{
    const juce::ScopedLock listLock (referenceListLock);

    for (size_t i = 0; i < references.size(); ++i)
    {
        if (references[i].fullPath == fullPath)
        {
            removeReference ((int) i);
            return;
        }
    }
}

void KalvorinAudioProcessor::setActiveReference (int index)
{
    const juce::ScopedLock listLock (referenceListLock);

    // Choosing the Reference that is already active changes nothing and resets nothing.
    if (index == activeReferenceIndex.load())
        return;

    if (index >= 0 && index < (int) references.size())
    {
        suspendProcessing (true);
        resetReferenceRequested.exchange (true);
        activeReferenceIndex.store (index);
        suspendProcessing (false);
        return;
    }

    // Any out-of-range index, -1 included, turns the Reference off without suspending processing
    // or requesting a reset.
    activeReferenceIndex.store (-1);
}

double KalvorinAudioProcessor::getActiveReferencePositionSeconds() const
{
    const auto index = activeReferenceIndex.load();

    if (index < 0 || index >= (int) references.size())
        return 0.0;

    const auto& entry = references[(size_t) index];

    if (entry.memorySource == nullptr || ! (entry.fileSampleRate > 0.0))
        return 0.0;

    // A pending seek is reported as the position, so the editor shows the target before the audio
    // thread applies it.
    const auto pending = entry.transport->pendingSeekSample.load();

    if (pending >= 0)
        return (double) pending / entry.fileSampleRate;

    return entry.transport->positionSeconds.load();
}

void KalvorinAudioProcessor::requestSeek (double seconds)
{
    const auto index = activeReferenceIndex.load();

    // A non-finite time, or no active Reference, is ignored.
    if (index < 0 || index >= (int) references.size() || ! std::isfinite (seconds))
        return;

    auto& entry = references[(size_t) index];

    if (entry.memorySource == nullptr || ! (entry.fileSampleRate > 0.0))
        return;

    const auto length = entry.memorySource->getTotalLength();
    std::int64_t sample = 0;

    if (length > 0)
    {
        // For a 10 s file at 44.1 kHz (441000 samples), 12 s is clamped to 10 s and then to sample
        // 440999, and a negative time becomes sample 0.
        const auto duration = (double) length / juce::jmax (entry.fileSampleRate, 1.0);
        const auto clamped = juce::jlimit (0.0, duration, seconds);
        sample = juce::jmax ((std::int64_t) 0, (std::int64_t) std::llround (clamped * entry.fileSampleRate));
        sample = juce::jmin (sample, (std::int64_t) length - 1);
    }

    // The new seek replaces any earlier one still pending.
    entry.transport->pendingSeekSample.exchange (sample);

    // While stopped, the Reference's measurements restart at the new position; while playing,
    // takePendingSeek's crossfade covers the jump instead.
    if (! isPlaying.load())
        resetReferenceRequested.exchange (true);
}

//==============================================================================
juce::String KalvorinAudioProcessor::getEditorStateJson() const
{
    return editorState.get();
}

void KalvorinAudioProcessor::setEditorStateJson (const juce::String& json)
{
    editorState.set (json);
}

bool KalvorinAudioProcessor::setEditorStateJsonUnlessRestoredSince (const juce::String& json, int restoresSeen)
{
    return editorState.setUnlessRestoredSince (json, restoresSeen);
}

void KalvorinAudioProcessor::notifyHostOfUserEdit()
{
    // This tells the host the state changed outside any parameter, so the host can mark the
    // project as modified.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

// The host may call both state operations on any thread, also while the message thread runs:
// they never touch `parameters.state` (see its declaration) and never wait for the message
// thread. The blob is a tree of the call's own.
void KalvorinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state (StateBlobReader::kStateType);

    // The parameter object holds the current choice; the tree copy is refreshed later by a timer.
    state.setProperty (StateKeys::monitorRef, (double) (monitorRefValue != nullptr ? monitorRefValue->load() : 0.0f), nullptr);

    juce::ValueTree refs (StateKeys::refs);
    int activeIndex = -1;

    {
        // The paths and the active index are read under one lock, so the saved index matches the
        // saved list.
        const juce::ScopedLock listLock (referenceListLock);

        for (const auto& entry : references)
            refs.appendChild (juce::ValueTree (StateKeys::ref).setProperty (StateKeys::path, entry.fullPath, nullptr), nullptr);

        activeIndex = activeReferenceIndex.load();
    }

    state.appendChild (refs, nullptr);
    state.setProperty (StateKeys::activeRefIndex, activeIndex, nullptr);

    const auto editorText = editorState.get();

    // Empty editor text is left out, and setStateInformation reads a missing property as empty
    // text.
    if (editorText.isNotEmpty())
        state.setProperty (StateKeys::editorStateJson, editorText, nullptr);

    // The second argument makes the stream append to destData rather than replace its contents.
    juce::MemoryOutputStream stream (destData, true);
    state.writeToStream (stream);
}

void KalvorinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only the plug-in's own, well-formed state is restored: anything else (another plug-in's
    // chunk, a damaged project) leaves the user's References and settings as they are.
    const auto state = StateBlobReader::read (data, sizeInBytes);

    if (! state.isValid())
        return;

    const auto& monitor = state.getProperty (StateKeys::monitorRef);

    // The saved choice is accepted only as a number; it is converted to the parameter's normalised
    // range and the host is notified.
    if (monitor.isDouble() || monitor.isInt())
        if (auto* parameter = parameters.getParameter (StateKeys::monitorRef.toString()))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (double) monitor));

    // A project without editor text has no editor state: keeping the previous project's text
    // would bring its files and tabs back into this one.
    const auto& editorText = state.getProperty (StateKeys::editorStateJson);
    editorState.restore (editorText.isString() ? editorText.toString() : juce::String());

    {
        // Every loaded Reference is released and the list emptied while processing is suspended,
        // and the old Reference readings are cleared.
        const juce::ScopedLock listLock (referenceListLock);
        suspendProcessing (true);

        for (auto& entry : references)
            entry.release();

        references.clear();
        resetReferenceRequested.exchange (true);
        activeReferenceIndex.store (-1);
        clearReferenceReadings();
        suspendProcessing (false);
    }

    const auto refs = state.getChildWithName (StateKeys::refs);

    // Each saved path that is a string is loaded again through addReference. Files that fail to
    // decode are skipped, so the list may end up shorter than the saved one, and the first file
    // that loads becomes active on its own.
    for (const auto& child : refs)
    {
        const auto& path = child.getProperty (StateKeys::path);

        if (path.isString())
            addReference (path.toString());
    }

    const auto& savedIndex = state.getProperty (StateKeys::activeRefIndex);
    // Compared as a wide number: a damaged blob may hold any type or size here, and converting
    // a large one to int first would wrap it (or be undefined, for a floating-point one).
    const auto index = savedIndex.isVoid() ? -1.0 : (double) savedIndex;
    const auto count = (int) references.size();

    // Negative or NaN values turn the Reference off. For example, 1.7 with three files selects
    // index 1, and 5 with three files falls back to index 0.
    if (! (index >= 0.0))
        setActiveReference (-1);
    else if (index < count)
        setActiveReference ((int) index);
    else
        setActiveReference (count == 0 ? -1 : 0);

    // The count rises only after a well-formed blob has been fully applied.
    ++stateRestoreCount;
}

void KalvorinAudioProcessor::clearReferenceReadings()
{
    // Only the Reference's readings are cleared; the Source's meters carry on.
    referencePeak.store (0.0f);
    meterReadings.clearReference();
    referenceLoudness.reset();
    referenceRms.reset();
    referenceTruePeak.reset();
}
