/*
 * Draws the card table through a QPainter from a GameState. PaintTable sets the layer order: the
 * stock and discards, the opponent's hand, both sides' melds and the human hand, then the pile
 * box, the counts, the canasta captions and last the card in flight. Later layers cover earlier
 * ones, so the hand covers the melds and the overlay covers everything. Every card goes through
 * DrawCard, which skips the card the overlay is flying to that card's own position, so a card the
 * engine has already moved does not show twice while it flies. TableFonts sizes the fonts to the
 * card width, and CountsColor picks a text colour that shows on the background.
 */
#include "app/table/table_painter.h"

#include <QPainter>

#include <array>
#include <cmath>

#include "app/table/card_images.h"

namespace meldora {

namespace {

// Indexed directly by a canasta kind in DrawCaption, which is only called for kinds other than
// kNoCanasta.
constexpr std::array<const char*, 4> kCaptionTexts = {"", "Mixed", "Natural", "Wild"};

// Sizes given in points are meant for a 96 dpi table.
int PointsToPixels(int points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

// Uses a pixel size rather than a point size, so text scales with the table and not with the
// screen's dpi: 8 points gives lround(10.67) = 11 pixels, and 10 points gives 13.
QFont TableFont(const QStringList& families, int points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(PointsToPixels(points));
  font.setBold(bold);
  return font;
}

// Both must match: the same card lying anywhere other than the overlay's target is still drawn.
bool IsOverlaid(const TableScene& scene, const Card& card) {
  return scene.overlay && scene.overlay->card.SameCard(card) && scene.overlay->target == QPoint(card.x, card.y);
}

void DrawCard(QPainter& p, const TableScene& scene, const Card& card, QPoint at, bool faceUp) {
  if (IsOverlaid(scene, card)) return;
  p.drawPixmap(at, scene.images.Image(card, faceUp));
}

void DrawPile(QPainter& p, const TableScene& scene, const CardPile& pile) {
  for (const Card& card : pile) DrawCard(p, scene, card, {card.x, card.y}, card.faceUp != 0);
}

// A pile shows its top card; while that card is still flying onto it, the
// card it will cover.
void DrawPileTop(QPainter& p, const TableScene& scene, const CardPile& pile, bool faceUp) {
  // Walks down from the top card; if the top card is the one in flight, the card beneath it shows
  // instead. An empty pile draws nothing. The faceUp argument overrides each card's own flag.
  for (int i = pile.count - 1; i >= 0; --i) {
    const Card& card = pile.cards[i];
    if (IsOverlaid(scene, card)) continue;
    DrawCard(p, scene, card, {card.x, card.y}, faceUp);
    return;
  }
}

void DrawStockAndDiscards(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  DrawPileTop(p, scene, s.stock, false);
  // With the pile spread, every discard is drawn face up, each one kCardStep lower than the one
  // before it.
  if (!s.pileSpread) {
    DrawPileTop(p, scene, s.discardPile, true);
    return;
  }
  for (int i = 0; i < s.discardPile.count; ++i) {
    const Card& card = s.discardPile.cards[i];
    DrawCard(p, scene, card, {card.x, card.y + kCardStep * i}, true);
  }
}

// The opponent's hand lies sorted by rank whatever order the cards came in.
void DrawOpponentHand(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  // Faces show only when the hand is not hidden and no network hand or game is running; otherwise
  // every card shows its back.
  const bool mayShow = !s.opponentHandHidden && !s.networkHand && !s.networkGameActive;
  // k counts only the cards drawn, so x positions run on without gaps in rank order. Only ranks 0
  // to kColumns-1 are visited.
  int k = 0;
  for (int rank = 0; rank < kColumns; ++rank)
    for (const Card& card : s.opponentHand)
      if (card.rank == rank)
        DrawCard(p, scene, card, {s.geometry.leftMargin + k++ * s.opponentHandStep, card.y},
                 card.faceUp != 0 && mayShow);
}

// The extra height a spread pile takes below its first card: 5 spread discards add 4 × kCardStep.
int PileSpreadExtra(const GameState& s) { return s.pileSpread ? kCardStep * (s.discardPile.count - 1) : 0; }

// Frames the stock and the discard pile and draws a ridge across the table at the middle line.
void DrawPileBox(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  const TableGeometry& g = s.geometry;
  const int th = QFontMetrics(scene.fonts.counts).height();
  const int m = g.midLine;
  // The box reaches h above and h below the middle line: one count-text height, plus the distance
  // from the stock's top to the line, plus 3.
  const int h = th + m - g.stockY + 3;
  const int w = g.cardWidth + g.leftMargin + 4;
  const int extra = PileSpreadExtra(s);
  // Antialiasing is off and the pens have width 0 (cosmetic, one device pixel), so the frame lines
  // stay one pixel thin and sharp at any scale.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 0));
  // Each edge is a black line next to a white one a pixel away, which gives the frame and the
  // middle-line ridge their relief.
  p.drawLine(0, m - h, w - 1, m - h);
  p.drawLine(w, m - h - 1, w, m);
  p.drawPolyline(QPolygon({{g.windowWidth, m + 1}, {w, m + 1}, {w, m + h + 1 + extra}, {0, m + h + 1 + extra}}));
  p.setPen(QPen(Qt::white, 0));
  p.drawLine(0, m - h - 1, w, m - h - 1);
  p.drawPolyline(QPolygon({{w - 1, m - h}, {w - 1, m + h + extra}, {0, m + h + extra}}));
  p.drawLine(w, m, g.windowWidth, m);
}

void DrawCentred(QPainter& p, const QString& text, int centreX, int top) {
  const QFontMetrics metrics = p.fontMetrics();
  p.drawText(centreX - metrics.horizontalAdvance(text) / 2, top + metrics.ascent(), text);
}

void DrawPileCounts(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  const TableGeometry& g = s.geometry;
  p.setFont(scene.fonts.counts);
  p.setPen(CountsColor(scene.background));
  const int centreX = g.leftMargin + g.cardWidth / 2;
  // A frozen pile's count is bracketed: 12 discards show as "[12]".
  const QString discards = s.pileFrozen ? QString("[%1]").arg(s.discardPile.count) : QString::number(s.discardPile.count);
  // The discard count sits 3 pixels under the lowest spread discard; the stock count sits 3 pixels
  // above the stock, a card height and a text height above the middle line.
  DrawCentred(p, discards, centreX, g.midLine + g.cardHeight + PileSpreadExtra(s) + 3);
  const QString stock = QString::number(s.stock.count);
  DrawCentred(p, stock, centreX, g.midLine - g.cardHeight - p.fontMetrics().height() - 3);
}

QString CountLine(const GameState& s, int side, int column, int kind) {
  const MeldSummary& info = side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;
  const int naturals = info.naturalCount[column];
  // A mixed canasta shows naturals/others: 8 cards with 6 naturals give "6/2". A natural one shows
  // only its naturals; other kinds get no line.
  if (kind == kMixed) return QString("%1/%2").arg(naturals).arg(s.meldCount[side][column] - naturals);
  if (kind == kNatural) return QString::number(naturals);
  return {};
}

// One canasta's caption box: the kind, then "card" under "Wild" or the count line.
void DrawCaption(QPainter& p, const GameState& s, int side, int column, int kind) {
  const TableGeometry& g = s.geometry;
  const QFontMetrics metrics = p.fontMetrics();
  const int th = metrics.height();
  const int x = g.ColumnX(column);
  const bool human = side == kHuman;
  // The box lies 15 pixels below the human's melds or above the opponent's, two text lines tall
  // plus the margins.
  const QRect box = human ? QRect(QPoint(x, g.humanMeldY + g.cardHeight + 15),
                                  QPoint(x + g.cardWidth, g.humanMeldY + g.cardHeight + 20 + 2 * th))
                          : QRect(QPoint(x, g.opponentMeldY - 2 * th - 20), QPoint(x + g.cardWidth, g.opponentMeldY - 15));
  // Outlined in black, the right and bottom edges one pixel inside the corner points.
  p.setPen(Qt::black);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  const QString caption = kCaptionTexts[kind];
  // Centred over the card column; the count line below is centred the same way, then shifted one
  // pixel right.
  const int captionX = x + (g.cardWidth - metrics.horizontalAdvance(caption)) / 2;
  const int captionTop = human ? g.humanMeldY + g.cardHeight + 17 : g.opponentMeldY - 2 * th - 18;
  p.drawText(captionX, captionTop + metrics.ascent(), caption);
  if (kind == kWildCanasta) {
    const int cardTop = human ? g.humanMeldY + g.cardHeight + 19 + th : g.opponentMeldY - th - 16;
    p.drawText(captionX, cardTop + metrics.ascent(), "card");
    return;
  }
  const QString count = CountLine(s, side, column, kind);
  const int countTop = human ? g.humanMeldY + g.cardHeight + 19 + th : g.opponentMeldY - th - 18;
  p.drawText(x + (g.cardWidth - metrics.horizontalAdvance(count)) / 2 + 1, countTop + metrics.ascent(), count);
}

void DrawCanastaCaptions(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  p.setFont(scene.fonts.captions);
  // This brush fills each caption box that DrawCaption outlines.
  p.setBrush(QColor(0xFF, 0xFF, 0x80));
  for (int side : {kHuman, kOpponent}) {
    const MeldSummary& info = side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;
    // Column 0 is never captioned.
    for (int column = 1; column < kColumns; ++column)
      if (const int kind = info.canastaKind[column]; kind != kNoCanasta) DrawCaption(p, s, side, column, kind);
  }
}

// SourceAtop lays the half-transparent black only where the image is opaque, so transparent
// corners stay transparent. Painting the copy detaches it from the shared source. The fill uses
// the device-independent size so that a high-dpi pixmap is covered completely.
QPixmap Darkened(const QPixmap& image) {
  QPixmap dark = image;
  QPainter p(&dark);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), QColor(0, 0, 0, 128));
  return dark;
}

void DrawOverlay(QPainter& p, const TableScene& scene) {
  if (!scene.overlay) return;
  // A card flying into the closed opponent's hand shows its back.
  const QPixmap& image = scene.images.Image(scene.overlay->card, scene.overlay->card.faceUp != 0);
  p.drawPixmap(scene.overlay->at, scene.overlay->darkened ? Darkened(image) : image);
}

}  // namespace

// Lightness above 0.5 gives black, anything else white. The default green (0,128,0) has lightness
// about 0.25, so its counts are white.
QColor CountsColor(const QColor& background) {
  const QColor hsl = background.toHsl();
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() > 0.5 ? 0.0f : 1.0f);
}

// The counts font is fixed at bold 8 points. The captions start at 10 points and shrink one point
// at a time until "Natural" fits within cardWidth - 4, stopping at 1 point. They are bold at every
// resolution except 0.
TableFonts::TableFonts(const TableGeometry& geometry)
    : counts(TableFont({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 8, true)) {
  const QStringList arial = {"Arial", "Liberation Sans", "DejaVu Sans"};
  const bool bold = geometry.resolution != 0;
  int points = 10;
  captions = TableFont(arial, points, bold);
  while (QFontMetrics(captions).horizontalAdvance("Natural") > geometry.cardWidth - 4 && points > 1)
    captions = TableFont(arial, --points, bold);
}

void PaintTable(QPainter& p, const TableScene& scene) {
  const GameState& s = scene.state;
  DrawStockAndDiscards(p, scene);
  DrawOpponentHand(p, scene);
  DrawPile(p, scene, s.opponentMelds);
  DrawPile(p, scene, s.humanMelds);
  DrawPile(p, scene, s.humanHand);
  DrawPileBox(p, scene);
  DrawPileCounts(p, scene);
  DrawCanastaCaptions(p, scene);
  DrawOverlay(p, scene);
}

}  // namespace meldora
