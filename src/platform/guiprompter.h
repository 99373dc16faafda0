#pragma once
#include "platform/prompter.h"

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace zel {

// Shows real Qt dialogs, modal and in front of the window they were asked
// from: an open dialog of the program, else the window the owner function
// returns (the main window once it exists).
class GuiPrompter : public Prompter {
public:
    explicit GuiPrompter(std::function<QWidget*()> owner = {});

protected:
    MsgAnswer showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons) override;
    std::optional<QString> showInputBox(const QString& title, const QString& prompt,
                                        const QString& defaultText) override;
    std::optional<QString> showOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> showSaveFile(const FileDialogRequest& request) override;
    std::optional<QString> showChooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QColor> showChooseColour(const QColor& initial, const QString& title) override;
    std::optional<QFont> showChooseFont(const QFont& initial) override;
    bool showPrintDialog(QPrinter& printer, const QString& title) override;

private:
    QWidget* owner() const;
    std::function<QWidget*()> owner_;
};

// Widens a message box so that its title bar shows the whole title.
void roomForTitle(QMessageBox& box, const QString& title);

}  // namespace zel
