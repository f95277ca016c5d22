// The make job: image -> plane and grid -> two passes over the pixels
// (colours and footprint, then the coded lines) -> a temporary chart file,
// proved against the plug-in by the loading program before it is renamed.
#include <csignal>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include "make/band_source.h"
#include "make/colour_plan.h"
#include "make/control_point_fit.h"
#include "make/footprint.h"
#include "make/grid_choice.h"
#include "make/input_image.h"
#include "make/make_module.h"
#include "make/make_texts.h"
#include "make/output_sink.h"
#include "make/reference_grid.h"
#include "make/scheme_palettes.h"
#include "toolkit/output_file.h"
#include "toolkit/worker_threads.h"
#include "writer/chart_stream.h"

namespace orvik_make {
namespace {

// Number of the last signal taken, 0 while there is none. A handler may do little more than write
// a volatile sig_atomic_t, so the work itself looks at this between bands and does the cleaning
// up.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnSignal(int signal) { g_signal = signal; }

constexpr Rgb kNoDataColour{255, 255, 255};

// A control point this many image pixels off its fit is taken for a
// mistake (a swapped sign, a mistyped minute) unless --force.
constexpr double kResidualBoundPixels = 2.0;

// Only the last extension goes: "/data/harbour.v2.tif" gives "harbour.v2". A dot in first place is
// kept, so ".tif" stays as it is.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// 1:N of a paper chart printed at 254 dpi (a tenth of a millimetre a
// pixel), to three significant figures.
int ScaleFor(double pixel_metres) {
    const double n = pixel_metres / 1e-4;
    if (!(n >= 1)) return 1;
    // A pixel of 1.2345 m gives n = 12345, unit = 10^(4 - 2) = 100 and so 123 * 100 = 12300.
    const double unit = std::pow(10.0, std::floor(std::log10(n)) - 2);
    return static_cast<int>(std::max(1.0, std::round(n / unit) * unit));
}

// Carries one job from start to finish: Make writes the temporary file, Prove compares sampled
// positions with the image, Commit puts the file in place. Prove uses m_source, m_image and
// m_grid, so it needs a Make that succeeded. The signal handlers and g_signal belong to the whole
// process, so only one job should exist at a time.
class ChartMakeJob : public MakeJob {
public:
    // The flag is cleared because an earlier job in the same process may have left it set; the
    // previous handlers are kept for the destructor.
    ChartMakeJob() {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_old_int);
        sigaction(SIGTERM, &action, &m_old_term);
        g_signal = 0;
    }
    // The source goes before the image because it holds a reference to it, and its warped dataset
    // reads from the image's. The old handlers return last, so that a Ctrl-C during the removal of
    // the file does not end the process halfway.
    ~ChartMakeJob() override {
        m_output.Discard();
        m_source.reset();
        m_image.reset();
        sigaction(SIGINT, &m_old_int, nullptr);
        sigaction(SIGTERM, &m_old_term, nullptr);
    }

    bool Make(const MakeRequest& request, MakeSummary* summary, MakeFailure* failure) override;
    std::string TemporaryPath() const override { return m_output.path(); }
    ProofResult Prove(const std::vector<ProofSample>& samples) override;
    bool Commit(MakeFailure* failure) override;
    // The shell's convention for an end by signal: SIGINT (2) gives 130, SIGTERM (15) gives 143; 0
    // means no interrupt.
    int Interrupted() const override { return g_signal ? 128 + g_signal : 0; }

private:
    bool Fail(MakeFailure* failure, const char* text, const std::string& detail, int code = 2) {
        failure->text = text;
        failure->detail = detail;
        failure->exit_code = code;
        return false;
    }
    // True means carry on. After a signal the temporary file is discarded, and the failure carries
    // the signal's exit code in place of the usual 2.
    bool CheckInterrupt(MakeFailure* failure) {
        if (!g_signal) return true;
        m_output.Discard();
        return Fail(failure, kTextInterrupted, "", Interrupted());
    }
    bool OpenOutput(const MakeRequest& request, MakeFailure* failure);
    bool Write(const MakeRequest& request, MakeSummary* summary, MakeFailure* failure);

    struct sigaction m_old_int {}, m_old_term {};
    std::unique_ptr<InputImage> m_image;
    std::optional<ChartGrid> m_grid;
    std::unique_ptr<BandSource> m_source;
    OutputFile m_output;
};

bool ChartMakeJob::OpenOutput(const MakeRequest& request, MakeFailure* failure) {
    std::string detail;
    // The job takes Ctrl-C and SIGTERM itself: it says so and removes the
    // file between bands.
    m_output.LeaveSignalsToCaller();
    if (m_output.Open(request.output, {request.input}, request.force, &detail) == 0) return true;
    switch (m_output.refusal()) {
        case OutputFile::Refusal::kIsFolder: return Fail(failure, kTextOutputIsFolder, request.output);
        case OutputFile::Refusal::kIsInput: return Fail(failure, kTextOutputIsInput, request.output);
        case OutputFile::Refusal::kExists: return Fail(failure, kTextOutputExists, request.output);
        case OutputFile::Refusal::kCannotCreate: return Fail(failure, kTextOutputFolder, detail);
        default: break;
    }
    return Fail(failure, kTextOutputCreate, detail);
}

// Settles the output path, position, control points and projection before the long passes over the
// pixels. On success the file is complete and closed but still has its temporary name; on failure
// an opened file is left to the destructor, unless an interrupt has already discarded it.
bool ChartMakeJob::Make(const MakeRequest& request, MakeSummary* summary, MakeFailure* failure) {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    m_image = InputImage::Open(request, failure);
    if (!m_image) return false;
    // GDAL's block cache would otherwise grow to a twentieth of the
    // machine's memory: a row of the image's blocks, and a little more, is
    // all the maker reads at once.
    {
        int block_x = 0, block_y = 0;
        GDALGetBlockSize(GDALGetRasterBand(m_image->dataset(), 1), &block_x, &block_y);
        // At one byte a sample, 256-row blocks, 20000 columns and 3 bands make 15.36 million
        // bytes; with half as much again and 8 MiB the cache gets about 31.4 million. The product
        // is taken in double, which keeps it from overflowing an int.
        const double row = static_cast<double>(std::max(block_y, 1)) * m_image->width() *
                           GDALGetRasterCount(m_image->dataset());
        GDALSetCacheMax64(static_cast<GIntBig>(8.0 * 1024 * 1024 + 1.5 * row));
    }
    if (!OpenOutput(request, failure)) return false;

    const ImageExtent extent = MeasureExtent(*m_image);
    if (!extent.ok) return Fail(failure, kTextNoPosition, request.input);
    const ChartPlane plane = ChoosePlane(*m_image, extent, request.projection);
    if (m_image->has_control_points()) {
        if (!m_image->UseControlPoints(plane, &summary->residuals))
            return Fail(failure, kTextControlPointsTooFew, "");
        summary->residual_bound_pixels = kResidualBoundPixels;
        for (const ControlPointResidual& r : summary->residuals)
            summary->residuals_over_bound = summary->residuals_over_bound || r.pixels > kResidualBoundPixels;
        // The residuals are already in the summary, so the caller can show them with the refusal.
        // With force the job goes on and residuals_over_bound stays set.
        if (summary->residuals_over_bound && !request.force) return Fail(failure, kTextControlPointsOff, "");
    }
    const GridChoice choice = ChooseGrid(*m_image, plane);
    if (!choice.grid) return Fail(failure, kTextNoPosition, request.input);
    m_grid = choice.grid;
    // BandRows divides by the width, so a grid without columns must not get further.
    if (m_grid->width() < 1 || m_grid->height() < 1)
        return Fail(failure, kTextChartTooLarge, request.input);
    if (plane.projection() == Projection::kMercator) {
        // Tests the outer edges of the first and last rows, half a pixel beyond their centres:
        // -0.5 and 999.5 for 1000 rows. In Mercator latitude depends on y alone, so column 0
        // stands for the whole row. The negated comparison also refuses NaN.
        for (double py : {-0.5, m_grid->height() - 0.5}) {
            double lat = 0, lon = 0;
            m_grid->PixelToPosition(0, py, &lat, &lon);
            if (!(std::fabs(lat) <= kMercatorLatitudeLimit)) return Fail(failure, kTextMercatorPole, "");
        }
    }
    summary->width = m_grid->width();
    summary->height = m_grid->height();
    summary->projection = plane.HeaderName();
    summary->projection_parameter = plane.parameter();
    summary->resampled = !choice.identity;
    m_source.reset(new BandSource(*m_image, *m_grid, choice.identity));
    std::string error;
    if (!m_source->Open(&error)) return Fail(failure, kTextReadFailed, error);
    return Write(request, summary, failure);
}

// Reads the pixels twice because Begin takes the palettes and the coverage ahead of the first
// line, and both are known only when every pixel has been seen. The planes hold just one band at a
// time.
bool ChartMakeJob::Write(const MakeRequest& request, MakeSummary* summary, MakeFailure* failure) {
    const int w = m_grid->width(), h = m_grid->height();
    const int band = BandRows(w);
    std::vector<Rgb> palette;
    for (const auto& e : m_image->palette()) palette.push_back({e[0], e[1], e[2]});
    const bool indexed = m_image->kind() == InputImage::Kind::kPalette;
    ColourPlan colours(request.colours, indexed ? palette : std::vector<Rgb>());
    Footprint footprint(h);
    std::vector<std::vector<uint8_t>> planes;
    std::vector<uint8_t> valid;
    std::string error;

    // Pass 1: colours and footprint.
    for (int y = 0; y < h; y += band) {
        if (!CheckInterrupt(failure)) return false;
        const int rows = std::min(band, h - y);
        if (!m_source->Read(y, rows, &planes, &valid, &error)) return Fail(failure, kTextReadFailed, error);
        const size_t n = valid.size();
        // A grey image has one plane, which serves as red, green and blue alike.
        if (indexed) colours.CountIndices(planes[0].data(), valid.data(), n);
        else if (planes.size() == 1) colours.CountColours(planes[0].data(), planes[0].data(), planes[0].data(), valid.data(), n);
        else colours.CountColours(planes[0].data(), planes[1].data(), planes[2].data(), valid.data(), n);
        for (int r = 0; r < rows; r++) footprint.AddRow(y + r, valid.data() + static_cast<size_t>(r) * w, w);
    }
    if (footprint.empty()) return Fail(failure, kTextNoValidPixels, request.input);
    if (!colours.Choose(&error)) return Fail(failure, kTextQuantiseFailed, error);

    // The header.
    orvik::writer::ChartDescription d;
    d.version = "3.0";
    d.name = request.name.empty() ? BaseName(request.input) : request.name;
    d.number = request.number.empty() ? d.name : request.number;
    double clat = 0, clon = 0, elat = 0, elon = 0, slat = 0, slon = 0;
    // One step along the row and one down the column from the middle of the chart; the pixel size
    // is the geometric mean of the two, so 2 m by 2.42 m counts as 2.2 m.
    m_grid->PixelToPosition(w / 2.0, h / 2.0, &clat, &clon);
    m_grid->PixelToPosition(w / 2.0 + 1, h / 2.0, &elat, &elon);
    m_grid->PixelToPosition(w / 2.0, h / 2.0 + 1, &slat, &slon);
    summary->pixel_metres = std::sqrt(GroundMetres(clat, clon, elat, elon) * GroundMetres(clat, clon, slat, slon));
    summary->scale = request.scale ? *request.scale : ScaleFor(summary->pixel_metres);
    d.scale = summary->scale;
    d.projection = m_grid->plane().HeaderName();
    d.projection_parameter = m_grid->plane().parameter();
    d.datum = "WGS 84";
    d.depth_units = "METERS";
    d.skew = 0.0;
    d.edition_date = request.edition.empty() ? Today() : request.edition;
    d.dtm = orvik::writer::DatumShift{0, 0};
    const ReferenceChoice refs = ChooseReferencePoints(*m_grid);
    d.references = refs.points;
    summary->reference_points = static_cast<int>(refs.points.size());
    summary->reference_fit_pixels = refs.predicted_pixels;
    double tolerance = 0;
    for (const PixelPoint& p : footprint.Outline(&tolerance)) {
        double lat = 0, lon = 0;
        m_grid->PixelToPosition(p.x, p.y, &lat, &lon);
        d.coverage.push_back({lat, lon});
    }
    summary->polygon_points = static_cast<int>(d.coverage.size());
    summary->polygon_tolerance = tolerance;
    // Index 0 is the pixels without data: paper white by day (they are
    // outside the coverage, but inside the raster's rectangle), darkened
    // for dusk and night by the same rule as the chart's colours.
    std::vector<Rgb> day = {kNoDataColour};
    // Colour k of the plan thus becomes index k + 1, and the mapped lines have to count the same
    // way. The summary's colour count below leaves index 0 out.
    day.insert(day.end(), colours.colours().begin(), colours.colours().end());
    const std::vector<Rgb> dusk = DerivePalette(day, Scheme::kDusk), night = DerivePalette(day, Scheme::kNight);
    for (size_t i = 0; i < day.size(); i++) {
        const int index = static_cast<int>(i);
        d.palettes["RGB"].push_back({index, day[i].r, day[i].g, day[i].b});
        d.palettes["DAY"].push_back({index, day[i].r, day[i].g, day[i].b});
        d.palettes["DSK"].push_back({index, dusk[i].r, dusk[i].g, dusk[i].b});
        d.palettes["NGT"].push_back({index, night[i].r, night[i].g, night[i].b});
    }
    summary->colours = static_cast<int>(colours.colours().size());
    summary->depth = colours.depth();
    summary->colours_kind = colours.kind() == ColourPlan::Kind::kPaletteKept ? MakeSummary::Colours::kPaletteKept
                            : colours.kind() == ColourPlan::Kind::kExact     ? MakeSummary::Colours::kExact
                                                                             : MakeSummary::Colours::kQuantised;

    // Pass 2: the lines, mapped and coded on the threads, written in order.
    OutputSink sink(m_output);
    orvik::writer::ChartStreamWriter writer(sink, colours.depth());
    if (!writer.Begin(d, w, h, &error)) return Fail(failure, kTextWriteFailed, m_output.path() + ": " + error);
    WorkerThreads workers(WorkerThreads::ForCommand());
    const int threads = workers.threads();
    // One tally per thread, so that mapping needs no lock; they are added up after the last line.
    std::vector<ColourPlan::Mapping> mappings(static_cast<size_t>(threads));
    std::vector<std::vector<uint8_t>> lines(static_cast<size_t>(band));
    std::vector<std::vector<uint8_t>> indices(static_cast<size_t>(threads), std::vector<uint8_t>(static_cast<size_t>(w)));
    const int depth = colours.depth();
    for (int y = 0; y < h; y += band) {
        if (!CheckInterrupt(failure)) return false;
        const int rows = std::min(band, h - y);
        if (!m_source->Read(y, rows, &planes, &valid, &error)) return Fail(failure, kTextReadFailed, error);
        // Each call reads the shared planes and mask but writes only to its thread's buffers and
        // its row's entry in lines, so the rows may finish in any order. The loop after it relies
        // on all of them being done.
        workers.ForEachOnThread(rows, [&](int t, int r) {
            uint8_t* out = indices[static_cast<size_t>(t)].data();
            {
                const size_t at = static_cast<size_t>(r) * w;
                const uint8_t* v = valid.data() + at;
                if (indexed) colours.MapIndices(planes[0].data() + at, v, out, w);
                else if (planes.size() == 1)
                    colours.MapColours(planes[0].data() + at, planes[0].data() + at, planes[0].data() + at, v, out, w,
                                       &mappings[static_cast<size_t>(t)]);
                else
                    colours.MapColours(planes[0].data() + at, planes[1].data() + at, planes[2].data() + at, v, out, w,
                                       &mappings[static_cast<size_t>(t)]);
                lines[static_cast<size_t>(r)] = orvik::writer::EncodeScanLine(out, w, y + r, depth);
            }
        });
        for (int r = 0; r < rows; r++) {
            if (!writer.AddEncodedLine(lines[static_cast<size_t>(r)], &error)) {
                std::string why;
                // Closing asks the file itself for the reason, which is preferred to the writer's
                // message when there is one. The temporary file is left for the destructor to
                // discard.
                m_output.Close(&why);
                return Fail(failure, kTextWriteFailed, why.empty() ? error : why);
            }
        }
    }
    if (!writer.Finish(&error)) {
        std::string why;
        m_output.Close(&why);
        return Fail(failure, kTextWriteFailed, why.empty() ? error : why);
    }
    // A write error that shows only on closing is caught here, and the file at TemporaryPath is
    // then complete for the proof.
    if (!m_output.Close(&error)) return Fail(failure, kTextWriteFailed, error);
    if (!CheckInterrupt(failure)) return false;
    // For a paletted image the tallies were never passed to the mapping, so the two figures are
    // those of untouched ones.
    for (size_t t = 1; t < mappings.size(); t++) mappings[0].Add(mappings[t]);
    summary->mean_delta_e = mappings[0].mean_delta_e();
    summary->max_delta_e = mappings[0].max_delta_e();
    summary->file_bytes = writer.bytes_written();
    return true;
}

// Each sample pairs a chart pixel with a latitude and longitude; the error is the ground distance
// from there to where the image's own georeference puts the same pixel.
ProofResult ChartMakeJob::Prove(const std::vector<ProofSample>& samples) {
    ProofResult result;
    for (const ProofSample& s : samples) {
        double px = 0, py = 0, lat = 0, lon = 0;
        // Where the image itself puts what this chart pixel shows.
        if (!m_source->ImagePixelOf(s.x, s.y, &px, &py) ||
            !m_image->georeference()->ToPosition(px, py, &lat, &lon)) {
            // A sample the image cannot place makes both maxima infinite, which no finite error
            // can replace, and it is not counted in samples.
            result.max_pixels = result.max_metres = HUGE_VAL;
            result.worst_x = s.x;
            result.worst_y = s.y;
            continue;
        }
        const double metres = GroundMetres(s.lat, s.lon, lat, lon);
        // In chart pixels through the ground size of one there (in double
        // precision: the plane's own forward takes single precision).
        double alat = 0, alon = 0, blat = 0, blon = 0, clat = 0, clon = 0, dlat = 0, dlon = 0;
        m_grid->PixelToPosition(s.x - 0.5, s.y, &alat, &alon);
        m_grid->PixelToPosition(s.x + 0.5, s.y, &blat, &blon);
        m_grid->PixelToPosition(s.x, s.y - 0.5, &clat, &clon);
        m_grid->PixelToPosition(s.x, s.y + 0.5, &dlat, &dlon);
        // An error of 3 m where a chart pixel covers 2 m by 2 m is 1.5 pixels.
        const double pixels =
            metres / std::sqrt(GroundMetres(alat, alon, blat, blon) * GroundMetres(clat, clon, dlat, dlon));
        result.samples++;
        result.max_metres = std::max(result.max_metres, metres);
        if (!(pixels <= result.max_pixels)) {
            result.max_pixels = pixels;
            result.worst_x = s.x;
            result.worst_y = s.y;
        }
    }
    return result;
}

bool ChartMakeJob::Commit(MakeFailure* failure) {
    // A signal during the proof still stops the job here, before the file gets its final name.
    if (!CheckInterrupt(failure)) return false;
    std::string detail;
    if (!m_output.Commit(&detail)) return Fail(failure, kTextNotCommitted, detail);
    return true;
}

}  // namespace
}  // namespace orvik_make

// C linkage and default visibility let the function be looked up by its plain name from outside
// the library. The caller owns the job and has to delete it, which also restores the signal
// handlers.
extern "C" __attribute__((visibility("default"))) orvik_make::MakeJob* orvik_make_new_job() {
    return new orvik_make::ChartMakeJob();
}
