#pragma once
// A notice beside a field whose text is stored in the show: as soon as the
// operator types a character that the show file cannot keep (it holds one
// Windows-1252 byte per character, anything else is saved as "?"), a small
// note names those characters, before the text is stored. The note is part
// of the field's window and never lies over one of its controls: it goes
// just under or above the field where that room is free, else into a strip
// the window grows at its bottom for as long as the note shows (a form that
// sizes its controls itself keeps them inside its contentsRect()). It never
// takes the focus, a key or a click, so typing, the show's keys and the
// window's buttons go on; it updates in place as more such characters come
// and goes when the field loses the focus, is hidden, or holds none of them
// any more. Every text that the operator's typing gives a character it did
// not hold before gets the note again, whatever the field named before; a
// text the program puts into the field (another cue's notes) raises none
// but is where the next typing starts from. A window that grows a strip
// stays inside its work area (its MDI area, or its screen): it moves up
// for the strip, and back down when the note goes, unless it was moved
// meanwhile.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QTextEdit;
class QPlainTextEdit;
class QAbstractItemView;
class QComboBox;
class QRect;
class QWidget;

namespace zel {

class ShowTextNotice : public QObject {
public:
    ~ShowTextNotice() override;
    // The notice lives as long as its field.
    static ShowTextNotice* watch(QLineEdit* field);
    static ShowTextNotice* watch(QTextEdit* field);
    static ShowTextNotice* watch(QPlainTextEdit* field);
    // An editable list whose typed text is stored.
    static ShowTextNotice* watch(QComboBox* field);
    // Every in-place editor of a list whose edited texts are stored.
    static void watchEditors(QAbstractItemView* view);

    // The note's text for these characters.
    static QString text(const QString& characters);
    // The note shown for `field`, or nullptr when none is shown.
    static QLabel* shownFor(const QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ShowTextNotice(QWidget* field);
    void textChanged(const QString& typed);
    void hideNote();
    // Shown by the notice (its window may be hidden itself).
    bool noteShown() const;
    // Puts the note where it covers nothing, growing the window if it must.
    void placeNote();
    bool isFree(const QRect& r) const;
    // Gives the window `height` pixels more (or less) at its bottom.
    void growStrip(int height);
    // Moves the grown window up into its work area, as far as the area goes;
    // what does not fit even so the window gives from what it has.
    void keepInWorkArea();

    QWidget* field_;
    QPointer<QWidget> form_;  // the field's window: a top-level, or one in a work area
    QPointer<QLabel> note_;
    QString held_;          // the characters the show cannot keep that the text held at its last change
    int strip_ = 0;         // the height the window has grown by for the note
    int grown_ = 0;         // of it, what the window's frame has really grown
    int raised_ = 0;        // how far the notice moved the window up for the strip
    QPoint raisedTo_;       // where it left the window then
    bool placing_ = false;  // the notice is moving or sizing the window itself
};

}  // namespace zel
