// The lobby window over the lobby of network play, with a game server in the
// test's process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/netwindows/chat_window.h"
#include "app/netwindows/lobby_window.h"
#include "app/network_match.h"
#include "app/table/status_panels.h"
#include "fake_server.h"
#include "qt_printers.h"
#include "services/netplay/network_play.h"
#include "store/secret_store.h"
#include "store/settings_store.h"
#include "support/program_folders.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// Another player's program, as bare calls to the same server.
struct OtherPlayer {
  // The event sink lambda captures this, so an OtherPlayer must stay where it was built; the tests
  // keep each one as a local that is never copied or moved. Connecting and registering in the
  // constructor put the player in the lobby once the loop has run.
  OtherPlayer(FakeServer& server, const std::string& nickname) : client(server.NewClient()) {
    client->SetEventSink(
        [this](const GameServerEvent& event) { events.push_back(std::to_string(event.code) + " " + event.text); });
    client->GS_Connect("game.example", 4444);
    client->GS_Register(nickname, "password", "Meldora501");
  }
  std::unique_ptr<FakeClient> client;
  // Each event as its code and text joined by a space, in the order delivered; tests look at the
  // last one.
  std::vector<std::string> events;
};

class LobbyWindowTest : public WindowTest {
 protected:
  // The network settings are stored before MainWindow is built so the window reads them at
  // start-up. The gameServer factory hands its client to the caller and keeps a raw pointer to it
  // in mine, which tests use to deliver events straight to the window's connection.
  void SetUp() override {
    WindowTest::SetUp();
    Store("Network\\Server", "game.example");
    Store("Network\\Port", 4444);
    Store("Network\\Username", "ann");
    StartOptions options;
    options.seed = 5;
    options.gameServer = [this] {
      std::unique_ptr<FakeClient> client = server.NewClient();
      mine = client.get();
      return client;
    };
    window = std::make_unique<MainWindow>(options);
    window->show();
    window->FinishStartUp();
  }

  // Lets the server's events and the window's posted calls run until both are quiet.
  void Pump() {
    // Each round runs the server loop's queued work and then Qt's posted events, since work in one
    // can queue work in the other. It stops after a round in which the loop ran nothing and is
    // idle; the cap of 100 rounds ends the wait if the two keep feeding each other.
    for (int round = 0; round < 100; ++round) {
      const int ran = loop.RunUntilIdle();
      QApplication::processEvents();
      if (ran == 0 && loop.Idle()) return;
    }
  }

  // The lobby object kept by the window's network play; dialogs built in tests share it, so state
  // set on it is what Refresh sees.
  Lobby& lobby() { return window->network().play().lobby(); }
  template <class T>
  T* In(QWidget& parent, const char* name) {
    // A missing child is reported as a non-fatal failure that names it, and null is returned.
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QStringList Items(QWidget& parent, const char* list) {
    QStringList items;
    auto* widget = In<QListWidget>(parent, list);
    for (int i = 0; i < widget->count(); ++i) items << widget->item(i)->text();
    return items;
  }
  // The lobby chat as plain text; LogIn prints it when the login fails, as it holds the connection
  // messages.
  QString Chat(QWidget& parent) { return In<QPlainTextEdit>(parent, "mmLobbyChat")->toPlainText(); }
  bool Enabled(QWidget& parent, const char* name) { return In<QWidget>(parent, name)->isEnabled(); }

  // Opens the lobby, runs steps inside it, and closes it with the close button.
  void InLobby(const std::function<void(LobbyWindow&)>& steps) {
    bool ran = false;
    // Registered before OpenLobby because the lobby dialog runs inside that call. The handler runs
    // the steps, and the dialog is then ended as Rejected, the close button's result. ran shows
    // that the dialog did open.
    OnNextDialog<LobbyWindow>(
        [&](LobbyWindow& dialog) {
          steps(dialog);
          ran = true;
        },
        QDialog::Rejected);
    window->network().OpenLobby(false);
    EXPECT_TRUE(ran);
  }

  void LogIn(LobbyWindow& dialog) {
    In<QPushButton>(dialog, "btLogin")->click();
    Pump();
    // Pump lets the login exchange with the fake server finish before the state is checked.
    ASSERT_EQ(lobby().state, kInLobby) << Chat(dialog).toStdString();
  }

  // Declared before server, which is built from it. Members are destroyed in reverse order, so the
  // server goes before the loop it uses.
  TestLoop loop;
  FakeServer server{loop};
  // Set by the gameServer factory; null until the window asks for its client.
  FakeClient* mine = nullptr;
};

// One row of the enabling table: the lobby state and the inputs, then the expected enabled state
// of each control and the close button's caption.
struct RefreshCase {
  int state;
  const char* nickname;
  const char* selected;  // in the players' list
  // Index of the rbLobbyType radio button to click.
  int lobbyType;
  bool login, logout, invite, cancel, close;
  const char* closeCaption;
  bool nicknameField, privateRoomField;
};

}  // namespace

// The enabling rules of the window's controls, state by state.
TEST_F(LobbyWindowTest, RefreshEnablesTheControlsTheStateAllows) {
  // Outside the lobby, only Offline leaves Close and the nickname field on. A one-letter nickname
  // keeps Login off, and the private room field is on only offline with lobby type 2. In the
  // lobby, Invite needs a selected player other than oneself, and Close carries the hide caption.
  const std::vector<RefreshCase> cases = {
      {kOffline, "ann", "", 0, true, false, false, false, true, "C&lose", true, false},
      {kOffline, "a", "", 0, false, false, false, false, true, "C&lose", true, false},
      {kOffline, "ann", "", 2, true, false, false, false, true, "C&lose", true, true},
      {kLoggingIn, "ann", "", 0, false, false, false, false, false, "C&lose", false, false},
      {kInLobby, "ann", "", 0, false, true, false, false, true, "Hide, stay avai&lable", false, false},
      {kInLobby, "ann", "bob", 0, false, true, true, false, true, "Hide, stay avai&lable", false, false},
      {kInLobby, "ann", "ann", 0, false, true, false, false, true, "Hide, stay avai&lable", false, false},
      {kInLobby, "ann", "bob", 2, false, true, true, false, true, "Hide, stay avai&lable", false, false},
      {kInviting, "ann", "", 0, false, false, false, true, false, "C&lose", false, false},
      {kAccepted, "ann", "", 0, false, false, false, false, false, "C&lose", false, false},
      {kLoggingOut, "ann", "", 0, false, false, false, false, false, "C&lose", false, false},
  };
  SettingsStore store = MakeSettingsStore();
  for (const RefreshCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << " nickname " << c.nickname << " selected "
                                      << c.selected << " type " << c.lobbyType);
    // The dialog is built and its fields are set while offline; the state under test is put in
    // only just before Refresh.
    lobby().state = kOffline;
    LobbyWindow dialog(lobby(), store, "ann", {});
    In<QRadioButton>(dialog, QString("rbLobbyType%1").arg(c.lobbyType).toLatin1())->click();
    In<QLineEdit>(dialog, "edNickname")->setText(c.nickname);
    // The lobby's own nickname and player list are set directly, as a login would set them, so
    // Refresh has users to list.
    lobby().nickname = "ann";
    lobby().users = {"ann", "bob"};
    lobby().state = static_cast<std::uint8_t>(c.state);
    dialog.Refresh();
    // The selection is made after Refresh, which fills lbLobby; the Invite checks below then show
    // that the window follows the current item.
    if (*c.selected) {
      auto* players = In<QListWidget>(dialog, "lbLobby");
      ASSERT_FALSE(players->findItems(c.selected, Qt::MatchExactly).isEmpty());
      players->setCurrentItem(players->findItems(c.selected, Qt::MatchExactly).first());
    }
    EXPECT_EQ(Enabled(dialog, "btLogin"), c.login);
    EXPECT_EQ(Enabled(dialog, "btLogout"), c.logout);
    EXPECT_EQ(Enabled(dialog, "btInvite"), c.invite);
    EXPECT_EQ(Enabled(dialog, "btCancel"), c.cancel);
    EXPECT_EQ(Enabled(dialog, "btClose"), c.close);
    EXPECT_EQ(In<QPushButton>(dialog, "btClose")->text(), c.closeCaption);
    EXPECT_EQ(Enabled(dialog, "edNickname"), c.nicknameField);
    EXPECT_EQ(Enabled(dialog, "edPrivateRoom"), c.privateRoomField);
    // Only in the lobby are the lists shown and the chat in the chosen colour.
    EXPECT_EQ(Items(dialog, "lbLobby").isEmpty(), c.state != kInLobby);
    // Outside the lobby, the chat's base colour is the application's button colour.
    const QColor chat = In<QPlainTextEdit>(dialog, "mmLobbyChat")->palette().color(QPalette::Base);
    EXPECT_EQ(chat == QApplication::palette().color(QPalette::Button), c.state != kInLobby);
  }
  // The lobby belongs to the fixture's window, so it is left offline for the rest of the test.
  lobby().state = kOffline;
}

TEST_F(LobbyWindowTest, ClosesOnlyOfflineInTheLobbyOrWithAMatch) {
  SettingsStore store = MakeSettingsStore();
  // Every state value from kOffline through kPlaying is tried in turn.
  for (int state = kOffline; state <= kPlaying; ++state) {
    LobbyWindow dialog(lobby(), store, "ann", {});
    dialog.show();
    lobby().state = static_cast<std::uint8_t>(state);
    // reject hides the dialog only offline, in the lobby or while playing; in the other states it
    // stays shown.
    dialog.reject();
    EXPECT_EQ(dialog.isVisible(), state != kOffline && state != kInLobby && state != kPlaying) << "state " << state;
  }
  lobby().state = kOffline;
}

TEST_F(LobbyWindowTest, ReadsItsSettingsAtOpeningAndWritesThemAtClosing) {
  Store("Network\\GameType", 2);
  Store("Network\\PrivateLobbyRoom", "club");
  Store("Network\\Background Color", 0x80FFFF);
  SettingsStore store = MakeSettingsStore();
  {
    // The stored Username wins over the player name passed in.
    LobbyWindow dialog(lobby(), store, "Player", {});
    EXPECT_EQ(In<QLineEdit>(dialog, "edNickname")->text(), "ann");
    EXPECT_TRUE(In<QRadioButton>(dialog, "rbLobbyType2")->isChecked());
    EXPECT_EQ(In<QLineEdit>(dialog, "edPrivateRoom")->text(), "club");
    EXPECT_EQ(lobby().serverHost, "game.example");
    EXPECT_EQ(lobby().serverPort, 4444);
    // The stored colour 0x80FFFF is read with its low byte as red: red 0xFF, green 0xFF, blue
    // 0x80.
    EXPECT_EQ(In<QListWidget>(dialog, "lbLobby")->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
    In<QRadioButton>(dialog, "rbLobbyType1")->click();
    // Clicking a type button changes the lobby's type at once, not only at closing.
    EXPECT_EQ(lobby().lobbyType, kCompetition);
    lobby().serverHost = "found.example";  // as the web server named it
    dialog.show();
    // Closing writes the settings, so after the scope ends the store holds type 1 and the host set
    // just above.
    dialog.reject();
  }
  EXPECT_EQ(store.ReadSettingInt("Network\\GameType"), 1);
  EXPECT_EQ(store.ReadSettingString("Network\\Server"), "found.example");
  EXPECT_EQ(store.ReadSettingInt("Network\\Port"), 4444);
  EXPECT_EQ(store.ReadSettingInt("Network\\Background Color", 0), 0x80FFFF);
  // Without a stored nickname the player's name is offered.
  store.DeleteValue("Network\\Username");
  LobbyWindow dialog(lobby(), store, "Player", {});
  EXPECT_EQ(In<QLineEdit>(dialog, "edNickname")->text(), "Player");
}

TEST_F(LobbyWindowTest, TheNicknameRuleAppliesOnLeavingTheField) {
  SettingsStore store = MakeSettingsStore();
  LobbyWindow dialog(lobby(), store, "ann", {});
  auto* nickname = In<QLineEdit>(dialog, "edNickname");
  nickname->setText(QString::fromUtf8("Ann Lee é and more text"));
  // editingFinished is emitted by hand because setText does not raise it, and the rule runs on
  // that signal. Traced: "Ann", a blank, "Lee", a blank, the two UTF-8 bytes of é, a blank, "and",
  // a blank and "m" make the 16 kept bytes.
  emit nickname->editingFinished();
  // Blanks and every byte of a character beyond ASCII become "_"; 16 bytes are kept.
  EXPECT_EQ(nickname->text(), "Ann_Lee____and_m");
}

// Login, the message of the day, players coming and going, the chat, the
// matches being played, and a refusal that drops the connection.
TEST_F(LobbyWindowTest, ShowsWhatTheLobbysEventsSay) {
  // A nickname with markup is listed as written; eve joins before the window's player and is
  // expected first in the list.
  OtherPlayer eve(server, "<i>eve</i>");
  InLobby([&](LobbyWindow& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Meldora Online Lobby");
    LogIn(dialog);
    EXPECT_TRUE(Chat(dialog).startsWith("Connecting...\n"));
    EXPECT_TRUE(Chat(dialog).contains("\n\n=== Message of the Day ===\nWelcome to the Meldora test server.\n"
                                      "=== End of Message of the Day ===\n"));
    EXPECT_TRUE(Chat(dialog).contains("\nConnected with the Meldora game lobby."));
    EXPECT_EQ(Items(dialog, "lbLobby"), (QStringList{"<i>eve</i>", "ann"}));
    EXPECT_FALSE(Enabled(dialog, "btLogin"));
    EXPECT_TRUE(Enabled(dialog, "btLogout"));

    // A player who arrives after login is added to the list once the events are pumped.
    OtherPlayer bob(server, "bob");
    Pump();
    EXPECT_TRUE(Items(dialog, "lbLobby").contains("bob"));

    bob.client->GS_PublicMessage("<b>hi</b> <a href=\"http://x\">all</a>");
    Pump();
    // Markup and links from others appear in the chat as literal text.
    EXPECT_TRUE(Chat(dialog).endsWith("bob: <b>hi</b> <a href=\"http://x\">all</a>"));

    In<QLineEdit>(dialog, "edLobbyChat")->setText("hello bob");
    In<QPushButton>(dialog, "btSend")->click();
    Pump();
    EXPECT_TRUE(In<QLineEdit>(dialog, "edLobbyChat")->text().isEmpty());
    EXPECT_TRUE(Chat(dialog).endsWith("ann: hello bob"));
    // bob's own sink records the message with ann's name first and a trailing carriage return.
    EXPECT_EQ(bob.events.back(), "2040 ann hello bob\r");

    // bob and carl start a match: bob leaves the lobby room for theirs.
    bob.client->GS_CreateRoom("Meldora#bob#carl#", "2");
    Pump();
    EXPECT_FALSE(Items(dialog, "lbLobby").contains("bob"));
    EXPECT_EQ(Items(dialog, "lbCurrentMatches"), QStringList{"bob - carl"});

    // A refusal delivered straight to this player's connection must end with the offline state,
    // Login enabled again and an empty player list.
    mine->Deliver(PlainEvent(4153, "ann"));
    Pump();
    EXPECT_TRUE(Chat(dialog).endsWith("Cannot log in: username has been banned."));
    EXPECT_EQ(lobby().state, kOffline);
    EXPECT_TRUE(Enabled(dialog, "btLogin"));
    EXPECT_TRUE(Items(dialog, "lbLobby").isEmpty());
  });
}

TEST_F(LobbyWindowTest, AnInvitationAnsweredNoIsDeclined) {
  OtherPlayer bob(server, "bob");
  InLobby([&](LobbyWindow& dialog) {
    LogIn(dialog);
    QString question;
    // The handler answers the question box No. It is registered before the invitation arrives
    // because the box opens while the events are pumped.
    OnNextDialog<QMessageBox>([&](QMessageBox& box) { question = box.text(); }, QMessageBox::No);
    bob.client->GS_PrivateGameCommand("ann", "INVITE_REQUEST#NICK=bob##");
    Pump();
    // The wait keeps pumping until the handler has captured the question, for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      Pump();
      return !question.isEmpty();
    }, 5000));
    EXPECT_TRUE(question.contains("bob")) << question.toStdString();
    Pump();
    // The decline goes back to the inviter, and the player stays in the lobby.
    EXPECT_EQ(server.transcript.back(), "ann>bob INVITE_DECLINED##");
    EXPECT_EQ(lobby().state, kInLobby);
  });
}

// The player hides the lobby and stays available; an invitation comes, is
// accepted, and the match starts.
TEST_F(LobbyWindowTest, AHiddenLobbyStaysAvailableAndAnAcceptedInvitationStartsTheMatch) {
  OtherPlayer bob(server, "bob");
  // Closing the lobby while in it hides the dialog but keeps the state, so the status panel shows
  // that the lobby is active.
  InLobby([&](LobbyWindow& dialog) { LogIn(dialog); });
  EXPECT_EQ(lobby().state, kInLobby);
  EXPECT_TRUE(window->panels()->findChild<QLabel*>("panel1")->isVisible());
  EXPECT_EQ(window->panels()->Text(1), "Lobby Active");

  QString question;
  OnNextDialog<QMessageBox>([&](QMessageBox& box) {
    question = box.text();
    EXPECT_EQ(box.windowTitle(), "Meldora");
  }, QMessageBox::Yes);
  // The invitation arrives with no lobby dialog open, and the question box still appears.
  bob.client->GS_PrivateGameCommand("ann", "INVITE_REQUEST#NICK=bob##");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    Pump();
    return !question.isEmpty();
  }, 5000));
  Pump();
  // Accepting sends the player's own nickname back, and the state waits in kAccepted until the
  // inviter confirms.
  EXPECT_EQ(server.transcript.back(), "ann>bob INVITE_ACCEPT#NICK=ann##");
  EXPECT_EQ(lobby().state, kAccepted);

  // The confirmation starts the match: ann is the invited side and bob the opponent, the chat
  // window opens, and the lobby command stays off until the match ends.
  bob.client->GS_PrivateGameCommand("ann", "INVITE_CONFIRMED##");
  Pump();
  EXPECT_EQ(lobby().state, kPlaying);
  EXPECT_TRUE(s().networkGameActive);
  EXPECT_EQ(s().networkRole, NetworkRole::Invited);
  EXPECT_EQ(s().opponentName, "bob");
  ASSERT_NE(window->network().chatWindow(), nullptr);
  EXPECT_TRUE(window->network().chatWindow()->isVisible());
  EXPECT_FALSE(window->actions().lobby->isEnabled());
  for (QAction* item : {window->actions().disconnect, window->actions().chatOnTop, window->actions().ruleDifferences})
    EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  EXPECT_FALSE(window->panels()->findChild<QLabel*>("panel1")->isVisible());
  EXPECT_EQ(window->panels()->Text(0), "Waiting for connection...");

  // "Disconnect" asks first, then ends the match and the game goes on locally.
  OnNextDialog<QMessageBox>([](QMessageBox& box) {
    EXPECT_EQ(box.text(), "Are you sure you want to disconnect?");
  }, QMessageBox::Yes);
  window->actions().disconnect->trigger();
  Pump();
  EXPECT_FALSE(s().networkGameActive);
  EXPECT_EQ(window->network().chatWindow(), nullptr);
  EXPECT_TRUE(window->actions().lobby->isEnabled());
  EXPECT_FALSE(window->actions().disconnect->isEnabled());
  EXPECT_EQ(window->panels()->Text(0), "Not connected");
}

TEST_F(LobbyWindowTest, TheChatOnTopCheckIsStoredAndFollowedByTheChatWindow) {
  // Chat on top is on by default, so the chat window opened by MatchStarted has the stays-on-top
  // flag.
  EXPECT_TRUE(window->actions().chatOnTop->isChecked());
  s().networkRole = NetworkRole::Inviter;
  window->network().MatchStarted(NetworkRole::Inviter, "bob");
  EXPECT_TRUE(window->network().chatWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
  // Triggering the checkable action both clears the window's flag and stores false at once.
  window->actions().chatOnTop->trigger();
  EXPECT_FALSE(window->network().chatWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
  SettingsStore store = MakeSettingsStore();
  EXPECT_FALSE(store.ReadSettingBool("Network\\Chat on Top"));
  // Ends the match so the chat window does not outlive the test.
  window->network().MatchEnded();
}

// No keyring on this run: the password made at the first login goes to the
// secrets folder, and the player is told so once, in a window that holds up
// neither the lobby nor the game.
class LobbyWindowWithoutKeyring : public LobbyWindowTest {
 protected:
  // The session bus variable is removed before the base SetUp builds the window, so the keyring
  // cannot be reached from the start; the ScopedEnv is held for the whole test.
  void SetUp() override {
    noBus_ = std::make_unique<testing_support::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    LobbyWindowTest::SetUp();
  }
  // Collects every visible message box among the top-level widgets, so a non-modal notice can be
  // found and counted.
  std::vector<QMessageBox*> VisibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) boxes.push_back(box);
    return boxes;
  }

 private:
  std::unique_ptr<testing_support::ScopedEnv> noBus_;
};

TEST_F(LobbyWindowWithoutKeyring, TheSecretKeptInAFileIsToldOnceInAWindowThatHoldsNothingUp) {
  InLobby([&](LobbyWindow& dialog) {
    LogIn(dialog);
    const std::vector<QMessageBox*> boxes = VisibleBoxes();
    // The first login makes the password and tells the player once where it went.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text().toStdString(), kSecretInFileNotice);
    EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
    // The lobby dialog is still the active modal widget, so the notice does not block it.
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the lobby goes on";
    QTest::mouseClick(boxes[0]->button(QMessageBox::Ok), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(VisibleBoxes().empty());

    // A second login in the same run shows no notice.
    In<QPushButton>(dialog, "btLogout")->click();
    Pump();
    LogIn(dialog);
    EXPECT_TRUE(VisibleBoxes().empty()) << "said once";
  });
}

}  // namespace meldora::testing
