#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QTreeWidget;

namespace meldora {

// The help: a contents page and a keyword index beside the page shown.
class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowContents();
  // One of the help pages, with a section after "#" when one is named.
  void ShowPage(const QString& page);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildContents();
  void BuildIndex();
  void FilterIndex(const QString& typed);

  QTreeWidget* contents_;
  QLineEdit* keyword_;
  QListWidget* index_;
  QTextBrowser* browser_;
};

}  // namespace meldora
