#pragma once
// The notepad: the free-text notes of the selected cue. It always shows the
// selected cue and stores every change of its text into that cue's notes at
// once; there is nothing to save or cancel. Created hidden at start-up, it
// only hides when closed, so it follows the selection while off screen.

#include "api/icomments.h"
#include "core/toolwindow.h"

class QCloseEvent;
class QPlainTextEdit;
class QResizeEvent;

namespace zel {

class Comments : public ToolWindow, public IComments {
    Q_OBJECT
public:
    Comments();

    // The text box, used as plain text.
    QPlainTextEdit* Text1 = nullptr;

    void onLoad() override;
    void onUnload() override;
    // Caption and text of the selected cue.
    void UpdateComments() override;

    // Smallest frame, in twips: narrower or lower frames are made this size.
    static constexpr int kMinWidth = 120;
    static constexpr int kMinHeight = 400;

    // The work area's frame takes the window's own size when it is placed;
    // the window has no layout that would propose one.
    QSize sizeHint() const override { return size(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The frame on screen: the work area's frame around the window, or the
    // window itself before it is placed there.
    QWidget* frame();
    void applyAppearance() override;
    void fitTextBox();
    void storeNotes();
};

}  // namespace zel
