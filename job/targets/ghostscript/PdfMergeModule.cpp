// mosaikor-pdfmerge.so: the merge of PDF parts with libqpdf, behind plain C entries.
#include "job/targets/ghostscript/PdfMergeModule.h"

// qpdf's own smart pointers are std::shared_ptr here; its old PointerHolder is not used.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// qpdf's output pipeline into Put, in blocks: the writer hands over most of the file a few
// bytes at a time (a token, a space), which were a system call each.
// It never throws: qpdf finishes its pipelines, and so writes into this one, from destructors,
// where an exception ends the program. Once Put has refused, the rest is let go, and the write
// is a failure when it returns.
class TPutPipeline : public Pipeline
{
public:
    explicit TPutPipeline(const std::function<bool(const char*, std::size_t)>& Put)
        : Pipeline("mosaikor-ausgabe", nullptr)
        , FPut(Put)
    {
        FBlock.reserve(BlockSize);
    }

    void write(unsigned char const* Data, size_t Size) override
    {
        if (FRefused)
            return;
        const char* bytes = reinterpret_cast<const char*>(Data);
        if (FBlock.size() + Size > BlockSize)
            Flush();
        if (Size >= BlockSize)
            Put(bytes, Size);
        else
            FBlock.append(bytes, Size);
    }

    void finish() override { Flush(); }

    bool Refused() const { return FRefused; }

    // What is held goes to Put.
    void Flush() noexcept
    {
        if (FBlock.empty())
            return;
        Put(FBlock.data(), FBlock.size());
        FBlock.clear();
    }

private:
    static constexpr std::size_t BlockSize = 64 * 1024;

    void Put(const char* Data, std::size_t Size) noexcept
    {
        if (FRefused || Size == 0)
            return;
        try {
            FRefused = !FPut(Data, Size);
        } catch (...) {
            FRefused = true;
        }
    }

    const std::function<bool(const char*, std::size_t)>& FPut;
    std::string FBlock;
    bool FRefused = false;
};

const char* const Failure = "PDF-Teile lassen sich nicht zusammenfügen: ";

} // namespace

struct MosaikorPdfMerge
{
    struct TPart
    {
        std::unique_ptr<QPDF> File;
        // Its pages, copied into Merged; their contents are read from File when written.
        std::vector<QPDFObjectHandle> Pages;
    };

    MosaikorPdfMerge() { Merged.emptyPDF(); }

    bool TakePart(std::size_t Index, const std::string& Path, std::string& Reason)
    {
        if (Index < Parts.size() && Parts[Index].File) {
            Reason = Failure + std::string("Teil ") + std::to_string(Index + 1) + " kam zweimal";
            return false;
        }
        TPart part;
        part.File = std::make_unique<QPDF>();
        part.File->setSuppressWarnings(true);
        part.File->processFile(Path.c_str());
        // What a page inherits from the page tree goes with it, as when a page of another file
        // is added.
        part.File->pushInheritedAttributesToPage();
        // A page of another file is copied with all it uses (its fonts among them).
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*part.File).getAllPages())
            part.Pages.push_back(Merged.copyForeignObject(page.getObjectHandle()));
        if (Parts.size() <= Index)
            Parts.resize(Index + 1);
        Parts[Index] = std::move(part);
        return true;
    }

    bool Write(std::size_t PartCount, int Pages,
        const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason)
    {
        if (PartCount == 0) {
            Reason = std::string(Failure) + "keine Teile";
            return false;
        }
        for (std::size_t k = 0; k < PartCount; ++k) {
            const std::size_t share =
                (static_cast<std::size_t>(Pages) + PartCount - 1 - k) / PartCount;
            if (k >= Parts.size() || !Parts[k].File) {
                Reason = Failure + std::string("Teil ") + std::to_string(k + 1) + " fehlt";
                return false;
            }
            if (Parts[k].Pages.size() != share) {
                Reason = Failure + std::string("Teil ") + std::to_string(k + 1) + " hat "
                    + std::to_string(Parts[k].Pages.size()) + " statt " + std::to_string(share)
                    + " Seiten";
                return false;
            }
        }
        QPDFPageDocumentHelper mergedPages(Merged);
        for (int page = 0; page < Pages; ++page) {
            const std::size_t k = static_cast<std::size_t>(page) % PartCount;
            const std::size_t index = static_cast<std::size_t>(page) / PartCount;
            mergedPages.addPage(QPDFPageObjectHelper(Parts[k].Pages[index]), false);
        }
        // The document information and the metadata are the same in every part: they come from
        // the document's header, which every part got.
        QPDF& first = *Parts[0].File;
        QPDFObjectHandle info = first.getTrailer().getKey("/Info");
        if (info.isIndirect())
            Merged.getTrailer().replaceKey("/Info", Merged.copyForeignObject(info));
        QPDFObjectHandle metadata = first.getRoot().getKey("/Metadata");
        if (metadata.isIndirect())
            Merged.getRoot().replaceKey("/Metadata", Merged.copyForeignObject(metadata));

        TPutPipeline out(Put);
        QPDFWriter writer(Merged);
        writer.setOutputPipeline(&out);
        writer.write();
        out.Flush();
        return !out.Refused();
    }

    QPDF Merged;
    std::vector<TPart> Parts;
};

namespace {

// Reason into Out, cut before a character that would not fit whole.
void CopyReason(const std::string& Reason, char* Out, std::size_t Size)
{
    if (Size == 0)
        return;
    std::size_t length = Reason.size() < Size - 1 ? Reason.size() : Size - 1;
    if (length < Reason.size()) {
        while (length > 0 && (static_cast<unsigned char>(Reason[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(Out, Reason.data(), length);
    Out[length] = '\0';
}

// Runs Step, turning what it throws into a reason: nothing may cross the C interface.
template <typename TStep> int Guarded(TStep&& Step, char* Reason, std::size_t ReasonSize)
{
    std::string reason;
    bool done = false;
    try {
        done = Step(reason);
    } catch (const std::exception& error) {
        reason = Failure + std::string(error.what());
    } catch (...) {
        reason = Failure + std::string("unbekannter Fehler");
    }
    CopyReason(done ? std::string() : reason, Reason, ReasonSize);
    return done ? 1 : 0;
}

} // namespace

extern "C" MosaikorPdfMerge* MosaikorPdfMergeBegin(void)
{
    try {
        return new MosaikorPdfMerge;
    } catch (...) {
        return nullptr;
    }
}

extern "C" int MosaikorPdfMergeTakePart(
    MosaikorPdfMerge* Merge, size_t Index, const char* Path, char* Reason, size_t ReasonSize)
{
    return Guarded([&](std::string& reason) { return Merge->TakePart(Index, Path, reason); },
        Reason, ReasonSize);
}

extern "C" int MosaikorPdfMergeWrite(MosaikorPdfMerge* Merge, size_t PartCount, int Pages,
    TMosaikorPdfPut Put, void* PutContext, char* Reason, size_t ReasonSize)
{
    const std::function<bool(const char*, std::size_t)> put = [Put, PutContext](const char* Data,
                                                                  std::size_t Size) {
        return Put(PutContext, Data, Size) != 0;
    };
    return Guarded([&](std::string& reason) { return Merge->Write(PartCount, Pages, put, reason); },
        Reason, ReasonSize);
}

extern "C" void MosaikorPdfMergeEnd(MosaikorPdfMerge* Merge) { delete Merge; }
