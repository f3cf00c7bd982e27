/*
 * Renders the card faces and the two backs at the table's card size and keeps them as pixmaps. The
 * SVG deck file given to the constructor, which FindCardDeck picks from the card-deck folders, is
 * loaded on a worker thread. Load waits for the deck and builds one job per face and back, keyed
 * by what it shows and its pixel size. It renders the jobs not yet cached in one worker task, then
 * fills faces_ and backs_ from the cache. While either task runs, a local event loop keeps the
 * windows painted without taking user input.
 */
#include "app/table/card_images.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <vector>

namespace meldora {

namespace {

// Installed KDE decks in the order of their legibility at 42 x 65: large
// indices and plain pips first; the first one installed wins.
constexpr std::array<const char*, 4> kPreferredDecks = {
    "svg-nicu-white/white.svgz", "svg-oxygen-white/oxygen-white.svgz", "svg-standard/standard.svgz",
    "svg-xskat-french/french.svgz"};
constexpr std::array<const char*, 4> kSuitWords = {"spade", "club", "diamond", "heart"};
constexpr std::array<const char*, 13> kRankWords = {"2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                    "jack", "queen", "king", "1"};
constexpr std::array<const char*, 3> kJokerElements = {"red_joker", "joker", "black_joker"};

QStringList DeckFolders() {
  QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "carddecks",
                                                  QStandardPaths::LocateDirectory);
  // The system folder is searched even when the standard paths leave it out.
  if (!folders.contains("/usr/share/carddecks")) folders << "/usr/share/carddecks";
  return folders;
}

// What one image shows.
struct ImageJob {
  enum Kind { kDeckElement, kDrawnFace, kBack };
  Kind kind = kDeckElement;
  QString key;
  QString element;  // deck element
  int code = 0;     // drawn face
  CardBack back;
};

// The image starts transparent so the rounded corners leave the table showing; the pixel ratio
// lets painters work in logical units.
QImage BlankImage(QSize pixels, qreal ratio) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(ratio);
  return image;
}

QString ElementOf(int code, const QSvgRenderer* deck) {
  if (code == kJoker) {
    for (const char* name : kJokerElements)
      if (deck->elementExists(name)) return name;
    // When the deck has no joker element, the name is empty and FaceJob then draws that face
    // instead.
    return {};
  }
  const int index = code - 1;
  // For the other codes, index = code - 1, with rank index % 13 and suit index / 13. Code 14 gives
  // index 13 and 2_club; code 13 gives index 12 and 1_spade.
  return QString("%1_%2").arg(kRankWords[index % 13], kSuitWords[index / 13]);
}

void DrawRoundedCard(QPainter& p, QSizeF size, const QColor& fill, const QColor& outline) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(outline, 1));
  p.setBrush(fill);
  // The corners are quarters of a 6 x 6 ellipse.
  p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
}

// A clean face for a machine without a card deck: rank and suit in the
// corners, a large suit in the middle.
void DrawFace(QPainter& p, QSizeF size, int code) {
  DrawRoundedCard(p, size, Qt::white, QColor(90, 90, 90));
  static constexpr std::array<const char*, 13> kRanks = {"2", "3", "4", "5", "6", "7", "8",
                                                         "9", "10", "J", "Q", "K", "A"};
  static const std::array<QString, 4> kSuits = {QString(QChar(0x2660)), QString(QChar(0x2663)),
                                                QString(QChar(0x2666)), QString(QChar(0x2665))};
  QFont font("DejaVu Sans");
  font.setBold(true);
  if (code == kJoker) {
    p.setPen(QColor(170, 20, 20));
    font.setPixelSize(std::max(8, static_cast<int>(size.height() / 7)));
    p.setFont(font);
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, "J\nO\nK\nE\nR");
    return;
  }
  const int index = code - 1;
  p.setPen(IsRedSuit(code) ? QColor(200, 0, 0) : Qt::black);
  const QString corner = QString(kRanks[index % 13]) + "\n" + kSuits[index / 13];
  // At a width of 42 the corner font is 42 / 4.5 = 9 pixels after truncation, and the middle suit
  // below is 42 / 1.8 = 23.
  font.setPixelSize(std::max(7, static_cast<int>(size.width() / 4.5)));
  p.setFont(font);
  const QRectF inner(3, 2, size.width() - 6, size.height() - 4);
  p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, corner);
  p.save();
  // Turning the painter half a turn about the far corner draws the same corner text upside down at
  // the bottom right.
  p.translate(size.width(), size.height());
  p.rotate(180);
  p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, corner);
  p.restore();
  font.setPixelSize(static_cast<int>(size.width() / 1.8));
  p.setFont(font);
  p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, kSuits[index / 13]);
}

QImage RenderJob(const ImageJob& job, QSvgRenderer* deck, QSize pixels, qreal ratio) {
  QImage image = BlankImage(pixels, ratio);
  // This is the logical size: 63 x 98 pixels at a ratio of 1.5 give 42 x 65.3.
  const QSizeF size(pixels.width() / ratio, pixels.height() / ratio);
  QPainter p(&image);
  switch (job.kind) {
    case ImageJob::kDeckElement:
      deck->render(&p, job.element, QRectF(QPointF(0, 0), size));
      break;
    case ImageJob::kDrawnFace:
      DrawFace(p, size, job.code);
      break;
    case ImageJob::kBack:
      DrawCardBack(p, QRectF(QPointF(0, 0), size), job.back);
      break;
  }
  return image;
}

QString SizeSuffix(QSize pixels) { return QString("@%1x%2").arg(pixels.width()).arg(pixels.height()); }

ImageJob FaceJob(int code, const QSvgRenderer* deck, QSize pixels) {
  ImageJob job;
  job.code = code;
  job.element = deck ? ElementOf(code, deck) : QString();
  job.kind = job.element.isEmpty() ? ImageJob::kDrawnFace : ImageJob::kDeckElement;
  // Deck elements and drawn faces get different keys, and the size suffix lets several card sizes
  // share the cache.
  job.key = (job.element.isEmpty() ? QString("drawn%1").arg(code) : job.element) + SizeSuffix(pixels);
  return job;
}

ImageJob BackJob(const CardBack& back, QSize pixels) {
  ImageJob job;
  job.kind = ImageJob::kBack;
  job.back = back;
  switch (back.kind) {
    case CardBack::kPattern:
      job.key = PatternResource(back.pattern);
      break;
    case CardBack::kBitmapFile:
      // The colour is what shows when the file cannot be read.
      job.key = "file:" + back.fileName + QString(":%1").arg(back.color);
      break;
    default:
      job.key = QString("color:%1").arg(back.color);
      break;
  }
  job.key += SizeSuffix(pixels);
  return job;
}

// Runs a local event loop until the future is done, so the windows stay painted.
template <typename T>
void WaitPainting(const QFuture<T>& future) {
  if (future.isFinished()) return;
  QFutureWatcher<T> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  // The second check skips the loop when the future finished while the watcher was being set up.
  if (!future.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QString FindCardDeck() {
  const QStringList folders = DeckFolders();
  // The preference order is the outer loop, so a preferred deck in any folder beats a lesser one
  // in the first folder. Failing that, the first SVG file of the first svg-* folder is used, and
  // an empty string means no deck.
  for (const char* deck : kPreferredDecks)
    for (const QString& folder : folders)
      if (QFileInfo::exists(folder + "/" + deck)) return folder + "/" + deck;
  for (const QString& folder : folders)
    for (const QFileInfo& dir : QDir(folder).entryInfoList({"svg-*"}, QDir::Dirs))
      for (const QFileInfo& file : QDir(dir.filePath()).entryInfoList({"*.svgz", "*.svg"}, QDir::Files))
        return file.filePath();
  return {};
}

CardImages::CardImages(const QString& deckFile) : deckFile_(deckFile) {
  deck_ = QtConcurrent::run([file = deckFile_]() -> std::shared_ptr<QSvgRenderer> {
    if (file.isEmpty()) return nullptr;
    // A file that does not parse leaves the deck null, the same as having no file.
    auto renderer = std::make_shared<QSvgRenderer>(file);
    return renderer->isValid() ? renderer : nullptr;
  });
}

// Waiting keeps the loading task from outliving the object.
CardImages::~CardImages() { deck_.waitForFinished(); }

std::shared_ptr<QSvgRenderer> CardImages::Deck() const {
  WaitPainting(deck_);
  return deck_.result();
}

void CardImages::Load(QSize cardSize, qreal pixelRatio, const CardBacks& backs) {
  const std::shared_ptr<QSvgRenderer> deck = Deck();
  // Sizes are rounded to whole pixels: 42 x 65 at a ratio of 1.5 gives 63 x 98.
  const QSize pixels(static_cast<int>(std::lround(cardSize.width() * pixelRatio)),
                     static_cast<int>(std::lround(cardSize.height() * pixelRatio)));
  std::vector<ImageJob> wanted;
  for (int code = 1; code <= kJoker; ++code) wanted.push_back(FaceJob(code, deck.get(), pixels));
  for (const CardBack& back : backs) wanted.push_back(BackJob(back, pixels));

  std::vector<ImageJob> missing;
  for (const ImageJob& job : wanted)
    if (!cache_.contains(job.key)) missing.push_back(job);
  if (!missing.empty()) {
    // One renderer may draw in one thread at a time: the jobs run in turn.
    QFuture<std::vector<QImage>> rendered = QtConcurrent::run([missing, deck, pixels, pixelRatio] {
      std::vector<QImage> images;
      for (const ImageJob& job : missing) images.push_back(RenderJob(job, deck.get(), pixels, pixelRatio));
      return images;
    });
    WaitPainting(rendered);
    const std::vector<QImage> images = rendered.result();
    // The images come back in the order of missing, so index i pairs each image with its key.
    for (size_t i = 0; i < missing.size(); ++i) cache_.insert(missing[i].key, QPixmap::fromImage(images[i]));
  }
  for (int code = 1; code <= kJoker; ++code) faces_[code - 1] = cache_.value(wanted[code - 1].key);
  // wanted holds the faces at 0 to kJoker - 1 and the two backs right after them.
  for (int deckIndex = 0; deckIndex < 2; ++deckIndex) backs_[deckIndex] = cache_.value(wanted[kJoker + deckIndex].key);
  cardSize_ = cardSize;
}

}  // namespace meldora
