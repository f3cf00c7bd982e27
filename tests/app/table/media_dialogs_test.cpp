// The card-back, pattern and sound dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>

#include "app/dialogs/decks_dialog.h"
#include "app/dialogs/pattern_dialog.h"
#include "app/dialogs/sound_dialog.h"
#include "services/audio/media_fakes.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

namespace fs = std::filesystem;

// Records a non-fatal failure that names the child when it is absent, so the output tells which
// control could not be found; the pointer is returned either way.
template <typename T>
T* Child(const QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

QPushButton* Button(const QWidget& dialog, const char* name) { return Child<QPushButton>(dialog, name); }

// Picks the radio button at a position in a named group, in the order findChildren gives; the
// CardBack kinds and other indexes passed in are used as these positions.
QRadioButton* Radio(const QWidget& dialog, const char* group, int index) {
  return Child<QWidget>(dialog, group)->findChildren<QRadioButton*>().at(index);
}

QColor PreviewCentre(const DecksDialog& dialog) {
  // The logical point (26, 40) is scaled by the pixmap's device pixel ratio so the same spot is
  // read on any screen; at ratio 2 the pixel read is (52, 80).
  return dialog.Preview().toImage().pixelColor(QPoint(26, 40) * dialog.Preview().devicePixelRatio());
}

// ---- Card backs ------------------------------------------------------------------

class DecksTest : public ::testing::Test {
 protected:
  std::unique_ptr<DecksDialog> Open() {
    // The apply callback appends each set of backs it gets to applied, so tests can count how
    // often Apply reached the game.
    return std::make_unique<DecksDialog>(store, [this](const CardBacks& backs) { applied.push_back(backs); });
  }
  // Writes a 20 by 30 picture of one colour under the temporary root, creating the folder first;
  // QImage::save takes the format from the file's suffix, and a failed save fails the test.
  fs::path Picture(const char* name, const QColor& colour) {
    fs::create_directories(folders.root() / "pictures");
    const fs::path file = folders.root() / "pictures" / name;
    QImage image(20, 30, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    return file;
  }

  TempFolders folders;
  SettingsStore store = MakeSettingsStore();
  std::vector<CardBacks> applied;
};

TEST_F(DecksTest, OpensOnDeckOneShowingEachPacksType) {
  // Only the second pack has stored values, a type of 1 and pattern 7; the first pack opens as a
  // colour back with the preview colour the test expects.
  store.WriteValue("Cardback\\Type1", 1);
  store.WriteValue("Cardback\\Pattern1", 7);
  const auto dialog = Open();
  dialog->show();
  EXPECT_TRUE(Radio(*dialog, "rgDeck", 0)->isChecked());
  EXPECT_TRUE(Radio(*dialog, "rgCardbackType", CardBack::kColor)->isChecked());
  EXPECT_EQ(PreviewCentre(*dialog), ColorFromStored(128));
  EXPECT_FALSE(Button(*dialog, "bnApply")->isEnabled());
  // Switching to the second pack only shows its stored type and pattern; Apply stays disabled
  // because nothing was changed.
  Radio(*dialog, "rgDeck", 1)->click();
  EXPECT_TRUE(Radio(*dialog, "rgCardbackType", CardBack::kPattern)->isChecked());
  EXPECT_EQ(dialog->Backs()[1].pattern, 7);
  EXPECT_FALSE(Button(*dialog, "bnApply")->isEnabled()) << "choosing a pack changes nothing";
}

// Each pack stores its type and the one value that type uses.
TEST_F(DecksTest, ChangingDeckTwosColourStoresBothPacks) {
  const auto dialog = Open();
  Radio(*dialog, "rgDeck", 1)->click();
  // The colour is chosen before Change opens the chooser; after OK both packs store type 0 with a
  // colour, and no pattern or file name keys remain.
  PickColour(QColor(10, 20, 200));
  Button(*dialog, "bnChange")->click();
  EXPECT_EQ(PreviewCentre(*dialog), QColor(10, 20, 200));
  Button(*dialog, "bnOK")->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Type0"), 0);
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Type1"), 0);
  EXPECT_TRUE(store.ValueExists("Cardback\\Color0"));
  // The stored colour packs red into the low byte, green into the next and blue into the third: 10
  // + 20·256 + 200·65536 = 13112330.
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Color1"), 10 | 20 << 8 | 200 << 16);
  for (const char* value : {"Cardback\\Pattern0", "Cardback\\Pattern1", "Cardback\\Filename0", "Cardback\\Filename1"})
    EXPECT_FALSE(store.ValueExists(value)) << value;
}

TEST_F(DecksTest, APatternIsPickedFromThePicker) {
  const auto dialog = Open();
  Radio(*dialog, "rgCardbackType", CardBack::kPattern)->click();
  // The callback is set before Change opens the picker, and it runs once the picker is open; it
  // checks that pattern 0 is selected, clicks the centre of image 8 and accepts.
  OnNextDialog<PatternDialog>([](PatternDialog& picker) {
    auto* grid = picker.findChild<PatternGrid*>();
    EXPECT_EQ(grid->Selected(), 0);
    QTest::mouseClick(grid, Qt::LeftButton, {}, PatternGrid::ImageRect(8).center());
    picker.accept();
  });
  Button(*dialog, "bnChange")->click();
  Button(*dialog, "bnOK")->click();
  // After OK the first pack stores type 1 with pattern 8, and its colour key is gone.
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Type0"), 1);
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Pattern0"), 8);
  EXPECT_FALSE(store.ValueExists("Cardback\\Color0"));
}

// BMP, PNG, JPEG and SVG pictures are taken; anything else changes nothing.
TEST_F(DecksTest, ACustomBackTakesPicturesOnly) {
  const auto dialog = Open();
  Radio(*dialog, "rgCardbackType", CardBack::kBitmapFile)->click();
  // A PNG is taken: the file name is set and the preview turns red.
  const fs::path png = Picture("back.png", QColor(250, 0, 0));
  ChooseFile(png);
  Button(*dialog, "bnChange")->click();
  EXPECT_EQ(dialog->Backs()[0].fileName.toStdString(), png.string());
  EXPECT_EQ(PreviewCentre(*dialog), QColor(250, 0, 0));

  // A file named .bmp that holds text is refused, so the name and the red preview of the PNG stay;
  // the check goes by content, not by suffix.
  const fs::path text = folders.root() / "pictures" / "notes.bmp";
  std::ofstream(text) << "not a picture";
  ChooseFile(text);
  Button(*dialog, "bnChange")->click();
  EXPECT_EQ(dialog->Backs()[0].fileName.toStdString(), png.string());
  EXPECT_EQ(PreviewCentre(*dialog), QColor(250, 0, 0));

  for (const char* name : {"back.bmp", "back.jpg"}) {
    const fs::path file = Picture(name, QColor(0, 0, 250));
    ChooseFile(file);
    Button(*dialog, "bnChange")->click();
    EXPECT_EQ(dialog->Backs()[0].fileName.toStdString(), file.string());
  }
  const fs::path svg = folders.root() / "pictures" / "back.svg";
  // An SVG is drawn into the preview, green here, and OK stores its path as the first pack's file
  // name.
  std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                        "<rect width='10' height='10' fill='#00ff00'/></svg>";
  ChooseFile(svg);
  Button(*dialog, "bnChange")->click();
  EXPECT_EQ(PreviewCentre(*dialog), QColor(0, 255, 0));
  Button(*dialog, "bnOK")->click();
  EXPECT_EQ(store.ReadSettingString("Cardback\\Filename0"), svg.string());
}

TEST_F(DecksTest, ApplyThenCancelKeepsTheAppliedBacks) {
  const auto dialog = Open();
  dialog->show();
  Radio(*dialog, "rgCardbackType", CardBack::kPattern)->click();
  EXPECT_TRUE(Button(*dialog, "bnApply")->isEnabled());
  // Apply sends the current backs to the callback once, disables itself and leaves the dialog
  // open.
  Button(*dialog, "bnApply")->click();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0][0].kind, CardBack::kPattern);
  EXPECT_FALSE(Button(*dialog, "bnApply")->isEnabled());
  EXPECT_TRUE(dialog->isVisible());
  Radio(*dialog, "rgCardbackType", CardBack::kColor)->click();
  // Cancel after a later change keeps the applied pattern type in the store and sends nothing more
  // to the callback.
  Button(*dialog, "bnCancel")->click();
  EXPECT_EQ(store.ReadSettingInt("Cardback\\Type0"), 1);
  EXPECT_EQ(applied.size(), 1u);
}

// ---- The pattern picker -----------------------------------------------------------

TEST(PatternPicker, TwoRowsOfFiveAtTheMiddleCardSize) {
  // Images are 53 by 81 with 5-pixel margins and gaps, so columns step 58 and rows 86: image 4
  // starts at x = 5 + 4·58 = 237, and image 6, second row second column, at (63, 91); the grid is
  // 5·58 + 5 = 295 wide and 2·86 + 5 = 177 high.
  EXPECT_EQ(PatternGrid::ImageRect(0), QRect(5, 5, 53, 81));
  EXPECT_EQ(PatternGrid::ImageRect(4), QRect(237, 5, 53, 81));
  EXPECT_EQ(PatternGrid::ImageRect(6), QRect(63, 91, 53, 81));
  PatternGrid grid(0);
  EXPECT_EQ(grid.size(), QSize(295, 177));
}

// The selected pattern is drawn highlighted, the others as they are; a click
// beside the images selects nothing.
TEST(PatternPicker, AClickSelectsAndHighlights) {
  PatternDialog picker(2);
  auto* grid = picker.findChild<PatternGrid*>();
  const auto pixel = [grid](int pattern) {
    // Reads the grabbed grid at the centre of a pattern's image, scaled by the device pixel ratio.
    return grid->grab().toImage().pixelColor(PatternGrid::ImageRect(pattern).center() * grid->devicePixelRatioF());
  };
  const QColor plain = pixel(6);
  const QColor selected = pixel(2);
  // Clicking image 6 selects it: its pixel changes, and pattern 2 goes back to its plain look.
  QTest::mouseClick(grid, Qt::LeftButton, {}, PatternGrid::ImageRect(6).center());
  EXPECT_EQ(picker.Selected(), 6);
  EXPECT_NE(pixel(6), plain);
  EXPECT_NE(pixel(2), selected);
  // (2, 2) lies in the margin outside every image, and a right click is ignored too, so the
  // selection stays on 6.
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(picker.Selected(), 6);
  QTest::mouseClick(grid, Qt::RightButton, {}, PatternGrid::ImageRect(0).center());
  EXPECT_EQ(picker.Selected(), 6);
}

// ---- Sound --------------------------------------------------------------------------

class SoundDialogTest : public ::testing::Test {
 protected:
  // Loads the events from a store with nothing in it, so every event starts with its default
  // files.
  SoundDialogTest() { media.Load(store); }
  std::unique_ptr<SoundDialog> Open() { return std::make_unique<SoundDialog>(media, store); }
  static QStringList Files(const SoundDialog& dialog) {
    QStringList files;
    auto* list = Child<QListWidget>(dialog, "lbAssociated");
    for (int i = 0; i < list->count(); ++i) files << list->item(i)->text();
    return files;
  }
  static void Choose(const SoundDialog& dialog, int event) { Child<QListWidget>(dialog, "lbEvents")->setCurrentRow(event); }
  fs::path SoundFile(const char* name) {
    fs::create_directories(folders.root() / "mine");
    const fs::path file = folders.root() / "mine" / name;
    // The file holds only "RIFF", which is enough for the dialog to accept it, as these tests
    // show.
    std::ofstream(file) << "RIFF";
    return file;
  }

  TempFolders folders;
  SettingsStore store = MakeSettingsStore();
  std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
  // The last argument runs each posted function at once, so anything the dialog plays reaches the
  // recording device before the test checks it.
  MediaPlayers media{device, std::make_unique<Random>(1), MediaFoldersIn(folders.root()),
                     [](std::function<void()> f) { f(); }};
};

TEST_F(SoundDialogTest, OpensOnTheFirstEventWithItsFirstFile) {
  const auto dialog = Open();
  auto* events = Child<QListWidget>(*dialog, "lbEvents");
  // The first event opens with its one default file selected and all four buttons enabled.
  ASSERT_EQ(events->count(), kSoundEventCount);
  EXPECT_EQ(events->item(14)->text(), "End Turn (network games)");
  EXPECT_EQ(events->currentRow(), 0);
  EXPECT_EQ(Files(*dialog), QStringList{"shufl.wav"});
  EXPECT_EQ(Child<QListWidget>(*dialog, "lbAssociated")->currentRow(), 0);
  for (const char* name : {"bnAdd", "bnPlay", "bnRemove", "bnDefault"}) EXPECT_TRUE(Button(*dialog, name)->isEnabled());
  Choose(*dialog, 6);  // "Lose Hand": no sound of its own
  EXPECT_TRUE(Files(*dialog).isEmpty());
  // An event without files has nothing to play or remove.
  EXPECT_FALSE(Button(*dialog, "bnPlay")->isEnabled());
  EXPECT_FALSE(Button(*dialog, "bnRemove")->isEnabled());
  EXPECT_TRUE(Radio(*dialog, "gbMusicType", 0)->isChecked()) << "the jukebox is the default music";
}

TEST_F(SoundDialogTest, AtMostThreeFilesAnEvent) {
  const auto dialog = Open();
  // The first event starts with one file, so two adds reach the limit of three; the newest becomes
  // row 2, and both Add and the Insert key are then refused.
  for (const char* name : {"one.wav", "two.wav"}) {
    ChooseFile(SoundFile(name));
    Button(*dialog, "bnAdd")->click();
  }
  EXPECT_EQ(Files(*dialog).size(), 3);
  EXPECT_EQ(Child<QListWidget>(*dialog, "lbAssociated")->currentRow(), 2);
  EXPECT_FALSE(Button(*dialog, "bnAdd")->isEnabled());
  // Insert does what "&Add..." does, and so is refused too.
  QTest::keyClick(Child<QListWidget>(*dialog, "lbAssociated"), Qt::Key_Insert);
  EXPECT_EQ(media.events[0].count, 3);
}

TEST_F(SoundDialogTest, RemovingTheFirstOfTwoLeavesTheSecond) {
  // The event is replaced by one with two files; removing the selected first file leaves the
  // second at row 0, Delete empties the list, and Default brings back its default file.
  media.events[13] = SoundEvent{};
  media.events[13].Add("clap.wav");
  media.events[13].Add("cheer.wav");
  const auto dialog = Open();
  Choose(*dialog, 13);
  Button(*dialog, "bnRemove")->click();
  EXPECT_EQ(Files(*dialog), QStringList{"cheer.wav"});
  EXPECT_EQ(Child<QListWidget>(*dialog, "lbAssociated")->currentRow(), 0);
  // Delete removes as "&Remove" does.
  QTest::keyClick(Child<QListWidget>(*dialog, "lbAssociated"), Qt::Key_Delete);
  EXPECT_TRUE(Files(*dialog).isEmpty());
  EXPECT_FALSE(Button(*dialog, "bnRemove")->isEnabled());
  Button(*dialog, "bnDefault")->click();
  EXPECT_EQ(Files(*dialog), QStringList{"applause.wav"});
}

// The events change in place, so the game plays the new files at once, even
// after Cancel; the store learns of them only by OK. An event left without
// files stays silent at the next start instead of getting its default back.
TEST_F(SoundDialogTest, EventsChangeAtOnceAndAreStoredByOk) {
  auto dialog = Open();
  // Remove changes media.events at once and Cancel does not undo it, but the store stays
  // untouched, so loading it still gives the default one file.
  Button(*dialog, "bnRemove")->click();
  Button(*dialog, "bnCancel")->click();
  EXPECT_EQ(media.events[0].count, 0);
  EXPECT_FALSE(store.ValueExists("Sound\\Deal1"));
  EXPECT_EQ(LoadSoundEvents(store)[0].count, 1) << "nothing stored: the default";

  dialog = Open();
  Button(*dialog, "bnOK")->click();
  EXPECT_EQ(store.ReadSettingString("Sound\\Deal1", ""), "<none>");
  EXPECT_EQ(store.ReadSettingString("Sound\\Win Hand1", ""), "applause.wav");
  EXPECT_EQ(LoadSoundEvents(store)[0].count, 0);
}

TEST_F(SoundDialogTest, PlayPlaysTheChosenFile) {
  const auto dialog = Open();
  // Play sends the full path of the first event's file under the temporary root's sounds folder.
  Button(*dialog, "bnPlay")->click();
  EXPECT_EQ(device->effects, std::vector<std::string>{(folders.root() / "sounds" / "shufl.wav").string()});
}

TEST_F(SoundDialogTest, MusicSettingsAreStoredByOk) {
  const fs::path tune = SoundFile("Tune.MID");
  const auto dialog = Open();
  // Clicking each box flips its default, so the stored settings have music on and sound off; the
  // chosen file keeps its upper-case suffix, and the jukebox folder is stored without its trailing
  // slash.
  Child<QCheckBox>(*dialog, "ckMusic")->click();
  Child<QCheckBox>(*dialog, "ckSound")->click();
  ChooseFile(tune);
  Button(*dialog, "bnMusicFile")->click();
  EXPECT_TRUE(Radio(*dialog, "gbMusicType", 1)->isChecked()) << "choosing a file chooses the single file";
  EXPECT_EQ(Child<QLineEdit>(*dialog, "edMusicFile")->text().toStdString(), tune.string());
  Child<QLineEdit>(*dialog, "edJukeboxDir")->setText("/home/ann/midi/");
  Button(*dialog, "bnOK")->click();
  const SoundSettings stored = LoadSoundSettings(store, "/elsewhere");
  EXPECT_TRUE(stored.music);
  EXPECT_FALSE(stored.sound);
  EXPECT_EQ(stored.musicType, kSingleMusicFile);
  EXPECT_EQ(stored.musicFile, tune.string()) << "the name keeps its letters";
  EXPECT_EQ(stored.jukeboxDir, "/home/ann/midi");
  EXPECT_EQ(dialog->Chosen(), stored);
}

}  // namespace
}  // namespace meldora::testing
