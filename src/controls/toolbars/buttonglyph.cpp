/*
 * Keeps a glyph strip, cuts and recolours state images from it on demand, and lays out and paints
 * the button face. Draw measures with CalcButtonLayout, then paints glyph, caption and arrow.
 * DrawButtonGlyph asks CreateButtonGlyph for a slot, which it remembers until Invalidate gives it
 * back. The slots live in lists held by one cache shared by all glyphs, so slots must be deleted
 * before their list is returned. A picture given as a source becomes the strip only when Realize
 * runs.
 */
#include "controls/toolbars/buttonglyph.h"

#include <algorithm>

using platform::TBitmap;
using platform::TCanvas;
using platform::TColor;
using platform::TGdiPoint;
using platform::TGdiRect;

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGlyphGrey = 0x808080;
constexpr TColor kLightGrey = 0xC0C0C0;
// Matches the five values of TButtonState, so the number of a state can index both the cells of
// the strip and indexes_.
constexpr int kMaxGlyphs = 5;

// A static inside the function is built on first use, whatever the order in which other statics
// are set up. It is returned by reference so that callers can fill or reset it.
std::unique_ptr<TGlyphCache>& CacheHolder() {
  static std::unique_ptr<TGlyphCache> cache;
  return cache;
}

// The caption as shown: "&&" is one ampersand, a single "&" marks the
// accelerator and is left out.
std::string Shown(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // "R&&D" gives "R&D" and "&Open" gives "Open"; a lone "&" at the end is dropped too.
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace

TGlyphCache* GlyphCache() { return CacheHolder().get(); }

// Takes the lowest free slot, else adds one at the end. A new slot lies just past the images in
// list_, and that is how the callers tell replacing from appending.
int TGlyphList::AllocateIndex() {
  for (size_t i = 0; i < used_.size(); ++i) {
    if (!used_[i]) {
      used_[i] = true;
      return static_cast<int>(i);
    }
  }
  used_.push_back(true);
  return static_cast<int>(used_.size()) - 1;
}

int TGlyphList::AddMasked(const TBitmap& image, TColor maskColor) {
  int slot = AllocateIndex();
  // A slot below list_.Count() already has an image, which is overwritten. Otherwise the append
  // must land exactly on slot, or used_ and list_ would no longer match by index.
  bool ok = slot < list_.Count() ? list_.ReplaceMasked(slot, image, maskColor)
                                 : list_.AddMasked(image, maskColor) == slot;
  if (!ok) {
    // The slot is given back before the throw. If it was a new one, used_ is now one longer than
    // list_, and the next allocation that takes it appends at that same index.
    used_[static_cast<size_t>(slot)] = false;
    throw EInvalidOperation("Nieprawidłowy rozmiar obrazu");
  }
  ++count_;
  return slot;
}

// Slots are handled as in AddMasked, but the caller supplies the mask, so no colour of the image
// is special.
int TGlyphList::Add(const TBitmap& image, const TBitmap& mask) {
  int slot = AllocateIndex();
  bool ok = slot < list_.Count() ? list_.Replace(slot, image, mask)
                                 : list_.Add(image, mask) == slot;
  if (!ok) {
    used_[static_cast<size_t>(slot)] = false;
    throw EInvalidOperation("Nieprawidłowy rozmiar obrazu");
  }
  ++count_;
  return slot;
}

// Slots out of range or already free are ignored, so count_ cannot drop twice for one slot. The
// pixels stay in list_ until the slot is used again.
void TGlyphList::Delete(int slot) {
  if (slot < 0 || slot >= static_cast<int>(used_.size()) || !used_[static_cast<size_t>(slot)]) {
    return;
  }
  used_[static_cast<size_t>(slot)] = false;
  --count_;
}

TGlyphList* TGlyphCache::GetList(int width, int height) {
  for (auto it = lists_.rbegin(); it != lists_.rend(); ++it) {
    if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
  }
  // Lists are held by pointer, so the addresses glyphs keep stay valid when this vector grows.
  lists_.push_back(std::make_unique<TGlyphList>(width, height));
  return lists_.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* list) {
  // A list with slots still in use stays for its other glyphs. When it is erased the caller's
  // pointer dangles, so Invalidate clears list_ straight after.
  if (list == nullptr || list->Count() != 0) return;
  lists_.erase(std::remove_if(lists_.begin(), lists_.end(),
                              [list](const auto& l) { return l.get() == list; }),
               lists_.end());
}

TButtonGlyph::TButtonGlyph() {
  if (!CacheHolder()) CacheHolder() = std::make_unique<TGlyphCache>();
}

TButtonGlyph::~TButtonGlyph() {
  OnChange = nullptr;
  Invalidate();
  // Tested after Invalidate, which may just have freed the last list. The cache can go while other
  // glyphs without images still exist; CreateButtonGlyph makes it again.
  if (CacheHolder() && CacheHolder()->Empty()) CacheHolder().reset();
}

void TButtonGlyph::Changed() {
  if (strip_) transparentColor_ = strip_->Pixel(0, strip_->Height() - 1);
  // The old images go before the notice, so a listener that repaints at once gets images of the
  // new strip.
  Invalidate();
  if (OnChange) OnChange();
}

void TButtonGlyph::SetGlyphSource(std::function<std::unique_ptr<TBitmap>()> Make) {
  Invalidate();
  strip_.reset();
  source_ = std::move(Make);
  if (OnChange) OnChange();
}

void TButtonGlyph::Realize() const {
  if (!source_) return;
  auto* self = const_cast<TButtonGlyph*>(this);
  // The source is taken out and cleared before it is called, so a Realize reached from inside it
  // returns at once instead of calling it again.
  const std::function<std::unique_ptr<TBitmap>()> make = std::move(self->source_);
  self->source_ = nullptr;
  const std::unique_ptr<TBitmap> bitmap = make();
  // OnChange is set aside because SetGlyph would call it, and a mere read or paint must not report
  // a change.
  std::function<void()> notice = std::move(self->OnChange);
  self->OnChange = nullptr;
  self->SetGlyph(bitmap.get());
  self->OnChange = std::move(notice);
}

void TButtonGlyph::SetGlyph(const TBitmap* bitmap) {
  source_ = nullptr;
  Invalidate();
  if (bitmap == nullptr) {
    strip_.reset();
    if (OnChange) OnChange();
    return;
  }
  strip_ = std::make_unique<TBitmap>(bitmap->Width(), bitmap->Height());
  strip_->Canvas().BitBlt(0, 0, bitmap->Width(), bitmap->Height(),
                          const_cast<TBitmap*>(bitmap)->Canvas(), 0, 0);
  if (bitmap->Height() > 0) {
    transparentColor_ = strip_->Pixel(0, strip_->Height() - 1);
    // A 64x16 bitmap gives 4 images; 96x16 would give 6, so it counts as 1. A 20x16 bitmap does
    // not divide evenly and leaves the earlier number in force.
    if (bitmap->Width() % bitmap->Height() == 0) {
      int n = bitmap->Width() / bitmap->Height();
      if (n > kMaxGlyphs) n = 1;
      SetNumGlyphs(n);
    }
  }
  Changed();
}

void TButtonGlyph::SetNumGlyphs(int n) {
  if (n == numGlyphs_ || n <= 0) return;
  Invalidate();
  // The count stays within 1 to 5, so dividing the strip width by it cannot divide by zero.
  numGlyphs_ = std::min(n, kMaxGlyphs);
  Changed();
}

void TButtonGlyph::SetOldDisabledStyle(bool old) {
  oldDisabledStyle_ = old;
  // Only the disabled image depends on the style, but all are dropped. OnChange is not called.
  Invalidate();
}

void TButtonGlyph::Invalidate() {
  for (int& index : indexes_) {
    // Slots go back first, because ReturnList frees only a list whose count has reached zero.
    if (index != -1 && list_ != nullptr) list_->Delete(index);
    index = -1;
  }
  if (CacheHolder()) CacheHolder()->ReturnList(list_);
  list_ = nullptr;
}

int TButtonGlyph::CreateButtonGlyph(TButtonState state) {
  Realize();
  // A state the strip has no image for shares the slot of bsUp: with 2 images, bsDown (2) becomes
  // bsUp. Disabled is exempt because its image can be made from the first one.
  if (state != TButtonState::bsDisabled && static_cast<int>(state) >= numGlyphs_) {
    state = TButtonState::bsUp;
  }
  int& index = indexes_[static_cast<int>(state)];
  if (index != -1) return index;
  if (!strip_ || strip_->Width() == 0 || strip_->Height() == 0) return -1;
  int cellW = strip_->Width() / numGlyphs_;
  int cellH = strip_->Height();
  if (cellW <= 0) return -1;
  // One spare column and row leave room for the embossed highlight, which is shifted by a pixel.
  // Every state uses this size so that one list serves them all: 16x16 cells go into a 17x17 list.
  int iw = cellW + 1;
  int ih = cellH + 1;
  if (!CacheHolder()) CacheHolder() = std::make_unique<TGlyphCache>();
  if (list_ == nullptr) list_ = CacheHolder()->GetList(iw, ih);
  int k = static_cast<int>(state);
  // A disabled image without its own cell is made from cell 0. Otherwise, with 16-pixel cells,
  // bsDown starts at 2 * 16 = 32.
  if (k >= numGlyphs_) k = 0;
  int sx = k * cellW;
  TBitmap work(iw, ih, clBtnFace);
  if (state != TButtonState::bsDisabled) {
    // The fill makes the spare column and row transparent.
    work.Canvas().FillRect({0, 0, iw, ih}, platform::TBrush{transparentColor_});
    work.Canvas().BitBlt(0, 0, cellW, cellH, strip_->Canvas(), sx, 0);
    index = list_->AddMasked(work, transparentColor_);
    return index;
  }
  if (numGlyphs_ > 1) {
    // The strip's own disabled image, white and grey recoloured.
    TBitmap mask(iw, ih, platform::clBlack);
    work.Canvas().FillRect({0, 0, iw, ih}, platform::TBrush{transparentColor_});
    for (int y = 0; y < ih; ++y) {
      for (int x = 0; x < iw; ++x) {
        TColor c = (x < cellW && y < cellH) ? strip_->Pixel(sx + x, y) : transparentColor_;
        if (x < cellW && y < cellH) {
          if (c == kWhite) {
            work.Canvas().SetPixel(x, y, clBtnHighlight);
          } else if (c == kGlyphGrey) {
            work.Canvas().SetPixel(x, y, clBtnShadow);
          } else {
            work.Canvas().SetPixel(x, y, c);
          }
        }
        // The mask follows the strip's own colour, not the recoloured one, so a button colour
        // equal to the transparent colour is still drawn.
        if (c == transparentColor_) mask.Canvas().SetPixel(x, y, kWhite);
      }
    }
    index = list_->Add(work, mask);
    return index;
  }
  // One image: the shape embossed, highlight one pixel right and down with
  // the shadow on top of it.
  std::vector<bool> shape(static_cast<size_t>(iw * ih), false);
  for (int y = 0; y < cellH; ++y) {
    for (int x = 0; x < cellW; ++x) {
      TColor c = strip_->Pixel(sx + x, y);
      // The old style embosses black pixels only. The other takes every pixel except transparent,
      // white and light grey ones, which would otherwise turn into solid shadow.
      bool set = oldDisabledStyle_ ? c == platform::clBlack
                                   : c != transparentColor_ && c != kWhite && c != kLightGrey;
      shape[static_cast<size_t>(y * iw + x)] = set;
    }
  }
  work.Canvas().FillRect({0, 0, iw, ih}, platform::TBrush{clBtnFace});
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      if (!shape[static_cast<size_t>(y * iw + x)]) continue;
      if (x + 1 < iw && y + 1 < ih) work.Canvas().SetPixel(x + 1, y + 1, clBtnHighlight);
    }
  }
  // This pass must follow the highlight pass: a set pixel at (3,3) lights (4,4), and if (4,4) is
  // set as well, the shadow has to cover that.
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      if (shape[static_cast<size_t>(y * iw + x)]) work.Canvas().SetPixel(x, y, clBtnShadow);
    }
  }
  // Button face is the masked colour here, so whatever lies under the button shows around the
  // shape.
  index = list_->AddMasked(work, clBtnFace);
  return index;
}

void TButtonGlyph::DrawButtonGlyph(TCanvas& canvas, TGdiPoint at, TButtonState state) {
  Realize();
  if (!strip_ || strip_->Width() == 0 || strip_->Height() == 0) return;
  int slot = CreateButtonGlyph(state);
  if (slot >= 0 && list_ != nullptr) list_->Draw(canvas, slot, at.X, at.Y);
}

std::vector<std::string> WrapCaption(TCanvas& canvas, const std::string& caption, int width,
                                     bool wordWrap) {
  std::string text = Shown(caption);
  if (!wordWrap) return {text};
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t next = text.find(' ', i);
    std::string word = text.substr(i, next == std::string::npos ? std::string::npos : next - i);
    std::string trial = line.empty() ? word : line + " " + word;
    // A word wider than width is not broken and gets a line to itself. If "Save all" fits but
    // "Save all files" does not, the lines are "Save all" and "files".
    if (!line.empty() && canvas.TextExtent(trial).X > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = trial;
    }
    if (next == std::string::npos) break;
    i = next + 1;
  }
  // An empty caption still gives one empty line, so the result is never empty.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

TButtonLayoutResult TButtonGlyph::CalcButtonLayout(TCanvas& canvas, const TGdiRect& client,
                                                   TGdiPoint offset, bool showGlyph,
                                                   bool showCaption, const std::string& caption,
                                                   bool wordWrap, TButtonLayout layout, int margin,
                                                   int spacing, bool showArrow) const {
  Realize();
  TGdiPoint c{client.Width(), client.Height()};
  TGdiPoint g{0, 0};
  if (showGlyph && strip_) g = {strip_->Width() / numGlyphs_, strip_->Height()};
  // The triangle itself covers only the right part of these 9 pixels, from x + 4 to x + 8, which
  // leaves a gap before it.
  TGdiPoint a = showArrow ? TGdiPoint{9, 3} : TGdiPoint{0, 0};
  bool gZero = g.X == 0 || g.Y == 0;
  bool h = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  // Without a glyph there is nothing to stack, so the caption is placed along the horizontal axis.
  if (!h && gZero) {
    layout = TButtonLayout::blGlyphLeft;
    h = true;
  }
  TGdiPoint t{0, 0};
  if (showCaption && !caption.empty()) {
    int width = c.X;
    if (h) width -= a.X;
    if (wordWrap) {
      if (h && !gZero) {
        // Automatic values (-1) are not known yet and count as 4 here. Client width 100, glyph 16,
        // spacing 4 and margin -1 without an arrow leave 100 - 20 - 8 = 72 for the text.
        width -= g.X + (spacing == -1 ? 4 : spacing);
        int m = margin != -1 ? margin : spacing != -1 ? spacing : 4;
        width -= 2 * m;
      } else {
        width -= 2 * 4;
      }
    }
    std::vector<std::string> lines = WrapCaption(canvas, caption, width, wordWrap);
    int lineHeight = canvas.GetTextMetrics().tmHeight;
    for (const std::string& line : lines) t.X = std::max(t.X, canvas.TextExtent(line).X);
    t.Y = lineHeight * static_cast<int>(lines.size());
  }
  TGdiPoint gp{0, 0};
  TGdiPoint ap{0, 0};
  TGdiPoint tp{0, 0};
  if (h) {
    gp.Y = (c.Y - g.Y + 1) / 2;
    tp.Y = (c.Y - t.Y + 1) / 2;
  } else {
    gp.X = (c.X - g.X - a.X + 1) / 2;
    tp.X = (c.X - t.X + 1) / 2;
    ap.X = gZero ? tp.X + t.X : gp.X + g.X;
  }
  // Spacing separates glyph and caption, so it counts only when both are there.
  if (t.X == 0 || t.Y == 0 || gZero) spacing = 0;
  // Both automatic: the free room is split in three, before, between and after. With 100 wide,
  // glyph 16 and text 54, margin and spacing are both 10.
  if (margin == -1 && spacing == -1) {
    TGdiPoint total{g.X + t.X + a.X, g.Y + t.Y};
    margin = h ? (c.X - total.X) / 3 : (c.Y - total.Y) / 3;
    spacing = margin;
  } else if (margin == -1) {
    TGdiPoint total{g.X + spacing + t.X + a.X, g.Y + spacing + t.Y};
    margin = h ? (c.X - total.X + 1) / 2 : (c.Y - total.Y + 1) / 2;
  } else if (spacing == -1) {
    // Only the spacing is automatic: the caption is centred in what the margin and glyph leave.
    // With 100 wide, margin 4, glyph 16 and text 40, the room is 80 and the spacing 20.
    TGdiPoint room{c.X - (margin + g.X + a.X), c.Y - (margin + g.Y)};
    spacing = h ? (room.X - t.X) / 2 : (room.Y - t.Y) / 2;
  }
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      gp.X = margin;
      tp.X = gp.X + g.X + spacing;
      ap.X = tp.X + t.X;
      break;
    case TButtonLayout::blGlyphRight:
      // Worked out from the right edge inwards, with the arrow outermost.
      ap.X = c.X - margin - a.X;
      gp.X = ap.X - g.X;
      tp.X = gp.X - spacing - t.X;
      break;
    case TButtonLayout::blGlyphTop:
      gp.Y = margin;
      tp.Y = gp.Y + g.Y + spacing;
      break;
    case TButtonLayout::blGlyphBottom:
      gp.Y = c.Y - margin - g.Y;
      tp.Y = gp.Y - spacing - t.Y;
      break;
  }
  ap.Y = gZero ? tp.Y + (t.Y - a.Y) / 2 : gp.Y + (g.Y - a.Y) / 2;
  int dx = client.Left + offset.X;
  int dy = client.Top + offset.Y;
  TButtonLayoutResult r;
  r.Glyph = {gp.X + dx, gp.Y + dy};
  r.Arrow = {ap.X + dx, ap.Y + dy};
  r.Text = {tp.X + dx, tp.Y + dy, tp.X + dx + t.X, tp.Y + dy + t.Y};
  return r;
}

void TButtonGlyph::DrawButtonText(TCanvas& canvas, const std::string& caption, const TGdiRect& r,
                                  bool wordWrap, TButtonState state) {
  // CalcButtonLayout makes r as wide as the widest line, so wrapping again gives the same lines as
  // long as no single word was too wide for the button.
  std::vector<std::string> lines = WrapCaption(canvas, caption, r.Width(), wordWrap);
  int lineHeight = canvas.GetTextMetrics().tmHeight;
  canvas.SetBkMode(platform::TBkMode::Transparent);
  canvas.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  int top = r.Top + (r.Height() - lineHeight * static_cast<int>(lines.size())) / 2;
  auto drawAt = [&](int dx, int dy, TColor color) {
    canvas.SetTextColor(color);
    int y = top + dy;
    for (const std::string& line : lines) {
      int x = r.Left + (r.Width() - canvas.TextExtent(line).X) / 2 + dx;
      canvas.TextOut(x, y, line);
      y += lineHeight;
    }
  };
  // Read before drawAt, which overwrites the canvas text colour; the arrow drawn afterwards uses
  // that colour.
  TColor own = canvas.TextColor();
  if (state == TButtonState::bsDisabled) {
    drawAt(1, 1, clBtnHighlight);
    drawAt(0, 0, clBtnShadow);
    canvas.SetTextColor(own);
  } else {
    drawAt(0, 0, own);
  }
}

void TButtonGlyph::DrawButtonDropArrow(TCanvas& canvas, int x, int y, TButtonState state) {
  auto triangle = [&canvas](int x0, int y0, TColor color) {
    platform::TPen pen;
    pen.Color = color;
    canvas.SetPen(pen);
    canvas.SetBrush(platform::TBrush{color});
    platform::TGdiPoint points[3] = {{x0 + 4, y0}, {x0 + 8, y0}, {x0 + 6, y0 + 2}};
    canvas.Polygon(points, 3);
  };
  if (state == TButtonState::bsDisabled) {
    triangle(x + 1, y + 1, clBtnHighlight);
    triangle(x, y, clBtnShadow);
  } else {
    triangle(x, y, canvas.TextColor());
  }
}

TGdiRect TButtonGlyph::Draw(TCanvas& canvas, const TGdiRect& client, TGdiPoint offset,
                            bool showGlyph, bool showCaption, const std::string& caption,
                            bool wordWrap, TButtonLayout layout, int margin, int spacing,
                            bool showArrow, TButtonState state) {
  TButtonLayoutResult r = CalcButtonLayout(canvas, client, offset, showGlyph, showCaption, caption,
                                           wordWrap, layout, margin, spacing, showArrow);
  if (showGlyph) DrawButtonGlyph(canvas, r.Glyph, state);
  // Same condition as in CalcButtonLayout; without a caption the returned rectangle has no area.
  if (showCaption && !caption.empty()) DrawButtonText(canvas, caption, r.Text, wordWrap, state);
  if (showArrow) DrawButtonDropArrow(canvas, r.Arrow.X, r.Arrow.Y, state);
  return r.Text;
}
