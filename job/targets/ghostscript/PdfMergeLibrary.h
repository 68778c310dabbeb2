#pragma once

#include <string>

/**
 * Where TPdfMerge (job/targets/ghostscript/PdfMerge.h) finds mosaikor-pdfmerge.so, the module that
 * merges with libqpdf: beside the running program (the build tree), else in lib/mosaikor/ beside
 * the program's bin/ (what is installed: /usr/bin/mosaikor-cli and
 * /usr/lib/mosaikor/mosaikor-pdfmerge.so). The module is loaded on the first merge, once for
 * each path, and stays loaded. Tests, whose programs lie elsewhere, name the built module; a
 * path told holds for the merges that follow.
 */
std::string PdfMergeModule();
void SetPdfMergeModule(const std::string& Path);
