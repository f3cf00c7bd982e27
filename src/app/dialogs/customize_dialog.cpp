/*
 * A four-page dialog (Screen, Players, Level, General) edits the table settings, play options and
 * player records held in a CustomizeTarget. showSettings fills the controls from the target, and
 * player edits go into working_, a copy of the list in which each entry remembers its index in the
 * records, or -1 when new. Nothing reaches the target until TakeOver, which first writes every
 * value in one settings-store update and only then changes the target. OK takes over and closes,
 * while Apply takes over, calls target_.applied and stays open. F1 maps the focused control to a
 * help section, else to its page's.
 */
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
#include "store/settings_store.h"
#include "store/settings_table.h"

namespace meldora {

namespace {

// The current-player label shows this when nobody is current; TakeOver then finds no player of
// that name, and the current player is stored as -1.
constexpr const char* kNoPlayer = "Player";
// The delay slider runs 0..10 and maps to milliseconds as 1500 - 150 * position: position 0 is
// 1500 ms (slow), 6 is 600 ms, 10 is 0 ms (fast).
constexpr int kDelayStepMs = 150;
constexpr int kSlowestDelayMs = 1500;

const char* kLevelWarning =
    "The level cannot be changed now, because a game is in progress. Press OK and then F2 to start a new game. "
    "The current game will be aborted.";

// F1 on a control opens the help at its topic.
const std::map<std::string, int>& HelpContexts() {
  // Some numbers are shared: a group box and its slider, and all three card-animation controls.
  // HelpContextOf walks up the parents, so a control without an entry here, such as a window-size
  // button, takes its group box's number.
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

// The page step equals the tick interval, so Page Up/Down or a click beside the handle moves one
// tick.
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

// The requested page is clamped, so an out-of-range number opens the first or the last tab.
CustomizeDialog::CustomizeDialog(CustomizeTarget target, int page, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), pages_(new QTabWidget(this)),
      windowSize_(new QButtonGroup(this)), level_(new QButtonGroup(this)), discardClicks_(new QButtonGroup(this)) {
  setObjectName("fmCustomize");
  setWindowTitle(tr("Customize Meldora"));
  pages_->addTab(BuildScreenPage(), tr("Screen"));
  pages_->addTab(BuildPlayersPage(), tr("Players"));
  pages_->addTab(BuildLevelPage(), tr("Level"));
  pages_->addTab(BuildGeneralPage(), tr("General"));
  pages_->setCurrentIndex(std::clamp(page, 0, pages_->count() - 1));

  auto* ok = Named(new QPushButton(tr("OK"), this), "bnOk");
  auto* cancel = Named(new QPushButton(tr("Cancel"), this), "bnCancel");
  applyButton_ = Named(new QPushButton(tr("&Apply"), this), "bnApply");
  ok->setDefault(true);
  // OK goes through acceptChanges, so the dialog closes only if storing worked. Cancel rejects at
  // once, dropping working_ and the chosen color, but not a statistics reset, which was already
  // stored.
  connect(ok, &QPushButton::clicked, this, [this] { acceptChanges(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(applyButton_, &QPushButton::clicked, this, [this] { applyChanges(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(ButtonRow({ok, cancel, applyButton_}));

  // The controls are filled before the Apply connections exist, so their starting values do not
  // count as changes.
  showSettings();
  ConnectApplyEnabling();
}

// ---- The pages ---------------------------------------------------------------

QWidget* CustomizeDialog::BuildScreenPage() {
  auto* page = new QWidget;
  auto* background = Named(new QGroupBox(tr("Background Color")), "gbBackground");
  backgroundSwatch_ = Named(new QFrame(background), "shBackground");
  backgroundSwatch_->setFrameShape(QFrame::Box);
  backgroundSwatch_->setFixedSize(64, 32);
  backgroundSwatch_->setAutoFillBackground(true);
  auto* change = Named(new QPushButton(tr("&Change..."), background), "bnChange");
  connect(change, &QPushButton::clicked, this, [this] { changeColor(); });
  auto* backgroundLayout = new QHBoxLayout(background);
  backgroundLayout->addWidget(backgroundSwatch_);
  backgroundLayout->addWidget(change);
  backgroundLayout->addStretch();

  showStatusbar_ = Named(new QCheckBox(tr("&Show statusbar")), "ckShowStatusbar");
  showWhoseTurn_ = Named(new QCheckBox(tr("Show my turn/your turn &messages")), "ckShowWhoseTurn");
  showHighscores_ = Named(new QCheckBox(tr("Show &highscores")), "ckShowHighscores");

  QStringList sizes;
  // RadioGroup makes one radio button per caption. The code below reads ids 0..3 and renames those
  // four buttons; F1 on them finds gbWindowSize through their parents.
  for (const TableSize& size : kTableSizes) sizes << QString::fromUtf8(size.optionCaption.data(), size.optionCaption.size());
  QGroupBox* windowSize = RadioGroup("gbWindowSize", "&Window Size", sizes, windowSize_);
  constexpr std::array<const char*, 4> kSizeNames = {"rb640", "rb800", "rb1024", "rb1280"};
  for (int i = 0; i < 4; ++i) windowSize_->button(i)->setObjectName(kSizeNames[i]);

  auto* left = new QVBoxLayout;
  left->addWidget(background);
  left->addWidget(showStatusbar_);
  left->addWidget(showWhoseTurn_);
  left->addWidget(showHighscores_);
  left->addStretch();
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left);
  layout->addWidget(windowSize, 0, Qt::AlignTop);
  return page;
}

QWidget* CustomizeDialog::BuildPlayersPage() {
  auto* page = new QWidget;
  auto* current = Named(new QGroupBox(tr("Current Player")), "gbCurrentPlayer");
  // Starts with kNoPlayer until showSettings puts a name there.
  currentPlayer_ = Named(new QLabel(kNoPlayer, current), "lbCurrentPlayer");
  (new QHBoxLayout(current))->addWidget(currentPlayer_);

  auto* list = Named(new QGroupBox(tr("&Player List")), "gbPlayerList");
  playerList_ = Named(new QListWidget(list), "lbPlayers");
  NameAfter(playerList_, list->title());
  setCurrentButton_ = Named(new QPushButton(tr("Set as &Current Player"), list), "bnSetCurrent");
  resetStatsButton_ = Named(new QPushButton(tr("Reset &Stats"), list), "bnResetStats");
  deletePlayerButton_ = Named(new QPushButton(tr("&Delete"), list), "bnPlayerDelete");
  renamePlayerButton_ = Named(new QPushButton(tr("&Rename..."), list), "bnPlayerRename");
  newPlayerButton_ = Named(new QPushButton(tr("&New..."), list), "bnPlayerNew");
  auto* listButtons = new QVBoxLayout;
  for (QPushButton* button : {setCurrentButton_, resetStatsButton_, deletePlayerButton_, renamePlayerButton_, newPlayerButton_})
    listButtons->addWidget(button);
  listButtons->addStretch();
  auto* listLayout = new QHBoxLayout(list);
  listLayout->addWidget(playerList_, 1);
  listLayout->addLayout(listButtons);

  selectPlayer_ = Named(new QCheckBox(tr("Select player when starting Meldora")), "ckSelectPlayer");

  connect(setCurrentButton_, &QPushButton::clicked, this, [this] { setCurrentPlayer(); });
  connect(resetStatsButton_, &QPushButton::clicked, this, [this] { resetStatistics(); });
  connect(deletePlayerButton_, &QPushButton::clicked, this, [this] { deletePlayer(); });
  connect(renamePlayerButton_, &QPushButton::clicked, this, [this] { renamePlayer(); });
  connect(newPlayerButton_, &QPushButton::clicked, this, [this] { newPlayer(); });
  // Clicking the list (or moving in it with the keys) offers the buttons for the player chosen.
  const auto offerButtons = [this] {
    // selecting_ stops SelectRow's own row changes from offering the buttons, so only a user's
    // choice enables "Set as Current" and "Reset Stats". itemClicked is connected as well because
    // clicking the row that is already current changes no row.
    if (selecting_ || playerList_->currentRow() < 0) return;
    setCurrentButton_->setEnabled(true);
    resetStatsButton_->setEnabled(true);
  };
  connect(playerList_, &QListWidget::currentRowChanged, this, offerButtons);
  connect(playerList_, &QListWidget::itemClicked, this, offerButtons);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(current);
  layout->addWidget(list, 1);
  layout->addWidget(selectPlayer_);
  return page;
}

QWidget* CustomizeDialog::BuildLevelPage() {
  auto* page = new QWidget;
  // Ids 0..2 are the levels and are compared with kExpert. idClicked fires only for the user's
  // clicks, not for setChecked in showSettings. The level group is not in ConnectApplyEnabling, so
  // levelChanged enables Apply itself.
  QGroupBox* level = RadioGroup("rgLevel", "Computer &Level", {"&Beginner", "&Advanced", "&Expert"}, level_);
  connect(level_, &QButtonGroup::idClicked, this, [this] { levelChanged(); });

  auto* aggression = Named(new QGroupBox(tr("&Aggressiveness")), "gbAggression");
  aggressiveness_ = Slider("tbAggressive", 100, 10);
  NameAfter(aggressiveness_, aggression->title());
  aggressivenessValue_ = Named(new QLabel(tr("0"), aggression), "lbAgressive");
  aggressivenessValue_->setMinimumWidth(24);
  aggressivenessValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The number label follows every value change, including the one showSettings makes.
  connect(aggressiveness_, &QSlider::valueChanged, this, [this](int value) { aggressivenessValue_->setNum(value); });
  auto* aggressionLayout = new QHBoxLayout(aggression);
  aggressionLayout->addWidget(SliderRow(aggressiveness_, "Low", "High"), 1);
  aggressionLayout->addWidget(aggressivenessValue_);
  aggressionLayout->addWidget(new QLabel(tr("%")));

  // showSettings shows this only while a game is in progress, the same condition that disables the
  // level buttons.
  warning_ = Named(new QLabel(kLevelWarning), "lbWarning");
  warning_->setWordWrap(true);
  warning_->setStyleSheet("color: red;");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(level);
  layout->addWidget(aggression);
  layout->addWidget(warning_);
  layout->addStretch();
  return page;
}

QWidget* CustomizeDialog::BuildGeneralPage() {
  auto* page = new QWidget;
  // Button ids 0 and 1 stand for one and two clicks; TakeOver adds 1 and showSettings maps back.
  QGroupBox* discard =
      RadioGroup("rgDiscard", "D&iscarding", {"&One Right Click", "&Two Right Clicks"}, discardClicks_);

  auto* delay = Named(new QGroupBox(tr("Computer &Melding")), "gbDelay");
  delay_ = Slider("tbDelay", 10, 1);
  NameAfter(delay_, delay->title());
  (new QVBoxLayout(delay))->addWidget(SliderRow(delay_, "Slow", "Fast"));

  auto* cardMove = Named(new QGroupBox(tr("&Card Animation")), "gbCardMove");
  cardSpeed_ = Slider("tbCardMoves", 10, 1);
  NameAfter(cardSpeed_, cardMove->title());
  noCardMoves_ = Named(new QCheckBox(tr("&No Animation"), cardMove), "ckCardMoves");
  // clicked fires only for the user; the toggled signal of the same box enables Apply through
  // ConnectApplyEnabling.
  connect(noCardMoves_, &QCheckBox::clicked, this, [this] { cardMovesToggled(); });
  auto* cardMoveLayout = new QVBoxLayout(cardMove);
  cardMoveLayout->addWidget(SliderRow(cardSpeed_, "Slow", "Fast"));
  cardMoveLayout->addWidget(noCardMoves_);

  saveOnExit_ = Named(new QCheckBox(tr("&AutoSave on Exit and AutoLoad on Start")), "ckSaveExit");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(discard);
  layout->addWidget(delay);
  layout->addWidget(cardMove);
  layout->addWidget(saveOnExit_);
  layout->addStretch();
  return page;
}

// ---- Activation ----------------------------------------------------------------

void CustomizeDialog::showSettings() {
  // Puts every value of the target into the controls, rebuilds working_ from the records, and
  // decides which controls are usable in the current state of play.
  const TableSettings& settings = target_.settings;
  const PlayOptions& options = target_.options;
  const Records& records = target_.records;

  // A stored resolution outside 0..3 is clamped. Sizes above maxResolution are disabled, e.g. with
  // maxResolution 1 only 640 and 800 can be chosen, though a larger size that is already checked
  // stays checked.
  windowSize_->button(std::clamp(target_.resolution, 0, 3))->setChecked(true);
  for (int size = 0; size < 4; ++size) windowSize_->button(size)->setEnabled(size <= target_.maxResolution);

  swatch_ = settings.background;
  ShowSwatch();

  // Each entry keeps its index in records.players as its source, so TakeOver can carry that
  // player's statistics over.
  working_.clear();
  playerList_->clear();
  for (size_t i = 0; i < records.players.size(); ++i) {
    working_.push_back({records.players[i].name, static_cast<int>(i)});
    playerList_->addItem(Qs(records.players[i].name));
  }
  const bool anyPlayer = !working_.empty();
  renamePlayerButton_->setEnabled(anyPlayer);
  deletePlayerButton_->setEnabled(anyPlayer);
  setCurrentButton_->setEnabled(false);
  resetStatsButton_->setEnabled(false);
  // SelectRow marks the current player's row without enabling "Set as Current" or "Reset Stats",
  // which stay off until the user picks a row.
  if (anyPlayer && records.currentPlayer >= 0) {
    currentPlayer_->setText(Qs(records.players[records.currentPlayer].name));
    SelectRow(records.currentPlayer);
  } else {
    currentPlayer_->setText(kNoPlayer);
  }

  selectPlayer_->setChecked(settings.selectPlayerOnStartup);
  // Choosing a player at start is offered only when there are at least two.
  selectPlayer_->setEnabled(working_.size() > 1);

  level_->button(std::clamp(options.localLevel, 0, 2))->setChecked(true);
  aggressiveness_->setValue(options.aggression);
  aggressivenessValue_->setNum(options.aggression);
  // One click selects the first button; any other stored value selects the second.
  discardClicks_->button(options.discardClicks == 1 ? 0 : 1)->setChecked(true);
  // The inverse of TakeOver's mapping: 600 ms gives 10 - 4 = 6; 2000 ms gives -3, clamped to 0.
  delay_->setValue(std::clamp(10 - options.delayMs / kDelayStepMs, 0, 10));
  saveOnExit_->setChecked(settings.autoSave);
  showStatusbar_->setChecked(settings.showStatusbar);
  noCardMoves_->setChecked(!settings.cardMovement);
  // The speed is shown even while animation is off, so OK never forgets it.
  cardSpeed_->setValue(settings.cardSpeed);
  cardSpeed_->setEnabled(settings.cardMovement);

  // The level can't change during a game or a network game. Aggressiveness needs the expert level,
  // read from options.level, and no game in progress.
  for (QAbstractButton* button : level_->buttons())
    button->setEnabled(!target_.gameInProgress && !target_.networkGameActive);
  aggressiveness_->setEnabled(options.level == kExpert && !target_.gameInProgress);
  warning_->setVisible(target_.gameInProgress);

  showHighscores_->setChecked(records.showHighscores);
  showWhoseTurn_->setChecked(options.showTurns);
  // Disabled last, so opening the dialog never offers Apply.
  applyButton_->setEnabled(false);
}

// Any other change of a control only offers "&Apply".
void CustomizeDialog::ConnectApplyEnabling() {
  // The level group, the color button and the player-list buttons enable Apply from their own
  // handlers instead. A switch of radio button fires idToggled twice, which only enables Apply
  // twice.
  for (QCheckBox* check : {showStatusbar_, showWhoseTurn_, showHighscores_, selectPlayer_, saveOnExit_})
    connect(check, &QCheckBox::toggled, this, [this] { EnableApply(); });
  for (QButtonGroup* group : {windowSize_, discardClicks_})
    connect(group, &QButtonGroup::idToggled, this, [this] { EnableApply(); });
  for (QSlider* slider : {aggressiveness_, delay_, cardSpeed_})
    connect(slider, &QSlider::valueChanged, this, [this] { EnableApply(); });
}

// ---- The controls --------------------------------------------------------------

void CustomizeDialog::changeColor() {
  // The chooser starts at the shown color. Cancelling it leaves both the swatch and the Apply
  // button as they were.
  QColorDialog dialog(swatch_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  swatch_ = dialog.selectedColor();
  ShowSwatch();
  EnableApply();
}

void CustomizeDialog::ShowSwatch() {
  // autoFillBackground paints the frame with its palette's Window color, so setting that role
  // shows the swatch.
  QPalette palette = backgroundSwatch_->palette();
  palette.setColor(QPalette::Window, swatch_);
  backgroundSwatch_->setPalette(palette);
}

// Names are stored with their wins and losses after commas, so a comma is
// the one thing a name may not hold.
std::optional<std::string> CustomizeDialog::AskName(const QString& title, const QString& prompt,
                                                 const QString& proposal) {
  QInputDialog dialog(this);
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setTextValue(proposal);
  // Cancelling returns nothing. The text is taken as typed, spaces and an empty name included; a
  // comma is refused with a warning, and nothing is returned.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString name = dialog.textValue();
  if (name.contains(',')) {
    QMessageBox::warning(this, "Meldora", tr("Please do not use commas in the name."));
    return std::nullopt;
  }
  return name.toStdString();
}

bool CustomizeDialog::Confirmed(const QString& question) {
  return QMessageBox::question(this, "Meldora", question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CustomizeDialog::SelectRow(int row) {
  // Keeps offerButtons from reacting to this row change. A row of -1 clears the current row and
  // the selection too.
  selecting_ = true;
  playerList_->setCurrentRow(row);
  if (row < 0) playerList_->clearSelection();
  selecting_ = false;
}

void CustomizeDialog::MakeCurrent(int row) {
  // Changes only the label. TakeOver later picks as current the first player whose name equals
  // this text.
  currentPlayer_->setText(Qs(working_[row].name));
  EnableApply();
}

void CustomizeDialog::newPlayer() {
  const std::optional<std::string> name = AskName(tr("New Player"), tr("Enter the name of the new player:"), QString());
  if (!name) return;
  // Source -1 marks a player with no stored record; TakeOver gives it an empty WinRatio.
  working_.push_back({*name, -1});
  playerList_->addItem(Qs(*name));
  // The buttons are enabled even when no row is current; their handlers return when currentRow is
  // -1.
  for (QPushButton* button : {renamePlayerButton_, deletePlayerButton_, resetStatsButton_, setCurrentButton_}) button->setEnabled(true);
  // The first player added to an empty list is selected and made current at once.
  if (working_.size() == 1) {
    SelectRow(0);
    MakeCurrent(0);
  }
  selectPlayer_->setEnabled(working_.size() > 1);
  EnableApply();
}

void CustomizeDialog::renamePlayer() {
  const int row = playerList_->currentRow();
  if (row < 0) return;
  const std::optional<std::string> name =
      AskName(tr("Rename Player"), tr("Enter the new name of the player:"), Qs(working_[row].name));
  if (!name) return;
  working_[row].name = *name;
  playerList_->item(row)->setText(Qs(*name));
  // Renaming makes the renamed player current as well, which keeps the label right when the
  // current player is the one renamed.
  MakeCurrent(row);
}

void CustomizeDialog::deletePlayer() {
  const int row = playerList_->currentRow();
  if (row < 0 || !Confirmed(tr("Do you want to delete the player %1?").arg(Qs(working_[row].name)))) return;
  working_.erase(working_.begin() + row);
  delete playerList_->takeItem(row);
  // Clears the selection before choosing again. The first remaining player then becomes selected
  // and current, whichever player was current before the delete.
  SelectRow(-1);
  setCurrentButton_->setEnabled(false);
  if (!working_.empty()) {
    SelectRow(0);
    MakeCurrent(0);
  } else {
    currentPlayer_->setText(kNoPlayer);
    for (QPushButton* button : {deletePlayerButton_, renamePlayerButton_, resetStatsButton_, setCurrentButton_})
      button->setEnabled(false);
  }
  selectPlayer_->setEnabled(working_.size() > 1);
  EnableApply();
}

void CustomizeDialog::setCurrentPlayer() {
  const int row = playerList_->currentRow();
  // Set as Current does nothing unless a row is current.
  if (row >= 0) MakeCurrent(row);
}

// The reset goes to the main window's list at once: a player added here and
// not yet applied has no statistics to reset.
void CustomizeDialog::resetStatistics() {
  const int row = playerList_->currentRow();
  if (row < 0) return;
  // The player is looked up by its name in the main window's list, as last taken over. A player
  // added or renamed since then is not found, and the method returns without asking.
  const std::string name = working_[row].name;
  std::vector<Player>& players = target_.records.players;
  const auto found = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.name == name; });
  if (found == players.end()) return;
  if (!Confirmed(tr("Do you want to reset the win ratio statistics for player %1?").arg(Qs(name)))) return;
  const int index = static_cast<int>(found - players.begin());
  // The reset is stored at once through the records; Apply is offered only if that write worked,
  // and Cancel does not undo it.
  if (SavedOrWarned(this, [&] { target_.records.ResetPlayer(index); })) EnableApply();
}

void CustomizeDialog::levelChanged() {
  // Level buttons are disabled during a game, so this runs only outside one, matching
  // showSettings' rule for the slider.
  aggressiveness_->setEnabled(level_->checkedId() == kExpert);
  EnableApply();
}

void CustomizeDialog::cardMovesToggled() {
  const bool animate = !noCardMoves_->isChecked();
  cardSpeed_->setEnabled(animate);
  // Turning animation back on shows the stored speed again, since the slider could not be moved
  // while it was off.
  if (animate) cardSpeed_->setValue(target_.settings.cardSpeed);
  EnableApply();
}

void CustomizeDialog::EnableApply() { applyButton_->setEnabled(true); }

int CustomizeDialog::Page() const { return pages_->currentIndex(); }

int CustomizeDialog::ChosenResolution() const {
  const int checked = windowSize_->checkedId();
  // With no button checked, the largest size, 3, is used.
  return checked < 0 ? 3 : checked;
}

// ---- OK and Apply ----------------------------------------------------------------

// Stores the settings in one write and, when that worked, hands them to the
// main window; false leaves everything as it was.
bool CustomizeDialog::TakeOver() {
  TableSettings& settings = target_.settings;
  PlayOptions& options = target_.options;
  Records& records = target_.records;

  const int level = level_->checkedId();
  // Button id 0 gives one click, id 1 two.
  const int discardClicks = discardClicks_->checkedId() + 1;
  // Slider 6 gives 1500 - 150 * 6 = 600 ms.
  const int delayMs = kSlowestDelayMs - kDelayStepMs * delay_->value();
  std::vector<Player> players;
  for (const WorkingPlayer& player : working_)
    players.push_back({player.name, player.source >= 0 ? records.players[player.source].record : WinRatio()});
  const QString currentName = currentPlayer_->text();
  const auto current = std::find_if(players.begin(), players.end(),
                                    [&](const Player& p) { return Qs(p.name) == currentName; });
  // No match, as with the kNoPlayer text, gives -1.
  const int currentPlayer = current == players.end() ? -1 : static_cast<int>(current - players.begin());

  std::vector<std::pair<std::string, RegValue>> values = {
      {std::string(kBackgroundColorSetting), RegValue::Dword(StoredFromColor(swatch_))}};
  // During a network game the level is neither written nor taken over, so the local choice is kept
  // out of both.
  if (!target_.networkGameActive) values.emplace_back("Settings\\Level", RegValue::Sz(LevelName(level)));
  values.emplace_back("Settings\\Aggression", RegValue::Dword(aggressiveness_->value()));
  values.emplace_back("Settings\\Mouse Options",
                      RegValue::Sz(discardClicks == 1 ? "Single Right Click" : "Double Right Click"));
  values.emplace_back("Settings\\Delay", RegValue::Dword(delayMs));
  values.emplace_back("Settings\\AutoSave", RegValue::Dword(saveOnExit_->isChecked()));
  values.emplace_back("Settings\\Show Statusbar", RegValue::Dword(showStatusbar_->isChecked()));
  values.emplace_back("Settings\\Card Movement", RegValue::Dword(!noCardMoves_->isChecked()));
  values.emplace_back("Settings\\Card Speed", RegValue::Dword(cardSpeed_->value()));
  values.emplace_back("Settings\\Show Highscores", RegValue::Dword(showHighscores_->isChecked()));
  values.emplace_back("Settings\\Show Turns", RegValue::Dword(showWhoseTurn_->isChecked()));
  values.emplace_back("Settings\\Select Player on startup", RegValue::Dword(selectPlayer_->isChecked()));
  const auto store = [&](TreeUpdate& update) {
    // Another copy of the game may have counted games since this one read the list: a player
    // known before keeps the figures stored for it, under its new name too.
    const std::vector<Player> stored = ReadStoredPlayers(update);
    for (size_t i = 0; i < working_.size(); ++i) {
      if (working_[i].source < 0) continue;
      const std::string& storedName = records.players[working_[i].source].name;
      const auto found =
          std::find_if(stored.begin(), stored.end(), [&](const Player& p) { return p.name == storedName; });
      // A player whose old name is no longer stored keeps the figures read when the dialog opened.
      if (found != stored.end()) players[i].record = found->record;
    }
    for (const auto& [path, value] : values) update.Write(path, value);
    // The current player first, so that it is current again at the next start.
    WriteStoredPlayers(update, players, currentPlayer);
  };
  // The target is changed only after a write that worked; on failure OK and Apply leave the dialog
  // open with its edits.
  if (!SavedOrWarned(this, [&] { target_.store.Update(store); })) return false;

  settings.background = swatch_;
  target_.resolution = ChosenResolution();
  // Both the level in force and the local level take the choice.
  if (!target_.networkGameActive) options.level = options.localLevel = level;
  options.aggression = aggressiveness_->value();
  options.discardClicks = discardClicks;
  options.delayMs = delayMs;
  settings.autoSave = saveOnExit_->isChecked();
  if (!settings.autoSave) {
    std::error_code ignored;
    // Turning autosave off deletes the autosave file; the error_code overload keeps a missing file
    // from throwing.
    std::filesystem::remove(target_.autosaveFile, ignored);
  }
  settings.showStatusbar = showStatusbar_->isChecked();
  records.players = std::move(players);
  records.currentPlayer = currentPlayer;
  // The list now is the main window's, player by player.
  for (size_t i = 0; i < working_.size(); ++i) working_[i].source = static_cast<int>(i);
  settings.cardMovement = !noCardMoves_->isChecked();
  settings.cardSpeed = cardSpeed_->value();
  records.showHighscores = showHighscores_->isChecked();
  options.showTurns = showWhoseTurn_->isChecked();
  settings.selectPlayerOnStartup = selectPlayer_->isChecked();
  return true;
}

void CustomizeDialog::acceptChanges() {
  if (TakeOver()) accept();
}

void CustomizeDialog::applyChanges() {
  if (!TakeOver()) return;
  // applied may be empty; when set it receives the chosen resolution. Apply is then disabled until
  // the next change, and the dialog is brought back to the front with the focus.
  if (target_.applied) target_.applied(target_.resolution);
  applyButton_->setEnabled(false);
  raise();
  activateWindow();
}

// ---- Help ------------------------------------------------------------------------

QString CustomizeDialog::HelpTopic(int context) {
  // An unknown context, 0 included, gives an empty topic.
  const auto topic = HelpTopics().find(context);
  return topic == HelpTopics().end() ? QString() : QString(topic->second);
}

int CustomizeDialog::HelpContextOf(const QWidget* control) {
  // The first named widget found on the way up wins, e.g. "rb800" has no entry, so its parent
  // "gbWindowSize" gives 1026. A null control gives 0.
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
    const auto context = HelpContexts().find(w->objectName().toStdString());
    if (context != HelpContexts().end()) return context->second;
  }
  return 0;
}

void CustomizeDialog::keyPressEvent(QKeyEvent* event) {
  // F1 is taken here; every other key goes on to QDialog, which keeps Enter and Escape working.
  if (event->key() == Qt::Key_F1) {
    ShowHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

// F1 shows the topic of the control that has the focus, else the page's.
void CustomizeDialog::ShowHelp() {
  QString topic = HelpTopic(HelpContextOf(focusWidget()));
  // Falls back to the topic of the open tab.
  if (topic.isEmpty()) topic = kPageTopics[Page()];
  // The help window is created on first use and reused for later F1 presses.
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
