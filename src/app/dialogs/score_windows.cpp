/*
 * Builds the end-of-hand, hand-details and end-of-game dialogs from view structs filled elsewhere.
 * The two score windows share one pattern: a bold centred heading, a grid of caption and value
 * rows made by AddValueRow, and a centred row of buttons. The details window instead lays out a
 * fixed six-row table in which each row names the HandScore entries it reads by index. Review and
 * Send Result run the callback they were given, leave the dialog open, and are disabled when the
 * callback is empty. Each dialog fixes its size to its layout before calling WidenToTitle.
 */
#include "app/dialogs/score_windows.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

// Bold and 1.25 times the label's default point size, so a 10 pt default becomes 12.5 pt.
QLabel* Heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.25);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A stretch on each side keeps the buttons together in the middle, however wide the dialog grows.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  row->addStretch();
  return row;
}

// Rows of the details window: caption, and the breakdown entries of its
// number (-1 for none) and its value.
struct DetailRow {
  // Untranslated text: it is translated where it is shown, under the DetailsWindow context.
  const char* caption;
  // Index of the HandScore entry for the Number column, or -1 to leave that cell blank.
  int number;
  int value;
};
// Row order of the details grid: entry i goes to grid row i + 2, below the heading and
// column-caption rows, so "TOTAL" (i = 5) lands in row 7.
constexpr std::array<DetailRow, 6> kDetailRows = {{
    {"Cards on the Table", HandScore::kMeldedCount, HandScore::kMeldedValue},
    {"Cards in Hand", HandScore::kHandCount, HandScore::kHandValue},
    {"Canastas", HandScore::kCanastaCount, HandScore::kCanastaBonus},
    {"Red Threes", HandScore::kRedThreeCount, HandScore::kRedThreeValue},
    {"Finish Bonus", -1, HandScore::kFinishBonus},
    {"TOTAL", -1, HandScore::kTotal},
}};

// The details window's texts; these helpers are outside the window's class.
QString Tr(const char* text) { return QCoreApplication::translate("DetailsWindow", text); }

// Fills two grid columns for one side: row 0 holds the side's heading across both, row 1 the
// Number and Value captions, and rows 2 to 7 the figures. The side text is HTML-escaped because
// the <b> wrapper makes the label rich text. Tr uses the same context as DetailsWindow's own tr,
// so both share one set of translations.
void AddBreakdownColumns(QGridLayout* grid, int firstColumn, const QString& side, const QString& name,
                         const HandScore& score) {
  auto* heading = new QLabel("<b>" + side.toHtmlEscaped() + "</b>");
  heading->setAlignment(Qt::AlignCenter);
  grid->addWidget(heading, 0, firstColumn, 1, 2);
  grid->addWidget(new QLabel(Tr("Number")), 1, firstColumn, Qt::AlignRight);
  grid->addWidget(new QLabel(Tr("Value")), 1, firstColumn + 1, Qt::AlignRight);
  for (size_t i = 0; i < kDetailRows.size(); ++i) {
    const DetailRow& row = kDetailRows[i];
    const int gridRow = static_cast<int>(i) + 2;
    for (int part = 0; part < 2; ++part) {
      const int entry = part == 0 ? row.number : row.value;
      // A -1 entry still gets a label, left empty, so every cell of the grid exists and carries a
      // name.
      auto* label = new QLabel(entry < 0 ? QString() : QString::number(score[entry]));
      // Names follow name + Number/Value + "_" + row index, so the player's total is
      // "playerValue_5".
      label->setObjectName(QString("%1%2_%3").arg(name).arg(part == 0 ? "Number" : "Value").arg(i));
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(label, gridRow, firstColumn + part);
    }
  }
}

}  // namespace

ScoringWindow::ScoringWindow(const HandResultView& view, QWidget* parent, std::function<void()> review)
    : QDialog(parent) {
  setWindowTitle(tr("Scoring Results"));
  // Both totals come from the kTotal entry of each breakdown.
  const int human = view.human[HandScore::kTotal];
  const int opponent = view.opponent[HandScore::kTotal];
  auto* grid = new QGridLayout;
  AddValueRow(grid, 0, "Your Score:", QString::number(human), "lbPlayerScore");
  AddValueRow(grid, 1, Qs(view.opponentCaption), QString::number(opponent), "lbComputerScore");
  // Human minus opponent, so totals of 1200 and 1500 show -300.
  AddValueRow(grid, 2, "Difference:", QString::number(human - opponent), "lbDifference");
  // AddValueRow puts the caption in column 0. Row 1's caption text comes from the view, so
  // renaming it gives it a fixed name.
  grid->itemAtPosition(1, 0)->widget()->setObjectName("lbOpponent");

  QPushButton* ok = AddResultButton(this, "OK", QDialog::Accepted, "bnOK");
  ok->setDefault(true);
  QPushButton* details = AddResultButton(this, "&Details >>", kDetailsResult, "bnDetails");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading("Hand Finished"));
  layout->addLayout(grid);
  auto* reviewButton = new QPushButton(tr("&Review"), this);
  reviewButton->setObjectName("bnReview");
  // With no callback the button stays disabled, so the lambda below is only clicked when review
  // has a target.
  reviewButton->setEnabled(static_cast<bool>(review));
  connect(reviewButton, &QPushButton::clicked, this, [review] { review(); });
  layout->addLayout(ButtonRow({ok, details, reviewButton}));
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  WidenToTitle(this);
}

// Column 0 holds the row captions from grid row 2 down. The player's figures go in columns 1–2 and
// the opponent's in columns 3–4.
DetailsWindow::DetailsWindow(const HandResultView& view, const QString& playerColumn, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Detailed Scoring Results"));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  for (size_t i = 0; i < kDetailRows.size(); ++i)
    grid->addWidget(new QLabel(tr(kDetailRows[i].caption)), static_cast<int>(i) + 2, 0);
  AddBreakdownColumns(grid, 1, playerColumn, "player", view.human);
  AddBreakdownColumns(grid, 3, Qs(view.opponentColumn), "opponent", view.opponent);
  QPushButton* ok = AddResultButton(this, "OK", QDialog::Accepted, "bnOK");
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow({ok}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  WidenToTitle(this);
}

GameOverWindow::GameOverWindow(const GameOverView& view, QWidget* parent, std::function<void()> sendResult)
    : QDialog(parent) {
  setWindowTitle(tr("Game Over"));
  auto* comment = new QLabel(Qs(view.verdict));
  comment->setObjectName("lbComment");
  comment->setWordWrap(true);
  comment->setAlignment(Qt::AlignCenter);
  // Gives the word-wrapped verdict a width to wrap at under the fixed-size layout.
  comment->setMinimumWidth(300);
  auto* grid = new QGridLayout;
  AddValueRow(grid, 0, "Your score:", QString::number(view.humanTotal), "lbPlayerScore");
  AddValueRow(grid, 1, Qs(view.opponentCaption), QString::number(view.opponentTotal), "lbOpponentScore");
  // The difference comes from the view as given; it is not worked out here.
  AddValueRow(grid, 2, "Difference:", QString::number(view.difference), "lbDifference");
  grid->itemAtPosition(1, 0)->widget()->setObjectName("lbOpponent");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading("Game Over"));
  layout->addWidget(comment);
  layout->addLayout(grid);
  // After a network match only OK closes the window; Send Result runs its callback and leaves the
  // window open.
  if (view.network) {
    layout->addWidget(new QLabel(tr("Press OK to continue.")), 0, Qt::AlignCenter);
    QPushButton* ok = AddResultButton(this, "&OK", QDialog::Accepted, "bnOK");
    ok->setDefault(true);
    auto* send = new QPushButton(tr("Send &Result"), this);
    send->setObjectName("btSendResult");
    send->setEnabled(static_cast<bool>(sendResult));
    connect(send, &QPushButton::clicked, this, [sendResult] { sendResult(); });
    layout->addLayout(ButtonRow({ok, send}));
  } else {
    layout->addWidget(new QLabel(tr("Do you want to play another game?")), 0, Qt::AlignCenter);
    QPushButton* yes = AddResultButton(this, "&Yes", QDialog::Accepted, "bnYes");
    yes->setDefault(true);
    layout->addLayout(ButtonRow({yes, AddResultButton(this, "&No", QDialog::Rejected, "bnNo")}));
  }
  layout->setSizeConstraint(QLayout::SetFixedSize);
  WidenToTitle(this);
}

}  // namespace meldora
