#include "app/lumvex_dlg.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/about_dlg.h"
#include "base/replace_target.h"
#include "base/utf.h"
#include "plot/format.h"
#include "plot/geometry.h"
#include "plot/render.h"
#include "plot/style.h"
#include "res/dialogs.h"
#include "res/messages.h"
#include "res/resource.h"

namespace lumvex {

using platform::Message;

namespace {

const platform::MessageEntry kEntries[] = {
    platform::PaintEntry(&CLumvexDlg::OnPaint),
    platform::QueryDragIconEntry(&CLumvexDlg::OnQueryDragIcon),
    platform::MouseEntry(Message::LButtonDown, &CLumvexDlg::OnLButtonDown),
    platform::MouseEntry(Message::LButtonUp, &CLumvexDlg::OnLButtonUp),
    platform::SettingChangeEntry(&CLumvexDlg::OnSettingChange),
    platform::CommandEntry(IDCANCEL, &CLumvexDlg::OnCancel),
    platform::CommandEntry(ID_APP_ABOUT, &CLumvexDlg::OnAbout),
    platform::CommandEntry(ID_ADD_GRAPH, &CLumvexDlg::OnAddGraph),
    platform::CommandEntry(ID_DELETE_ALL, &CLumvexDlg::OnDeleteAll),
    platform::CommandEntry(ID_LINE_WIDTH_1, &CLumvexDlg::OnLineWidth1),
    platform::CommandEntry(ID_LINE_WIDTH_2, &CLumvexDlg::OnLineWidth2),
    platform::CommandEntry(ID_LINE_WIDTH_3, &CLumvexDlg::OnLineWidth3),
    platform::CommandEntry(ID_DELETE_GRAPH_1, &CLumvexDlg::OnDeleteGraph1),
    platform::CommandEntry(ID_DELETE_GRAPH_2, &CLumvexDlg::OnDeleteGraph2),
    platform::CommandEntry(ID_DELETE_GRAPH_3, &CLumvexDlg::OnDeleteGraph3),
    platform::CommandEntry(ID_DELETE_GRAPH_4, &CLumvexDlg::OnDeleteGraph4),
    platform::CommandEntry(ID_DELETE_GRAPH_5, &CLumvexDlg::OnDeleteGraph5),
    platform::MouseEntry(Message::RButtonDown, &CLumvexDlg::OnRButtonDown),
    platform::MouseEntry(Message::RButtonDrag, &CLumvexDlg::OnRButtonDrag),
    platform::MouseEntry(Message::RButtonUp, &CLumvexDlg::OnRButtonUp),
    platform::FilesEntry(Message::OpenFiles, &CLumvexDlg::OnOpenFiles),
    platform::FilesEntry(Message::DropFiles, &CLumvexDlg::OnOpenFiles),
    platform::KeyChordEntry('S', &CLumvexDlg::OnSavePicture),
    platform::KeyChordEntry('C', &CLumvexDlg::OnCopyPicture),
};

// The curve cursor's look: a black line one pixel wide, a box with a black
// border, its texts `kPad` pixels in from it, each graph's line led by a
// sample of its curve's colour.
constexpr int kPad = 3;
constexpr int kSwatch = 12;
constexpr int kSwatchGap = 4;
constexpr int kLineHeight = 16;  // the window font's cell
// The box sits this far beside the pointer: right of it and above it where
// it fits, else on the other side.
constexpr int kBoxOffset = 8;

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

}  // namespace

CLumvexDlg::CLumvexDlg() : platform::Dialog(res::kMainDialog), m_hIcon(platform::LoadAppIcon(IDR_MAINFRAME)) {}

CLumvexDlg::~CLumvexDlg() = default;

const platform::MessageMap* CLumvexDlg::StaticMessageMap()
{
    static const platform::MessageMap map{platform::Dialog::StaticMessageMap(), kEntries};
    return &map;
}

const platform::MessageMap* CLumvexDlg::GetMessageMap() const { return StaticMessageMap(); }

bool CLumvexDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    ReadMetrics();
    m_canvasHeight = kEmptyCanvasHeight;

    // The canvas is made once, as tall as the value scale can ever ask for.
    m_canvasBitmap = std::make_unique<canvas::Bitmap>(m_canvasWidth, CanvasHeightNeeded());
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
    m_screenHeight = GetSystemMetrics(Metric::FullScreenHeight);

    const PlotGeometry g = ComputeGeometry({m_frameWidth, m_frameHeight, m_captionHeight, m_menuHeight,
                                            m_screenWidth, m_screenHeight});
    m_maxPlotHeight = g.maxPlotHeight;
    m_plotWidth = g.plotWidth;  // at least 600, also on a screen narrower than 714
    m_canvasWidth = g.canvasWidth;
}

void CLumvexDlg::OnSettingChange()
{
    // The frame became known (the window manager reports it only once the
    // window is shown) or the desktop changed: the whole window, frame
    // included, must fit what the screen leaves now.
    if (!m_canvasBitmap)
        return;  // not set up yet: OnInitDialog reads the metrics of the moment
    const int32_t plotWidth = m_plotWidth;
    const int32_t maxPlotHeight = m_maxPlotHeight;
    ReadMetrics();
    if (m_plotWidth == plotWidth && m_maxPlotHeight == maxPlotHeight) {
        Invalidate(true);  // the paint re-sizes and re-places the window
        return;
    }
    // The canvas holds the tallest plot; a larger screen may ask for more.
    const int width = std::max(m_canvasWidth, m_canvasBitmap->Width());
    const int height = std::max(CanvasHeightNeeded(), m_canvasBitmap->Height());
    if (width != m_canvasBitmap->Width() || height != m_canvasBitmap->Height())
        m_canvasBitmap = std::make_unique<canvas::Bitmap>(width, height);
    if (m_graphCount > 0)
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
    const int32_t w = m_canvasWidth + 2 * m_frameWidth;
    const int32_t h = m_menuHeight + 2 * m_frameHeight + m_captionHeight + m_canvasHeight;
    MoveWindow((m_screenWidth - w) / 2, 0, w, h, true);

    if (m_graphCount == 0) {
        // The whole client area, every paint: antialiased text drawn again
        // over itself would darken, and a paint the system did not erase
        // first must still show no stale pixels.
        dc.FillRect(0, 0, dc.Target().Width(), dc.Target().Height(), platform::kDialogBackground);
        m_text = res::kEmptyText;
        const int cx = dc.GetTextExtent(m_text).cx;
        dc.SetBkMode(canvas::BkMode::Transparent);
        // Centred on the outer width, as the window always placed it.
        dc.TextOut((w - cx) / 2, 18, m_text);
    } else {
        // Only what this paint must bring up to date is copied: a move of the
        // curve cursor repaints its old and new place, not the whole plot.
        const platform::PixelRect copy = platform::Intersect(PaintRect(), {0, 0, m_canvasWidth, m_canvasHeight});
        dc.BitBlt(copy.x, copy.y, copy.cx, copy.cy, *m_canvasBitmap, copy.x, copy.y);
        // The readout's boxes are the paint's opaque white background.
        if (m_cursorShown == 1)
            DrawReadout(dc);
        if (m_curveCursor.shown)
            DrawCurveCursor(dc);
    }
}

void CLumvexDlg::DrawReadout(canvas::Painter& dc)
{
    // Opaque white boxes 4 pixels right of the press point, their tops 23 and
    // 10 pixels above it; the voltage line covers the time line's lowest rows.
    // Where the client area would cut them they go to the other side of the
    // point: left of it near the right edge, below it near the top.
    const int x = m_cursorX + kPlotLeft;
    const int y = m_cursorY + kPlotTop;
    const Readout readout = m_plot.ReadoutAt({x, y});
    const int timeWidth = dc.GetTextExtent(readout.time).cx;
    const int voltsWidth = dc.GetTextExtent(readout.volts).cx;
    const bool toTheLeft = x + 4 + std::max(timeWidth, voltsWidth) > m_canvasWidth;
    const int top = y - 23 < 0 ? y + 10 : y - 23;
    m_text = readout.time;
    dc.TextOut(toTheLeft ? x - 4 - timeWidth : x + 4, top, m_text);
    m_text = readout.volts;
    dc.TextOut(toTheLeft ? x - 4 - voltsWidth : x + 4, top + 13, m_text);
}

// ---------------------------------------------------------------------------
// The curve cursor

void CLumvexDlg::OnRButtonDown(uint32_t, canvas::Point point)
{
    if (m_graphCount == 0)
        return;
    m_curveCursor.shown = true;
    LayoutCurveCursor(point);
    InvalidateCurveCursor();
}

void CLumvexDlg::OnRButtonDrag(uint32_t, canvas::Point point)
{
    if (!m_curveCursor.shown || point == m_curveCursor.pointer)
        return;
    InvalidateCurveCursor();  // where it was
    LayoutCurveCursor(point);
    InvalidateCurveCursor();  // where it goes
}

void CLumvexDlg::OnRButtonUp(uint32_t, canvas::Point)
{
    if (!m_curveCursor.shown)
        return;
    m_curveCursor.shown = false;
    InvalidateCurveCursor();
}

void CLumvexDlg::InvalidateCurveCursor()
{
    InvalidateRect(m_curveCursor.line);
    InvalidateRect(m_curveCursor.box);
}

void CLumvexDlg::LayoutCurveCursor(canvas::Point pointer)
{
    CurveCursor& c = m_curveCursor;
    c.pointer = pointer;
    // The line stays on the plot: beside it, the time of its nearest edge.
    const int x = std::clamp(pointer.x, kPlotLeft, kPlotLeft + m_plotWidth);
    const int64_t seconds = m_plot.SecondsAt(x);
    c.line = {x, kPlotTop, 1, m_plotHeight + 1};

    c.time = FormatHoursMinutesSeconds(seconds);
    const std::span<const GraphRecord> graphs = m_store.Shown();
    c.readings.resize(graphs.size());
    const auto font = WindowFont();
    auto width = [&font](std::u16string_view text) { return font ? font->Extent(text).cx : 0; };
    int textWidth = width(c.time);
    for (size_t i = 0; i < graphs.size(); ++i) {
        const CurveReading r = m_curveIndex[i].At(graphs[i], seconds);
        switch (r.state) {
        case CurveReading::State::Recorded:
            // In the graph's own unit, as it was recorded.
            c.readings[i] = Widen(VoltsAscii(r.value, graphs[i].valueResolution)) + u" В";
            break;
        case CurveReading::State::NotStarted: c.readings[i] = res::kCurveNotStarted; break;
        case CurveReading::State::Ended: c.readings[i] = res::kCurveEnded; break;
        case CurveReading::State::NoPoints: c.readings[i] = res::kCurveNoPoints; break;
        }
        textWidth = std::max(textWidth, kSwatch + kSwatchGap + width(c.readings[i]));
    }

    // Right of and above the pointer where that fits, else on the other
    // side; always inside the client area, as far as the box fits into it.
    const int w = textWidth + 2 * kPad + 2;
    const int h = static_cast<int>(graphs.size() + 1) * kLineHeight + 2 * kPad;
    int left = pointer.x + kBoxOffset;
    if (left + w > m_canvasWidth)
        left = pointer.x - kBoxOffset - w;
    int top = pointer.y - kBoxOffset - h;
    if (top < 0)
        top = pointer.y + kBoxOffset;
    left = std::max(0, std::min(left, m_canvasWidth - w));
    top = std::max(0, std::min(top, m_canvasHeight - h));
    c.box = {left, top, w, h};
}

void CLumvexDlg::DrawCurveCursor(canvas::Painter& dc)
{
    const CurveCursor& c = m_curveCursor;
    dc.FillRect(c.line.x, c.line.y, c.line.cx, c.line.cy, canvas::kBlack);
    const platform::PixelRect& b = c.box;
    dc.FillRect(b.x, b.y, b.cx, b.cy, canvas::kBlack);
    dc.FillRect(b.x + 1, b.y + 1, b.cx - 2, b.cy - 2, canvas::kWhite);
    // Drawn over white each time, so the same pixels however often it repaints.
    dc.SetBkMode(canvas::BkMode::Transparent);
    const int x = b.x + 1 + kPad;
    int y = b.y + kPad;
    dc.TextOut(x, y, c.time);
    for (size_t i = 0; i < c.readings.size(); ++i) {
        y += kLineHeight;
        dc.FillRect(x, y + kLineHeight / 2 - 1, kSwatch, 3, kSlotColors[i]);
        dc.TextOut(x + kSwatch + kSwatchGap, y, c.readings[i]);
    }
    dc.SetBkMode(canvas::BkMode::Opaque);
}

platform::IconHandle CLumvexDlg::OnQueryDragIcon() { return m_hIcon; }

void CLumvexDlg::OnLButtonDown(uint32_t, canvas::Point point)
{
    m_cursorX = point.x - kPlotLeft;
    m_cursorY = point.y - kPlotTop;
    m_cursorShown = 1;
    Invalidate(false);
}

void CLumvexDlg::OnLButtonUp(uint32_t, canvas::Point)
{
    m_cursorShown = 0;
    Invalidate(false);
}

// ---------------------------------------------------------------------------
// Commands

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
    for (const std::filesystem::path& path : files) {
        if (m_store.Full()) {
            // Once for all the files left: each would be refused the same.
            const res::MessageBoxText full = *res::MessageFor(LoadStatus::StoreFull);
            MessageBox(full.text, full.caption);
            return;
        }
        LoadGraph(path, FileNameText(path));
    }
}

void CLumvexDlg::LoadGraph(const std::filesystem::path& path, std::u16string name)
{
    m_fileName = std::move(name);
    FileSource file(path);
    if (!file.IsOpen()) {
        const res::MessageBoxText failed = *res::MessageFor(LoadStatus::OpenFailed);
        MessageBox(failed.text, failed.caption);
        return;
    }
    LoadResult result;
    {
        platform::WaitCursor wait(*this);
        {
            // A long load shows how far it got and can be cancelled; the window
            // keeps painting meanwhile and takes no other command.
            const std::u16string text = res::LoadingText(m_fileName);
            platform::ProgressWindow progress(*this, {res::kLoadingCaption, text, res::kLoadingCancel});
            result = m_store.Add(file, m_fileName,
                                 [&progress](uint64_t done, uint64_t total) { return progress.Report(done, total); });
        }
        if (result.Added())
            RenderPlot();
    }
    // A cut file is on show and says so; a refused or cancelled one leaves the view as it was.
    if (const std::optional<res::MessageBoxText> message = res::MessageFor(result.status))
        MessageBox(message->text, message->caption);
}

void CLumvexDlg::OnSavePicture()
{
    if (m_graphCount == 0 || m_busy)
        return;
    Busy busy(m_busy);
    platform::FileDialog dlg(this, false);
    dlg.filter = res::kPictureFilter;
    dlg.defaultExt = res::kPictureExtension;
    if (dlg.DoModal() != platform::kIdOk)
        return;
    // The export tool's picture, written its way: beside the target, then
    // renamed over it; anything but a regular file or a new name is refused.
    std::filesystem::path target;
    std::string why;
    const bool regular = ReplaceTarget(dlg.GetPathName(), target, why);
    if (!regular || !canvas::WritePng(*m_canvasBitmap, target, m_canvasWidth, m_canvasHeight))
        MessageBox(res::PictureNotSavedText(FileNameText(dlg.GetPathName()), !regular), res::kError);
}

void CLumvexDlg::OnCopyPicture()
{
    if (m_graphCount == 0 || m_busy)
        return;
    Busy busy(m_busy);
    if (!CopyToClipboard(*m_canvasBitmap, m_canvasWidth, m_canvasHeight))
        MessageBox(res::kClipboardFailed.text, res::kClipboardFailed.caption);
}

void CLumvexDlg::OnDeleteAll() { Carry(m_store.RemoveAll()); }

void CLumvexDlg::DeleteGraph(int n) { Carry(m_store.Remove(n)); }

void CLumvexDlg::Carry(FollowUp followUp)
{
    switch (followUp) {
    case FollowUp::None:
        break;
    case FollowUp::ReRender:
        RenderPlot();
        break;
    case FollowUp::EmptyView:
        m_curveCursor.shown = false;
        m_curveIndex.clear();
        m_canvasHeight = kEmptyCanvasHeight;
        Invalidate(true);
        break;
    }
}

void CLumvexDlg::SetLineWidth(int32_t width)
{
    m_lineWidth = width;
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
    m_plot = lumvex::RenderPlot(*m_canvasBitmap, m_store.Shown(), m_store.Unit(), Geometry(), m_lineWidth);
    m_canvasHeight = m_plot.value.canvasHeight;
    m_curveIndex.clear();
    for (const GraphRecord& graph : m_store.Shown())
        m_curveIndex.emplace_back(graph);
    if (m_curveCursor.shown)
        LayoutCurveCursor(m_curveCursor.pointer);  // the new scales and graphs
    Invalidate(true);
}

}  // namespace lumvex
