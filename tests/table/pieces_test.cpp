// The window's own rules: flight steps, stored placement, counts colour,
// command line and keys.
#include <QImage>
#include <QPainter>

#include "card_images.h"
#include "engine/game.h"

#include "command_line.h"
#include "engine/geometry.h"
#include "motion.h"
#include "screenshot.h"
#include "table_fixture.h"
#include "table_painter.h"
#include "table_settings.h"
#include "table_widget.h"

namespace meldora::testing {

TEST(Motion, FlightStepsRoundHalvesToEven) {
  const std::vector<std::pair<int, int>> speedsAndSteps = {{0, 100}, {3, 25}, {7, 12}, {10, 9}, {1, 50}};
  for (const auto& [speed, steps] : speedsAndSteps) EXPECT_EQ(FlightSteps(speed), steps) << speed;
}

TEST(Placement, StoredResolutionSetting) {
  const QSize screen(1024, 768);
  struct Case {
    std::string stored;
    QPoint topLeft;
    int resolution;
  };
  const std::vector<Case> cases = {
      {"12,40,800x600", {12, 40}, 1},
      {"-5,900,1024x768", {0, 0}, 2},       // off the screen: the edge
      {"3,4,1280x1024", {3, 4}, 2},         // larger than the screen allows
      {"3,4,1280 x 1024", {3, 4}, 0},       // not a size name
      {"x,4,800x600", {0, 0}, 0},           // not a number
      {"", {0, 0}, 0},
  };
  for (const Case& c : cases) {
    const WindowPlacement placement = ParseResolutionSetting(c.stored, screen, 2);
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

// A hand freshly dealt, the computer's seat left to the test.
struct DealtHand {
  explicit DealtHand(std::uint64_t seed) : random(seed) {
    game.state.options.level = kScriptedLevel;
    game.state.humanStartsNext = true;
    DealHand(game, false);
  }
  Host host;
  Random random;
  Game game{host, random};
};

// The engine has already put a flying card in its new place: until the flight
// ends it shows only where the flight has got to.
TEST(Painting, FlyingCardIsDrawnWhereItFliesNotAtItsTarget) {
  const DealtHand dealt(4);
  const GameState& s = dealt.game.state;
  const TableGeometry& g = s.geometry;
  CardImages images(QString{});
  images.Load(QSize(g.cardWidth, g.cardHeight), 1.0, CardBacks{});
  const TableFonts fonts(g);
  const QColor background(0, 128, 0);
  const Card& top = s.stock.Top();
  const QPoint target(top.x, top.y);
  const QPoint stepAt(300, 60);
  QImage image(g.windowWidth, g.windowHeight, QImage::Format_RGB32);
  image.fill(background);
  QPainter p(&image);
  PaintTable(p, TableScene{s, images, fonts, background, CardOverlay{top, stepAt, target}});
  p.end();
  const QPoint centre(g.cardWidth / 2, g.cardHeight / 2);
  EXPECT_EQ(image.pixelColor(target + centre), background);
  EXPECT_NE(image.pixelColor(stepAt + centre), background);
}

// Without an installed deck the faces are drawn; a back whose bitmap cannot
// Each face-down card shows the back of its own pack.
TEST(Painting, FaceDownCardsShowTheBackOfTheirPack) {
  const DealtHand dealt(11);
  const GameState& s = dealt.game.state;
  const TableGeometry& g = s.geometry;
  CardBacks backs;
  backs[0].color = 0x0000FF;  // red
  backs[1].kind = CardBack::kBitmapFile;
  backs[1].fileName = "/no/such/picture.png";
  backs[1].color = 0xFF0000;  // blue, shown for the picture that cannot be read
  CardImages images(QString{});
  images.Load(QSize(g.cardWidth, g.cardHeight), 1.0, backs);
  const TableFonts fonts(g);
  QImage image(g.windowWidth, g.windowHeight, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QPainter p(&image);
  PaintTable(p, TableScene{s, images, fonts, QColor(Qt::darkGreen), std::nullopt});
  p.end();

  const QColor packColour[2] = {QColor(255, 0, 0), QColor(0, 0, 255)};
  const Card& stockTop = s.stock.Top();
  EXPECT_EQ(image.pixelColor(stockTop.x + g.cardWidth / 2, stockTop.y + g.cardHeight / 2), packColour[stockTop.deck]);
  // The computer's hand lies in rank order, each card showing a strip of its back.
  int k = 0;
  int seen[2] = {0, 0};
  for (int rank = 0; rank <= 13; ++rank) {
    for (const Card& card : s.opponentHand) {
      if (card.rank != rank) continue;
      const QPoint strip(g.leftMargin + k++ * s.opponentHandStep + 5, card.y + g.cardHeight / 2);
      EXPECT_EQ(image.pixelColor(strip), packColour[card.deck]) << "card " << k;
      ++seen[card.deck];
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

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
