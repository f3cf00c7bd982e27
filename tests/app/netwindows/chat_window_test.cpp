// The chat window of a match.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "app/netwindows/chat_window.h"
#include "app/network_match.h"
#include "qt_printers.h"
#include "services/netplay/network_play.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// Each test starts the main window; OpenChat creates the chat on demand and TearDown destroys it
// before the window.
class ChatWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    StartWindow();
  }
  void TearDown() override {
    // The chat was built with the window as its parent, so it goes first.
    chat.reset();
    WindowTest::TearDown();
  }

  ChatWindow& OpenChat() {
    // The callback records each entered line in sent instead of sending it.
    chat = std::make_unique<ChatWindow>(store, window.get(), window->table(), true,
                                     [this](const std::string& typed) { sent.push_back(typed); });
    chat->show();
    return *chat;
  }

  void Type(const QString& text) {
    chat->Input()->setText(text);
    QTest::keyClick(chat->Input(), Qt::Key_Return);
  }

  // The chat reads and writes its place, size and font in this store, where the tests read them
  // back.
  SettingsStore store = MakeSettingsStore();
  std::vector<std::string> sent;
  std::unique_ptr<ChatWindow> chat;
};

}  // namespace

TEST(ChatLineTest, ReplacesEveryByteTheProtocolCannotCarry) {
  EXPECT_EQ(MatchChatLine("ann", "hello"), "ann: hello");
  // Tab, CR, LF and the bytes 0xFB, 0xFE and 0xFF each become '_', in the name and the text alike:
  // three in the name and seven in the text.
  EXPECT_EQ(MatchChatLine("a\xFE" "b\xFF", "tab\there\r\n\xFE\xFF\xFB"), "a_b_: tab_here_____");
  // Typed text beyond ASCII travels as UTF-8, whose bytes never reach 0xFB.
  const std::string line = MatchChatLine("ann", QString::fromUtf8("þÿ 日本").toStdString());
  EXPECT_EQ(line, "ann: \xC3\xBE\xC3\xBF \xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(ChatLineTest, IsCut255BytesLongBetweenCharacters) {
  // 300 ASCII bytes are cut to 255.
  EXPECT_EQ(MatchChatLine("ann", std::string(300, 'x')).size(), 255u);
  // "ann: " and 125 two-byte characters make 255 bytes exactly.
  const std::string line = MatchChatLine("ann", QString(130, QChar(0xE9)).toStdString());
  EXPECT_EQ(QString::fromUtf8(line), "ann: " + QString(125, QChar(0xE9)));
  // "anna: " is 6 bytes, so 124 two-byte characters fill 254 bytes; a 125th would need 256.
  const std::string odd = MatchChatLine("anna", QString(130, QChar(0xE9)).toStdString());
  EXPECT_EQ(odd.size(), 254u) << "no half character at the end";
}

TEST_F(ChatWindowTest, EnterHandsTheTypedTextOnAndEmptiesTheInput) {
  OpenChat();
  EXPECT_EQ(chat->windowTitle(), "Meldora Chat");
  // The callback gets the raw text, with its markup and non-ASCII characters as typed.
  Type("hi <b>there</b> þ");
  ASSERT_EQ(sent, std::vector<std::string>{QString("hi <b>there</b> þ").toStdString()});
  EXPECT_TRUE(chat->Input()->text().isEmpty());
}

// Through the window and the network play: the line is made, sent and shown.
TEST_F(ChatWindowTest, DuringAMatchTheLineIsSentAndShownAsPlainText) {
  s().networkRole = NetworkRole::Inviter;
  s().ownName = "ann";
  s().opponentName = "bob";
  window->network().MatchStarted(NetworkRole::Inviter, "bob");
  ChatWindow* matchChat = window->network().chatWindow();
  ASSERT_NE(matchChat, nullptr);
  EXPECT_TRUE(matchChat->isVisible());
  matchChat->Input()->setText("hi <b>bob</b>\tþ");
  QTest::keyClick(matchChat->Input(), Qt::Key_Return);
  // The tab became '_' and the markup shows as text, so the memo holds the line as MatchChatLine
  // made it.
  EXPECT_EQ(matchChat->Memo()->toPlainText(), QString("ann: hi <b>bob</b>_þ"));
  EXPECT_TRUE(matchChat->Input()->text().isEmpty());
  window->network().MatchEnded();
  EXPECT_EQ(window->network().chatWindow(), nullptr);
}

// During a match, what the player types on the table is said to the opponent: it goes to the
// chat window, which comes to the front, except for the rank key after F8, F9 or F10, and for
// keys with Alt, which are commands.
TEST_F(ChatWindowTest, DuringAMatchTypingOnTheTableGoesToTheChat) {
  Deal({}, {"9S", "9H"}, "KD", {"7H"});
  s().networkGameActive = true;
  s().networkRole = NetworkRole::Inviter;
  s().ownName = "ann";
  s().opponentName = "bob";
  window->network().MatchStarted(NetworkRole::Inviter, "bob");
  ChatWindow* matchChat = window->network().chatWindow();
  ASSERT_NE(matchChat, nullptr);
  // Hidden first, so the test can see typing bring the window back.
  matchChat->hide();
  QTest::keyClicks(window->table(), "Hi 9!");
  EXPECT_EQ(matchChat->Input()->text(), "Hi 9!");
  EXPECT_TRUE(matchChat->isVisible());
  // The typed keys did not act on the game, and the draw phase goes on.
  EXPECT_EQ(s().turnPhase, kPhaseDraw);
  QTest::keyClick(window->table(), Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(matchChat->Input()->text(), "Hi 9!") << "Alt makes a command of a key";
  // F8 starts the phase in which the next key names a rank.
  Key(Qt::Key_F8);
  ASSERT_EQ(s().turnPhase, kPhaseKeyMeld);
  QTest::keyClick(window->table(), Qt::Key_9);
  QTest::keyClick(window->table(), Qt::Key_X);
  EXPECT_EQ(matchChat->Input()->text(), "Hi 9!") << "a rank is awaited";
  window->network().MatchEnded();
}

// Outside a match nothing typed on the table goes anywhere.
TEST_F(ChatWindowTest, OutsideAMatchTypingOnTheTableDoesNothing) {
  Deal({}, {"9S", "9H"}, "KD", {"7H"});
  OpenChat();
  QTest::keyClicks(window->table(), "Hi 9!");
  EXPECT_TRUE(chat->Input()->text().isEmpty());
  // Still 15 cards: the typed keys did nothing on the table either.
  EXPECT_EQ(s().humanHand.count, 15);
}

TEST_F(ChatWindowTest, LinesFromThePeerArePlainTextAndLightTheWindowUp) {
  OpenChat();
  chat->hide();
  chat->ShowIncoming("bob: <a href=\"http://x\">click</a> <img src=x>\n&amp;");
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(chat->Memo()->toPlainText(), "bob: <a href=\"http://x\">click</a> <img src=x>_&amp;");
  // Light yellow marks a new line; it must fade within two seconds.
  EXPECT_EQ(chat->Memo()->palette().color(QPalette::Base), QColor(255, 255, 128));
  EXPECT_TRUE(QTest::qWaitFor([&] { return chat->Memo()->palette().color(QPalette::Base) != QColor(255, 255, 128); },
                              2000));
}

TEST_F(ChatWindowTest, KeepsTheLast101Lines) {
  OpenChat();
  for (int i = 1; i <= 150; ++i) chat->ShowIncoming("bob: line " + std::to_string(i));
  const QStringList lines = chat->Memo()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 101);
  EXPECT_EQ(lines.front(), "bob: line 50");
  EXPECT_EQ(lines.back(), "bob: line 150");
}

TEST_F(ChatWindowTest, TheGamesFunctionKeysReachTheTable) {
  Deal({}, {"9S", "9H"}, "KD", {"7H"});
  OpenChat();
  chat->Input()->setText("typing");
  QTest::keyClick(chat->Input(), Qt::Key_F6);  // draw
  // F6 reaches the table though the focus is in the chat. The draw is waited for, and the drawn 7H
  // ends up in the hand.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s().humanHand.count == 16; }, 2000));
  EXPECT_EQ(HandCount("7H"), 1);
  EXPECT_EQ(chat->Input()->text(), "typing");
  // Other keys stay in the chat.
  QTest::keyClick(chat->Input(), Qt::Key_9);
  EXPECT_EQ(chat->Input()->text(), "typing9");
}

TEST_F(ChatWindowTest, ClosingOnlyHides) {
  OpenChat();
  // Closing keeps the object, so an incoming line can show the window again.
  chat->close();
  EXPECT_FALSE(chat->isVisible());
  chat->ShowIncoming("bob: back");
  EXPECT_TRUE(chat->isVisible());
}

TEST_F(ChatWindowTest, RemembersItsPlaceAndSize) {
  OpenChat();
  chat->resize(500, 140);
  chat->move(40, 50);
  const QPoint place = chat->pos();
  // Destroying the chat writes its size to the store.
  chat.reset();
  EXPECT_EQ(store.ReadSettingInt("Chat\\Width"), 500);
  EXPECT_EQ(store.ReadSettingInt("Chat\\Height"), 140);
  OpenChat();
  EXPECT_EQ(chat->size(), QSize(500, 140));
  // The saved position is the one read back after move, not the one requested.
  EXPECT_EQ(chat->pos(), place);
}

TEST_F(ChatWindowTest, OpensAtTheDefaultSizeBesideTheMainWindow) {
  OpenChat();
  // With nothing stored, the table defaults 429 × 108 apply and the window starts at the main
  // window's position.
  EXPECT_EQ(chat->size(), QSize(429, 108));
  EXPECT_EQ(chat->pos(), window->pos());
}

TEST(ChatPlacementTest, AnEdgeOffTheScreenFallsBackToTheMainWindowsEdge) {
  const QSize screen(1024, 768);
  const QPoint main(30, 20);
  // Each coordinate is checked on its own: one off the screen takes the main window's, and 1024,
  // 768 still counts as on screen.
  EXPECT_EQ(KeptOnScreen({100, 200}, screen, main), QPoint(100, 200));
  EXPECT_EQ(KeptOnScreen({-5, 200}, screen, main), QPoint(30, 200));
  EXPECT_EQ(KeptOnScreen({1025, 769}, screen, main), QPoint(30, 20));
  EXPECT_EQ(KeptOnScreen({100, -1}, screen, main), QPoint(100, 20));
  EXPECT_EQ(KeptOnScreen({1024, 768}, screen, main), QPoint(1024, 768));
}

TEST_F(ChatWindowTest, TheStoredFontAndItsColourApplyToBothControls) {
  StoredFont font;
  font.name = "DejaVu Sans Mono";
  font.size = 14;
  font.bold = true;
  font.color = 0x0000FF;  // red
  store.WriteFont("Chat", font);
  OpenChat();
  for (QWidget* control : {static_cast<QWidget*>(chat->Memo()), static_cast<QWidget*>(chat->Input())}) {
    // 14 points at 96/72 pixels per point round to 19 pixels.
    EXPECT_EQ(control->font().pixelSize(), 19);
    EXPECT_TRUE(control->font().bold());
    EXPECT_EQ(control->palette().color(QPalette::Text), QColor(255, 0, 0));
  }
  // The input is as tall as the font plus 9 pixels.
  EXPECT_EQ(chat->Input()->height(), 9 + QFontInfo(chat->Input()->font()).pixelSize());
}

}  // namespace meldora::testing
