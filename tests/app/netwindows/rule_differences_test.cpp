// The rule differences with the opponent.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "app/netwindows/rule_differences_window.h"
#include "app/network_match.h"
#include "core/protocol/command_buffer.h"
#include "core/rules/game.h"
#include "qt_printers.h"
#include "services/netplay/network_play.h"
#include "store/game_settings.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// One row for each top-level item, with its three column texts: the rule, the own setting and the
// opponent's setting.
std::vector<std::vector<std::string>> Rows(const QTreeWidget& list) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list.topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
  }
  return rows;
}

// Differs from the default RuleSettings in three rules, which gives three rows in the comparison.
RuleSettings PeerRules() {
  RuleSettings peer;
  peer.cardsPerDraw = 2;
  peer.canastaRequired = true;
  peer.wildcardCanastaAllowed = false;
  return peer;
}

}  // namespace

TEST(RuleDifferencesWindow, ListsTheRowsSortedWithTheirColumns) {
  QWidget main;
  main.resize(640, 480);
  int adopted = 0;
  // The callback counts adoptions; only the use-opponent-rules button should call it.
  RuleDifferencesWindow window(&main, [&] { ++adopted; });
  EXPECT_EQ(window.windowTitle(), "Rule Differences");
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  // Compares the default rules with PeerRules through their encoded form, as a match does.
  window.ShowDifferences(CompareRules(EncodeRules(RuleSettings{}), EncodeRules(PeerRules())).rows);
  window.show();
  const QTreeWidget& list = *window.List();
  EXPECT_EQ(list.headerItem()->text(0), "Rule");
  EXPECT_EQ(list.headerItem()->text(1), "Your Setting");
  EXPECT_EQ(list.headerItem()->text(2), "Opponent's Setting");
  // At least as wide as the form has them, and wide enough for their texts.
  EXPECT_GE(list.columnWidth(0), 200);
  EXPECT_GE(list.columnWidth(1), 70);
  EXPECT_GE(list.columnWidth(2), 105);
  for (int column = 0; column < 3; ++column)
    EXPECT_GE(list.columnWidth(column), list.header()->sectionSizeHint(column)) << column;
  EXPECT_FALSE(list.header()->sectionsClickable());
  // The rows are in alphabetical order of rule name.
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{
                            {"Canasta Required for Positive Score", "No", "Yes"},
                            {"Number of Cards drawn each turn", "One", "Two"},
                            {"Wildcard Canasta allowed", "Yes", "No"},
                        }));
  auto* hide = window.findChild<QPushButton*>("bnHide");
  EXPECT_TRUE(hide->isDefault());
  // Hide only hides; the adoption callback is not called.
  hide->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(adopted, 0);
  window.show();
  window.findChild<QPushButton*>("bnUseOpponentRules")->click();
  EXPECT_EQ(adopted, 1);
  EXPECT_FALSE(window.isVisible());
}

// The window during a match, fed by the peer's "RULES" as the protocol receives it.
class RuleDifferencesInAMatch : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The match state is set before PrepareRuleDifferences, which makes the window this fixture
    // reads through ruleDifferencesWindow.
    StartWindow();
    s().networkGameActive = true;
    s().networkRole = NetworkRole::Inviter;
    s().opponentName = "bob";
    window->network().PrepareRuleDifferences();
  }
  void ReceiveRules(const RuleSettings& rules) {
    // The encoded rules are appended to the incoming command buffer in a RULES command and then
    // handled, as the protocol would deliver them.
    window->network().play().incomingCommands().Append("RULES\xFE" + EncodeRules(rules) + "\xFF");
    window->network().play().HandleGameCommands();
  }
  RuleDifferencesWindow& Window() { return *window->network().ruleDifferencesWindow(); }
};

TEST_F(RuleDifferencesInAMatch, EqualRulesShowNoWindow) {
  // Own rules sent back unchanged give no rows, so the window stays hidden.
  ReceiveRules(s().rules);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Window().List()->topLevelItemCount(), 0);
}

TEST_F(RuleDifferencesInAMatch, AOneRuleDifferenceShowsOneRow) {
  RuleSettings peer = s().rules;
  peer.cardsPerDraw = 2;
  ReceiveRules(peer);
  ASSERT_TRUE(Window().isVisible());
  EXPECT_EQ(Rows(*Window().List()),
            (std::vector<std::vector<std::string>>{{"Number of Cards drawn each turn", "One", "Two"}}));
  // The menu command shows the same comparison again.
  Window().hide();
  // The action is enabled before it is triggered, since a disabled QAction does not fire.
  window->actions().ruleDifferences->setEnabled(true);
  window->actions().ruleDifferences->trigger();
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(RuleDifferencesInAMatch, UsingTheOpponentsRulesLastsForTheMatchOnly) {
  const RuleSettings own = s().rules;
  ReceiveRules(PeerRules());
  ASSERT_TRUE(Window().isVisible());
  Window().findChild<QPushButton*>("bnUseOpponentRules")->click();
  // Adopting copies the peer's rules into the running game's rules.
  EXPECT_EQ(s().rules, PeerRules());
  EXPECT_FALSE(Window().isVisible());
  // The peer, having adopted nothing, sends its rules again: now they agree.
  ReceiveRules(PeerRules());
  EXPECT_FALSE(Window().isVisible());
  // The stored rules are the player's own and come back when the match ends.
  SettingsStore store = MakeSettingsStore();
  // Adopting leaves the stored rules as they were.
  EXPECT_EQ(LoadRules(store), own);
  // Disconnecting puts the own rules back and destroys the window.
  window->network().play().Disconnect();
  EXPECT_EQ(s().rules, own);
  EXPECT_EQ(window->network().ruleDifferencesWindow(), nullptr);
}

}  // namespace meldora::testing
