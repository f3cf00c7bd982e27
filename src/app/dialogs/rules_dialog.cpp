/*
 * Builds one tab per page from the kControls table. An entry without item captions becomes a check
 * box, and one with them becomes a pair of radio buttons in a QButtonGroup with ids 0 and 1. The
 * widgets are stored by rule field name in checks_ and counts_. ShowRules and Rules convert
 * between RuleSettings and these widgets through RuleFields, GetRule and SetRule, with a count
 * stored as button id + 1. UpdateDependencies relabels and enables the controls that depend on
 * others. While a game is in progress every control is disabled and a warning is shown.
 */
#include "app/dialogs/rules_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

// One control of the dialog: the rule it shows, its name and caption, its
// page, and for the two counts the captions of their two items.
struct RuleControl {
  // Must match the name of a RuleField, because ShowRules and Rules look controls up with at(),
  // which throws on a name never built.
  std::string_view field;
  const char* name;
  const char* caption;
  int page;
  const char* item1 = nullptr;
  const char* item2 = nullptr;
};

constexpr std::array<RuleControl, 13> kControls = {{
    {"addTopCardToCanasta", "ckAddTop", "&Allow adding top card to melded Canasta", RulesDialog::kDiscardPilePage},
    {"topCardCounts", "ckTopCount", "&Top card counts for initial meld", RulesDialog::kDiscardPilePage},
    {"initiallyFrozen", "ckInitFreeze", "&Initially frozen", RulesDialog::kDiscardPilePage},
    {"frozenPerPlayer", "ckInitBlock", "&Separately frozen for each player", RulesDialog::kDiscardPilePage},
    {"naturalPairRequired", "ckNaturalPair", "&Natural pair required for new meld", RulesDialog::kDiscardPilePage},
    {"naturalPairForExisting", "ckAddExisting", "Also when adding to existing meld", RulesDialog::kDiscardPilePage},
    {"redThreeDrawsExtra", "ckDrawExtra", "&Draw extra card", RulesDialog::kRedThreesPage},
    {"redThreeFreezes", "ckFreezeDiscard", "&Freeze discard pile", RulesDialog::kRedThreesPage},
    {"canastaRequired", "ckRequired", "&Canasta(s) required for positive score", RulesDialog::kCanastasPage},
    {"canastasToGoOut", "rgGoOut", "&Number of Canastas needed to go out", RulesDialog::kCanastasPage, "&One", "&Two"},
    {"bonusCountsForMeld", "ckBonus", "Canasta &bonus counts for initial meld", RulesDialog::kCanastasPage},
    {"wildcardCanastaAllowed", "ckwildcardallowed", "Wildcard Canasta is allowed", RulesDialog::kCanastasPage},
    {"cardsPerDraw", "rgDrawn", "Number of &Cards drawn each turn", RulesDialog::kOtherPage, "On&e", "T&wo"},
}};

// BuildPage indexes these arrays by page number, so the page constants used in kControls must run
// 0 to 3 in this order.
constexpr std::array<const char*, 4> kPageCaptions = {"Discard Pile", "Red Threes", "Canastas", "Other"};
constexpr std::array<const char*, 4> kGroupCaptions = {"Discard Pile options", "Red Three options",
                                                       "Canasta options", "Other options"};

const char* kWarning =
    "The rules cannot be changed now, because a game is in progress. Press OK and then F2 to start a new game. "
    "The current game will be aborted.";

}  // namespace

RulesDialog::RulesDialog(const RuleSettings& rules, bool gameInProgress, int page, QWidget* parent)
    : QDialog(parent), gameInProgress_(gameInProgress), pages_(new QTabWidget(this)),
      hoyle_(new QPushButton(tr("Hoyle Rules"), this)) {
  setWindowTitle(tr("Rules"));
  for (int p = 0; p < static_cast<int>(kPageCaptions.size()); ++p) pages_->addTab(BuildPage(p), kPageCaptions[p]);
  // The caller reads the tab back through Page(), so the dialog can reopen on the same tab.
  pages_->setCurrentIndex(page);
  // Called only once every page is built, so every field's control is in the maps.
  ShowRules(rules);

  auto* warning = new QLabel(kWarning, this);
  warning->setObjectName("lbWarning");
  warning->setWordWrap(true);
  warning->setStyleSheet("color: red;");
  warning->setVisible(gameInProgress);

  hoyle_->setObjectName("bnHoyle");
  // Hoyle only loads those rules into the controls. Nothing is kept unless the caller reads
  // Rules() after OK.
  connect(hoyle_, &QPushButton::clicked, this, [this] { ShowRules(HoyleRules()); });
  QPushButton* ok = AddResultButton(this, "OK", QDialog::Accepted, "bnOK");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hoyle_);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(AddResultButton(this, "Cancel", QDialog::Rejected, "bnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(warning);
  layout->addLayout(buttons);
  setFixedWidth(430);

  if (gameInProgress) {
    // UpdateDependencies skips its enabling while a game is in progress, so these controls stay
    // disabled.
    for (auto& [field, check] : checks_) check->setEnabled(false);
    for (auto& [field, group] : counts_)
      for (QAbstractButton* button : group->buttons()) button->setEnabled(false);
    hoyle_->setEnabled(false);
  }
}

QWidget* RulesDialog::BuildPage(int page) {
  auto* widget = new QWidget;
  auto* group = new QGroupBox(kGroupCaptions[page], widget);
  auto* groupLayout = new QVBoxLayout(group);
  for (const RuleControl& control : kControls) {
    if (control.page != page) continue;
    if (control.item1 == nullptr) {
      auto* check = new QCheckBox(control.caption, group);
      check->setObjectName(control.name);
      groupLayout->addWidget(check);
      checks_[control.field] = check;
      // Toggles fire while the pages are still being built, which UpdateDependencies ignores until
      // all controls exist.
      connect(check, &QCheckBox::toggled, this, [this] { UpdateDependencies(); });
      continue;
    }
    auto* box = new QGroupBox(control.caption, group);
    box->setObjectName(control.name);
    auto* boxLayout = new QHBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    // Button ids 0 and 1 stand for the counts 1 and 2.
    int id = 0;
    for (const char* item : {control.item1, control.item2}) {
      auto* radio = new QRadioButton(item, box);
      buttons->addButton(radio, id++);
      boxLayout->addWidget(radio);
    }
    boxLayout->addStretch();
    groupLayout->addWidget(box);
    counts_[control.field] = buttons;
    // idClicked fires only on user clicks, not on setChecked, so ShowRules calls
    // UpdateDependencies itself.
    connect(buttons, &QButtonGroup::idClicked, this, [this] { UpdateDependencies(); });
  }
  groupLayout->addStretch();
  auto* pageLayout = new QVBoxLayout(widget);
  pageLayout->addWidget(group);
  return widget;
}

void RulesDialog::ShowRules(const RuleSettings& rules) {
  for (const RuleField& field : RuleFields()) {
    const int value = GetRule(rules, field);
    // A count of v checks button v - 1, so cardsPerDraw = 2 checks "T&wo". A check box is ticked
    // for any non-zero value.
    if (field.isCount) counts_.at(field.name)->button(value - 1)->setChecked(true);
    else checks_.at(field.name)->setChecked(value != 0);
  }
  UpdateDependencies();
}

RuleSettings RulesDialog::Rules() const {
  RuleSettings rules;
  for (const RuleField& field : RuleFields()) {
    // The checked id is turned back into a count: id 1 gives 2.
    if (field.isCount) SetRule(rules, field, counts_.at(field.name)->checkedId() + 1);
    else SetRule(rules, field, checks_.at(field.name)->isChecked() ? 1 : 0);
  }
  return rules;
}

int RulesDialog::Page() const { return pages_->currentIndex(); }

void RulesDialog::UpdateDependencies() {
  // Until both maps hold all 13 controls, the lookups below would throw.
  if (checks_.size() + counts_.size() < kControls.size()) return;  // still building
  // Id 1 is the "&Two" button.
  const bool twoCanastas = counts_.at("canastasToGoOut")->checkedId() == 1;
  checks_.at("canastaRequired")
      ->setText(twoCanastas ? "At least two Canastas required for positive score"
                            : "At least one Canasta required for positive score");
  // The caption follows the count even in a locked dialog; only the enabling is skipped.
  if (gameInProgress_) return;
  checks_.at("frozenPerPlayer")->setEnabled(checks_.at("initiallyFrozen")->isChecked());
  checks_.at("naturalPairForExisting")->setEnabled(checks_.at("naturalPairRequired")->isChecked());
}

}  // namespace meldora
