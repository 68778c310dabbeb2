/*
 * Streams the EPS that cairo produces to a file descriptor and rewrites its header comments on the
 * way. cairo hands its bytes to WriteCallback, which passes them to Write, where they gather in
 * FHeader until the %%EndComments line is complete. FlushHeader then drops the date line and puts
 * the given size in place of cairo's boxes; later bytes go straight to WriteRaw. Finish belongs
 * after the surface is finished, since cairo may still write until then.
 */
#include "render/EpsOutput.h"

#include <cairo-ps.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace {

constexpr std::string_view EndComments = "%%EndComments";

// cairo dates every PostScript file with the moment it was made; a piece carries no such date,
// so that the same file gives the same piece, and the same sheet, whenever it is rendered.
bool IsDateLine(std::string_view Line) { return Line.starts_with("%%CreationDate:"); }

bool IsBoxLine(std::string_view Line)
{
    return Line.starts_with("%%BoundingBox:") || Line.starts_with("%%HiResBoundingBox:")
        || Line.starts_with("%%PageBoundingBox:");
}

std::string Points(double Value)
{
    char text[64];
    // Three decimals in the C form, whatever the locale: PostScript wants "." as separator.
    const long long thousandths = std::llround(Value * 1000.0);
    // The remainder is padded to three digits: 0.04 becomes 40 thousandths and prints as "0.040",
    // not "0.40".
    std::snprintf(
        text, sizeof text, "%lld.%03lld", thousandths / 1000, std::llabs(thousandths % 1000));
    return text;
}

} // namespace

TEpsOutput::TEpsOutput(int Fd, double Width, double Height)
    : FFd(Fd)
    , FWidth(Width)
    , FHeight(Height)
{
}

cairo_surface_t* TEpsOutput::CreateSurface()
{
    cairo_surface_t* surface =
        cairo_ps_surface_create_for_stream(&TEpsOutput::WriteCallback, this, FWidth, FHeight);
    cairo_ps_surface_set_eps(surface, 1);
    return surface;
}

cairo_status_t TEpsOutput::WriteCallback(void* Closure, const unsigned char* Data, unsigned Length)
{
    return static_cast<TEpsOutput*>(Closure)->Write(Data, Length) ? CAIRO_STATUS_SUCCESS
                                                                  : CAIRO_STATUS_WRITE_ERROR;
}

bool TEpsOutput::Write(const unsigned char* Data, std::size_t Length)
{
    if (FHeaderDone)
        return WriteRaw(reinterpret_cast<const char*>(Data), Length);
    FHeader.append(reinterpret_cast<const char*>(Data), Length);
    const std::size_t end = FHeader.find(EndComments);
    // The marker may arrive split over two calls, so the whole gathered text is searched, and its
    // newline must be there too before the header can be cut off.
    if (end == std::string::npos || FHeader.find('\n', end) == std::string::npos)
        return true;
    return FlushHeader();
}

bool TEpsOutput::FlushHeader()
{
    FHeaderDone = true;
    const std::size_t end = FHeader.find(EndComments);
    const std::size_t headerEnd =
        end == std::string::npos ? FHeader.size() : FHeader.find('\n', end) + 1;
    std::string out;
    bool boxWritten = false;
    std::size_t start = 0;
    while (start < headerEnd) {
        std::size_t lineEnd = FHeader.find('\n', start);
        lineEnd = lineEnd == std::string::npos || lineEnd >= headerEnd ? headerEnd : lineEnd + 1;
        const std::string_view line(FHeader.data() + start, lineEnd - start);
        if (IsBoxLine(line)) {
            if (!boxWritten) {
                // Rounded up so that the integer box still holds the whole drawing: a width of
                // 595.276 gives 596 here and 595.276 in the line below.
                out += "%%BoundingBox: 0 0 "
                    + std::to_string(static_cast<long long>(std::ceil(FWidth))) + " "
                    + std::to_string(static_cast<long long>(std::ceil(FHeight))) + "\n";
                out += "%%HiResBoundingBox: 0 0 " + Points(FWidth) + " " + Points(FHeight) + "\n";
                boxWritten = true;
            }
        } else if (!IsDateLine(line)) {
            out.append(line);
        }
        start = lineEnd;
    }
    // What came in behind the header in the same call goes out unchanged.
    out.append(FHeader, headerEnd, std::string::npos);
    FHeader.clear();
    FHeader.shrink_to_fit();
    return WriteRaw(out.data(), out.size());
}

bool TEpsOutput::WriteRaw(const char* Data, std::size_t Length)
{
    // write may take only part of the data, so the loop goes on behind the bytes it took.
    while (Length > 0) {
        const ssize_t written = ::write(FFd, Data, Length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            FErrorString = std::strerror(errno);
            return false;
        }
        Data += written;
        Length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TEpsOutput::Finish()
{
    // Output that ended without a complete header is still held in FHeader and goes out here.
    if (!FHeaderDone && !FlushHeader())
        return false;
    // FErrorString keeps an earlier failed write, so it is reported here too.
    return FErrorString.empty();
}
