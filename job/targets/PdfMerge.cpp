// mosaikor-pdfmerge.so: the merge of PDF parts with libqpdf, behind a plain C entry.
#include "job/targets/PdfMergeModule.h"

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

// Raised inside qpdf's writer when Put refused the bytes, to end the write there.
struct TPutRefused
{
};

// qpdf's output pipeline into Put, in blocks: the writer hands over most of the file a few
// bytes at a time (a token, a space), which were a system call each.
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
        const char* bytes = reinterpret_cast<const char*>(Data);
        if (FBlock.size() + Size > BlockSize)
            Flush();
        if (Size >= BlockSize)
            Put(bytes, Size);
        else
            FBlock.append(bytes, Size);
    }

    void finish() override { Flush(); }

    // What is held goes to Put.
    void Flush()
    {
        if (FBlock.empty())
            return;
        Put(FBlock.data(), FBlock.size());
        FBlock.clear();
    }

private:
    static constexpr std::size_t BlockSize = 64 * 1024;

    void Put(const char* Data, std::size_t Size)
    {
        if (Size > 0 && !FPut(Data, Size))
            throw TPutRefused();
    }

    const std::function<bool(const char*, std::size_t)>& FPut;
    std::string FBlock;
};

bool MergeParts(const std::vector<std::string>& Parts, int Pages,
    const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason)
{
    Reason.clear();
    const std::string failure = "PDF-Teile lassen sich nicht zusammenfügen: ";
    if (Parts.empty()) {
        Reason = failure + "keine Teile";
        return false;
    }
    try {
        std::vector<std::unique_ptr<QPDF>> parts;
        std::vector<std::vector<QPDFPageObjectHelper>> partPages;
        for (const std::string& path : Parts) {
            auto part = std::make_unique<QPDF>();
            part->setSuppressWarnings(true);
            part->processFile(path.c_str());
            partPages.push_back(QPDFPageDocumentHelper(*part).getAllPages());
            parts.push_back(std::move(part));
        }
        const std::size_t count = Parts.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t share = (static_cast<std::size_t>(Pages) + count - 1 - k) / count;
            if (partPages[k].size() != share) {
                Reason = failure + "Teil " + std::to_string(k + 1) + " hat "
                    + std::to_string(partPages[k].size()) + " statt " + std::to_string(share)
                    + " Seiten";
                return false;
            }
        }

        QPDF merged;
        merged.emptyPDF();
        QPDFPageDocumentHelper mergedPages(merged);
        for (int page = 0; page < Pages; ++page) {
            const std::size_t k = static_cast<std::size_t>(page) % count;
            const std::size_t index = static_cast<std::size_t>(page) / count;
            // A page of another file is copied with all it uses (its fonts among them).
            mergedPages.addPage(partPages[k][index], false);
        }
        // The document information and the metadata are the same in every part: they come from
        // the document's header, which every part got.
        QPDFObjectHandle info = parts[0]->getTrailer().getKey("/Info");
        if (info.isIndirect())
            merged.getTrailer().replaceKey("/Info", merged.copyForeignObject(info));
        QPDFObjectHandle metadata = parts[0]->getRoot().getKey("/Metadata");
        if (metadata.isIndirect())
            merged.getRoot().replaceKey("/Metadata", merged.copyForeignObject(metadata));

        TPutPipeline out(Put);
        QPDFWriter writer(merged);
        writer.setOutputPipeline(&out);
        writer.write();
        out.Flush();
        return true;
    } catch (const TPutRefused&) {
        return false;
    } catch (const std::exception& error) {
        Reason = failure + error.what();
        return false;
    }
}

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

} // namespace

extern "C" int MosaikorMergePdfParts(const char* const* Parts, size_t PartCount, int Pages,
    TMosaikorPdfPut Put, void* PutContext, char* Reason, size_t ReasonSize)
{
    std::string reason;
    bool merged = false;
    try {
        const std::vector<std::string> parts(Parts, Parts + PartCount);
        const std::function<bool(const char*, std::size_t)> put =
            [Put, PutContext](
                const char* Data, std::size_t Size) { return Put(PutContext, Data, Size) != 0; };
        merged = MergeParts(parts, Pages, put, reason);
    } catch (const std::exception& error) {
        reason = std::string("PDF-Teile lassen sich nicht zusammenfügen: ") + error.what();
    }
    CopyReason(reason, Reason, ReasonSize);
    return merged ? 1 : 0;
}
