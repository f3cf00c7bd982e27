/*
 * A help viewer for the HTML pages in the program's resources. The contents tree is built from
 * each page's title and its anchored second-level headings, and the index from a keywords file.
 * Each item keeps its target URL in its user data, so a click or an activation only sets the
 * browser's source. Typing in the keyword box makes the first keyword that starts with the text
 * current, and Return opens it. The order of kPages is the order of the tree, and its first page
 * is the one ShowContents opens.
 */
#include "app/dialogs/help_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace meldora {

namespace {

// A qrc URL root; the browser's search path ":/help" lets relative links between pages resolve as
// well.
constexpr const char* kHelpRoot = "qrc:/help/";
constexpr std::array<const char*, 7> kPages = {"index.html",   "rules.html",   "options.html", "playing.html",
                                               "scoring.html", "records.html", "customize.html"};

QString ReadResource(const QString& path) {
  QFile file(path);
  // A resource that cannot be opened gives an empty string, so its tree item has an empty title
  // and no sections.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString PlainText(QString html) {
  // Tags are dropped, only "&amp;" is decoded and whitespace is collapsed: "<b>Scoring &amp;\n
  // records</b>" gives "Scoring & records".
  static const QRegularExpression tags("<[^>]*>");
  return html.replace(tags, "").replace("&amp;", "&").simplified();
}

// The page's title and its second-level headings with their anchors.
struct PageOutline {
  QString title;
  QList<QPair<QString, QString>> sections;  // heading, anchor
};

PageOutline Outline(const QString& html) {
  // Lazy matches with DotMatchesEverything let a title or heading span lines and end at the first
  // closing tag.
  static const QRegularExpression title("<title>(.*?)</title>", QRegularExpression::DotMatchesEverythingOption);
  // Only headings in exactly this form, an h2 holding a named anchor and nothing else, are listed
  // as sections.
  static const QRegularExpression heading("<h2><a name=\"([^\"]+)\">(.*?)</a></h2>",
                                          QRegularExpression::DotMatchesEverythingOption);
  PageOutline outline;
  outline.title = PlainText(title.match(html).captured(1));
  for (auto it = heading.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    outline.sections.append({PlainText(match.captured(2)), match.captured(1)});
  }
  return outline;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), contents_(new QTreeWidget), keyword_(new QLineEdit), index_(new QListWidget),
      browser_(new QTextBrowser) {
  setObjectName("fmHelp");
  setWindowTitle(tr("Meldora Help"));
  browser_->setObjectName("helpBrowser");
  browser_->setSearchPaths({":/help"});
  // External links open in the system's browser instead of replacing the help page.
  browser_->setOpenExternalLinks(true);
  BuildContents();
  BuildIndex();

  auto* tabs = new QTabWidget;
  tabs->addTab(contents_, tr("&Contents"));
  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->addWidget(keyword_);
  indexLayout->addWidget(index_);
  tabs->addTab(indexPage, tr("&Index"));

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs);
  splitter->addWidget(browser_);
  // The page takes any extra width; the tabs keep theirs.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 570});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter);
  // Its usual size, less where the screen it opens on is smaller.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  // On a screen with 1024 x 600 available, 90% gives 922 x 540, so the window opens at 860 x 540.
  resize(QSize(860, 600).boundedTo(screen->availableGeometry().size() * 0.9));
}

// Closes with Esc, as the dialogs do; the pages and lists leave that key to it.
void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
  else QWidget::keyPressEvent(event);
}

void HelpWindow::ShowContents() { ShowPage(kPages[0]); }

// page may carry an anchor, as the index's targets do ("name.html#section").
void HelpWindow::ShowPage(const QString& page) { browser_->setSource(QUrl(QString(kHelpRoot) + page)); }

void HelpWindow::BuildContents() {
  contents_->setObjectName("helpContents");
  contents_->setHeaderHidden(true);
  for (const char* page : kPages) {
    const PageOutline outline = Outline(ReadResource(QString(":/help/") + page));
    auto* top = new QTreeWidgetItem(contents_, {outline.title});
    top->setData(0, Qt::UserRole, QString(kHelpRoot) + page);
    for (const auto& [heading, anchor] : outline.sections) {
      auto* section = new QTreeWidgetItem(top, {heading});
      section->setData(0, Qt::UserRole, QString(kHelpRoot) + page + "#" + anchor);
    }
  }
  contents_->expandAll();
  // Both activation (Enter, double-click) and a single click open the item's page.
  connect(contents_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { browser_->setSource(item->data(0, Qt::UserRole).toUrl()); });
  connect(contents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { browser_->setSource(item->data(0, Qt::UserRole).toUrl()); });
}

// keywords.txt: one keyword a line, a tab, then the page and anchor.
void HelpWindow::BuildIndex() {
  index_->setObjectName("helpIndex");
  keyword_->setObjectName("helpKeyword");
  keyword_->setPlaceholderText("Type a keyword");
  // Blank lines are skipped; a "\r" left by a Windows line end is removed by trimmed.
  for (const QString& line : ReadResource(":/help/keywords.txt").split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.split('\t');
    // Lines without exactly one tab are skipped, so a keyword or target that contains a tab never
    // shows.
    if (parts.size() != 2) continue;
    auto* item = new QListWidgetItem(parts[0].trimmed(), index_);
    item->setData(Qt::UserRole, QString(kHelpRoot) + parts[1].trimmed());
  }
  // Sorted, so that FilterIndex, which takes the first match, lands on the first in order.
  index_->sortItems();
  const auto open = [this](QListWidgetItem* item) { browser_->setSource(item->data(Qt::UserRole).toUrl()); };
  connect(keyword_, &QLineEdit::textChanged, this, [this](const QString& typed) { FilterIndex(typed); });
  connect(keyword_, &QLineEdit::returnPressed, this, [this, open] {
    // Return opens whichever item the typing made current, if any.
    if (QListWidgetItem* item = index_->currentItem()) open(item);
  });
  connect(index_, &QListWidget::itemActivated, this, open);
  connect(index_, &QListWidget::itemClicked, this, open);
}

void HelpWindow::FilterIndex(const QString& typed) {
  for (int i = 0; i < index_->count(); ++i) {
    QListWidgetItem* item = index_->item(i);
    // The match ignores case, and an empty text matches the first item. When nothing matches, the
    // current item stays as it was.
    if (item->text().startsWith(typed, Qt::CaseInsensitive)) {
      index_->setCurrentItem(item);
      index_->scrollToItem(item, QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

}  // namespace meldora
