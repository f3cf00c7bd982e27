#pragma once

#include <QFuture>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

#include "app/table/table_settings.h"
#include "core/rules/card.h"

class QSvgRenderer;

namespace meldora {

// The SVG card deck the faces come from: an installed KDE deck, the most
// legible at the smallest card size first. Empty when none is installed, and
// the faces are then drawn.
QString FindCardDeck();

// The card images of one card size: 53 faces (card code - 1) and the backs of
// both packs. Images are rendered off the GUI thread at the screen's pixel
// ratio and kept in a cache keyed by what was drawn and its size in pixels, so
// going back to a size renders nothing.
class CardImages {
 public:
  // Starts reading the deck in the background at once.
  explicit CardImages(const QString& deckFile = FindCardDeck());
  ~CardImages();
  CardImages(const CardImages&) = delete;
  CardImages& operator=(const CardImages&) = delete;

  // LoadCardImages: waits for the rendering while the windows keep painting.
  void Load(QSize cardSize, qreal pixelRatio, const CardBacks& backs);
  // Forgets every rendered image; the next Load renders them all again.
  void ClearCache() { cache_.clear(); }

  const QPixmap& Face(int code) const { return faces_[code - 1]; }
  const QPixmap& Back(int deck) const { return backs_[deck]; }
  // A card as it lies: its face when face up, else the back of its pack.
  const QPixmap& Image(const Card& card, bool faceUp) const { return faceUp ? Face(card.code) : Back(card.deck); }
  QSize CardSize() const { return cardSize_; }

 private:
  std::shared_ptr<QSvgRenderer> Deck() const;

  QString deckFile_;
  QFuture<std::shared_ptr<QSvgRenderer>> deck_;
  QHash<QString, QPixmap> cache_;
  QSize cardSize_;
  std::array<QPixmap, kJoker> faces_;
  std::array<QPixmap, 2> backs_;
};

}  // namespace meldora
