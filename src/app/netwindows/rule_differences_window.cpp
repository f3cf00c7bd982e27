/*
 * Lists the rules in which the player and the peer differ, one row each with both settings, in a
 * non-modal window that stays on top. ShowDifferences refills and sorts the table, then FitColumns
 * widens the columns and fixes the table's width, and the window follows that width because its
 * layout has a fixed size. The Use Opponent's Rules button runs the callback given at construction
 * and then hides the window. Hide only hides it, so it can be shown again later.
 */
#include "app/netwindows/rule_differences_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "app/dialogs/form_helpers.h"

namespace meldora {

namespace {

// Least widths of the Rule, Your Setting and Opponent's Setting columns, in pixels.
constexpr std::array<int, 3> kColumnWidths = {200, 70, 105};

}  // namespace

// The columns are as wide as the form gives them, or as their texts need in
// this system's font, whichever is wider.
void RuleDifferencesWindow::FitColumns() {
  int total = 0;
  for (int column = 0; column < static_cast<int>(kColumnWidths.size()); ++column) {
    ruleTable_->resizeColumnToContents(column);
    ruleTable_->setColumnWidth(column, std::max(kColumnWidths[column], ruleTable_->columnWidth(column)));
    total += ruleTable_->columnWidth(column);
  }
  // Fixing the width keeps the columns from being squeezed. With the least widths this is 200 + 70
  // + 105 = 375, plus the frame on both sides and room for a vertical scroll bar, so no column is
  // hidden when the bar appears.
  ruleTable_->setFixedWidth(total + 2 * ruleTable_->frameWidth() + ruleTable_->verticalScrollBar()->sizeHint().width());
}

// The customize hint with only a title hint asks for a title bar without the usual window buttons,
// so the window is meant to go away through its own two buttons.
RuleDifferencesWindow::RuleDifferencesWindow(QWidget* mainWindow, std::function<void()> useOpponentRules)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ruleTable_(new QTreeWidget(this)) {
  setObjectName("fmRuleDifferences");
  setWindowTitle(tr("Rule Differences"));
  setModal(false);
  auto* intro = new QLabel(
      "The following differences in rules exists between you and your opponent. Please resolve these before "
      "starting to play.");
  intro->setWordWrap(true);

  ruleTable_->setObjectName("lvRules");
  ruleTable_->setAccessibleName(windowTitle());
  ruleTable_->setRootIsDecorated(false);
  ruleTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  ruleTable_->setHeaderLabels({"Rule", "Your Setting", "Opponent's Setting"});
  // Sorting by header clicks is off; ShowDifferences sorts the rows by rule name instead.
  ruleTable_->header()->setSectionsClickable(false);
  ruleTable_->header()->setStretchLastSection(false);
  FitColumns();

  auto* adopt = new QLabel(tr("If you agree to use your opponent's rules, press Use Opponent's Rules."));
  auto* ask = new QLabel(tr("If your opponent agrees to use your rules, (s)he should press Use Opponent's Rules."));
  for (QLabel* label : {adopt, ask}) label->setWordWrap(true);

  auto* hideButton = new QPushButton(tr("Hide"), this);
  hideButton->setObjectName("bnHide");
  hideButton->setDefault(true);
  connect(hideButton, &QPushButton::clicked, this, &QWidget::hide);
  auto* use = new QPushButton(tr("Use Opponent's Rules"), this);
  use->setObjectName("bnUseOpponentRules");
  connect(use, &QPushButton::clicked, this, [this, useOpponentRules] {
    useOpponentRules();
    hide();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(hideButton);
  buttons->addWidget(use);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(ruleTable_);
  layout->addWidget(adopt);
  layout->addWidget(ask);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RuleDifferencesWindow::ShowDifferences(const std::vector<RuleDifference>& rows) {
  ruleTable_->clear();
  for (const RuleDifference& row : rows)
    ruleTable_->addTopLevelItem(new QTreeWidgetItem(QStringList{Qs(row.name), Qs(row.own), Qs(row.peer)}));
  ruleTable_->sortItems(0, Qt::AscendingOrder);
  FitColumns();
  CentreOn(this, parentWidget());
}

}  // namespace meldora
