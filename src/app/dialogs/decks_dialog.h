#pragma once

#include <QDialog>

#include <functional>

#include "app/table/card_back.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace meldora {

class SettingsStore;

// "Select Card Back": the backs of both packs, each a colour, one of the
// patterns or a picture of the player's own, with a preview. OK and "&Apply"
// store both; "&Apply" also hands them to the table at once.
class DecksDialog : public QDialog {
 public:
  // apply: the table takes the backs over and redraws.
  DecksDialog(SettingsStore& store, std::function<void(const CardBacks&)> apply, QWidget* parent = nullptr);

  const CardBacks& Backs() const { return backs_; }
  // The preview as it is shown, 53 x 81.
  QPixmap Preview() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showDeck(int deck);
  void setBackKind(int kind);
  void changeBack();
  void applyChanges();
  void acceptChanges();
  bool Store();
  void ShowPreview();
  void Changed();

  SettingsStore& store_;
  std::function<void(const CardBacks&)> apply_;
  CardBacks backs_;
  int deck_ = 0;
  QLabel* preview_;
  QButtonGroup* decks_;
  QButtonGroup* types_;
  QPushButton* applyButton_;
};

}  // namespace meldora
