#pragma once

/** The origin code sent with every seek of a Reference's waveform. */
enum class WaveformSeekOrigin : int
{
    /** A click, drag, loop selection or restore by the user. */
    UserSeek = 0,
    /** The display's own jump back to the start of the active loop. */
    LoopWrap = 1
};
