#pragma once
// The cue list window as its engine sees it: its list view, boxes, link
// controls and rows behind CueListView.

#include "cues/engine/cuelistdisplay.h"

namespace zel {

class clist;

class ClistDisplay : public CueListView {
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
    void refreshCuelist() override;
    QString rowDescription(int row) const override;
    int eventRowNumber(int row) const override;
    QString rowKeyAt(int row) const override;
    void highlightPrev(bool standby) override;
    void highlightNext(bool standby) override;
    void showLink(bool state) override;
    void applySettings() override;
    void showMem(std::int16_t cue) override;
    void focusList() override;
    void latchesChanged() override;
    std::int16_t cueAtKey(const QString& key) const override;
    void clickRowOfKey(const QString& key) override;
    QString rowCueNumber(int row) const override;
    void showShowFile(const QString& title, const QString& lastSaved) override;
    void resizeOuterTwips(int width, int height) override;
    void switchView() override;
    void applyStartView() override;
    void redrawKeepingPositions() override;
    cues::EventRowList& eventRowList() override;
    std::pair<std::int16_t&, std::int16_t&> fillPosition() override;

private:
    clist& list_;
};

}  // namespace zel
