#pragma once

#include <QDialog>

#include <map>
#include <string_view>

#include "core/rules/rules.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace meldora {

// "Rules": the thirteen rule options on four pages. While a game is in
// progress it shows them but every option is locked and a warning says why.
class RulesDialog : public QDialog {
 public:
  enum RulesPage : int { kDiscardPilePage = 0, kRedThreesPage = 1, kCanastasPage = 2, kOtherPage = 3 };

  RulesDialog(const RuleSettings& rules, bool gameInProgress, int page, QWidget* parent = nullptr);

  // The options as the controls show them.
  RuleSettings Rules() const;
  int Page() const;

 private:
  QWidget* BuildPage(int page);
  void ShowRules(const RuleSettings& rules);
  void UpdateDependencies();

  bool gameInProgress_;
  QTabWidget* pages_;
  std::map<std::string_view, QCheckBox*> checks_;
  std::map<std::string_view, QButtonGroup*> counts_;
  QPushButton* hoyle_;
};

}  // namespace meldora
