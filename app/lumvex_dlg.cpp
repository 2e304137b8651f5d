#include "app/lumvex_dlg.h"

#include <algorithm>
#include <string_view>

#include "app/about_dlg.h"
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
        // The readout's boxes are the paint's opaque white background.
        dc.BitBlt(0, 0, m_canvasWidth, m_canvasHeight, *m_canvasBitmap, 0, 0);
        if (m_cursorShown == 1)
            DrawReadout(dc);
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
    platform::FileDialog dlg(this);
    dlg.filter = res::kRecordingFilter;
    if (dlg.DoModal() != platform::kIdOk)
        return;
    m_fileName = dlg.GetFileName();

    // Opened by the full path the dialog gave; the bare name is the legend's.
    FileSource file(dlg.GetPathName());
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
    Invalidate(true);
}

}  // namespace lumvex
