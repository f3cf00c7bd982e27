#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "core/players/autoplay.h"

namespace meldora {

class MainWindow;

// A way for tests to drive the real program from outside: with
// MELDORA_AUTOMATION=1 in its environment the program reads one command a
// line from standard input and answers each on standard output. Windows and
// their controls are named by their object names. Users never see it.
//
//   click NAME            a button's click or a menu item's trigger (answered first, run after)
//   set NAME TEXT         a text field's text, as if typed and left
//   enter NAME            Enter in a text field
//   select NAME TEXT      a list's item, as if clicked
//   key NAME KEY          a key press on a control, KEY as Qt names it ("F6", "Ctrl+Del", "9")
//   get NAME              "get NAME " and the control's state on one line
//   modal                 "modal " and the open modal window: name (else class), title, text
//   answer TEXT           presses the button of the open modal window with that caption
//   game                  "game " and the match and turn fields of the game state, your cards last
//   shot FILE [NAME]      a PNG of the screen, or of one window or control
//   autoplay LEVEL        beginner, advanced or expert plays the player's seat from now on; off stops it
//   resize W H            the main window to W x H (menu, table and status bar; the frame comes on top)
//   quit                  closes the main window
//
// Texts in answers are written with \n for line breaks and \\ for a backslash;
// an unknown name or command answers "error " and what was wrong.
class Automation : public QObject {
 public:
  explicit Automation(MainWindow& window);

 private:
  void ReadCommands();
  QString Run(const QString& line);
  QObject* Find(const QString& name) const;
  QString Describe(QObject* object) const;
  QString Autoplay(const QString& level);
  void PlayTurnIfDue();

  MainWindow& window_;
  QSocketNotifier input_;
  QByteArray pending_;
  SeatAutoplay autoplay_;
  int autoplayLevel_ = -1;
  QTimer autoplayTimer_;
};

}  // namespace meldora
