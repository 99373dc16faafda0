#pragma once
// The hot cues: five pages of twenty buttons, each firing its cue (or only
// sending its events) on a push or on its one-key shortcut. The buttons and
// pages are the show's; this engine holds the page on view and the selected
// button and tells the window what to redraw. It needs no window: a cue's
// deletion, a shortcut and a push all work on the show's table.

#include "api/component.h"
#include "api/ihotscene.h"
#include "core/records.h"

#include <QObject>

namespace zel {

class HotCues final : public QObject, public Component, public Ihotscene {
    Q_OBJECT
public:
    // Every button of every page whose shortcut is the key (upper-cased), in
    // page then button order; a match on another page brings that page into view.
    void HotKeyPress(int16_t keyAscii) override;
    void deletecueassign(int16_t& cue) override;
    void updatebuttons() override;

    // Selects the button of the current page and fires its cue.
    void pushHotButton(int16_t index);
    // Selects the button without firing it (the right button's press).
    void selectHotButton(int16_t index);
    void pageup();
    void pagedown();
    // Unassigns the selected button; its data-only flag stays.
    void clearAssign();

signals:
    // The selection moved: `previous` takes its own colour back, `index` turns red.
    void selectionMoved(int16_t previous, int16_t index);
    // The page on view changed: caption, status panels and buttons.
    void pageChanged();
    // The buttons of the current page are to be redrawn.
    void buttonsChanged();
    // The button editor stored the button: its font and caption are to be
    // redrawn (its colour shows at the next push or redraw).
    void buttonEdited(int16_t index);
    // The button editor stored the description of the page on view.
    void pageDescribed(const QString& description);

private:
    void setPage(int16_t page);
};

// The buttons' size for a window of the given outer size in twips, with the
// smallest window enforced first (the size the window is to take back).
struct HotSizes {
    int width = 0;   // the window's width after the minimum
    int height = 0;  // the window's height after the minimum
    int16_t buttonWidth = 0;
    int16_t buttonHeight = 0;
};
HotSizes hotSizesFor(int widthTwips, int heightTwips);
// Column and row offsets from the button sizes; neighbours overlap by 15 twips.
void layOutHotButtons(HotLayout& l);

}  // namespace zel
