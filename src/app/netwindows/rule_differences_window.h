#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "services/netplay/rule_differences.h"

class QTreeWidget;

namespace meldora {

// "Rule Differences": the rules the peer plays differently, and a button to
// play by the peer's.
class RuleDifferencesWindow : public QDialog {
 public:
  RuleDifferencesWindow(QWidget* mainWindow, std::function<void()> useOpponentRules);

  void ShowDifferences(const std::vector<RuleDifference>& rows);
  QTreeWidget* List() const { return ruleTable_; }

 private:
  void FitColumns();

  QTreeWidget* ruleTable_;
};

}  // namespace meldora
