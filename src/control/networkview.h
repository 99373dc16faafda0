#pragma once
// The "Zel Network Messaging" window: the chat log of the network engine,
// the line being typed, CALL! and Send. Loaded hidden at start-up and only
// hidden when closed, so its log lasts as long as the program.

#include "core/toolwindow.h"

class QPlainTextEdit;
class QPushButton;

namespace zel {

class NetworkEngine;

class network final : public ToolWindow {
    Q_OBJECT
public:
    explicit network(NetworkEngine& engine);

    void onLoad() override;
    // The laid-out size; the window is never made smaller than its minimum.
    QSize sizeHint() const override;
    // The message font of the settings, on both boxes.
    void applyFont();
    // The Send command.
    void send_Click();
    void callalert_Click();
    const QString& pendingText() const { return pendingText_; }

    QPlainTextEdit* incoming = nullptr;
    QPlainTextEdit* outgoing = nullptr;
    QPushButton* callalert = nullptr;
    QPushButton* send = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPending();
    void setLogColour(const QColor& colour);

    NetworkEngine& engine_;
    QString pendingText_;
    bool settingText_ = false;
};

}  // namespace zel
