/*
 * Shows one high-score list of the shared Records in a ten-row grid, its level and kind taken from
 * two radio groups whose checked ids Level and Kind read each time Fill runs. The constructor
 * checks the buttons from its arguments and fills once with the bold place. Later changes of level
 * or kind, and a clear, refill with no row bold, so the bold marks the new entry only in the list
 * the dialog opened on. Clearing asks first and changes the records themselves, not a copy.
 */
#include "app/dialogs/highscores_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

QGroupBox* RadioGroup(const QString& name, const QString& caption, const QStringList& items, QButtonGroup* group) {
  auto* box = new QGroupBox(caption);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const QString& item : items) {
    auto* radio = new QRadioButton(item);
    // Ids count from 0 in item order, so a level or a kind is its button's id.
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  return box;
}

QLabel* Cell(const QString& name, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  // Player cells are at least 150 pixels wide; date and score cells at least 70.
  label->setMinimumWidth(name.startsWith("lbPlayer") ? 150 : 70);
  return label;
}

}  // namespace

HighscoresDialog::HighscoresDialog(Records& records, int level, int kind, int boldPlace, QWidget* parent)
    : QDialog(parent), records_(records), levels_(new QButtonGroup(this)), kinds_(new QButtonGroup(this)) {
  setWindowTitle(tr("Meldora Hall of Fame"));
  auto* table = new QGridLayout;
  table->setHorizontalSpacing(16);
  const std::array<const char*, 4> headers = {"Ranking", "Player", "Date", "Score"};
  // Headers fill row 0; "Score" is aligned right, over the right-aligned scores.
  for (int column = 0; column < 4; ++column)
    table->addWidget(new QLabel(QString("<b>%1</b>").arg(headers[column])), 0, column,
                     column == 3 ? Qt::AlignRight : Qt::AlignLeft);
  // Place p takes grid row p and array index p - 1.
  for (int place = 1; place <= kPlaces; ++place) {
    table->addWidget(new QLabel(QString::number(place)), place, 0);
    names_[place - 1] = Cell(QString("lbPlayer%1").arg(place));
    dates_[place - 1] = Cell(QString("lbDate%1").arg(place));
    scores_[place - 1] = Cell(QString("lbScore%1").arg(place), Qt::AlignRight);
    table->addWidget(names_[place - 1], place, 1);
    table->addWidget(dates_[place - 1], place, 2);
    table->addWidget(scores_[place - 1], place, 3);
  }

  auto* choices = new QVBoxLayout;
  choices->addWidget(
      RadioGroup("rgLevel", "&Level", {"&Beginner", "&Advanced", "&Expert", "&Network"}, levels_));
  choices->addWidget(RadioGroup("rgHighscoreType", "&Type of Highscore", {"&Hand", "&Match"}, kinds_));
  choices->addStretch();
  // A level outside the record levels is clamped: -1 shows the first level.
  levels_->button(std::clamp(level, 0, kRecordLevels - 1))->setChecked(true);
  kinds_->button(kind)->setChecked(true);
  // A refill after a change of level or kind drops the bold.
  connect(levels_, &QButtonGroup::idClicked, this, [this] { Fill(0); });
  connect(kinds_, &QButtonGroup::idClicked, this, [this] { Fill(0); });

  auto* clear = new QPushButton(tr("&Clear"), this);
  clear->setObjectName("bnClear");
  connect(clear, &QPushButton::clicked, this, [this] { clearHighScores(); });
  QPushButton* ok = AddResultButton(this, "OK", QDialog::Accepted, "bnOK");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(clear);
  buttons->addWidget(ok);

  auto* body = new QHBoxLayout;
  body->addLayout(table);
  body->addSpacing(12);
  body->addLayout(choices);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(buttons);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  Fill(boldPlace);
}

int HighscoresDialog::Level() const { return levels_->checkedId(); }
int HighscoresDialog::Kind() const { return kinds_->checkedId(); }

void HighscoresDialog::Fill(int boldPlace) {
  const HighScoreList& list = records_.Table(Kind()).levels[Level()];
  for (int i = 0; i < kPlaces; ++i) {
    const HighScoreEntry& entry = list[i];
    // A score of 0 marks a place with no entry; only its score cell is left blank.
    const bool empty = entry.score == 0;
    QFont font = names_[i]->font();
    // boldPlace counts from 1, so 0 matches no row; every row's font is set, which clears a former
    // bold.
    font.setBold(i + 1 == boldPlace);
    names_[i]->setFont(font);
    names_[i]->setText(Qs(entry.name));
    dates_[i]->setText(Qs(entry.date));
    scores_[i]->setText(empty ? QString() : QString::number(entry.score));
  }
}

void HighscoresDialog::clearHighScores() {
  const QString question = tr("Are you sure you want to clear all highscores for the %1 level?")
                               .arg(kRecordLevelNames[Level()]);
  if (QMessageBox::question(this, "Meldora", question) != QMessageBox::Yes) return;
  // Only the list shown, of this kind and level, is cleared.
  records_.ClearHighScores(Kind(), Level());
  Fill(0);
}

}  // namespace meldora
