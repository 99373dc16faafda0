#pragma once
// The forms are laid out in twips for their own font. Where that font is
// missing, the fallback font's text can be wider than the control laid out
// for it, and would be cut off.

class QLineEdit;
class QPushButton;
class QString;
class QTreeView;
class QWidget;

namespace zel {

// Grows each text control of `form` (labels, buttons, check and option
// boxes, frame titles) to fit its text in the font it now has; controls to
// its right in the same band move along by as much, frames grow around what
// they hold, and the form grows by what its contents grew (a fixed-size form
// keeps being fixed, at its new size). Nothing ever shrinks. Run it once
// the form's controls are placed.
void growToFitText(QWidget* form);

// The room a line edit has for its text: its contents less its text margins
// and the edit's own two pixels each side.
int textRoom(const QLineEdit* box);
// Makes a read-only box show `widest` (its longest text, "-100.0" for a
// level) whole: its font shrinks in quarter points down to 6 points, and
// the box then widens about its centre by what is still missing. A box that
// holds it already keeps its font and size.
void fitWidestText(QLineEdit* box, const QString& widest);

// Widens each shown column of a list to show its heading and its widest
// entry whole (the list scrolls sideways when they are wider than it);
// never narrows one. Run it again when the rows change.
void fitColumnTexts(QTreeView* list);

// A button among others of a fixed layout cannot grow: when its caption is
// wider than the button, the caption's font shrinks in quarter points down
// to 6 points. Run it with the font the caption was given.
void fitButtonText(QPushButton* button);

// Widens a window to show its whole title in the title bar of a child
// window, beside the bar's icon and close button.
void roomForCaption(QWidget* window);

}  // namespace zel
