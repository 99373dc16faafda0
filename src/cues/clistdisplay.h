#pragma once
// The cue list window as the GO engine sees it: its list view, boxes and
// link controls behind CueListDisplay.

#include "cues/cuelistdisplay.h"

namespace zel {

class clist;

class ClistDisplay : public CueListDisplay {
public:
    explicit ClistDisplay(clist& list) : list_(list) {}

    void setListRedraw(bool on) override;
    void deselectRow(int row) override;
    void selectRow(int row) override;
    void setMarker(int row, const QString& text) override;
    int rowCount() const override;
    void ensureRowVisible(int row) override;
    int windowHeightTwips() const override;
    double listFontPoints() const override;
    void setTimeCell(int row, const QString& text) override;
    void showCueNumber(const QString& number) override;
    void setLinkTimeText(const QString& text) override;
    void setLinkProgress(int maximum, int value) override;
    void setLinkButtonsEnabled(bool on) override;
    void updatecuestatus() override;
    void updateModules() override;
    void clickSelectedRow() override;

private:
    clist& list_;
};

}  // namespace zel
