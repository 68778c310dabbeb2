#pragma once

#include "job/targets/ByteSink.h"
#include "job/targets/cups/SchedulerWait.h"

#include <functional>
#include <memory>
#include <string>

// A print job for a queue of the print system (CUPS).
struct TCupsTarget
{
    std::string Queue; // the queue's name; empty: the default destination
    std::string JobName; // "Mosaikor: " + the directory
    bool Duplex = false; // also asks the queue for two-sided long-edge printing
    std::function<bool()> CancelRequested; // asked while the sink waits; may be empty
    int TimeoutMs = SchedulerTimeoutMs; // the longest wait for the connection and each answer
};

// The job name of a sheet of Directory: "Mosaikor: " + Directory.
std::string CupsJobName(const std::string& Directory);

/**
 * A sink that streams the document as PostScript to a print queue through libcups, block by
 * block as the job writes it: no temporary file, and memory stays flat whatever the document's
 * size. The client reaches the scheduler that CUPS_SERVER or the client configuration names.
 *
 * Opening creates the job and starts its document; a queue that does not exist, a scheduler
 * that does not answer, and a job the scheduler refuses throw EFOpenError whose Detail() is the
 * reason (the scheduler's own words included). A refused or failed write, and a job the
 * scheduler does not accept at the end or aborts, throw ETargetFailure with the reason; nothing
 * counts as printed before Finish returns. Abort cancels the job. Waits throw EJobCancelled
 * once CancelRequested says so, within about 100 ms. No wait for the scheduler, to connect,
 * for an answer or to take a block of the document, lasts longer than TimeoutMs: then it
 * counts as not answering ("Der Druckdienst (CUPS) antwortet nicht: ...").
 *
 *     auto sink = OpenCupsSink({ "laser", CupsJobName("/home/a/eps"), true });
 */
std::unique_ptr<TByteSink> OpenCupsSink(const TCupsTarget& Target);
