// The window's own rules: flight steps, stored placement, counts colour,
// command line and keys.
#include <QImage>
#include <QPainter>

#include "app/table/card_images.h"
#include "core/rules/game.h"

#include "app/command_line.h"
#include "app/screenshot.h"
#include "app/table/motion.h"
#include "app/table/table_painter.h"
#include "app/table/table_settings.h"
#include "app/table/table_widget.h"
#include "core/players/strategy.h"
#include "core/rules/geometry.h"
#include "table_fixture.h"

namespace meldora::testing {

TEST(Motion, FlightStepsRoundHalvesToEven) {
  const std::vector<std::pair<int, int>> speedsAndSteps = {{0, 100}, {3, 25}, {7, 12}, {10, 9}, {1, 50}};
  for (const auto& [speed, steps] : speedsAndSteps) EXPECT_EQ(FlightSteps(speed), steps) << speed;
}

// The stored place as it was written; whether it suits the screens is the fit's to say.
TEST(Placement, StoredResolutionSetting) {
  struct Case {
    std::string stored;
    QPoint topLeft;
    int resolution;
  };
  const std::vector<Case> cases = {
      {"12,40,800x600", {12, 40}, 1},
      {"-5,900,1024x768", {-5, 900}, 2},    // a screen left of the primary one
      {"3,4,1280x1024", {3, 4}, 3},
      {"3,4,1280 x 1024", {3, 4}, 0},       // not a size name
      {"x,4,800x600", {0, 0}, 0},           // not a number
      {"", {0, 0}, 0},
  };
  for (const Case& c : cases) {
    const WindowPlacement placement = ParseResolutionSetting(c.stored);
    EXPECT_EQ(placement.topLeft, c.topLeft) << c.stored;
    EXPECT_EQ(placement.resolution, c.resolution) << c.stored;
  }
  EXPECT_EQ(FormatResolutionSetting({12, 40}, 1), "12,40,800x600");
}

TEST(Painting, PileCountsAreBlackOnALightTableAndWhiteOnADarkOne) {
  EXPECT_EQ(CountsColor(QColor(255, 255, 0)).rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(CountsColor(QColor(0, 128, 0)).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(CountsColor(QColor(192, 192, 192)).rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(CountsColor(QColor(0, 0, 128)).rgb(), QColor(Qt::white).rgb());
}

// A dealt table painted with the drawn faces, the human to play.
class PaintedTable : public ::testing::Test {
 protected:
  PaintedTable() {
    game.state.options.level = kScriptedLevel;
    game.state.humanStartsNext = true;
    DealHand(game, false);
    images.Load(QSize(g().cardWidth, g().cardHeight), 1.0, CardBacks{});
  }

  const TableGeometry& g() const { return game.state.geometry; }
  QImage Paint(const std::optional<CardOverlay>& overlay = std::nullopt) {
    QImage image(g().windowWidth, g().windowHeight, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    PaintTable(p, TableScene{game.state, images, fonts, background, overlay});
    return image;
  }
  QRect CardAt(QPoint at) const { return QRect(at, QSize(g().cardWidth, g().cardHeight)); }

  Host host;
  Random random{4};
  Game game{host, random, PlayComputerTurn};
  CardImages images{QString{}};
  TableFonts fonts{game.state.geometry};
  QColor background{0, 128, 0};
};

// The engine has already put a flying card in its new place: until the flight
// ends it shows only where the flight has got to.
TEST_F(PaintedTable, FlyingCardIsDrawnWhereItFliesNotAtItsTarget) {
  Card laid = game.state.humanHand.cards[0];
  laid.x = g().ColumnX(kColumns - 1);
  laid.y = g().humanMeldY;
  laid.faceUp = 1;
  PushCard(game.state.humanMelds, laid);
  const QPoint target(laid.x, laid.y);
  const QPoint stepAt(300, 60);
  const QImage image = Paint(CardOverlay{laid, stepAt, target});
  const QPoint centre(g().cardWidth / 2, g().cardHeight / 2);
  EXPECT_EQ(image.pixelColor(target + centre), background);
  EXPECT_NE(image.pixelColor(stepAt + centre), background);
}

// While a discard flies to the pile, the pile still shows the card it will cover.
TEST_F(PaintedTable, DuringADiscardFlightThePileShowsTheCardUnderIt) {
  GameState& s = game.state;
  s.pileSpread = false;
  const QRect pile = CardAt({s.discardPile.Top().x, s.discardPile.Top().y});
  const QImage before = Paint();
  Card discard = s.humanHand.cards[0];
  discard.x = g().leftMargin;
  discard.y = g().discardY;
  discard.faceUp = 1;
  PushCard(s.discardPile, discard);
  const QImage inFlight = Paint(CardOverlay{discard, {300, 60}, {discard.x, discard.y}});
  EXPECT_TRUE(inFlight.copy(pile) == before.copy(pile)) << "the pile is not as it was before the discard";
}

// Each face-down card shows the back of its own pack.
TEST_F(PaintedTable, FaceDownCardsShowTheBackOfTheirPack) {
  const GameState& s = game.state;
  CardBacks backs;
  backs[0].color = 0x0000FF;  // red
  backs[1].kind = CardBack::kBitmapFile;
  backs[1].fileName = "/no/such/picture.png";
  backs[1].color = 0xFF0000;  // blue, shown for the picture that cannot be read
  images.Load(QSize(g().cardWidth, g().cardHeight), 1.0, backs);
  const QImage image = Paint();

  const QColor packColour[2] = {QColor(255, 0, 0), QColor(0, 0, 255)};
  const Card& stockTop = s.stock.Top();
  EXPECT_EQ(image.pixelColor(stockTop.x + g().cardWidth / 2, stockTop.y + g().cardHeight / 2), packColour[stockTop.deck]);
  // The computer's hand lies in rank order, each card showing a strip of its back.
  int k = 0;
  int seen[2] = {0, 0};
  for (int rank = 0; rank <= 13; ++rank) {
    for (const Card& card : s.opponentHand) {
      if (card.rank != rank) continue;
      const QPoint strip(g().leftMargin + k++ * s.opponentHandStep + 5, card.y + g().cardHeight / 2);
      EXPECT_EQ(image.pixelColor(strip), packColour[card.deck]) << "card " << k;
      ++seen[card.deck];
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

// Without an installed deck the faces are drawn; a back whose bitmap cannot
// be read is the colour back.
TEST(CardImages, DrawnFacesAndTheColourBackAsFallback) {
  CardImages images(QString{});
  CardBacks backs;
  backs[0] = {CardBack::kBitmapFile, 0x00FF0000, 0, "/no/such/back.bmp"};
  backs[1] = {CardBack::kPattern, 128, 3, {}};
  images.Load(QSize(42, 65), 1.0, backs);
  const QImage ace = images.Face(ParseCardCode("AS")).toImage();
  EXPECT_EQ(ace.pixelColor(21, 32).alpha(), 255);
  EXPECT_EQ(images.Back(0).toImage().pixelColor(21, 32), QColor(0, 0, 255));
  EXPECT_NE(images.Back(1).toImage().pixelColor(21, 32), ColorFromStored(128));
}

TEST(CommandLine, FirstParameterDecidesWhatIsResumed) {
  const QString autosave = "/data/autosave.mel";
  struct Case {
    QString parameter;
    bool autoSave;
    std::optional<QString> resumed;
  };
  const std::vector<Case> cases = {
      {"", true, autosave},
      {"", false, std::nullopt},
      {"/setup", true, std::nullopt},
      {"/ip:10.1.1.1", true, std::nullopt},
      {"/home/ann/game.mel", false, "/home/ann/game.mel"},
      {"notes.txt", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ResumeFile(c.parameter, c.autoSave, autosave), c.resumed) << c.parameter.toStdString();
}

TEST(CommandLine, Options) {
  const CommandLine shot = ParseCommandLine({"--screenshot", "a.png", "--size", "2", "--seed", "9", "x.mel"});
  EXPECT_EQ(shot.screenshotFile, "a.png");
  EXPECT_EQ(shot.screenshotSize, 2);
  EXPECT_EQ(shot.seed, 9u);
  EXPECT_EQ(shot.parameter, "x.mel");
  EXPECT_FALSE(ParseCommandLine({"--size", "4"}).error.isEmpty());
  EXPECT_FALSE(ParseCommandLine({"--seed"}).error.isEmpty());
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
}

TEST(Keys, RankKeysKeepTheirRankWithShift) {
  EXPECT_EQ(TableKeyName(Qt::Key_9, false), "9");
  EXPECT_EQ(TableKeyName(Qt::Key_ParenLeft, false), "9");
  EXPECT_EQ(TableKeyName(Qt::Key_ParenRight, false), "0");
  EXPECT_EQ(TableKeyName(Qt::Key_At, false), "2");
  EXPECT_EQ(TableKeyName(Qt::Key_W, false), "W");
  EXPECT_EQ(TableKeyName(Qt::Key_F11, true), "F11");
  EXPECT_EQ(TableKeyName(Qt::Key_F11, false), "");
  EXPECT_EQ(TableKeyName(Qt::Key_Escape, false), "Esc");
}

// The picture is the whole window: as wide as the table, taller by the menu
// bar and the status bar.
TEST(Screenshot, IsAsWideAsTheTable) {
  TempFolders folders;
  const QString file = QString::fromStdString((folders.root() / "shot.png").string());
  for (int size = 0; size < 4; ++size) {
    ASSERT_EQ(WriteScreenshot(file, size, 3), 0);
    const QImage image(file);
    EXPECT_EQ(image.width(), kTableSizes[size].windowWidth) << size;
    EXPECT_GT(image.height(), kTableSizes[size].windowHeight) << size;
  }
}

}  // namespace meldora::testing
