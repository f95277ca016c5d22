/*
 * Plays a list of steps against the viewer's window, driven by a timer so that the window can
 * paint between them. Each tick first asks Ready whether the previous step has taken effect; if
 * so, OnTimer clears what was waited for and hands the next step to RunStep. A step that fails
 * sets the exit code and the script goes on, whereas a wait that runs out ends it. Finish stops
 * the timer and passes the exit code to the callback.
 */
#include "viewer/script_runner.h"

#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include "toolkit/chart_report.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/image_output.h"
#include "toolkit/ui_text.h"
#include "viewer/chart_canvas.h"
#include "viewer/chart_info_dialog.h"
#include "viewer/gtk_calls.h"
#include "viewer/viewer_frame.h"

namespace {
constexpr int kTickMs = 5;
constexpr int kPatienceTicks = 30000 / kTickMs;  // a paint (or file) that never comes
constexpr double kMaxScaleRatio = 1000;          // script scales against the native one
// 60 ticks.
constexpr int kSettleTicks = 300 / kTickMs;       // a window picture's wait for the screen

// A script's picture: written whole or not at all, never over the chart.
// A script names its files and writes them again on every run, so an old
// picture is replaced.
bool WriteScreenshot(const wxImage& image, const std::string& path, const std::string& chart, std::string* error) {
    OutputFile out;
    std::vector<std::string> inputs;
    // Naming the chart as an input lets OutputFile know which file the picture must not replace.
    if (!chart.empty()) inputs.push_back(chart);
    if (out.Open(path, inputs, true, error) != 0) return false;
    return WritePngOutput(image, out, error);
}
}  // namespace

ScriptRunner::ScriptRunner(ViewerFrame* frame, std::vector<ScriptStep> steps, void (*done)(int))
    : m_frame(frame), m_steps(std::move(steps)), m_done(done), m_timer(this) {
    Bind(wxEVT_TIMER, &ScriptRunner::OnTimer, this);
}

// No tick may reach the runner once it is being destroyed.
ScriptRunner::~ScriptRunner() { m_timer.Stop(); }

void ScriptRunner::Start() { m_timer.Start(kTickMs); }

// True when nothing is pending: no settling time, no awaited file, no ungranted canvas size, and a
// canvas painted up to date. For a file its existence is enough; whether it is complete is not
// looked at.
bool ScriptRunner::Ready() const {
    const ChartCanvas* canvas = m_frame->canvas();
    if (m_settle > 0) return false;
    if (!m_wanted_file.empty() && access(m_wanted_file.c_str(), F_OK) != 0) return false;
    if (m_wanted_width > 0 && canvas->GetClientSize() != wxSize(m_wanted_width, m_wanted_height)) return false;
    return canvas->IsPaintedUpToDate();
}

void ScriptRunner::OnTimer(wxTimerEvent&) {
    // A tick already queued when Finish stopped the timer could still arrive.
    if (m_finished) return;
    // Counts the settling time down without using up patience. From 60, the first 59 ticks return
    // here and the 60th goes on to Ready.
    if (m_settle > 0 && --m_settle > 0) return;
    if (!Ready()) {
        // The count restarts with each step, so every wait has its own 6000 ticks, nominally 30
        // seconds.
        if (++m_waited < kPatienceTicks) {
            // A size that the window system did not grant at once is asked again.
            if (m_wanted_width > 0 && m_waited % 40 == 0) m_frame->SetCanvasSize(m_wanted_width, m_wanted_height);
            return;
        }
        const int line = m_next > 0 ? m_steps[m_next - 1].line : 0;
        if (!m_wanted_file.empty())
            ::Fail(kExitFailed, UiFormat("script line {}: {} did not appear", line, m_wanted_file));
        else
            ::Fail(kExitFailed, UiFormat("script: the window did not paint the view of line {} in time", line));
        m_exit_code = 1;
        Finish();
        return;
    }
    // The wishes have been met. Left in place, an old size or file would hold up the steps that
    // follow.
    m_waited = 0;
    m_wanted_width = m_wanted_height = 0;
    m_wanted_file.clear();
    // Tested after Ready, so the last step also gets its paint before the script ends.
    if (m_next >= m_steps.size()) {
        Finish();
        return;
    }
    // Advanced before the step runs; a window picture relies on this when it steps back to be run
    // again.
    const ScriptStep& step = m_steps[m_next++];
    RunStep(step);
}

// Reports the message and marks the run as failed without stopping it. A later success does not
// reset the exit code.
void ScriptRunner::Fail(const ScriptStep& step, const std::string& what) {
    ::Fail(kExitFailed, UiFormat("script line {}: {}", step.line, what));
    m_exit_code = 1;
}

void ScriptRunner::RunStep(const ScriptStep& step) {
    ChartCanvas* canvas = m_frame->canvas();
    // These steps act on a chart, and some of them dereference canvas->chart() without a further
    // test.
    const bool needs_chart = step.kind == ScriptStep::kCenter || step.kind == ScriptStep::kScale ||
                             step.kind == ScriptStep::kPPM || step.kind == ScriptStep::kPan ||
                             step.kind == ScriptStep::kZoom || step.kind == ScriptStep::kZoomChart ||
                             step.kind == ScriptStep::kZoomNative ||
                             step.kind == ScriptStep::kGoto || step.kind == ScriptStep::kMeasure;
    if (needs_chart && !canvas->chart()) {
        Fail(step, UiUtf8("no chart is open"));
        return;
    }
    switch (step.kind) {
        case ScriptStep::kSize:
            // Remembered as well as requested, so that Ready holds the next step until the canvas
            // really has this size.
            m_wanted_width = step.width;
            m_wanted_height = step.height;
            m_frame->SetCanvasSize(step.width, step.height);
            break;
        case ScriptStep::kCenter: canvas->SetCenter(step.a, step.b); break;
        case ScriptStep::kScale:
        case ScriptStep::kPPM: {
            // For a scale, a is the denominator: 50000 gives kDisplayPixelsPerMetre / 50000. For
            // kPPM it is the resolution itself.
            const double ppm = step.kind == ScriptStep::kScale ? kDisplayPixelsPerMetre / step.a : step.a;
            // Far beyond the chart's own scales a view would be billions of
            // chart pixels wide, or a chart pixel larger than any canvas.
            const double factor = NativeResolution(*canvas->chart()) / ppm;
            // Written as a negated range so that NaN fails too. With a native 0.1 pixels per
            // metre, a wish for 0.00005 gives factor 2000 and is refused; a zero in the script
            // gives 0 or infinity and is refused as well.
            if (!(factor >= 1.0 / kMaxScaleRatio && factor <= kMaxScaleRatio)) {
                Fail(step, UiUtf8("the scale lies too far from the chart's own (more than 1000 times)"));
                break;
            }
            canvas->SetScalePPM(ppm);
            break;
        }
        case ScriptStep::kPan: canvas->PanBy(step.width, step.height); break;
        case ScriptStep::kZoom:
            // Reaching the end of the scales is reported through the global function, which leaves
            // m_exit_code as it was.
            if (!canvas->Zoom(step.in))
                ::Fail(kExitFailed, UiFormat("script line {}: zoom {} stays at the end of the chart's scales", step.line,
                                             step.in ? "in" : "out"));
            break;
        case ScriptStep::kZoomChart: m_frame->ZoomToChart(); break;
        case ScriptStep::kZoomNative: canvas->SetScalePPM(NativeResolution(*canvas->chart())); break;
        case ScriptStep::kGoto:
            if (!m_frame->GoTo(wxString::FromUTF8(step.path.c_str()))) Fail(step, UiUtf8("not a position:") + " " + step.path);
            break;
        case ScriptStep::kMeasure: canvas->SetMeasure(step.a, step.b, step.c, step.d); break;
        case ScriptStep::kOverlays: canvas->SetOverlays(step.in); break;
        case ScriptStep::kState: {
            const PlugIn_ViewPort& vp = canvas->view();
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line << std::setprecision(12) << "state: scheme " << canvas->scheme() << " overview "
                 << (m_frame->overview_shown() ? 1 : 0) << " centre " << vp.clat << ' ' << vp.clon << " ppm "
                 << vp.view_scale_ppm << " native " << (canvas->chart() ? NativeResolution(*canvas->chart()) : 0);
            // Shared by the pointer and the mark below. Each is printed only when its call
            // succeeds, so a reader must expect either to be absent.
            double lat = 0, lon = 0;
            if (canvas->PointerPosition(&lat, &lon)) line << " pointer " << lat << ' ' << lon;
            const wxPoint origin = canvas->ScreenOrigin();
            const wxRect overview = m_frame->OverviewScreenRect();
            const wxSize window = m_frame->GetSize(), client = canvas->GetClientSize();
            line << " origin " << origin.x << ',' << origin.y << " overview_at " << overview.x << ',' << overview.y << ','
                 << overview.width << ',' << overview.height << " window " << window.x << ',' << window.y << " canvas "
                 << client.x << ',' << client.y;
            if (canvas->Mark(&lat, &lon)) line << " mark " << lat << ' ' << lon;
            line << " cut " << m_frame->CutStatusFields();
            if (const ChartInfoDialog* info = m_frame->info_dialog()) line << " info[" << info->Describe() << "]";
            line << " file[" << PrintableName(m_frame->chart_path()) << "]";
            line << " status " << m_frame->StatusText().utf8_str() << '\n';
            std::fputs(line.str().c_str(), stdout);
            // Flushed at once, so that a program reading the output through a pipe gets the line
            // before the next step runs.
            std::fflush(stdout);
            break;
        }
        case ScriptStep::kScheme: m_frame->SetScheme(step.scheme); break;
        case ScriptStep::kScreenshot: {
            const wxImage image = canvas->PaintedImage();
            std::string error;
            // The line on standard output follows a written picture; after a failure it is left
            // out, so its presence tells a reader that the file is there.
            if (!WriteScreenshot(image, step.path, m_frame->chart_path(), &error)) {
                Fail(step, error);
                break;
            }
            const PlugIn_ViewPort& vp = canvas->view();
            const wxRect& v = canvas->valid_rect();
            const wxPoint origin = canvas->ScreenOrigin();
            // Enough digits for a test to give the chart the same view port,
            // and "." as the decimal point whatever the user's language.
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line << std::setprecision(17) << "screenshot " << step.path << ": centre " << vp.clat << ' ' << vp.clon
                 << " ppm " << vp.view_scale_ppm << " size " << image.GetWidth() << 'x' << image.GetHeight()
                 << " scheme " << canvas->scheme() << " valid " << v.x << ',' << v.y << ',' << v.width << ','
                 << v.height << " origin " << origin.x << ',' << origin.y << '\n';
            std::fputs(line.str().c_str(), stdout);
            std::fflush(stdout);
            break;
        }
        case ScriptStep::kWindowShot: {
            // The whole window as the screen shows it: menus, canvas, side
            // pane and status bar (for pictures of the viewer). The toolkit
            // puts its last paint on the screen a moment after making it:
            // the step waits for that first, then runs again.
            if (!m_window_settled) {
                m_window_settled = true;
                m_settle = kSettleTicks;
                // Undoes OnTimer's advance, so the same step comes up again after the 60 ticks.
                m_next--;
                break;
            }
            m_window_settled = false;
            const wxRect r = m_frame->GetScreenRect();
            // The X server's pixels (the toolkit's screen DC can give a
            // picture of an earlier paint), else the toolkit's.
            wxImage picture;
            if (!gtk_calls::ScreenPixels(r.x, r.y, r.width, r.height, &picture)) {
                wxBitmap bitmap(r.width, r.height);
                {
                    // The inner scope ends the memory DC before the conversion, because a bitmap
                    // should not be read while it is still selected into a DC.
                    wxMemoryDC memory(bitmap);
                    wxScreenDC screen;
                    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
                }
                picture = bitmap.ConvertToImage();
            }
            std::string error;
            if (!WriteScreenshot(picture, step.path, m_frame->chart_path(), &error)) Fail(step, error);
            break;
        }
        // Does not block: Ready looks for the file on each tick, and OnTimer gives up when
        // patience runs out.
        case ScriptStep::kWait: m_wanted_file = step.path; break;
        case ScriptStep::kQuit: Finish(); break;
    }
}

// Reached from the end of the script, a quit step or a timeout. The flag ensures that the callback
// runs once, and it is set before the call so that a tick arriving during the callback does
// nothing.
void ScriptRunner::Finish() {
    if (m_finished) return;
    m_finished = true;
    m_timer.Stop();
    m_done(m_exit_code);
}
