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

constexpr std::array<int, 3> kColumnWidths = {200, 70, 105};

}  // namespace

// The columns are as wide as the form gives them, or as their texts need in
// this system's font, whichever is wider.
void RuleDifferencesWindow::FitColumns() {
  int total = 0;
  for (int column = 0; column < static_cast<int>(kColumnWidths.size()); ++column) {
    lvRules_->resizeColumnToContents(column);
    lvRules_->setColumnWidth(column, std::max(kColumnWidths[column], lvRules_->columnWidth(column)));
    total += lvRules_->columnWidth(column);
  }
  lvRules_->setFixedWidth(total + 2 * lvRules_->frameWidth() + lvRules_->verticalScrollBar()->sizeHint().width());
}

RuleDifferencesWindow::RuleDifferencesWindow(QWidget* mainWindow, std::function<void()> useOpponentRules)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      lvRules_(new QTreeWidget(this)) {
  setObjectName("fmRuleDifferences");
  setWindowTitle("Rule Differences");
  setModal(false);
  auto* intro = new QLabel(
      "The following differences in rules exists between you and your opponent. Please resolve these before "
      "starting to play.");
  intro->setWordWrap(true);

  lvRules_->setObjectName("lvRules");
  lvRules_->setRootIsDecorated(false);
  lvRules_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvRules_->setHeaderLabels({"Rule", "Your Setting", "Opponent's Setting"});
  lvRules_->header()->setSectionsClickable(false);
  lvRules_->header()->setStretchLastSection(false);
  FitColumns();

  auto* adopt = new QLabel("If you agree to use your opponent's rules, press Use Opponent's Rules.");
  auto* ask = new QLabel("If your opponent agrees to use your rules, (s)he should press Use Opponent's Rules.");
  for (QLabel* label : {adopt, ask}) label->setWordWrap(true);

  auto* hideButton = new QPushButton("Hide", this);
  hideButton->setObjectName("bnHide");
  hideButton->setDefault(true);
  connect(hideButton, &QPushButton::clicked, this, &QWidget::hide);
  auto* use = new QPushButton("Use Opponent's Rules", this);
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
  layout->addWidget(lvRules_);
  layout->addWidget(adopt);
  layout->addWidget(ask);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RuleDifferencesWindow::ShowDifferences(const std::vector<RuleDifference>& rows) {
  lvRules_->clear();
  for (const RuleDifference& row : rows)
    lvRules_->addTopLevelItem(new QTreeWidgetItem(QStringList{Qs(row.name), Qs(row.own), Qs(row.peer)}));
  lvRules_->sortItems(0, Qt::AscendingOrder);
  FitColumns();
  CentreOn(this, parentWidget());
}

}  // namespace meldora
