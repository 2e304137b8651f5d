#include "app/lumvex_dlg.h"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <string_view>
#include <utility>

#include "app/about_dlg.h"
#include "base/replace_target.h"
#include "base/utf.h"
#include "canvas/vector.h"
#include "plot/geometry.h"
#include "plot/style.h"
#include "res/dialogs.h"
#include "res/messages.h"
#include "res/resource.h"

namespace lumvex {

using platform::MouseButton;
using platform::MouseEvent;

namespace {

// Busy for the life of the object.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
    ~Busy() { flag_ = was_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
    bool was_;
};

// The timer of the followed files.
constexpr uint32_t kFollowTimer = 1;

}  // namespace

CLumvexDlg::CLumvexDlg(bool follow)
    : platform::Dialog(res::kMainDialog),
      m_hIcon(platform::LoadAppIcon(IDR_MAINFRAME)),
      m_view(res::kPlotTexts),
      m_follow(follow)
{
}

CLumvexDlg::~CLumvexDlg() = default;

bool CLumvexDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    ReadMetrics();
    m_metricsRead = true;
    return true;
}

void CLumvexDlg::ReadMetrics()
{
    // Windows metrics, as each backend maps them. On Linux the window manager
    // draws frame and caption: they are what it reports once the window is
    // shown (0 until then), the menu height is the menu bar's own and the
    // screen is the primary screen's available area.
    using platform::GetSystemMetrics;
    using platform::Metric;
    m_frameWidth = GetSystemMetrics(Metric::DialogFrameWidth);
    m_frameHeight = GetSystemMetrics(Metric::DialogFrameHeight);
    m_captionHeight = GetSystemMetrics(Metric::CaptionHeight);
    m_menuHeight = GetSystemMetrics(Metric::MenuHeight);
    m_screenWidth = GetSystemMetrics(Metric::ScreenWidth);
    // The plot is at least 600 wide, also on a screen narrower than 714.
    m_view.SetGeometry(ComputeGeometry({m_frameWidth, m_frameHeight, m_captionHeight, m_menuHeight, m_screenWidth,
                                        GetSystemMetrics(Metric::FullScreenHeight)}));
}

void CLumvexDlg::OnSettingChange()
{
    // The frame became known (the window manager reports it only once the
    // window is shown) or the desktop changed: the whole window, frame
    // included, must fit what the screen leaves now.
    if (!m_metricsRead)
        return;  // not set up yet: OnInitDialog reads the metrics of the moment
    const PlotGeometry before = m_view.Geometry();
    ReadMetrics();
    const PlotGeometry& g = m_view.Geometry();
    if (g.plotWidth == before.plotWidth && g.maxPlotHeight == before.maxPlotHeight) {
        Invalidate(true);  // the paint re-sizes and re-places the window
        return;
    }
    // The canvas holds the tallest plot; a larger screen may ask for more.
    if (m_canvasBitmap) {
        const int width = std::max(g.canvasWidth, m_canvasBitmap->Width());
        const int height = std::max({g.MaxCanvasHeight(), kEmptyCanvasHeight, m_canvasBitmap->Height()});
        if (width != m_canvasBitmap->Width() || height != m_canvasBitmap->Height())
            m_canvasBitmap = std::make_unique<canvas::Bitmap>(width, height);
    }
    if (!m_view.Graphs().empty())
        RenderPlot();  // new scales for the new room; it invalidates
    else
        Invalidate(true);
}

// ---------------------------------------------------------------------------
// Painting

void CLumvexDlg::OnPaint()
{
    canvas::Painter& dc = PaintDC();
    if (IsIconic()) {
        // The erase has already filled the background.
        const canvas::Size client = GetClientSize();
        const int x = (client.cx - platform::GetSystemMetrics(platform::Metric::IconWidth) + 1) / 2;
        const int y = (client.cy - platform::GetSystemMetrics(platform::Metric::IconHeight) + 1) / 2;
        if (m_hIcon)
            platform::DrawIcon(dc, x, y, *m_hIcon);
        return;
    }

    dc.SelectFont(WindowFont());

    // Re-asserted on every paint: the client area follows the canvas and the
    // window returns to the top centre of the screen.
    const int32_t canvasWidth = m_view.Geometry().canvasWidth;
    const int32_t canvasHeight = m_view.CanvasHeight();
    const int32_t w = canvasWidth + 2 * m_frameWidth;
    const int32_t h = m_menuHeight + 2 * m_frameHeight + m_captionHeight + canvasHeight;
    MoveWindow((m_screenWidth - w) / 2, 0, w, h, true);

    if (m_view.Graphs().empty()) {
        // The whole client area, every paint: antialiased text drawn again
        // over itself would darken, and a paint the system did not erase
        // first must still show no stale pixels.
        dc.FillRect(0, 0, dc.Target().Width(), dc.Target().Height(), platform::kDialogBackground);
        const int cx = dc.GetTextExtent(res::kEmptyText).cx;
        dc.SetBkMode(canvas::BkMode::Transparent);
        // Centred on the outer width, as the window always placed it.
        dc.TextOut((w - cx) / 2, 18, res::kEmptyText);
    } else {
        // A paint while a batch of files loads (a long load's progress) shows them so far.
        if (m_renderPending)
            DrawCanvas();
        // Only what this paint must bring up to date is copied: a move of the
        // curve cursor repaints its old and new place, not the whole plot.
        const platform::PixelRect copy = platform::Intersect(PaintRect(), {0, 0, canvasWidth, canvasHeight});
        dc.BitBlt(copy.x, copy.y, copy.cx, copy.cy, *m_canvasBitmap, copy.x, copy.y);
        // The readout's boxes are the paint's opaque white background.
        m_view.DrawOverlays(dc);
    }
}

// ---------------------------------------------------------------------------
// The mouse

void CLumvexDlg::OnMouse(const MouseEvent& event)
{
    switch (event.kind) {
    case MouseEvent::Kind::Press:
        if (event.button == MouseButton::Left)
            OnLButtonDown(event.flags, event.point);
        else if (event.button == MouseButton::Middle)
            OnMButtonDown(event.flags, event.point);
        else if (event.button == MouseButton::Right)
            OnRButtonDown(event.flags, event.point);
        break;
    case MouseEvent::Kind::Move:
        OnMouseMove(event.flags, event.point);
        break;
    case MouseEvent::Kind::Release:
        if (event.button == MouseButton::Left)
            OnLButtonUp(event.flags, event.point);
        else if (event.button == MouseButton::Middle)
            OnMButtonUp(event.flags, event.point);
        else if (event.button == MouseButton::Right)
            OnRButtonUp(event.flags, event.point);
        break;
    }
}

bool CLumvexDlg::Explorable() const { return !m_view.Graphs().empty() && !m_busy; }

void CLumvexDlg::Explored(bool changed)
{
    if (changed)
        RenderPlot();
}

// The readout: on from a press anywhere in the client area, graphs or not, to
// the next release in it; the paint draws it while graphs are on show. With
// Ctrl the press begins a zoom rectangle instead, with Shift a pan.
void CLumvexDlg::OnLButtonDown(uint32_t flags, canvas::Point point)
{
    if (m_dragButton == MouseButton::None && Explorable() &&
        (flags & (platform::mk::kControl | platform::mk::kShift)) != 0) {
        m_dragButton = MouseButton::Left;
        SetCapture();
        if ((flags & platform::mk::kControl) != 0)
            InvalidateRect(m_view.BeginZoomBox(point));
        else
            m_view.BeginPan(point);
        return;
    }
    m_view.PressReadout(point);
    Invalidate(false);
}

void CLumvexDlg::OnLButtonUp(uint32_t, canvas::Point point)
{
    if (m_dragButton == MouseButton::Left) {
        m_dragButton = MouseButton::None;
        if (m_view.ZoomBoxShown()) {
            const canvas::Rect box = m_view.ZoomBoxTo(point);
            if (!m_view.EndZoomBox(point))
                InvalidateRect(box);  // too small to zoom to: only the outline goes
            else
                RenderPlot();
        } else {
            m_view.EndPan();
        }
        return;
    }
    m_view.ReleaseReadout();
    Invalidate(false);
}

// A middle-button drag pans: the recordings follow the pointer.
void CLumvexDlg::OnMButtonDown(uint32_t, canvas::Point point)
{
    if (m_dragButton != MouseButton::None || !Explorable())
        return;
    m_dragButton = MouseButton::Middle;
    SetCapture();
    m_view.BeginPan(point);
}

void CLumvexDlg::OnMButtonUp(uint32_t, canvas::Point)
{
    if (m_dragButton != MouseButton::Middle)
        return;
    m_dragButton = MouseButton::None;
    m_view.EndPan();
}

// The curve cursor, held with the window keeping the mouse: a release
// anywhere ends it.
void CLumvexDlg::OnRButtonDown(uint32_t, canvas::Point point)
{
    if (m_view.Graphs().empty())
        return;
    SetCapture();
    InvalidateRect(m_view.ShowCurveCursor(point));
}

void CLumvexDlg::OnMouseMove(uint32_t, canvas::Point point)
{
    if (m_dragButton != MouseButton::None) {
        if (m_view.ZoomBoxShown())
            InvalidateRect(m_view.ZoomBoxTo(point));
        else
            Explored(m_view.PanTo(point));
    }
    if (m_view.Cursor().shown)
        InvalidateRect(m_view.MoveCurveCursor(point));
}

void CLumvexDlg::OnRButtonUp(uint32_t, canvas::Point) { InvalidateRect(m_view.HideCurveCursor()); }

// The wheel zooms the time axis about the time under the pointer, with Ctrl
// the voltage axis about the voltage there: away from the user closer in.
void CLumvexDlg::OnWheel(const platform::WheelEvent& event)
{
    if (!Explorable())
        return;
    const double notches = static_cast<double>(event.delta) / platform::kWheelDelta;
    if ((event.flags & platform::mk::kControl) != 0)
        Explored(m_view.ZoomValue(event.point, notches));
    else
        Explored(m_view.ZoomTime(event.point, notches));
}

// ---------------------------------------------------------------------------
// Keys and commands

bool CLumvexDlg::OnKey(const platform::KeyEvent& event)
{
    using platform::Key;
    const bool control = (event.flags & platform::mk::kControl) != 0;
    if (control && event.key == Key::S) {
        OnSavePicture();
        return true;
    }
    if (control && event.key == Key::C) {
        OnCopyPicture();
        return true;
    }
    if (control || !Explorable())
        return false;
    // Zoom and pan from the keyboard, as plot tools have them; A and B put
    // their marker at the time under the pointer.
    switch (event.key) {
    case Key::Plus: Explored(m_view.ZoomTimeAboutCentre(1)); return true;
    case Key::Minus: Explored(m_view.ZoomTimeAboutCentre(-1)); return true;
    case Key::Left: Explored(m_view.PanByTenths(-1, 0)); return true;
    case Key::Right: Explored(m_view.PanByTenths(1, 0)); return true;
    case Key::Up: Explored(m_view.PanByTenths(0, 1)); return true;
    case Key::Down: Explored(m_view.PanByTenths(0, -1)); return true;
    case Key::Home: Explored(m_view.ShowAll()); return true;
    case Key::Delete: Explored(m_view.ClearMarkers()); return true;
    case Key::A:
    case Key::B:
        if (const std::optional<canvas::Point> pointer = PointerPosition())
            Explored(m_view.PlaceMarker(event.key == Key::A ? Marker::A : Marker::B, *pointer));
        return true;
    default: return false;
    }
}

bool CLumvexDlg::OnCommand(uint32_t id)
{
    switch (id) {
    case IDCANCEL: OnCancel(); return true;
    case ID_APP_ABOUT: OnAbout(); return true;
    case ID_ADD_GRAPH: OnAddGraph(); return true;
    case ID_DELETE_ALL: OnDeleteAll(); return true;
    case ID_LINE_WIDTH_1: OnLineWidth(1); return true;
    case ID_LINE_WIDTH_2: OnLineWidth(2); return true;
    case ID_LINE_WIDTH_3: OnLineWidth(3); return true;
    case ID_DELETE_GRAPH_1: OnDeleteGraph(1); return true;
    case ID_DELETE_GRAPH_2: OnDeleteGraph(2); return true;
    case ID_DELETE_GRAPH_3: OnDeleteGraph(3); return true;
    case ID_DELETE_GRAPH_4: OnDeleteGraph(4); return true;
    case ID_DELETE_GRAPH_5: OnDeleteGraph(5); return true;
    default: return platform::Dialog::OnCommand(id);  // IDOK
    }
}

void CLumvexDlg::OnFiles(platform::FilesFrom, std::span<const std::filesystem::path> files) { OnOpenFiles(files); }

void CLumvexDlg::OnAddGraph()
{
    if (m_store.Full()) {
        const res::MessageBoxText full = *res::MessageFor(LoadStatus::StoreFull);
        MessageBox(full.text, full.caption);
        return;
    }
    Busy busy(m_busy);
    platform::FileDialog dlg(this);
    dlg.filter = res::kRecordingFilter;
    if (dlg.DoModal() != platform::kIdOk)
        return;
    // Opened by the full path the dialog gave; the bare name is the legend's.
    LoadGraph(dlg.GetPathName(), dlg.GetFileName());
}

void CLumvexDlg::OnOpenFiles(std::span<const std::filesystem::path> files)
{
    if (m_busy)
        return;
    Busy busy(m_busy);
    // The first picture's canvas (eight megabytes of fresh memory) is made on
    // another core while the files load.
    if (!m_canvasBitmap && !m_canvasAhead.valid()) {
        try {
            m_canvasAhead = std::async(std::launch::async, [size = CanvasSize()] {
                return std::make_unique<canvas::Bitmap>(size.cx, size.cy);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the first rendering pass makes it.
        }
    }
    {
        // A picture drawn after each file would be one no one sees: five
        // recordings on the command line cost one rendering pass, not five.
        // A paint meanwhile (a message box, a long load's progress) draws
        // the files loaded so far first.
        Busy deferred(m_renderDeferred);
        for (const std::filesystem::path& path : files) {
            if (m_store.Full()) {
                // Once for all the files left: each would be refused the same.
                const res::MessageBoxText full = *res::MessageFor(LoadStatus::StoreFull);
                MessageBox(full.text, full.caption);
                break;
            }
            LoadGraph(path, FileNameText(path));
        }
    }
    if (m_renderPending)
        RenderPlot();
}

void CLumvexDlg::LoadGraph(const std::filesystem::path& path, const std::u16string& name)
{
    FileSource file(path);
    if (!file.IsOpen()) {
        const res::MessageBoxText failed = *res::MessageFor(LoadStatus::OpenFailed);
        MessageBox(failed.text, failed.caption);
        return;
    }
    LoadResult result;
    RecordingFollower follower;
    {
        platform::WaitCursor wait(*this);
        {
            // A long load shows how far it got and can be cancelled; the window
            // keeps painting meanwhile and takes no other command.
            const std::u16string text = res::LoadingText(name);
            platform::ProgressWindow progress(*this, {res::kLoadingCaption, text, res::kLoadingCancel});
            result = m_store.Add(
                file, name, [&progress](uint64_t done, uint64_t total) { return progress.Report(done, total); },
                m_follow ? &follower : nullptr);
        }
        if (result.Added()) {
            // Followed from the file's name: a logger that starts a new
            // file under it is followed into that one.
            m_watch.Add(m_store.Count(), path, follower);
            KeepWatching();
            Carry(FollowUp::ReRender);
        }
    }
    // A cut file is on show and says so; a refused or cancelled one leaves the view as it was.
    if (const std::optional<res::MessageBoxText> message = res::MessageFor(result.status))
        MessageBox(message->text, message->caption);
}

namespace {

// A kind of picture the save dialog offers: PNG and SVG everywhere, PDF
// where cairo is (not on Windows).
struct OfferedPicture {
    res::PictureType type;
    canvas::PictureFormat format;
};

std::vector<OfferedPicture> OfferedPictures()
{
    std::vector<OfferedPicture> offered = {{res::kPicturePng, canvas::PictureFormat::Png},
                                           {res::kPictureSvg, canvas::PictureFormat::Svg}};
    if (canvas::PdfAvailable())
        offered.push_back({res::kPicturePdf, canvas::PictureFormat::Pdf});
    return offered;
}

}  // namespace

void CLumvexDlg::OnSavePicture()
{
    if (m_view.Graphs().empty() || m_busy)
        return;
    Busy busy(m_busy);
    const std::vector<OfferedPicture> offered = OfferedPictures();
    std::vector<res::PictureType> types;
    for (const OfferedPicture& o : offered)
        types.push_back(o.type);
    platform::FileDialog dlg(this, false);
    dlg.filter = res::PictureFilter(types);
    dlg.defaultExt = types.front().extension;
    if (dlg.DoModal() != platform::kIdOk)
        return;
    // The extension typed says which kind to write when it names one on
    // offer; else the type chosen does, and its extension is added.
    std::filesystem::path chosen = dlg.GetPathName();
    const std::optional<canvas::PictureFormat> typed = canvas::PictureFormatOf(chosen);
    const auto offer = std::find_if(offered.begin(), offered.end(),
                                    [&typed](const OfferedPicture& o) { return typed && o.format == *typed; });
    canvas::PictureFormat format = typed.value_or(canvas::PictureFormat::Png);
    if (offer == offered.end()) {
        const OfferedPicture& type = offered[std::min(dlg.GetFilterIndex(), offered.size() - 1)];
        format = type.format;
        chosen += u".";
        chosen += type.type.extension;
    }
    // The export tool's picture, written its way: beside the target, then
    // renamed over it; anything but a regular file or a new name is refused.
    // The same view through the same pass gives the export tool's bytes.
    std::filesystem::path target;
    std::string why;
    const bool regular = ReplaceTarget(chosen, target, why);
    if (!regular ||
        !canvas::WritePicture(format, target, m_canvasBitmap.get(), m_view.Geometry().canvasWidth,
                              m_view.CanvasHeight(), [this](canvas::Surface& dc) { m_view.Render(dc); }, why))
        MessageBox(res::PictureNotSavedText(FileNameText(chosen), !regular), res::kError);
}

void CLumvexDlg::OnCopyPicture()
{
    if (m_view.Graphs().empty() || m_busy)
        return;
    Busy busy(m_busy);
    if (!CopyToClipboard(*m_canvasBitmap, m_view.Geometry().canvasWidth, m_view.CanvasHeight()))
        MessageBox(res::kClipboardFailed.text, res::kClipboardFailed.caption);
}

void CLumvexDlg::OnDeleteAll()
{
    m_watch.RemovedAll();
    KeepWatching();
    Carry(m_store.RemoveAll());
}

void CLumvexDlg::OnDeleteGraph(int n)
{
    const FollowUp followUp = m_store.Remove(n);
    if (followUp != FollowUp::None) {
        m_watch.Removed(n);
        KeepWatching();
    }
    Carry(followUp);
}

// ---------------------------------------------------------------------------
// Followed files

void CLumvexDlg::KeepWatching()
{
    if (m_watch.Watching())
        SetTimer(kFollowTimer, static_cast<uint32_t>(RecordingWatch::kInterval.count()));
    else
        KillTimer(kFollowTimer);
}

void CLumvexDlg::OnTimer(uint32_t id)
{
    if (id == kFollowTimer)
        OnFollow();
}

void CLumvexDlg::OnFollow()
{
    // Not in the middle of a command of ours: what came meanwhile is read at
    // the next tick after it. (No tick comes while a box is up.)
    if (m_busy)
        return;
    const RecordingWatch::Poll poll = m_watch.Look(m_store);
    if (!m_watch.Watching())
        KillTimer(kFollowTimer);
    if (poll.changed) {
        m_view.GraphsGrew(m_store.Shown(), m_store.Unit());
        RenderPlot();
    }
    // A file that reached one of a load's stops says so as its load would have.
    Busy busy(m_busy);
    for (const RecordingWatch::Warning& w : poll.warnings)
        if (const std::optional<res::MessageBoxText> message = res::MessageFor(w.status))
            MessageBox(message->text, message->caption);
}

void CLumvexDlg::Carry(FollowUp followUp)
{
    if (followUp == FollowUp::None)
        return;
    m_view.SetGraphs(m_store.Shown(), m_store.Unit());
    if (followUp == FollowUp::ReRender)
        RenderPlot();
    else
        Invalidate(true);  // the empty window
}

void CLumvexDlg::OnLineWidth(int32_t width)
{
    m_view.SetLineWidth(width);
    // Also with no graph: the width holds for every later pass.
    RenderPlot();
}

void CLumvexDlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CLumvexDlg::RenderPlot()
{
    // Deferred, the pass is made by the next paint, or after the batch.
    m_renderPending = m_renderDeferred;
    if (!m_renderDeferred)
        DrawCanvas();
    Invalidate(true);
}

canvas::Size CLumvexDlg::CanvasSize() const
{
    const PlotGeometry& g = m_view.Geometry();
    return {g.canvasWidth, std::max(g.MaxCanvasHeight(), kEmptyCanvasHeight)};
}

void CLumvexDlg::DrawCanvas()
{
    m_renderPending = false;
    // The canvas is made once, as tall as the value scale can ever ask for,
    // when the first picture is drawn: the empty window shows none, and eight
    // megabytes of fresh memory are a good part of a start. One made ahead
    // serves if the screen has left it large enough meanwhile.
    if (!m_canvasBitmap) {
        const canvas::Size size = CanvasSize();
        if (m_canvasAhead.valid()) {
            std::unique_ptr<canvas::Bitmap> ahead = m_canvasAhead.get();
            if (ahead->Width() >= size.cx && ahead->Height() >= size.cy)
                m_canvasBitmap = std::move(ahead);
        }
        if (!m_canvasBitmap)
            m_canvasBitmap = std::make_unique<canvas::Bitmap>(size.cx, size.cy);
    }
    m_view.Render(*m_canvasBitmap);
}

}  // namespace lumvex
