#pragma once
// The hot cues window: twenty buttons of the page on view, in four columns
// and five rows, and a status line with the page and its description. It
// draws what the hot cues engine and the show hold; a press fires at once.

#include "core/toolwindow.h"

#include <array>

class QLabel;
class QResizeEvent;

namespace zel {

class HotCues;

class hotscene : public ToolWindow {
    Q_OBJECT
public:
    explicit hotscene(HotCues* engine);

    std::array<QPushButton*, 20> Command1{};
    QLabel* panel1 = nullptr;  // "Page: n"
    QLabel* panel2 = nullptr;  // the page's description

    void onLoad() override;
    void onUnload() override;
    // The work area's frame takes the size the load gave the window.
    QSize sizeHint() const override { return size(); }

    // Caption, status panels and the buttons of the current page.
    void showPage();
    void updatebuttons();
    void resizebuttons();
    // The font and caption of one button of the page on view.
    void showEdited(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void paint(int index, bool selected);
    void openMenu();
    HotCues* engine_;
    bool resizing_ = false;
};

}  // namespace zel
