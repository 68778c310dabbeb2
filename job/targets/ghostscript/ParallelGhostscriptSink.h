#pragma once

#include "job/targets/ByteSink.h"
#include "job/targets/ghostscript/GhostscriptTarget.h"

#include <memory>

/**
 * The Ghostscript target of OpenGhostscriptSink with its pages shared among several processes:
 * Target.Processes of them (0: one per core), page k of the document going to process
 * k mod Processes, and never more processes than the document has pages (process k starts
 * with page k). Each process is a single-process target of its own (TGhostscriptPart, with
 * -dSAFER, its private temporary folder, its end check) and gets the document's header, its
 * pages and the trailer, told apart by the writer's marks (BeginPage, BeginTrailer).
 *
 * Who gets which part is the router's (TGhostscriptPageRouter), the feeding of each process a
 * TGhostscriptFeeder's, the merge of PDF parts and the target file a TPdfMergeStage's.
 *
 * The writer never waits for a process. Each process has a thread that feeds its pipe from a
 * queue: the job's own lines (written into a spool file of the process in a private folder,
 * cut free behind what has been fed) and the EPS files' ranges, which stay in their files
 * (the queue holds a duplicate of the job's descriptor) so that the writer copies nothing and
 * the copying is shared among the threads. Beyond a budget of descriptors (half of what the
 * process may still open, at most 4096) a range is copied into the spool inside the kernel
 * instead. A pipe of its own for each process, written by the writer, would make it wait for
 * every page's process in turn, and so for the slowest of them; writing every range into the
 * spools makes the writer copy the whole document once more, at the speed of the disk.
 *
 * A range beyond the end of its file fails CopyRange at once, as with a single process; a
 * failed read of a file's disk is found by the thread and fails the writer's next call (or
 * Finish) with the same EReadError.
 *
 * PDF: every process writes its part into the private folder; a thread takes each part into
 * the merge (TPdfMerge) as soon as its process has ended, and Finish writes the merge in the
 * document's order into the target, which is opened, and removed after a failure, as the single
 * process does it. PNG: each process writes its pages under their numbers in the document
 * directly.
 *
 * A failure of one process stops the others and fails the target with that process's reason;
 * a cancel ends every process; either removes every file the target made. Opening starts the
 * first process and throws as OpenGhostscriptSink does.
 */
std::unique_ptr<TByteSink> OpenParallelGhostscriptSink(const TGhostscriptTarget& Target);
