// Built into every test program: the programs lie in the build's tests/ folder, not beside the
// module that merges PDF parts, so they name the built one before any test runs. A test that
// wants another module tells its own.
#include "job/targets/ghostscript/PdfMergeLibrary.h"

namespace {

[[maybe_unused]] const bool Told = [] {
    SetPdfMergeModule(MOSAIKOR_PDF_MERGE);
    return true;
}();

} // namespace
