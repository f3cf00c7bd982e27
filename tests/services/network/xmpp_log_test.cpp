// The game server's log, turned on as a player turns it on (QT_LOGGING_RULES),
// tells the login and its refusal, and never the player's secret nor the
// password made from it for the server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <mutex>

#include "network_harness.h"
#include "server_password.h"
#include "services/logging/logging.h"

namespace meldora::testing_support {
namespace {

// The messages of every thread (the client logs from its worker), one line each.
class CapturedLog {
 public:
  CapturedLog() { previous_ = qInstallMessageHandler(&Capture); }
  ~CapturedLog() { qInstallMessageHandler(previous_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string text() const {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  static void Capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    const std::lock_guard lock(mutex_);
    text_ += std::string(context.category != nullptr ? context.category : "") + ": " + message.toStdString() + "\n";
  }

  static inline std::mutex mutex_;
  static inline std::string text_;
  QtMessageHandler previous_ = nullptr;
};

TEST(XmppLogTest, TheLoginIsLoggedAndThePasswordNever) {
  ASSERT_TRUE(lcXmpp().isDebugEnabled() && lcXmpp().isInfoEnabled()) << "QT_LOGGING_RULES turns meldora.xmpp on";
  PrivateGameServer server;
  const std::string secret = "log-test-secret-of-the-install";
  const CapturedLog log;

  RecordingClient ann;
  ann.Enter(server, "Ann", secret);  // registers, then logs in
  ann.api().GS_Disconnect();
  ann.WaitFor(gs::kDisconnected, "");
  RecordingClient bob;
  ASSERT_EQ(bob.api().GS_Connect(server.domain(), server.port()), 0);
  bob.api().GS_Login("Bob", secret, "Meldora501");  // no such account
  bob.WaitFor(gs::kUnknownUser, "Bob");

  const std::string text = log.text();
  for (const char* line : {"meldora.xmpp: registered Ann", "meldora.xmpp: logged in as Ann",
                           "meldora.xmpp: login of Bob refused (not-authorized)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " is missing from:\n" << text;
  EXPECT_EQ(text.find(secret), std::string::npos) << "the install's secret is in the log";
  EXPECT_FALSE(HoldsMasked(text, MaskedServerPassword(secret, server.domain()))) << "the server password is in the log";
}

}  // namespace
}  // namespace meldora::testing_support

int main(int argc, char* argv[]) {
  // Read when Qt starts, as from the player's environment.
  qputenv("QT_LOGGING_RULES", "meldora.xmpp=true");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
