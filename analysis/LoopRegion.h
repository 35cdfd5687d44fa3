#pragma once

/** One loop of a Reference's waveform, in seconds of the file. */
struct LoopRegion
{
    /** Start in seconds. */
    double start = 0.0;
    /** End in seconds, not below start. */
    double end = 0.0;
    /** This is the active loop (mirrors the waveform display's active loop index). */
    bool active = false;
};
