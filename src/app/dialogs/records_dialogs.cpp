/*
 * Three dialogs over a shared Records object. WinRatioDialog shows the wins, losses and ratio of a
 * player picked from a sorted combo box, and can reset them. SelectPlayerDialog writes the chosen
 * row back to records.currentPlayer when accepted. MatchHistoryDialog lists the non-empty lines of
 * the match history. The first two keep a reference to Records and change it, so Records must
 * outlive them.
 */
#include "app/dialogs/records_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_helpers.h"
#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

// The leading stretch pushes every widget to the right edge of the row.
QHBoxLayout* RightAligned(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* widget : widgets) row->addWidget(widget);
  return row;
}

// As the default button it is pressed by Enter anywhere in the dialog, and it accepts.
QPushButton* DefaultButton(QDialog* dialog, const QString& caption) {
  auto* ok = new QPushButton(caption, dialog);
  ok->setObjectName("bnOK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

}  // namespace

WinRatioDialog::WinRatioDialog(Records& records, QWidget* parent)
    : QDialog(parent), records_(records), playerChoice_(new QComboBox(this)), resetButton_(new QPushButton(tr("&Reset"), this)) {
  setWindowTitle(tr("Win Ratio"));
  playerChoice_->setObjectName("cbPlayers");
  playerChoice_->setMinimumWidth(180);
  // A sorted list that still knows each name's place in the player list.
  for (size_t i = 0; i < records_.players.size(); ++i)
    playerChoice_->addItem(Qs(records_.players[i].name), static_cast<int>(i));
  // Sorting reorders the rows by name. The item data still holds each player's index in
  // records_.players, so rows and indexes may no longer match.
  playerChoice_->model()->sort(0);
  // findData returns -1 when currentPlayer matches no item, for example when there are no players,
  // and that leaves the combo box empty.
  playerChoice_->setCurrentIndex(playerChoice_->findData(records_.currentPlayer));

  auto* grid = new QGridLayout;
  auto* playerCaption = new QLabel(tr("&Player:"));
  playerCaption->setBuddy(playerChoice_);
  grid->addWidget(playerCaption, 0, 0);
  grid->addWidget(playerChoice_, 0, 1, 1, 2);
  wins_ = AddValueRow(grid, 1, "Wins:", {}, "lbWins");
  losses_ = AddValueRow(grid, 2, "Losses:", {}, "lbLosses");
  ratio_ = AddValueRow(grid, 3, "Ratio:", {}, "lbRatio");
  grid->addWidget(new QLabel(tr("%")), 3, 2);
  // Every widget in rows 1 to 3 is collected before noGames_ joins the same cells, so the list
  // holds the captions, values and "%" but not the placeholder.
  for (int row = 1; row <= 3; ++row)
    for (int column = 0; column <= 2; ++column)
      if (QLayoutItem* item = grid->itemAtPosition(row, column)) figures_.push_back(item->widget());
  // Without a player there are no figures to show, rather than blanks and a lone "%".
  noGames_ = new QLabel(tr("No games yet"));
  noGames_->setObjectName("lbNoGames");
  noGames_->setAlignment(Qt::AlignCenter);
  // The placeholder spans all three rows and columns, over the figures. ShowFigures keeps only one
  // of the two visible.
  grid->addWidget(noGames_, 1, 0, 3, 3);

  resetButton_->setObjectName("bnReset");
  resetButton_->setEnabled(!records_.players.empty());
  connect(resetButton_, &QPushButton::clicked, this, [this] { resetStatistics(); });
  // The connection is made after the first setCurrentIndex, so the initial state needs the
  // explicit ShowFigures call at the end.
  connect(playerChoice_, &QComboBox::currentIndexChanged, this, [this] { ShowFigures(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(RightAligned({resetButton_, DefaultButton(this, "OK")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  WidenToTitle(this);
  ShowFigures();
}

// The value is the player's index in records_.players, taken from the item data rather than the
// sorted row; it is -1 while the combo box is empty.
int WinRatioDialog::SelectedPlayer() const { return playerChoice_->currentIndex() < 0 ? -1 : playerChoice_->currentData().toInt(); }

void WinRatioDialog::ShowFigures() {
  const int player = SelectedPlayer();
  for (QWidget* figure : figures_) figure->setVisible(player >= 0);
  noGames_->setVisible(player < 0);
  // Without a player the placeholder is shown and the labels keep whatever text they last had.
  if (player < 0) return;
  const WinRatio& record = records_.players[player].record;
  wins_->setText(QString::number(record.wins));
  losses_->setText(QString::number(record.losses));
  ratio_->setText(Qs(record.RatioText()));
}

void WinRatioDialog::resetStatistics() {
  const int player = SelectedPlayer();
  if (player < 0) return;
  const QString question = tr("Do you want to reset the win ratio statistics for player %1?")
                               .arg(Qs(records_.players[player].name));
  // Any answer other than Yes, including closing the box, leaves the records untouched.
  if (QMessageBox::question(this, "Meldora", question) != QMessageBox::Yes) return;
  records_.ResetPlayer(player);
  // The figures are refreshed because ResetPlayer changed the record they show.
  ShowFigures();
}

SelectPlayerDialog::SelectPlayerDialog(Records& records, QWidget* parent)
    : QDialog(parent), records_(records), playerList_(new QListWidget(this)) {
  setWindowTitle(tr("Select Player"));
  playerList_->setObjectName("lbPlayers");
  NameAfter(playerList_, windowTitle());
  for (const Player& player : records_.players) playerList_->addItem(Qs(player.name));
  // Here the list is not sorted, so row numbers equal indexes into records_.players.
  playerList_->setCurrentRow(records_.currentPlayer);
  // accept is virtual, so the double-click connection reaches the override below and stores the
  // player too.
  connect(playerList_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(playerList_);
  layout->addLayout(RightAligned({DefaultButton(this, "&OK")}));
  resize(260, 240);
}

void SelectPlayerDialog::accept() {
  // With no row selected, the current player stays as it was.
  if (playerList_->currentRow() >= 0) records_.currentPlayer = playerList_->currentRow();
  QDialog::accept();
}

MatchHistoryDialog::MatchHistoryDialog(const Records& records, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Match History"));
  auto* history = new QListWidget(this);
  history->setObjectName("lbHistory");
  NameAfter(history, windowTitle());
  // The lines of the games played, without the empty places of the hundred.
  for (const std::string& line : records.MatchHistory())
    if (!line.empty()) history->addItem(Qs(line));
  // The placeholder gets no flags, so it cannot be selected or focused like a real entry.
  if (history->count() == 0) (new QListWidgetItem("No games yet", history))->setFlags(Qt::NoItemFlags);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(history);
  layout->addLayout(RightAligned({DefaultButton(this, "&OK")}));
  resize(560, 360);
}

}  // namespace meldora
