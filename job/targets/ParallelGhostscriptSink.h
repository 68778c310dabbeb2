#pragma once

#include "job/targets/GhostscriptSink.h"

#include <memory>

/**
 * The Ghostscript target of OpenGhostscriptSink with its pages shared among several processes:
 * Target.Processes of them (0: one per core), page k of the document going to process
 * k mod Processes, and never more processes than the document has pages (process k starts
 * with page k). Each process is a single-process target of its own (TGhostscriptPart, with
 * -dSAFER, its private temporary folder, its end check) and gets the document's header, its
 * pages and the trailer, told apart by the writer's marks (BeginPage, BeginTrailer).
 *
 * The writer never waits for a process: each process's share goes into a spool file of its
 * own in a private folder (the EPS files' bytes copied inside the kernel), from which a
 * thread of the process feeds its pipe and which is cut free behind what it has fed. A pipe
 * of its own for each process would make the writer wait for every page's process in turn,
 * and so for the slowest of them.
 *
 * PDF: every process writes its part into the private folder; Finish merges them in the
 * document's order (MergePdfParts) into the target, which is opened, and removed after a
 * failure, as the single process does it. PNG: each process writes its pages under their
 * numbers in the document directly.
 *
 * A failure of one process stops the others and fails the target with that process's reason;
 * a cancel ends every process; either removes every file the target made. Opening starts the
 * first process and throws as OpenGhostscriptSink does.
 */
std::unique_ptr<TByteSink> OpenParallelGhostscriptSink(const TGhostscriptTarget& Target);
