#pragma once
// The cue list window as its engine sees it: its list view, boxes, link
// controls and rows behind CueListDisplay. Other rooms reach the window's own
// rows and boxes through IclistView, which the window implements itself.

#include "cues/engine/cuelistdisplay.h"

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
    void keepInSight(int row) override;
    void setTimeCell(int row, const QString& text) override;
    void showCueNumber(const QString& number) override;
    void setLinkTimeText(const QString& text) override;
    void setLinkProgress(int maximum, int value) override;
    void setLinkButtonsEnabled(bool on) override;
    void showSelected(std::int16_t cue) override;
    void updatecuestatus() override;

    void UpdateCuelist() override;
    QString rowKeyAt(int row) const override;
    void highlightPrev(bool standby) override;
    void highlightNext(bool standby) override;
    void focusList() override;
    void latchesChanged() override;

private:
    clist& list_;
};

}  // namespace zel
