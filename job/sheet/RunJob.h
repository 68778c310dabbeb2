#pragma once

#include "job/settings/JobSettings.h"
#include "job/targets/OutputTarget.h"

class TJobFeedback;

// What a job did, for callers that report more than the status text (the command line).
struct TJobResult
{
    unsigned Placed = 0; // files placed, every copy counted
    unsigned PassedOver = 0; // names that were not placed or whose copy failed
    unsigned ItemsWithoutFiles = 0; // items of Files that found no file (ShowNothingFound)
    bool Cancelled = false; // the user stopped the job (CancelRequested)
    bool Failed = false; // the job ended by a failure (no room for a cell, target not opened,
                         // write failure, a failure reading a file)
};

/**
 * Writes the contact sheet that Settings describe to its target and reports through Feedback,
 * with the renderer, Ghostscript and the merge module that Tools name. Catches its own failures
 * (they reach Feedback); it throws nothing of the program's family.
 *
 *     TJobResult result = RunJob(settings, feedback, JobToolsBeside(ExecutableFilePath()));
 */
TJobResult RunJob(const JobSettings& Settings, TJobFeedback& Feedback, const TJobTools& Tools,
    const TPortDevices& Ports = DefaultPortDevices());

// The same job with the document on the process's standard output instead of the target of
// Settings (the command line's "-o -"). Messages name the target "Standardausgabe"; a name that
// is the same file as standard output is passed over like the output file itself.
TJobResult RunJobToStandardOutput(
    const JobSettings& Settings, TJobFeedback& Feedback, const TJobTools& Tools);

// The side of the square cell in cm that Settings leave, before any file is placed. The job is
// refused when it is zero or less (or not a number).
double CellSide(const JobSettings& Settings);
