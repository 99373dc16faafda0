#pragma once
// The prompter tests install: it shows nothing, records every box and dialog
// and answers from scripts the test fills beforehand.

#include "platform/prompter.h"

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace zel {

struct PromptRecord {
    QString kind;  // "msgbox", "input", "open", "save", "folder", "colour", "font", "print", "notice"
    QString title;
    QString text;  // message text, input prompt or the dialog's filter
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    MsgAnswer answer = MsgAnswer::OK;         // for message boxes: what was answered
    bool scripted = false;                    // false when the default was used
    bool confirmOverwrite = false;            // save dialogs: whether the dialog asks before replacing a file
    MsgAnswer defaultButton = MsgAnswer::OK;  // message boxes: what Enter and Space press
    bool withdrawn = false;                   // message boxes: taken down by the program while open
};

class TestPrompter : public Prompter {
public:
protected:
    MsgAnswer showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                             MsgAnswer defaultButton) override;
    std::optional<QString> showInputBox(const QString& title, const QString& prompt,
                                        const QString& defaultText) override;
    std::optional<QString> showOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> showSaveFile(const FileDialogRequest& request) override;
    std::optional<QString> showChooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QColor> showChooseColour(const QColor& initial, const QString& title) override;
    std::optional<QFont> showChooseFont(const QFont& initial) override;
    bool showPrintDialog(QPrinter& printer, const QString& title) override;
    void showNotice(const QString& key, const QString& title, const QString& text) override;
    void changeNotice(const QString& key, const QString& title, const QString& text) override;
    void hideNotice(const QString& key) override;
    void closeBox(const QString& key) override;

public:
    // Scripts, consumed first in, first out. An empty script gives the box's
    // default button, a cancelled dialog, or the input box's default text.
    std::deque<MsgAnswer> msgAnswers;
    std::deque<std::optional<QString>> textAnswers;  // input, open, save and folder dialogs
    std::deque<std::optional<QColor>> colourAnswers;
    std::deque<std::optional<QFont>> fontAnswers;
    std::deque<bool> printAnswers;

    // Runs while a box is "open", as events run inside a real box's own loop.
    std::function<void(const PromptRecord&)> whileOpen;

    std::vector<PromptRecord> records;
    // The folder each open, save and folder dialog started in, in order.
    std::vector<QString> fileDialogFolders;

    // Only the message boxes, in order.
    std::vector<PromptRecord> boxes() const;
    // Only the notices put up, in order (dismiss one with noticeSeen()).
    std::vector<PromptRecord> notices() const;
    // The notices on screen now, in the order they went up, each with the
    // text it says now: neither seen nor withdrawn.
    std::vector<PromptRecord> standingNotices() const;
    const PromptRecord* lastBox() const;
    void clear();

private:
    void record(PromptRecord r);
    // Each notice put up, by key, as it says now; one the operator has seen
    // stays here until its key is raised again.
    std::vector<std::pair<QString, PromptRecord>> onScreen_;
    // The withdrawable boxes open (inside whileOpen), by key: their records.
    std::map<QString, std::size_t> keyedBoxes_;
    std::optional<QString> nextText(PromptRecord r);
};

}  // namespace zel
