#include "app/dialogs/customize_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "app/dialogs/dialog_helpers.h"
#include "app/dialogs/form_helpers.h"
#include "app/dialogs/help_window.h"
#include "core/rules/geometry.h"
#include "store/game_settings.h"
#include "store/registry_meldora.h"
#include "store/settings_table.h"

namespace meldora {

namespace {

constexpr const char* kNoPlayer = "Player";
constexpr int kDelayStepMs = 150;
constexpr int kSlowestDelayMs = 1500;

const char* kLevelWarning =
    "The level cannot be changed now, because a game is in progress. Press OK and then F2 to start a new game. "
    "The current game will be aborted.";

// F1 on a control opens the help at its topic.
const std::map<std::string, int>& HelpContexts() {
  static const std::map<std::string, int> contexts = {
      {"gbBackground", 1024}, {"bnChange", 1025},         {"gbWindowSize", 1026},   {"ckShowStatusbar", 1027},
      {"ckShowWhoseTurn", 1028}, {"ckShowHighscores", 1042}, {"bnOk", 1019},       {"bnCancel", 1020},
      {"bnApply", 1021},      {"gbCurrentPlayer", 1029}, {"gbPlayerList", 1030},   {"bnPlayerNew", 1031},
      {"bnPlayerRename", 1032}, {"bnPlayerDelete", 1033}, {"bnResetStats", 1034},  {"bnSetCurrent", 1035},
      {"rgLevel", 1036},      {"gbAggression", 1037},    {"tbAggressive", 1037},   {"rgDiscard", 1038},
      {"gbDelay", 1039},      {"tbDelay", 1039},         {"gbCardMove", 1040},     {"tbCardMoves", 1040},
      {"ckCardMoves", 1040},  {"ckSaveExit", 1041},
  };
  return contexts;
}

// Our help pages' sections for the context numbers.
const std::map<int, const char*>& HelpTopics() {
  static const std::map<int, const char*> topics = {
      {1019, "customize.html#ok"},          {1020, "customize.html#cancel"},
      {1021, "customize.html#apply"},       {1024, "customize.html#background"},
      {1025, "customize.html#change"},      {1026, "customize.html#windowsize"},
      {1027, "customize.html#statusbar"},   {1028, "customize.html#turns"},
      {1029, "customize.html#currentplayer"}, {1030, "customize.html#playerlist"},
      {1031, "customize.html#new"},         {1032, "customize.html#rename"},
      {1033, "customize.html#delete"},      {1034, "customize.html#resetstats"},
      {1035, "customize.html#setcurrent"},  {1036, "customize.html#computerlevel"},
      {1037, "customize.html#aggressiveness"}, {1038, "customize.html#discarding"},
      {1039, "customize.html#melding"},     {1040, "customize.html#animation"},
      {1041, "customize.html#autosave"},    {1042, "customize.html#highscores"},
  };
  return topics;
}

// Each page's topic, for F1 on a control without one of its own.
constexpr std::array<const char*, 4> kPageTopics = {"customize.html#screen", "customize.html#players",
                                                    "customize.html#level", "customize.html#general"};

QSlider* Slider(const char* name, int maximum, int tickInterval) {
  auto* slider = Named(new QSlider(Qt::Horizontal), name);
  slider->setRange(0, maximum);
  slider->setTickInterval(tickInterval);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setPageStep(tickInterval);
  return slider;
}

// A slider between its two end captions.
QWidget* SliderRow(QSlider* slider, const QString& low, const QString& high) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(low));
  layout->addWidget(slider, 1);
  layout->addWidget(new QLabel(high));
  return row;
}

}  // namespace

CustomizeDialog::CustomizeDialog(CustomizeTarget target, int page, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), pages_(new QTabWidget(this)),
      rgWindowSize_(new QButtonGroup(this)), rgLevel_(new QButtonGroup(this)), rgDiscard_(new QButtonGroup(this)) {
  setObjectName("fmCustomize");
  setWindowTitle("Customize Meldora");
  pages_->addTab(BuildScreenPage(), "Screen");
  pages_->addTab(BuildPlayersPage(), "Players");
  pages_->addTab(BuildLevelPage(), "Level");
  pages_->addTab(BuildGeneralPage(), "General");
  pages_->setCurrentIndex(std::clamp(page, 0, pages_->count() - 1));

  auto* ok = Named(new QPushButton("OK", this), "bnOk");
  auto* cancel = Named(new QPushButton("Cancel", this), "bnCancel");
  bnApply_ = Named(new QPushButton("&Apply", this), "bnApply");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bnApply_, &QPushButton::clicked, this, [this] { bnApplyClick(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(ButtonRow({ok, cancel, bnApply_}));

  FormActivate();
  ConnectApplyEnabling();
}

// ---- The pages ---------------------------------------------------------------

QWidget* CustomizeDialog::BuildScreenPage() {
  auto* page = new QWidget;
  auto* background = Named(new QGroupBox("Background Color"), "gbBackground");
  shBackground_ = Named(new QFrame(background), "shBackground");
  shBackground_->setFrameShape(QFrame::Box);
  shBackground_->setFixedSize(64, 32);
  shBackground_->setAutoFillBackground(true);
  auto* change = Named(new QPushButton("&Change...", background), "bnChange");
  connect(change, &QPushButton::clicked, this, [this] { bnChangeClick(); });
  auto* backgroundLayout = new QHBoxLayout(background);
  backgroundLayout->addWidget(shBackground_);
  backgroundLayout->addWidget(change);
  backgroundLayout->addStretch();

  ckShowStatusbar_ = Named(new QCheckBox("&Show statusbar"), "ckShowStatusbar");
  ckShowWhoseTurn_ = Named(new QCheckBox("Show my turn/your turn &messages"), "ckShowWhoseTurn");
  ckShowHighscores_ = Named(new QCheckBox("Show &highscores"), "ckShowHighscores");

  QStringList sizes;
  for (const TableSize& size : kTableSizes) sizes << QString::fromUtf8(size.optionCaption.data(), size.optionCaption.size());
  QGroupBox* windowSize = RadioGroup("gbWindowSize", "&Window Size", sizes, rgWindowSize_);
  constexpr std::array<const char*, 4> kSizeNames = {"rb640", "rb800", "rb1024", "rb1280"};
  for (int i = 0; i < 4; ++i) rgWindowSize_->button(i)->setObjectName(kSizeNames[i]);

  auto* left = new QVBoxLayout;
  left->addWidget(background);
  left->addWidget(ckShowStatusbar_);
  left->addWidget(ckShowWhoseTurn_);
  left->addWidget(ckShowHighscores_);
  left->addStretch();
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left);
  layout->addWidget(windowSize, 0, Qt::AlignTop);
  return page;
}

QWidget* CustomizeDialog::BuildPlayersPage() {
  auto* page = new QWidget;
  auto* current = Named(new QGroupBox("Current Player"), "gbCurrentPlayer");
  lbCurrentPlayer_ = Named(new QLabel(kNoPlayer, current), "lbCurrentPlayer");
  (new QHBoxLayout(current))->addWidget(lbCurrentPlayer_);

  auto* list = Named(new QGroupBox("&Player List"), "gbPlayerList");
  lbPlayers_ = Named(new QListWidget(list), "lbPlayers");
  bnSetCurrent_ = Named(new QPushButton("Set as &Current Player", list), "bnSetCurrent");
  bnResetStats_ = Named(new QPushButton("Reset &Stats", list), "bnResetStats");
  bnPlayerDelete_ = Named(new QPushButton("&Delete", list), "bnPlayerDelete");
  bnPlayerRename_ = Named(new QPushButton("&Rename...", list), "bnPlayerRename");
  bnPlayerNew_ = Named(new QPushButton("&New...", list), "bnPlayerNew");
  auto* listButtons = new QVBoxLayout;
  for (QPushButton* button : {bnSetCurrent_, bnResetStats_, bnPlayerDelete_, bnPlayerRename_, bnPlayerNew_})
    listButtons->addWidget(button);
  listButtons->addStretch();
  auto* listLayout = new QHBoxLayout(list);
  listLayout->addWidget(lbPlayers_, 1);
  listLayout->addLayout(listButtons);

  ckSelectPlayer_ = Named(new QCheckBox("Select player when starting Meldora"), "ckSelectPlayer");

  connect(bnSetCurrent_, &QPushButton::clicked, this, [this] { bnSetCurrentClick(); });
  connect(bnResetStats_, &QPushButton::clicked, this, [this] { bnResetStatsClick(); });
  connect(bnPlayerDelete_, &QPushButton::clicked, this, [this] { bnPlayerDeleteClick(); });
  connect(bnPlayerRename_, &QPushButton::clicked, this, [this] { bnPlayerRenameClick(); });
  connect(bnPlayerNew_, &QPushButton::clicked, this, [this] { bnPlayerNewClick(); });
  // Clicking the list (or moving in it with the keys) offers the buttons for the player chosen.
  const auto offerButtons = [this] {
    if (selecting_ || lbPlayers_->currentRow() < 0) return;
    bnSetCurrent_->setEnabled(true);
    bnResetStats_->setEnabled(true);
  };
  connect(lbPlayers_, &QListWidget::currentRowChanged, this, offerButtons);
  connect(lbPlayers_, &QListWidget::itemClicked, this, offerButtons);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(current);
  layout->addWidget(list, 1);
  layout->addWidget(ckSelectPlayer_);
  return page;
}

QWidget* CustomizeDialog::BuildLevelPage() {
  auto* page = new QWidget;
  QGroupBox* level = RadioGroup("rgLevel", "Computer &Level", {"&Beginner", "&Advanced", "&Expert"}, rgLevel_);
  connect(rgLevel_, &QButtonGroup::idClicked, this, [this] { rgLevelClick(); });

  auto* aggression = Named(new QGroupBox("&Aggressiveness"), "gbAggression");
  tbAggressive_ = Slider("tbAggressive", 100, 10);
  lbAgressive_ = Named(new QLabel("0", aggression), "lbAgressive");
  lbAgressive_->setMinimumWidth(24);
  lbAgressive_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(tbAggressive_, &QSlider::valueChanged, this, [this](int value) { lbAgressive_->setNum(value); });
  auto* aggressionLayout = new QHBoxLayout(aggression);
  aggressionLayout->addWidget(SliderRow(tbAggressive_, "Low", "High"), 1);
  aggressionLayout->addWidget(lbAgressive_);
  aggressionLayout->addWidget(new QLabel("%"));

  lbWarning_ = Named(new QLabel(kLevelWarning), "lbWarning");
  lbWarning_->setWordWrap(true);
  lbWarning_->setStyleSheet("color: red;");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(level);
  layout->addWidget(aggression);
  layout->addWidget(lbWarning_);
  layout->addStretch();
  return page;
}

QWidget* CustomizeDialog::BuildGeneralPage() {
  auto* page = new QWidget;
  QGroupBox* discard =
      RadioGroup("rgDiscard", "D&iscarding", {"&One Right Click", "&Two Right Clicks"}, rgDiscard_);

  auto* delay = Named(new QGroupBox("Computer &Melding"), "gbDelay");
  tbDelay_ = Slider("tbDelay", 10, 1);
  (new QVBoxLayout(delay))->addWidget(SliderRow(tbDelay_, "Slow", "Fast"));

  auto* cardMove = Named(new QGroupBox("&Card Animation"), "gbCardMove");
  tbCardMoves_ = Slider("tbCardMoves", 10, 1);
  ckCardMoves_ = Named(new QCheckBox("&No Animation", cardMove), "ckCardMoves");
  connect(ckCardMoves_, &QCheckBox::clicked, this, [this] { ckCardMovesClick(); });
  auto* cardMoveLayout = new QVBoxLayout(cardMove);
  cardMoveLayout->addWidget(SliderRow(tbCardMoves_, "Slow", "Fast"));
  cardMoveLayout->addWidget(ckCardMoves_);

  ckSaveExit_ = Named(new QCheckBox("&AutoSave on Exit and AutoLoad on Start"), "ckSaveExit");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(discard);
  layout->addWidget(delay);
  layout->addWidget(cardMove);
  layout->addWidget(ckSaveExit_);
  layout->addStretch();
  return page;
}

// ---- Activation ----------------------------------------------------------------

void CustomizeDialog::FormActivate() {
  const TableSettings& settings = target_.settings;
  const PlayOptions& options = target_.options;
  const Records& records = target_.records;

  rgWindowSize_->button(std::clamp(target_.resolution, 0, 3))->setChecked(true);
  for (int size = 0; size < 4; ++size) rgWindowSize_->button(size)->setEnabled(size <= target_.maxResolution);

  swatch_ = settings.background;
  ShowSwatch();

  working_.clear();
  lbPlayers_->clear();
  for (size_t i = 0; i < records.players.size(); ++i) {
    working_.push_back({records.players[i].name, static_cast<int>(i)});
    lbPlayers_->addItem(Qs(records.players[i].name));
  }
  const bool anyPlayer = !working_.empty();
  bnPlayerRename_->setEnabled(anyPlayer);
  bnPlayerDelete_->setEnabled(anyPlayer);
  bnSetCurrent_->setEnabled(false);
  bnResetStats_->setEnabled(false);
  if (anyPlayer && records.currentPlayer >= 0) {
    lbCurrentPlayer_->setText(Qs(records.players[records.currentPlayer].name));
    SelectRow(records.currentPlayer);
  } else {
    lbCurrentPlayer_->setText(kNoPlayer);
  }

  ckSelectPlayer_->setChecked(settings.selectPlayerOnStartup);
  ckSelectPlayer_->setEnabled(working_.size() > 1);

  rgLevel_->button(std::clamp(options.localLevel, 0, 2))->setChecked(true);
  tbAggressive_->setValue(options.aggression);
  lbAgressive_->setNum(options.aggression);
  rgDiscard_->button(options.discardClicks == 1 ? 0 : 1)->setChecked(true);
  tbDelay_->setValue(std::clamp(10 - options.delayMs / kDelayStepMs, 0, 10));
  ckSaveExit_->setChecked(settings.autoSave);
  ckShowStatusbar_->setChecked(settings.showStatusbar);
  ckCardMoves_->setChecked(!settings.cardMovement);
  // The speed is shown even while animation is off, so OK never forgets it.
  tbCardMoves_->setValue(settings.cardSpeed);
  tbCardMoves_->setEnabled(settings.cardMovement);

  for (QAbstractButton* button : rgLevel_->buttons())
    button->setEnabled(!target_.gameInProgress && !target_.networkGameActive);
  tbAggressive_->setEnabled(options.level == kExpert && !target_.gameInProgress);
  lbWarning_->setVisible(target_.gameInProgress);

  ckShowHighscores_->setChecked(records.showHighscores);
  ckShowWhoseTurn_->setChecked(options.showTurns);
  bnApply_->setEnabled(false);
}

// Any other change of a control only offers "&Apply".
void CustomizeDialog::ConnectApplyEnabling() {
  for (QCheckBox* check : {ckShowStatusbar_, ckShowWhoseTurn_, ckShowHighscores_, ckSelectPlayer_, ckSaveExit_})
    connect(check, &QCheckBox::toggled, this, [this] { EnableApply(); });
  for (QButtonGroup* group : {rgWindowSize_, rgDiscard_})
    connect(group, &QButtonGroup::idToggled, this, [this] { EnableApply(); });
  for (QSlider* slider : {tbAggressive_, tbDelay_, tbCardMoves_})
    connect(slider, &QSlider::valueChanged, this, [this] { EnableApply(); });
}

// ---- The controls --------------------------------------------------------------

void CustomizeDialog::bnChangeClick() {
  QColorDialog dialog(swatch_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  swatch_ = dialog.selectedColor();
  ShowSwatch();
  EnableApply();
}

void CustomizeDialog::ShowSwatch() {
  QPalette palette = shBackground_->palette();
  palette.setColor(QPalette::Window, swatch_);
  shBackground_->setPalette(palette);
}

// Names are stored with their wins and losses after commas, so a comma is
// the one thing a name may not hold.
std::optional<std::string> CustomizeDialog::AskName(const QString& title, const QString& prompt,
                                                 const QString& proposal) {
  QInputDialog dialog(this);
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(proposal);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString name = dialog.textValue();
  if (name.contains(',')) {
    QMessageBox::warning(this, "Meldora", "Please do not use commas in the name.");
    return std::nullopt;
  }
  return name.toStdString();
}

bool CustomizeDialog::Confirmed(const QString& question) {
  return QMessageBox::question(this, "Meldora", question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CustomizeDialog::SelectRow(int row) {
  selecting_ = true;
  lbPlayers_->setCurrentRow(row);
  if (row < 0) lbPlayers_->clearSelection();
  selecting_ = false;
}

void CustomizeDialog::MakeCurrent(int row) {
  lbCurrentPlayer_->setText(Qs(working_[row].name));
  EnableApply();
}

void CustomizeDialog::bnPlayerNewClick() {
  const std::optional<std::string> name = AskName("New Player", "Enter the name of the new player:", "");
  if (!name) return;
  working_.push_back({*name, -1});
  lbPlayers_->addItem(Qs(*name));
  for (QPushButton* button : {bnPlayerRename_, bnPlayerDelete_, bnResetStats_, bnSetCurrent_}) button->setEnabled(true);
  if (working_.size() == 1) {
    SelectRow(0);
    MakeCurrent(0);
  }
  ckSelectPlayer_->setEnabled(working_.size() > 1);
  EnableApply();
}

void CustomizeDialog::bnPlayerRenameClick() {
  const int row = lbPlayers_->currentRow();
  if (row < 0) return;
  const std::optional<std::string> name =
      AskName("Rename Player", "Enter the new name of the player:", Qs(working_[row].name));
  if (!name) return;
  working_[row].name = *name;
  lbPlayers_->item(row)->setText(Qs(*name));
  MakeCurrent(row);
}

void CustomizeDialog::bnPlayerDeleteClick() {
  const int row = lbPlayers_->currentRow();
  if (row < 0 || !Confirmed(Qs("Do you want to delete the player " + working_[row].name + "?"))) return;
  working_.erase(working_.begin() + row);
  delete lbPlayers_->takeItem(row);
  SelectRow(-1);
  bnSetCurrent_->setEnabled(false);
  if (!working_.empty()) {
    SelectRow(0);
    MakeCurrent(0);
  } else {
    lbCurrentPlayer_->setText(kNoPlayer);
    for (QPushButton* button : {bnPlayerDelete_, bnPlayerRename_, bnResetStats_, bnSetCurrent_})
      button->setEnabled(false);
  }
  ckSelectPlayer_->setEnabled(working_.size() > 1);
  EnableApply();
}

void CustomizeDialog::bnSetCurrentClick() {
  const int row = lbPlayers_->currentRow();
  if (row >= 0) MakeCurrent(row);
}

// The reset goes to the main window's list at once: a player added here and
// not yet applied has no statistics to reset.
void CustomizeDialog::bnResetStatsClick() {
  const int row = lbPlayers_->currentRow();
  if (row < 0) return;
  const std::string name = working_[row].name;
  std::vector<Player>& players = target_.records.players;
  const auto found = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.name == name; });
  if (found == players.end()) return;
  if (!Confirmed(Qs("Do you want to reset the win ratio statistics for player " + name + "?"))) return;
  const int index = static_cast<int>(found - players.begin());
  if (SavedOrWarned(this, [&] { target_.records.ResetPlayer(index); })) EnableApply();
}

void CustomizeDialog::rgLevelClick() {
  tbAggressive_->setEnabled(rgLevel_->checkedId() == kExpert);
  EnableApply();
}

void CustomizeDialog::ckCardMovesClick() {
  const bool animate = !ckCardMoves_->isChecked();
  tbCardMoves_->setEnabled(animate);
  if (animate) tbCardMoves_->setValue(target_.settings.cardSpeed);
  EnableApply();
}

void CustomizeDialog::EnableApply() { bnApply_->setEnabled(true); }

int CustomizeDialog::Page() const { return pages_->currentIndex(); }

int CustomizeDialog::ChosenResolution() const {
  const int checked = rgWindowSize_->checkedId();
  return checked < 0 ? 3 : checked;
}

// ---- OK and Apply ----------------------------------------------------------------

// Stores the settings in one write and, when that worked, hands them to the
// main window; false leaves everything as it was.
bool CustomizeDialog::TakeOver() {
  TableSettings& settings = target_.settings;
  PlayOptions& options = target_.options;
  Records& records = target_.records;

  const int level = rgLevel_->checkedId();
  const int discardClicks = rgDiscard_->checkedId() + 1;
  const int delayMs = kSlowestDelayMs - kDelayStepMs * tbDelay_->value();
  std::vector<Player> players;
  for (const WorkingPlayer& player : working_)
    players.push_back({player.name, player.source >= 0 ? records.players[player.source].record : WinRatio()});
  const QString currentName = lbCurrentPlayer_->text();
  const auto current = std::find_if(players.begin(), players.end(),
                                    [&](const Player& p) { return Qs(p.name) == currentName; });
  const int currentPlayer = current == players.end() ? -1 : static_cast<int>(current - players.begin());

  std::vector<std::pair<std::string, RegValue>> values = {
      {std::string(kBackgroundColorSetting), RegValue::Dword(StoredFromColor(swatch_))}};
  if (!target_.networkGameActive) values.emplace_back("Settings\\Level", RegValue::Sz(LevelName(level)));
  values.emplace_back("Settings\\Aggression", RegValue::Dword(tbAggressive_->value()));
  values.emplace_back("Settings\\Mouse Options",
                      RegValue::Sz(discardClicks == 1 ? "Single Right Click" : "Double Right Click"));
  values.emplace_back("Settings\\Delay", RegValue::Dword(delayMs));
  values.emplace_back("Settings\\AutoSave", RegValue::Dword(ckSaveExit_->isChecked()));
  values.emplace_back("Settings\\Show Statusbar", RegValue::Dword(ckShowStatusbar_->isChecked()));
  values.emplace_back("Settings\\Card Movement", RegValue::Dword(!ckCardMoves_->isChecked()));
  values.emplace_back("Settings\\Card Speed", RegValue::Dword(tbCardMoves_->value()));
  values.emplace_back("Settings\\Show Highscores", RegValue::Dword(ckShowHighscores_->isChecked()));
  values.emplace_back("Settings\\Show Turns", RegValue::Dword(ckShowWhoseTurn_->isChecked()));
  values.emplace_back("Settings\\Select Player on startup", RegValue::Dword(ckSelectPlayer_->isChecked()));
  const auto store = [&](TRegistryUpdate& update) {
    // Another copy of the game may have counted games since this one read the list: a player
    // known before keeps the figures stored for it, under its new name too.
    const std::vector<Player> stored = ReadStoredPlayers(update);
    for (size_t i = 0; i < working_.size(); ++i) {
      if (working_[i].source < 0) continue;
      const std::string& storedName = records.players[working_[i].source].name;
      const auto found =
          std::find_if(stored.begin(), stored.end(), [&](const Player& p) { return p.name == storedName; });
      if (found != stored.end()) players[i].record = found->record;
    }
    for (const auto& [path, value] : values) update.Write(path, value);
    // The current player first, so that it is current again at the next start.
    WriteStoredPlayers(update, players, currentPlayer);
  };
  if (!SavedOrWarned(this, [&] { target_.store.Update(store); })) return false;

  settings.background = swatch_;
  target_.resolution = ChosenResolution();
  if (!target_.networkGameActive) options.level = options.localLevel = level;
  options.aggression = tbAggressive_->value();
  options.discardClicks = discardClicks;
  options.delayMs = delayMs;
  settings.autoSave = ckSaveExit_->isChecked();
  if (!settings.autoSave) {
    std::error_code ignored;
    std::filesystem::remove(target_.autosaveFile, ignored);
  }
  settings.showStatusbar = ckShowStatusbar_->isChecked();
  records.players = std::move(players);
  records.currentPlayer = currentPlayer;
  // The list now is the main window's, player by player.
  for (size_t i = 0; i < working_.size(); ++i) working_[i].source = static_cast<int>(i);
  settings.cardMovement = !ckCardMoves_->isChecked();
  settings.cardSpeed = tbCardMoves_->value();
  records.showHighscores = ckShowHighscores_->isChecked();
  options.showTurns = ckShowWhoseTurn_->isChecked();
  settings.selectPlayerOnStartup = ckSelectPlayer_->isChecked();
  return true;
}

void CustomizeDialog::OKBtnClick() {
  if (TakeOver()) accept();
}

void CustomizeDialog::bnApplyClick() {
  if (!TakeOver()) return;
  if (target_.applied) target_.applied(target_.resolution);
  bnApply_->setEnabled(false);
  raise();
  activateWindow();
}

// ---- Help ------------------------------------------------------------------------

QString CustomizeDialog::HelpTopic(int context) {
  const auto topic = HelpTopics().find(context);
  return topic == HelpTopics().end() ? QString() : QString(topic->second);
}

int CustomizeDialog::HelpContextOf(const QWidget* control) {
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
    const auto context = HelpContexts().find(w->objectName().toStdString());
    if (context != HelpContexts().end()) return context->second;
  }
  return 0;
}

void CustomizeDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

// F1 shows the topic of the control that has the focus, else the page's.
void CustomizeDialog::ShowHelp() {
  QString topic = HelpTopic(HelpContextOf(focusWidget()));
  if (topic.isEmpty()) topic = kPageTopics[Page()];
  if (!help_) {
    // A window of this dialog's own, so it can be read while the dialog waits.
    help_ = new HelpWindow(this);
    help_->setAttribute(Qt::WA_DeleteOnClose);
  }
  help_->ShowPage(topic);
  help_->show();
  help_->raise();
}

}  // namespace meldora
