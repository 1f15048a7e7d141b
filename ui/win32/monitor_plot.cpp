/*
 * A child window that draws the monitor's traces. LayOutPlot computes the areas, points and high
 * and low labels from the data and the current span; this code only paints them with GDI. Create
 * passes this as the creation parameter so that WindowProc can find the object through
 * WindowObject. Each WM_PAINT draws the whole plot into an off-screen bitmap, and SetFont supplies
 * the font and the dpi used for the pen width.
 */
#include "ui/win32/monitor_plot.h"

#include <algorithm>
#include <vector>

#include "app/text/tr.h"
#include "app/window/monitor_data.h"
#include "app/window/monitor_plot.h"
#include "log/failure.h"
#include "platform/win32/utf.h"
#include "ui/win32/controls.h"

namespace {

const wchar_t kClassName[] = L"KrtMonitorPlot";
// One colour per trace, chosen by the trace's index in the layout.
const COLORREF kColours[] = {RGB(0, 90, 200), RGB(200, 60, 0)};
constexpr COLORREF kFrameColour = RGB(190, 190, 190);

// Text in rect, aligned as format says.
void Text(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF colour) {
  SetTextColor(dc, colour);
  const std::wstring wide = platform::win32::Wide(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect,
            format | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

TMonitorPlot::TMonitorPlot(const TMonitorData& data, std::function<double()> span)
    : data_(data), span_(std::move(span)) {}

TMonitorPlot::~TMonitorPlot() {
  // Clears the window's pointer to this object, so messages that arrive later see no object and
  // WM_PAINT draws nothing.
  if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

void TMonitorPlot::Create(HWND parent) {
  RegisterWindowClass(kClassName, WindowProc, 0, false);
  // Created with zero size; the owner's Layout moves it into place.
  hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                          parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) RaiseLastLogError();
}

void TMonitorPlot::SetFont(HFONT font, int dpi) {
  font_ = font;
  dpi_ = dpi;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK TMonitorPlot::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* plot = WindowObject<TMonitorPlot>(hwnd, msg, lparam);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the bitmap covers every pixel
    case WM_SIZE:
      // The layout depends on the size, so the whole client area is redrawn.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      // Skipped when there is no object or the area is empty, since no bitmap can be made for a
      // zero size.
      if (plot && client.right > 0 && client.bottom > 0) {
        // Drawn off the screen, then copied at once.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
        plot->Paint(memory, client.right, client.bottom);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // The old bitmap is selected back first, because a bitmap that is still selected into a DC
        // cannot be deleted.
        SelectObject(memory, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

void TMonitorPlot::Paint(HDC dc, int width, int height) {
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Uses the stock GUI font until SetFont has been called.
  HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int ascent = metrics.tmAscent;
  const double span = span_();
  // Counts the points of the non-empty traces drawn in this pass.
  points_drawn_ = 0;
  const auto traces = LayOutPlot(data_, span, width, height, ascent);
  HPEN frame_pen = CreatePen(PS_SOLID, 1, kFrameColour);
  for (size_t i = 0; i < traces.size(); ++i) {
    const TPlotTrace& trace = traces[i];
    const RECT area{trace.area.left, trace.area.top, trace.area.left + trace.area.width,
                    trace.area.top + trace.area.height};
    HGDIOBJ old_pen = SelectObject(dc, frame_pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, area.left, area.top, area.right, area.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    Text(dc, Tr(RowCaption(trace.row)), {4, area.top, kPlotLeft - 4, area.top + ascent + 4},
         DT_LEFT, RGB(0, 0, 0));
    // An empty trace gets only its frame and caption.
    if (trace.empty) continue;
    Text(dc, trace.high, {0, area.top + ascent + 4, kPlotLeft - 4, area.top + 2 * ascent + 8},
         DT_RIGHT, RGB(0, 0, 0));
    Text(dc, trace.low, {0, area.bottom - ascent - 4, kPlotLeft - 4, area.bottom}, DT_RIGHT,
         RGB(0, 0, 0));
    std::vector<POINT> points;
    points.reserve(trace.points.size());
    for (const TPlotPoint& p : trace.points)
      points.push_back({static_cast<LONG>(p.x + 0.5), static_cast<LONG>(p.y + 0.5)});
    // The pen is 3 px wide at 192 dpi; at 144 dpi it is MulDiv(3, 144, 192) = 2; it is never
    // thinner than 1.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, MulDiv(3, dpi_, 192)), kColours[i]);
    old_pen = SelectObject(dc, pen);
    // Polyline needs at least two points; a single point is not drawn but is still counted.
    if (points.size() > 1) Polyline(dc, points.data(), static_cast<int>(points.size()));
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    points_drawn_ += static_cast<int>(points.size());
  }
  DeleteObject(frame_pen);
  // The span's label goes at the bottom right, between kPlotLeft and kPlotRight.
  Text(dc, SpanLabel(span),
       {kPlotLeft, height - ascent - kPlotGap - kPlotGap / 2, width - kPlotRight,
        height - kPlotGap / 2},
       DT_RIGHT, RGB(96, 96, 96));
  SelectObject(dc, old_font);
}
