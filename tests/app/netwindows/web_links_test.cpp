// The links to the world outside: the upgrade check, the match report, the
// messenger registration, against the local web stand-in and real stores.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include "app/dialogs/score_windows.h"
#include "app/dialogs/upgrade_window.h"
#include "app/web_links.h"
#include "qt_printers.h"
#include "services/http/qt_http_client.h"
#include "services/web/home_page.h"
#include "services/web/match_report.h"
#include "services/web/messenger.h"
#include "services/web/upgrade_check.h"
#include "store/settings_store.h"
#include "support/program_folders.h"
#include "table_fixture.h"
#include "version.h"
#include "web_standin.h"

namespace meldora::testing {

namespace {

// Catches the addresses the program hands to the desktop instead of opening them.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Routes mailto, http and https addresses to Open, so the tests record them and no browser or
  // mail program starts.
  UrlCatcher() {
    for (const char* scheme : {"mailto", "http", "https"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  // The handlers are removed so that no later open reaches a destroyed catcher.
  ~UrlCatcher() override {
    for (const char* scheme : {"mailto", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

// One upgrade case: what /version.txt holds, whether the server is reachable, and the latest
// version and offer that are expected.
struct UpgradeCase {
  const char* name;
  std::optional<std::string> versionFile;  // nothing: no file, the server answers its 404 page
  bool reachable;
  QString latest;
  bool later;
};

// Names the case in gtest's output.
void PrintTo(const UpgradeCase& c, std::ostream* out) { *out << c.name; }

QString Text(const QDialog& window, const char* label) { return window.findChild<QLabel*>(label)->text(); }

constexpr const char* kDownloadPage = "https://meldora.example.org/download/";

}  // namespace

class UpgradeWindowTest : public ::testing::TestWithParam<UpgradeCase> {
 protected:
  static void SetUpTestSuite() { site = std::make_unique<WebStandIn>(); }
  static void TearDownTestSuite() { site.reset(); }
  static std::unique_ptr<WebStandIn> site;
};
std::unique_ptr<WebStandIn> UpgradeWindowTest::site;

TEST_P(UpgradeWindowTest, ShowsTheLatestVersionAndOffersTheDownloadOnlyWhenItIsLater) {
  const UpgradeCase& c = GetParam();
  if (c.versionFile) site->Serve("/version.txt", *c.versionFile);
  else site->Remove("/version.txt");
  QtHttpClient http;
  UpgradeWindow window(http, "http://" + (c.reachable ? site->Server() : UnusedServer()).toStdString(),
                       kDownloadPage, {});
  window.show();
  // Checking turns false when the check is over, whatever its outcome; the wait allows ten
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Checking(); }, 10000));
  EXPECT_EQ(Text(window, "lbCurrent"), QString("You currently have version ") + kVersion);
  EXPECT_EQ(Text(window, "lbLatest"), "The latest version is " + c.latest);
  EXPECT_EQ(window.findChild<QLabel*>("lbLater")->isVisible(), c.later);
  EXPECT_EQ(window.findChild<QPushButton*>("btDownload")->isEnabled(), c.later);
}

// Only the first line counts: "99.0.0\r\nrelease notes" shows 99.0.0. A text without a version
// number is shown but offers nothing. An HTML error page, an error status, an empty answer or no
// server all show "unknown".
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeWindowTest,
    ::testing::Values(UpgradeCase{"Newer", "99.0.0\r\nrelease notes\r\n", true, "99.0.0", true},
                      UpgradeCase{"Same", std::string(kVersion) + "\n", true, kVersion, false},
                      UpgradeCase{"Older", "0.9\n", true, "0.9", false},
                      UpgradeCase{"NoVersionNumber", "latest\n", true, "latest", false},
                      UpgradeCase{"Unreachable", std::nullopt, false, "unknown", false},
                      UpgradeCase{"ErrorPageAnswered", "<html><body>Server error</body></html>", true, "unknown", false},
                      UpgradeCase{"ErrorStatus", std::nullopt, true, "unknown", false},
                      UpgradeCase{"EmptyAnswer", "", true, "unknown", false}),
    [](const auto& param) { return std::string(param.param.name); });

struct VersionCase {
  const char* own;
  const char* latest;
  bool later;
};

TEST(UpgradeCheck, ALaterVersionIsComparedNumberByNumber) {
  const VersionCase cases[] = {
      {"5.0.1", "5.0.2", true},         {"5.0.9", "5.0.10", true},  {"5.0.1", "5.1", true},
      {"5.0.1", "6", true},             {"5.0.1", "5.0.2 (fixes)", true},
      {"5.0.1", "5.0.1", false},        {"5.0.1", "5.0.1.0", false}, {"5.0.10", "5.0.9", false},
      {"5.0.1", "4.9.9", false},        {"5.0.1", "5.0", false},     {"5.0.1", "unknown", false},
      {"5.0.1", "v6.0", false},         {"5.0.1", "", false},
  };
  for (const VersionCase& c : cases)
    EXPECT_EQ(LaterVersionAvailable(c.own, c.latest), c.later) << c.own << " then " << c.latest;
}

// Download Now, by click or by Return once it is offered, opens the download
// page and closes the window; without a later version Return only closes it.
TEST(UpgradeWindowTest, DownloadNowOpensTheDownloadPageAndCloses) {
  struct Press {
    const char* name;
    std::string latest;
    bool byReturn;
    bool opens;
  };
  // Return with the current version only closes the window and opens nothing.
  const Press presses[] = {{"click", "99.0\n", false, true},
                           {"Return", "99.0\n", true, true},
                           {"Return without a later version", std::string(kVersion) + "\n", true, false}};
  WebStandIn site;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.name);
    site.Serve("/version.txt", press.latest);
    UrlCatcher urls;
    QtHttpClient http;
    UpgradeWindow window(http, "http://" + site.Server().toStdString(), kDownloadPage, {});
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Checking(); }, 10000));
    // Return goes to the focused widget, or to the window when nothing has focus.
    if (press.byReturn) QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Return);
    else window.findChild<QPushButton*>("btDownload")->click();
    ASSERT_EQ(urls.opened.size(), press.opens ? 1u : 0u);
    if (press.opens) {
      EXPECT_EQ(urls.opened[0].toString(), kDownloadPage);
    }
    EXPECT_FALSE(window.isVisible());
  }
}

TEST(WebLinksTest, TheDownloadPageIsASettingOnTheWebServerByDefault) {
  testing_support::ProgramFolders folders;
  SettingsStore store = MakeSettingsStore();
  WebLinks links(store, std::make_unique<MemorySecretStore>());
  // With no stored setting, the download page is the web server from the environment followed by
  // "download/".
  qputenv("MELDORA_WEB_SERVER", "http://127.0.0.1:8080/");
  EXPECT_EQ(links.DownloadPage(), "http://127.0.0.1:8080/download/");
  // A stored download page replaces the default.
  store.WriteValue("Network\\Download Page", std::string_view("https://downloads.example.net/meldora"));
  EXPECT_EQ(links.DownloadPage(), "https://downloads.example.net/meldora");
  qunsetenv("MELDORA_WEB_SERVER");
}

// A server that takes the connection and never answers must not keep the
// window waiting: the time-out ends the check.
TEST(UpgradeWindowTest, ASilentServerEndsInUnknownAfterTheTimeOut) {
  QTcpServer silent;
  // The server accepts connections but never replies, so only the client's time-out can end the
  // check.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  QtHttpClient http;
  // A 300 ms time-out keeps the wait well under the five seconds allowed.
  http.SetTimeoutMs(300);
  UpgradeWindow window(http, QString("http://127.0.0.1:%1").arg(silent.serverPort()).toStdString(), kDownloadPage,
                       {});
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Checking(); }, 5000));
  EXPECT_EQ(Text(window, "lbLatest"), "The latest version is unknown");
}

// ---- The match report --------------------------------------------------------

namespace {

// Names with '&', '=' and a blank test how each output escapes them; the label is the caption
// shown before the opponent's score.
MatchReport Report(int player, int opponent) {
  MatchReport report;
  report.playerName = "Ann Lee";
  report.playerScore = player;
  report.opponentLabel = "bob&cc=x's score:";
  report.opponentName = "bob&cc=x";
  report.opponentScore = opponent;
  report.gameType = 1;
  return report;
}

}  // namespace

TEST(MatchReportTest, TheMailCarriesTheResultAndNamesCannotAddHeaders) {
  // The address is trimmed. The body joins "Ann Lee's Score:" and 5120 without a blank and the
  // label and 3000 with one, and each line ends in CR LF.
  const QUrl mail =
      MatchResultMail(" ann@example.org ", Report(5120, 3000), QDateTime(QDate(2024, 3, 9), QTime(18, 5, 7)));
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "ann@example.org");
  const QUrlQuery query(mail);
  ASSERT_EQ(query.queryItems().size(), 2);
  EXPECT_EQ(query.queryItemValue("Subject", QUrl::FullyDecoded), "Meldora Match Result");
  EXPECT_EQ(query.queryItemValue("Body", QUrl::FullyDecoded),
            "Ann Lee's Score:5120\r\nbob&cc=x's score: 3000\r\nTimestamp: 2024-03-09 18:05:07\r\n");
  // The line breaks stay encoded in the URL as %0D%0A.
  EXPECT_TRUE(mail.toString(QUrl::FullyEncoded).contains("%0D%0A"));
}

TEST(MatchReportTest, TheMatchLogQueryKeepsEveryNameOneValue) {
  MatchReport report = Report(3000, 5120);
  report.playerName = "Ann Lee&score1=9999";
  // The blank becomes %20, and '&' and '=' become %26 and %3D, so the forged score1 stays inside
  // the value of nickname1.
  EXPECT_EQ(MatchLogPath(report),
            "/lobby/matchlog.php?nickname1=Ann%20Lee%26score1%3D9999&score1=3000&nickname2=bob%26cc%3Dx&score2=5120"
            "&gametype=1");
}

TEST(MatchReportTest, TheSideThatDidNotWinLogsTheMatch) {
  // The match is logged by the side with the lower score and by both sides on a tie; the winner
  // logs nothing.
  EXPECT_FALSE(LogsMatch(Report(5120, 3000)));
  EXPECT_TRUE(LogsMatch(Report(3000, 5120)));
  EXPECT_TRUE(LogsMatch(Report(5000, 5000)));
}

class NetworkGameOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own links object over the fixture's store and an in-memory secret store.
    links = std::make_unique<WebLinks>(store, std::make_unique<MemorySecretStore>());
    // Exactly as the stand-in tells a player to point the game at it.
    qputenv("MELDORA_WEB_SERVER", site.WebServerSetting().toUtf8());
  }
  void TearDown() override { qunsetenv("MELDORA_WEB_SERVER"); }

  // Builds the game-over view from a report; for Report(3000, 5120) the difference is -2120.
  GameOverView View(const MatchReport& report) {
    GameOverView view;
    view.verdict = "Too bad";
    view.opponentCaption = report.opponentLabel;
    view.humanTotal = report.playerScore;
    view.opponentTotal = report.opponentScore;
    view.difference = report.playerScore - report.opponentScore;
    view.network = true;
    return view;
  }

  testing_support::ProgramFolders folders;
  SettingsStore store = MakeSettingsStore();
  WebStandIn site;
  std::unique_ptr<WebLinks> links;
};

TEST_F(NetworkGameOver, OkLogsTheMatchOfTheLosingSide) {
  links->LogMatch(Report(3000, 5120));
  links->LogMatch(Report(5120, 3000));  // the winner leaves it to the other side
  // After the first request arrives, 200 ms more gives a wrong second request time to show up
  // before the count.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !site.Requests().empty(); }, 10000));
  QTest::qWait(200);
  const std::vector<std::string> requests = site.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0],
            "GET /lobby/matchlog.php?nickname1=Ann%20Lee&score1=3000&nickname2=bob%26cc%3Dx&score2=5120&gametype=1 "
            "200");
}

TEST_F(NetworkGameOver, SendResultAsksForTheAddressOpensTheMailAndLeavesTheWindowOpen) {
  const MatchReport report = Report(3000, 5120);
  UrlCatcher urls;
  GameOverWindow window(View(report), nullptr, [&] { WebLinks::SendResultByMail(nullptr, report); });
  // The network game-over window has just two buttons, OK and Send Result.
  EXPECT_EQ(window.findChildren<QPushButton*>().size(), 2);
  EXPECT_EQ(window.findChild<QPushButton*>("bnOK")->text(), "&OK");
  window.show();
  OnNextDialog<QInputDialog>([](QInputDialog& ask) {
    EXPECT_EQ(ask.windowTitle(), "Meldora");
    EXPECT_EQ(ask.labelText(), "Email address to report this match to:");
    ask.setTextValue("ann@example.org");
  });
  window.findChild<QPushButton*>("btSendResult")->click();
  ASSERT_EQ(urls.opened.size(), 1u);
  EXPECT_EQ(urls.opened[0].path(), "ann@example.org");
  // Sending the result leaves the game-over window open.
  EXPECT_TRUE(window.isVisible());

  // Cancel opens nothing.
  OnNextDialog<QInputDialog>([](QInputDialog&) {}, QDialog::Rejected);
  window.findChild<QPushButton*>("btSendResult")->click();
  EXPECT_EQ(urls.opened.size(), 1u);
}

// At the end of a network match the window speaks to the player, and reports the match, under
// the nickname the opponent knows, not under the local player's name.
TEST_F(WindowTest, ANetworkMatchIsReportedUnderTheNickname) {
  WebStandIn site;
  qputenv("MELDORA_WEB_SERVER", site.WebServerSetting().toUtf8());
  // The stored player name is Ann, yet the verdict, the mail and the log must use ownName, the
  // match nickname.
  Store("Player Names\\PlayerName1", "Ann,0,0");
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C");
  s().networkGameActive = true;
  s().networkRole = NetworkRole::Invited;
  s().ownName = "alice";
  s().opponentName = "bob";
  s().opponentHand.count = 0;
  s().opponentMeldInfo.canastaCount = 1;
  // 2000 against 5000 is a loss, so the verdict is "Too bad" and this side logs the match.
  s().humanTotal = 2000;
  s().opponentTotal = 5000;
  UrlCatcher urls;
  QString verdict;
  // The handlers nest: the game-over handler is registered inside the scoring handler and the
  // address handler inside the game-over one, so each answers only its own dialog, in order.
  OnNextDialog<ScoringWindow>([&](ScoringWindow&) {
    OnNextDialog<GameOverWindow>([&](GameOverWindow& over) {
      verdict = over.findChild<QLabel*>("lbComment")->text();
      OnNextDialog<QInputDialog>([](QInputDialog& ask) { ask.setTextValue("ann@example.org"); });
      over.findChild<QPushButton*>("btSendResult")->click();
    }, QDialog::Accepted);
  }, QDialog::Accepted);
  // Runs the end-of-hand check on the engine, which shows the scoring and game-over windows.
  window->RunEngine([](Game& g) { EndOfHandCheck(g); });
  qunsetenv("MELDORA_WEB_SERVER");

  EXPECT_TRUE(verdict.startsWith("Too bad, alice, bob ")) << verdict.toStdString();
  ASSERT_EQ(urls.opened.size(), 1u);
  EXPECT_TRUE(QUrlQuery(urls.opened[0]).queryItemValue("Body", QUrl::FullyDecoded).startsWith("alice's Score:"))
      << urls.opened[0].toString().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !site.Requests().empty(); }, 10000));
  EXPECT_TRUE(site.Requests()[0].starts_with("GET /lobby/matchlog.php?nickname1=alice&score1=")) << site.Requests()[0];
}

// ---- The messenger -------------------------------------------------------------

class Messenger : public ::testing::Test {
 protected:
  // A store over the machine-wide scope at the given base key, where the messenger's entries are
  // read and written.
  SettingsStore Machine(const std::string& key) {
    SettingsStore machine;
    machine.scope = Scope::MachineWide;
    machine.baseKey = key;
    return machine;
  }
  testing_support::ProgramFolders folders;
  SettingsStore store = MakeSettingsStore();
};

TEST_F(Messenger, WithoutTheMessengerNothingIsWritten) {
  RegisterWithMessenger(store, "/usr/bin/meldora", kHomePage);
  // Without any messenger settings, no machine-wide store file is created.
  EXPECT_FALSE(std::filesystem::exists(StoreFile(Scope::MachineWide)));
}

TEST_F(Messenger, RegistersAsAnExternalGameForDefaultsAndEveryOwner) {
  // Two owners are made; registration must write the entries under the defaults and under each
  // owner.
  SettingsStore icq = Machine(kMessengerKey);
  icq.WriteValue("Owners\\1234567\\Nick", std::string_view("ann"));
  icq.WriteValue("Owners\\7654321\\Nick", std::string_view("bob"));
  RegisterWithMessenger(store, "/usr/bin/meldora", kHomePage);
  // Every key gets the same command lines, paths, home page URL, type and group.
  for (const std::string key : {"DefaultPrefs\\GlobalExt\\Meldora\\", "Owners\\1234567\\Prefs\\Externals\\Meldora\\",
                                "Owners\\7654321\\Prefs\\Externals\\Meldora\\"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(icq.ReadString(key + "Command Line", ""), "/ip:%i");
    for (const char* path : {"Path", "Client Path", "Server Path"})
      EXPECT_EQ(icq.ReadString(key + path, ""), "/usr/bin/meldora");
    EXPECT_EQ(icq.ReadString(key + "Client Command Line", ""), "/ip:%i /join");
    EXPECT_EQ(icq.ReadString(key + "Server Command Line", ""), "/ip:%i /invite");
    EXPECT_EQ(icq.ReadString(key + "URL", ""), kHomePage);
    EXPECT_EQ(icq.ReadString(key + "Type", ""), "ClientServer");
    EXPECT_EQ(icq.ReadString(key + "Group", ""), "Games");
  }
}

TEST_F(Messenger, AStoreThatCannotBeWrittenIsNoError) {
  Machine(kMessengerKey).WriteValue("Owners\\1234567\\Nick", std::string_view("ann"));
  // A read-only copy of the player's store is passed; the registration must neither throw nor
  // write the messenger's machine-wide entries.
  SettingsStore readOnly = store;
  readOnly.access = StoreAccess::ReadOnly;
  EXPECT_NO_THROW(RegisterWithMessenger(readOnly, "/usr/bin/meldora", kHomePage));
  EXPECT_FALSE(Machine(kMessengerKey).ValueExists("DefaultPrefs\\GlobalExt\\Meldora\\Path"));
}

}  // namespace meldora::testing

#include "web_links_test.moc"
