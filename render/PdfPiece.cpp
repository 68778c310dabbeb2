#include "render/PdfPiece.h"

#include "render/EpsOutput.h"
#include "render/FallbackResolution.h"
#include "render/InputFile.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <memory>

namespace {

struct TGObjectFree
{
    void operator()(gpointer Object) const { g_object_unref(Object); }
};

template <typename T> using TGObject = std::unique_ptr<T, TGObjectFree>;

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
    g_bytes_unref(bytes);
    if (!document) {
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
    if (!(width > 0.0) || !(height > 0.0))
        return TRenderResult::Failure("Die erste Seite der PDF-Datei hat keine Größe.");

    TEpsOutput out(Fd, width, height);
    cairo_surface_t* surface = out.CreateSurface();
    const double resolution = FallbackResolution(std::max(width, height), CellSide);
    cairo_surface_set_fallback_resolution(surface, resolution, resolution);
    cairo_t* cr = cairo_create(surface);
    // Printing: what a printed page shows (annotations meant for print), no screen-only marks.
    poppler_page_render_for_printing(page.get(), cr);
    cairo_show_page(cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (!out.Finish())
        return TRenderResult::Failure(
            "Die Ausgabe lässt sich nicht schreiben: " + out.ErrorString());
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
        return TRenderResult::Failure(std::string("Die Seite lässt sich nicht zeichnen: ")
            + cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished));
    return TRenderResult::Success();
}
