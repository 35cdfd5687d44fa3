#pragma once

/** A stretch of the file, in seconds, for which the playback history holds recorded analysis. */
struct RecordedRange
{
    double start = 0.0;
    double end = 0.0;
};
