#include "app/dialogs/records_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

QHBoxLayout* RightAligned(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* widget : widgets) row->addWidget(widget);
  return row;
}

QPushButton* DefaultButton(QDialog* dialog, const QString& caption) {
  auto* ok = new QPushButton(caption, dialog);
  ok->setObjectName("bnOK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

}  // namespace

WinRatioDialog::WinRatioDialog(Records& records, QWidget* parent)
    : QDialog(parent), records_(records), cbPlayers_(new QComboBox(this)), bnReset_(new QPushButton("&Reset", this)) {
  setWindowTitle("Win Ratio");
  cbPlayers_->setObjectName("cbPlayers");
  cbPlayers_->setMinimumWidth(180);
  // A sorted list that still knows each name's place in the player list.
  for (size_t i = 0; i < records_.players.size(); ++i)
    cbPlayers_->addItem(Qs(records_.players[i].name), static_cast<int>(i));
  cbPlayers_->model()->sort(0);
  cbPlayers_->setCurrentIndex(cbPlayers_->findData(records_.currentPlayer));

  auto* grid = new QGridLayout;
  auto* playerCaption = new QLabel("&Player:");
  playerCaption->setBuddy(cbPlayers_);
  grid->addWidget(playerCaption, 0, 0);
  grid->addWidget(cbPlayers_, 0, 1, 1, 2);
  lbWins_ = AddValueRow(grid, 1, "Wins:", {}, "lbWins");
  lbLosses_ = AddValueRow(grid, 2, "Losses:", {}, "lbLosses");
  lbRatio_ = AddValueRow(grid, 3, "Ratio:", {}, "lbRatio");
  grid->addWidget(new QLabel("%"), 3, 2);
  for (int row = 1; row <= 3; ++row)
    for (int column = 0; column <= 2; ++column)
      if (QLayoutItem* item = grid->itemAtPosition(row, column)) figures_.push_back(item->widget());
  // Without a player there are no figures to show, rather than blanks and a lone "%".
  lbNoGames_ = new QLabel("No games yet");
  lbNoGames_->setObjectName("lbNoGames");
  lbNoGames_->setAlignment(Qt::AlignCenter);
  grid->addWidget(lbNoGames_, 1, 0, 3, 3);

  bnReset_->setObjectName("bnReset");
  bnReset_->setEnabled(!records_.players.empty());
  connect(bnReset_, &QPushButton::clicked, this, [this] { ResetClick(); });
  connect(cbPlayers_, &QComboBox::currentIndexChanged, this, [this] { ShowFigures(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(RightAligned({bnReset_, DefaultButton(this, "OK")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  WidenToTitle(this);
  ShowFigures();
}

int WinRatioDialog::SelectedPlayer() const { return cbPlayers_->currentIndex() < 0 ? -1 : cbPlayers_->currentData().toInt(); }

void WinRatioDialog::ShowFigures() {
  const int player = SelectedPlayer();
  for (QWidget* figure : figures_) figure->setVisible(player >= 0);
  lbNoGames_->setVisible(player < 0);
  if (player < 0) return;
  const WinRatio& record = records_.players[player].record;
  lbWins_->setText(QString::number(record.wins));
  lbLosses_->setText(QString::number(record.losses));
  lbRatio_->setText(Qs(record.RatioText()));
}

void WinRatioDialog::ResetClick() {
  const int player = SelectedPlayer();
  if (player < 0) return;
  const QString question = QString("Do you want to reset the win ratio statistics for player %1?")
                               .arg(Qs(records_.players[player].name));
  if (QMessageBox::question(this, "Meldora", question) != QMessageBox::Yes) return;
  records_.ResetPlayer(player);
  ShowFigures();
}

SelectPlayerDialog::SelectPlayerDialog(Records& records, QWidget* parent)
    : QDialog(parent), records_(records), lbPlayers_(new QListWidget(this)) {
  setWindowTitle("Select Player");
  lbPlayers_->setObjectName("lbPlayers");
  for (const Player& player : records_.players) lbPlayers_->addItem(Qs(player.name));
  lbPlayers_->setCurrentRow(records_.currentPlayer);
  connect(lbPlayers_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbPlayers_);
  layout->addLayout(RightAligned({DefaultButton(this, "&OK")}));
  resize(260, 240);
}

void SelectPlayerDialog::accept() {
  if (lbPlayers_->currentRow() >= 0) records_.currentPlayer = lbPlayers_->currentRow();
  QDialog::accept();
}

MatchHistoryDialog::MatchHistoryDialog(const Records& records, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Match History");
  auto* history = new QListWidget(this);
  history->setObjectName("lbHistory");
  // The lines of the games played, without the empty places of the hundred.
  for (const std::string& line : records.MatchHistory())
    if (!line.empty()) history->addItem(Qs(line));
  if (history->count() == 0) (new QListWidgetItem("No games yet", history))->setFlags(Qt::NoItemFlags);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(history);
  layout->addLayout(RightAligned({DefaultButton(this, "&OK")}));
  resize(560, 360);
}

}  // namespace meldora
