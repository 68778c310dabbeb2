/*
 * Maps a PDF file, opens it with poppler, and hands its first page to DrawEpsPage as a drawing
 * callback. Each step that fails ends the work with its own reason, and before DrawEpsPage is
 * called nothing has been written to Fd.
 */
#include "render/PdfPiece.h"

#include "render/EpsPage.h"
#include "render/InputFile.h"

#include <cairo.h>
#include <poppler.h>

#include <memory>

namespace {

// Lets unique_ptr release GLib objects by dropping one reference; it is not called for a null
// pointer, which g_object_unref does not accept.
struct TGObjectFree
{
    void operator()(gpointer Object) const { g_object_unref(Object); }
};

template <typename T> using TGObject = std::unique_ptr<T, TGObjectFree>;

// Encryption gets its own text, as the user can act on it; Error may be null, and then the general
// text ends with a full stop.
std::string DocumentFailure(const GError* Error)
{
    if (Error != nullptr && Error->domain == POPPLER_ERROR
        && Error->code == POPPLER_ERROR_ENCRYPTED)
        return "Die PDF-Datei ist verschlüsselt und lässt sich nur mit einem Passwort öffnen.";
    return "Keine lesbare PDF-Datei"
        + (Error != nullptr && Error->message != nullptr ? std::string(": ") + Error->message
                                                         : std::string("."));
}

} // namespace

TRenderResult RenderPdfPiece(const std::string& Path, double CellSide, int Fd)
{
    const TInputFile input(Path);
    if (input.Mapped() == nullptr)
        return TRenderResult::Failure(input.Reason());
    GError* error = nullptr;
    GBytes* bytes = g_mapped_file_get_bytes(input.Mapped());
    TGObject<PopplerDocument> document(poppler_document_new_from_bytes(bytes, nullptr, &error));
    // Drops only this function's reference; the document holds its own for as long as it reads.
    g_bytes_unref(bytes);
    if (!document) {
        // The text is copied before g_clear_error frees the message.
        const std::string reason = DocumentFailure(error);
        g_clear_error(&error);
        return TRenderResult::Failure(reason);
    }
    if (poppler_document_get_n_pages(document.get()) < 1)
        return TRenderResult::Failure("Die PDF-Datei hat keine Seite.");
    TGObject<PopplerPage> page(poppler_document_get_page(document.get(), 0));
    if (!page)
        return TRenderResult::Failure("Die erste Seite der PDF-Datei lässt sich nicht lesen.");

    // The CropBox, turned as /Rotate says: poppler's size and its drawing both take the page's
    // rotation into account.
    double width = 0.0;
    double height = 0.0;
    poppler_page_get_size(page.get(), &width, &height);
    // Written as a negation so that NaN is refused too.
    if (!(width > 0.0) || !(height > 0.0))
        return TRenderResult::Failure("Die erste Seite der PDF-Datei hat keine Größe.");

    // The callback may capture page by reference because DrawEpsPage calls it before returning. It
    // reports no failure itself; drawing errors show in cairo's status.
    return DrawEpsPage(Fd, width, height, CellSide,
        "Die Seite lässt sich nicht zeichnen: ", [&](cairo_t* cr) -> std::optional<std::string> {
            // Printing: what a printed page shows (annotations meant for print), no screen-only
            // marks.
            poppler_page_render_for_printing(page.get(), cr);
            return std::nullopt;
        });
}
