// What the window keeps between runs, and how it fares when the files it keeps it in fail.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "store/key_value_tree.h"
#include "store/paths.h"
#include "support/store_lock.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

namespace fs = std::filesystem;

// Answers every message box that opens while it lives, and keeps their texts.
class MessageBoxes {
 public:
  MessageBoxes() {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      texts.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    });
    poll_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer poll_;
};

// A file's contents, short enough to show in a failure: its size and a hash.
std::string Fingerprint(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return std::to_string(text.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(text));
}

fs::path AutosaveFile() { return DataDir() / "autosave.mel"; }

class PersistenceTest : public WindowTest {
 protected:
  // A game left last time with a move made in it; another deal than the next start's.
  std::string LeaveAGame() {
    StartWindow({}, 6);
    Click(Qt::LeftButton, StockPoint());
    window->close();
    window.reset();
    return Fingerprint(AutosaveFile());
  }
};

// A damaged settings file is kept aside under a new name, the player is told where, and the
// game starts on fresh settings and plays on.
TEST_F(PersistenceTest, ADamagedStoreIsKeptAsideAndTheGameStartsOnAFreshOne) {
  std::ofstream(StoreFile(Scope::User), std::ios::binary) << std::string(20000, '?');
  MessageBoxes boxes;
  StartWindow();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("was damaged and could not be read. It has been kept as " +
                                StoreFile(Scope::User).string() + ".damaged-"),
            std::string::npos)
      << boxes.texts[0];
  EXPECT_EQ(s().humanHand.count, 15) << "a hand is dealt";
  Click(Qt::LeftButton, StockPoint());
  EXPECT_EQ(s().humanHand.count, 16);
  window->close();
  EXPECT_TRUE(fs::exists(AutosaveFile()));
  EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kSound);
  EXPECT_EQ(boxes.texts.size(), 1u);
}

// Another copy of the game holds the settings while this one closes: the game is still saved,
// and the settings that cannot be written are told about once.
TEST_F(PersistenceTest, AStoreLockedByAnotherCopyIsToldAboutAndTheGameIsStillSaved) {
  StartWindow();
  Click(Qt::LeftButton, StockPoint());
  MessageBoxes boxes;
  {
    testing_support::StoreLock otherCopy(StoreFile(Scope::User), testing_support::StoreLock::kWrite);
    window->close();
  }
  EXPECT_TRUE(fs::exists(AutosaveFile()));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("Meldora cannot save its settings in " + StoreFile(Scope::User).string() +
                                     " (database is locked).",
                                 0),
            0u)
      << boxes.texts[0];
}

// A start that deals a new hand instead of resuming leaves the game of last time alone, until
// the player has made a move in the new one.
class UnresumedAutosave : public PersistenceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    PersistenceTest::SetUp();
    // "/ip:" opens the lobby first, and it logs in to a server that is not
    // there; the player closes what it shows, and the start-up goes on.
    if (std::string(GetParam()).starts_with("/ip:")) {
      closeWaitingWindows_.callOnTimeout([] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
      });
      closeWaitingWindows_.start(50);
    }
  }

  QString Parameter() {
    const std::string parameter = GetParam();
    if (parameter == "another saved game") {
      fs::copy_file(AutosaveFile(), DataDir() / "other.mel", fs::copy_options::skip_existing);
      return QString::fromStdString((DataDir() / "other.mel").string());
    }
    if (parameter == "a missing saved game") return QString::fromStdString((DataDir() / "missing.mel").string());
    return QString::fromStdString(parameter);
  }

 private:
  QTimer closeWaitingWindows_;
};

TEST_P(UnresumedAutosave, IsNotReplacedByAGameWithoutAMove) {
  const std::string leftLastTime = LeaveAGame();
  ASSERT_NE(leftLastTime, Fingerprint(DataDir() / "nothing")) << "a game was left";
  StartWindow(Parameter());
  window->close();
  window.reset();
  EXPECT_EQ(Fingerprint(AutosaveFile()), leftLastTime);

  StartWindow(Parameter());
  // A draw, or the discard of a game loaded after its draw.
  const int hand = s().humanHand.count;
  if (s().hasDrawn) Click(Qt::RightButton, HandCardPoint(0));
  else Click(Qt::LeftButton, StockPoint());
  ASSERT_NE(s().humanHand.count, hand) << "a move";
  const int stock = s().stock.count;
  window->close();
  window.reset();
  EXPECT_NE(Fingerprint(AutosaveFile()), leftLastTime) << "the game played now is kept";
  StartWindow();
  EXPECT_EQ(s().stock.count, stock) << "and resumed";
}

INSTANTIATE_TEST_SUITE_P(Start, UnresumedAutosave,
                         ::testing::Values("/setup", "/ip:127.0.0.1", "a missing saved game", "another saved game"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name;
                           for (const char c : std::string(param.param)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST_F(PersistenceTest, TheTemporaryFileOfASaveACrashStoppedIsClearedAtTheNextStart) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  fs::create_directories(DataDir());
  const fs::path leftover = DataDir() / (".meldora-" + std::to_string(ended) + "-0.tmp");
  std::ofstream(leftover) << "half an autosave";
  StartWindow();
  EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace

}  // namespace meldora::testing
