#include "TQRPDFDocumentFilter.h"

#include "AnsiText.h"
#include "CcittGroup4.h"
#include "Deflate.h"
#include "OutputFile.h"
#include "PdfObjectWriter.h"
#include "PdfPageContent.h"
#include "PdfTextImage.h"
#include "ThreadScratch.h"
#include "WayOut.h"
#include "WorkerPool.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tavelo;
using namespace tavelo::report;
using namespace tavelo::report::pdf;

namespace {

constexpr const char* kProducer = "OrcamentoTavelo";

// Pages whose pictures are being drawn ahead of the writer, per drawing thread.
constexpr std::size_t kPagesAheadPerThread = 2;

// A picture is drawn and coded in bands of rows, each on whichever thread is free; the bands are
// fixed, so the bytes do not depend on the threads. Each band draws the row above it too, the
// row its first row is coded against, so the bands join into one Group 4 stream.
constexpr int kBandRows = 240;

struct PendingImage {
    int width = 0, height = 0;
    std::vector<WorkerPool::Result<Group4Piece>> bands;
};

// Coded from the rows' changes as the drawing gives them: the bits are never packed and read back.
Group4Piece CodeBand(const TextBlock& block, int top, bool last) {
    const int above = top > 0 ? 1 : 0;
    Group4Rows& band = ThreadScratch<Group4Rows>();
    RenderTextImageChanges(block, top - above, kBandRows + above, band);
    return EncodeGroup4(band, above > 0, last);
}

// A page with all but its pictures ready: the box and the content are settled in AddPage, and only
// the bands are still awaited.
struct PendingPage {
    int mediaWidth = 0, mediaHeight = 0;
    std::string content;  // deflated
    std::vector<PendingImage> images;
};

// Bytes 0xA1 to 0xFF and ASCII mean the same in PDFDocEncoding as in Windows-1252; anything
// else makes the text UTF-16 with a byte-order mark.
std::string TextString(const std::string& ansi) {
    bool plain = true;
    for (const char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 0x80 && b <= 0xA0) || b == 0x7F) plain = false;
    }
    // Plain text stays one byte a character. A single byte outside the shared range sends the
    // whole string to UTF-16, as the two encodings cannot be mixed in one string.
    if (plain) return Literal(ansi);
    std::string utf16 = "\xFE\xFF";
    for (const char c : ansi) {
        const char32_t u = tavelo::AnsiToUnicode(static_cast<unsigned char>(c));
        // High byte first, as the mark FE FF announces: U+20AC becomes 20 AC. One unit a character
        // is enough, since Windows-1252 holds nothing above U+FFFF.
        utf16 += static_cast<char>((u >> 8) & 0xFF);
        utf16 += static_cast<char>(u & 0xFF);
    }
    return Literal(utf16);
}

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

struct TQRPDFDocumentFilter::Impl {
    std::string path;
    std::string title;
    std::optional<DateTime> date;
    int threads = 0;

    // True while an output is under way. AddPage and Finish demand it, and Abort does nothing
    // without it.
    bool started = false;
    bool finished = false;
    std::unique_ptr<OutputFile> file;
    MemorySink memory;
    std::unique_ptr<ObjectWriter> writer;
    std::unique_ptr<WorkerPool> pool;
    // From Start to the end of the output: the pool and the file are stopped on any way out.
    std::optional<WayOutGuard> wayOut;
    bool drawnHere = false;  // a band drawn on the calling thread in this output
    FontResources fonts;
    // Pages not yet written, the oldest in front.
    std::deque<PendingPage> pending;
    // Object numbers of the pages already written, in page order. They become the page tree's
    // Kids, and PageCount counts them, so pages still queued are not included.
    std::vector<int> pageObjects;
    // Object numbers reserved in Start; the objects themselves are written in Finish.
    int catalog = 0, pages = 0, info = 0, fontDict = 0;
    DateTime created;
    // Tenths of a millimetre, A4 until Start is given a positive size.
    double paperWidth = 2100, paperHeight = 2970;

    void WriteOldest();
    void WriteFonts();
    void Reset() noexcept;
};

void TQRPDFDocumentFilter::Impl::Reset() noexcept {
    wayOut.reset();
    pending.clear();  // the pool drops or finishes the pictures; their results go unread
    pool.reset();
    writer.reset();
    if (file) file->Abandon();
    file.reset();
    fonts = FontResources();
    pageObjects.clear();
    started = false;
}

void TQRPDFDocumentFilter::Impl::WriteOldest() {
    PendingPage page = std::move(pending.front());
    pending.pop_front();

    Dictionary xobjects;
    for (std::size_t i = 0; i < page.images.size(); ++i) {
        PendingImage& image = page.images[i];
        std::vector<Group4Piece> bands;
        for (WorkerPool::Result<Group4Piece>& band : image.bands) bands.push_back(pool->Await(band));
        const std::string data = JoinGroup4Pieces(bands);
        const int number = writer->NewObject();
        // A stencil painted in the text's colour: only the ink covers the page. Group 4 codes
        // text pictures in two thirds of Flate's bytes, in a third of its time.
        writer->WriteStream(
            number,
            Dictionary()
                .Name("Type", "XObject")
                .Name("Subtype", "Image")
                .Int("Width", image.width)
                .Int("Height", image.height)
                .Bool("ImageMask", true)
                .Int("BitsPerComponent", 1)
                .Name("Filter", "CCITTFaxDecode")
                .Value("DecodeParms", Dictionary().Int("K", -1).Int("Columns", image.width).Int("Rows", image.height)),
            data);
        xobjects.Ref("Im" + std::to_string(i + 1), number);
    }

    const int contents = writer->NewObject();
    writer->WriteStream(contents, Dictionary().Name("Filter", "FlateDecode"), page.content);

    std::string mediaBox = "[0 0 ";
    AppendInt(mediaBox, page.mediaWidth);
    mediaBox += ' ';
    AppendInt(mediaBox, page.mediaHeight);
    mediaBox += ']';
    Dictionary resources;
    resources.Ref("Font", fontDict);
    if (!page.images.empty()) resources.Value("XObject", xobjects);
    resources.Value("ProcSet", page.images.empty() ? "[/PDF /Text]" : "[/PDF /Text /ImageB]");
    const int number = writer->NewObject();
    writer->WriteObject(number, Dictionary()
                                    .Name("Type", "Page")
                                    .Ref("Parent", pages)
                                    .Value("MediaBox", mediaBox)
                                    .Value("Resources", resources)
                                    .Ref("Contents", contents)
                                    .Text());
    pageObjects.push_back(number);
}

// Must run after the last AddPage, when the list of fonts can no longer grow. No font program is
// embedded: a reader finds the face by its BaseFont name, or a substitute by the descriptor, and
// takes the advances from Widths.
void TQRPDFDocumentFilter::Impl::WriteFonts() {
    Dictionary byName;
    for (const FontResources::Entry& font : fonts.Entries()) {
        const FontMetrics& m = *font.metrics;
        std::string bbox = "[";
        for (int i = 0; i < 4; ++i) {
            AppendInt(bbox, m.bbox[i]);
            bbox += i < 3 ? " " : "]";
        }
        const int descriptor = writer->NewObject();
        writer->WriteObject(descriptor, Dictionary()
                                            .Name("Type", "FontDescriptor")
                                            .Name("FontName", m.baseFont)
                                            .Int("Flags", m.flags)
                                            .Value("FontBBox", bbox)
                                            .Real("ItalicAngle", m.italicAngle, 2)
                                            .Int("Ascent", m.ascent)
                                            .Int("Descent", m.descent)
                                            .Int("CapHeight", m.capHeight)
                                            .Int("StemV", m.stemV)
                                            .Text());

        std::string widths = "[";
        // One width for each code from FirstChar to LastChar, 224 in all, 16 to a line: the first
        // break follows code 47, where 47 - 31 is 16.
        for (int c = 32; c <= 255; ++c) {
            AppendInt(widths, m.widths[static_cast<std::size_t>(c)]);
            widths += (c - 31) % 16 == 0 ? '\n' : ' ';
        }
        widths += ']';
        const int number = writer->NewObject();
        writer->WriteObject(number, Dictionary()
                                        .Name("Type", "Font")
                                        .Name("Subtype", "TrueType")
                                        .Name("BaseFont", m.baseFont)
                                        .Int("FirstChar", 32)
                                        .Int("LastChar", 255)
                                        .Value("Widths", widths)
                                        .Name("Encoding", "WinAnsiEncoding")
                                        .Ref("FontDescriptor", descriptor)
                                        .Text());
        // The name is the one the pages' content streams select the font by, such as F1.
        byName.Ref(font.name, number);
    }
    writer->WriteObject(fontDict, byName.Text());
}

TQRPDFDocumentFilter::TQRPDFDocumentFilter(std::string path) : d_(std::make_unique<Impl>()) {
    d_->path = std::move(path);
}

// An output that was started but not finished is abandoned.
TQRPDFDocumentFilter::~TQRPDFDocumentFilter() { Abort(); }

void TQRPDFDocumentFilter::SetDocumentTitle(const std::string& title) { d_->title = title; }
void TQRPDFDocumentFilter::SetCreationDate(const DateTime& date) { d_->date = date; }
void TQRPDFDocumentFilter::SetWorkerThreads(int threads) { d_->threads = threads; }
const std::string& TQRPDFDocumentFilter::Path() const { return d_->path; }
int TQRPDFDocumentFilter::PageCount() const { return static_cast<int>(d_->pageObjects.size()); }
const std::string& TQRPDFDocumentFilter::MemoryOutput() const { return d_->memory.Data(); }

// Starting again in the middle of an output abandons that one first.
void TQRPDFDocumentFilter::Start(double paperWidthTenths, double paperHeightTenths, const ReportFont&) {
    Abort();
    Impl& d = *d_;
    if (paperWidthTenths > 0 && paperHeightTenths > 0) {
        d.paperWidth = paperWidthTenths;
        d.paperHeight = paperHeightTenths;
    }
    d.finished = false;
    d.memory = MemorySink();
    // Without a path the document is collected in memory, to be read through MemoryOutput.
    ByteSink* sink = &d.memory;
    if (!d.path.empty()) {
        d.file = std::make_unique<OutputFile>(d.path);
        sink = d.file.get();
    }
    // Taken once, at the start. Without a set date the clock decides, so two exports of one report
    // differ in their bytes.
    d.created = d.date ? *d.date : LocalNow();
    d.writer = std::make_unique<ObjectWriter>(*sink);
    d.pool = std::make_unique<WorkerPool>(d.threads > 0 ? d.threads : WorkerPool::DefaultThreads());
    d.wayOut.emplace([&d] { d.Reset(); });
    d.drawnHere = false;
    // Set before the first write, because Abort cleans up only a started output and the handler
    // below relies on it.
    d.started = true;
    try {
        d.writer->WriteHeader();
        // Fixed numbers for the objects written last, so pages can refer to them.
        d.catalog = d.writer->NewObject();
        d.pages = d.writer->NewObject();
        d.info = d.writer->NewObject();
        d.fontDict = d.writer->NewObject();
    } catch (...) {
        Abort();
        throw;
    }
}

void TQRPDFDocumentFilter::AddPage(const Page& page) {
    Impl& d = *d_;
    if (!d.started) throw std::logic_error("PDF filter: AddPage before Start");
    PageContent content = BuildPageContent(page, d.fonts);
    PendingPage pending;
    // A page without a size of its own is on the report's paper.
    const bool sized = PaperPoints(page.widthTenths) > 0 && PaperPoints(page.heightTenths) > 0;
    pending.mediaWidth = PaperPoints(sized ? page.widthTenths : d.paperWidth);
    pending.mediaHeight = PaperPoints(sized ? page.heightTenths : d.paperHeight);
    pending.content = Deflate(content.stream);
    for (const TextBlock* block : content.images) {
        const ImageSize size = TextImageSize(*block);
        PendingImage& image = pending.images.emplace_back();
        image.width = size.width;
        image.height = size.height;
        const auto shared = std::make_shared<const TextBlock>(*block);
        for (int top = 0; top < size.height; top += kBandRows) {
            const bool last = top + kBandRows >= size.height;
            if (!d.drawnHere) {
                // The export's first band is drawn here, so the painting's static objects exist
                // before the threads draw, and exit() stops the threads before it destroys them.
                image.bands.push_back(WorkerPool::Finished(CodeBand(*shared, top, last)));
                LeaveBeforeStaticsMadeUntilNow();
                d.drawnHere = true;
                continue;
            }
            image.bands.push_back(d.pool->Run([shared, top, last] { return CodeBand(*shared, top, last); }));
        }
    }
    d.pending.push_back(std::move(pending));
    const std::size_t ahead =
        kPagesAheadPerThread * static_cast<std::size_t>(d.threads > 0 ? d.threads : WorkerPool::DefaultThreads());
    while (d.pending.size() > ahead) d.WriteOldest();
}

void TQRPDFDocumentFilter::Finish() {
    Impl& d = *d_;
    if (!d.started) throw std::logic_error("PDF filter: Finish before Start");
    while (!d.pending.empty()) d.WriteOldest();
    // Every band has been awaited by now, so the threads have nothing left to do.
    d.pool.reset();
    d.WriteFonts();

    std::string kids = "[";
    for (std::size_t i = 0; i < d.pageObjects.size(); ++i) {
        // Ten references to a line; to PDF a line break separates them as well as a blank does.
        if (i > 0) kids += i % 10 == 0 ? '\n' : ' ';
        kids += Ref(d.pageObjects[i]);
    }
    kids += ']';
    // The tree is flat: every page is a direct child of this one node, the Parent each page
    // already names.
    d.writer->WriteObject(
        d.pages, Dictionary().Name("Type", "Pages").Value("Kids", kids).Int("Count", std::ssize(d.pageObjects)).Text());
    d.writer->WriteObject(d.catalog, Dictionary().Name("Type", "Catalog").Ref("Pages", d.pages).Text());
    d.writer->WriteObject(d.info, Dictionary()
                                      .Value("Producer", Literal(kProducer))
                                      .Value("Title", TextString(d.title))
                                      .Value("CreationDate", Literal(DateString(d.created)))
                                      .Text());
    d.writer->WriteTrailer(d.catalog, d.info);
    // Committed only once the trailer is written. If anything before this throws, the output still
    // counts as started, and Abort or the destructor abandons the file.
    if (d.file) d.file->Commit();
    d.file.reset();
    d.writer.reset();
    d.started = false;
    d.finished = true;
    // Released last, so the guard covers the output until the file is committed.
    d.wayOut.reset();
}

// May be called at any time: before Start or after Finish it does nothing, so a finished file
// stays. The test of d_ covers a filter whose state has been moved away.
void TQRPDFDocumentFilter::Abort() noexcept {
    if (d_ && d_->started) d_->Reset();
}
