/*
 * Stands in for real dialogs by turning each call into a PromptRecord and an answer from a queue.
 * A dialog method takes its answer first, then hands the record to record(), which stores it and
 * runs whileOpen before the method returns. Answers queued from inside whileOpen therefore serve
 * later prompts, not the one that is open. Notices bypass the hook and are kept twice: in records
 * as first raised, and in onScreen_ as they read now.
 */
#include "platform/testprompter.h"

namespace zel {

// The hook gets this function's own copy, so its argument stays valid even if it clears records or
// opens further prompts that make the vector grow.
void TestPrompter::record(PromptRecord r) {
    records.push_back(r);
    if (whileOpen) whileOpen(r);
}

MsgAnswer TestPrompter::showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                                       MsgAnswer defaultButton) {
    // The answer starts as the default button and is replaced only when a script entry is waiting.
    PromptRecord r{QStringLiteral("msgbox"), title, text, icon, buttons, defaultButton, false};
    r.defaultButton = defaultButton;
    if (!msgAnswers.empty()) {
        r.answer = msgAnswers.front();
        r.scripted = true;
        msgAnswers.pop_front();
    }
    const QString key = takeBoxKey();
    // The index this box's record is about to get. An index is kept rather than a pointer because
    // prompts nested in whileOpen can reallocate records.
    const std::size_t at = records.size();
    if (!key.isEmpty()) keyedBoxes_[key] = at;
    record(r);
    // Once the hook has returned the box counts as closed, and closeBox() with this key finds
    // nothing.
    if (!key.isEmpty()) keyedBoxes_.erase(key);
    // A test may clear the records while the box is open.
    const bool withdrawn = at < records.size() && records[at].withdrawn;
    // Withdrawal beats the script: the queued answer is used up and stays in the record, but the
    // caller gets the dismissed answer.
    return withdrawn ? dismissedAnswer(buttons) : r.answer;
}

// Only marks the record; showMessageBox() reads the mark when whileOpen returns. An unknown key is
// ignored.
void TestPrompter::closeBox(const QString& key) {
    if (const auto it = keyedBoxes_.find(key); it != keyedBoxes_.end() && it->second < records.size())
        records[it->second].withdrawn = true;
}

// An empty queue and a queued nullopt both return a cancelled dialog, but only the queued one sets
// scripted. The input, open, save and folder dialogs share this queue, so a test must fill it in
// the order they will appear.
std::optional<QString> TestPrompter::nextText(PromptRecord r) {
    std::optional<QString> answer;
    if (!textAnswers.empty()) {
        answer = textAnswers.front();
        textAnswers.pop_front();
        r.scripted = true;
    }
    record(r);
    return answer;
}

std::optional<QString> TestPrompter::showInputBox(const QString& title, const QString& prompt,
                                                  const QString& defaultText) {
    // Handled here because nextText() would turn an empty queue into a cancel instead of the
    // default text.
    if (textAnswers.empty()) {
        record(PromptRecord{QStringLiteral("input"), title, prompt, MsgIcon::None, MsgButtons::OKCancel, MsgAnswer::OK,
                            false});
        return defaultText;
    }
    return nextText(PromptRecord{QStringLiteral("input"), title, prompt, MsgIcon::None, MsgButtons::OKCancel,
                                 MsgAnswer::OK, false});
}

std::optional<QString> TestPrompter::showOpenFile(const FileDialogRequest& request) {
    fileDialogFolders.push_back(request.directory);
    return nextText(PromptRecord{QStringLiteral("open"), request.title, request.filter, MsgIcon::None,
                                 MsgButtons::OKCancel, MsgAnswer::OK, false});
}

std::optional<QString> TestPrompter::showSaveFile(const FileDialogRequest& request) {
    fileDialogFolders.push_back(request.directory);
    PromptRecord r{QStringLiteral("save"), request.title, request.filter, MsgIcon::None,
                   MsgButtons::OKCancel,   MsgAnswer::OK, false};
    r.confirmOverwrite = request.confirmOverwrite;
    return nextText(r);
}

std::optional<QString> TestPrompter::showChooseFolder(const QString& title, const QString& startFolder) {
    fileDialogFolders.push_back(startFolder);
    return nextText(PromptRecord{QStringLiteral("folder"), title, QString(), MsgIcon::None, MsgButtons::OKCancel,
                                 MsgAnswer::OK, false});
}

namespace {
// Pops the next scripted answer of a queue, or gives `fallback` (cancelled).
template <class T>
T take(std::deque<T>& queue, PromptRecord& r, T fallback) {
    // Leaves scripted false, which marks the fallback in the record.
    if (queue.empty()) return fallback;
    T answer = queue.front();
    queue.pop_front();
    r.scripted = true;
    return answer;
}

PromptRecord dialogRecord(const char* kind) {
    return PromptRecord{QString::fromLatin1(kind), QString(),     QString(), MsgIcon::None,
                        MsgButtons::OKCancel,      MsgAnswer::OK, false};
}
}  // namespace

std::optional<QColor> TestPrompter::showChooseColour(const QColor&, const QString& title) {
    PromptRecord r = dialogRecord("colour");
    r.title = title;
    // Must come before record(), which copies r; a scripted flag set afterwards would not reach
    // the stored record.
    auto answer = take(colourAnswers, r, std::optional<QColor>());
    record(r);
    return answer;
}

std::optional<QFont> TestPrompter::showChooseFont(const QFont&) {
    PromptRecord r = dialogRecord("font");
    auto answer = take(fontAnswers, r, std::optional<QFont>());
    record(r);
    return answer;
}

// The printer is left untouched, so a scripted true accepts it with the settings the caller gave
// it.
bool TestPrompter::showPrintDialog(QPrinter&, const QString& title) {
    PromptRecord r = dialogRecord("print");
    r.title = title;
    bool answer = take(printAnswers, r, false);
    record(r);
    return answer;
}

void TestPrompter::showNotice(const QString& key, const QString& title, const QString& text) {
    // No loop of its own: nothing runs "while it is open".
    const PromptRecord r{QStringLiteral("notice"), title, text, MsgIcon::None, MsgButtons::OK, MsgAnswer::OK, false};
    records.push_back(r);
    // Drops an older notice with the same key, so a key raised again has one entry, now last in
    // order, while records keeps both.
    hideNotice(key);
    onScreen_.emplace_back(key, r);
}

// Changes the live copy only; notices() still gives the text as first raised.
void TestPrompter::changeNotice(const QString& key, const QString& title, const QString& text) {
    for (auto& [k, r] : onScreen_)
        if (k == key) {
            r.title = title;
            r.text = text;
        }
}

void TestPrompter::hideNotice(const QString& key) {
    std::erase_if(onScreen_, [&](const auto& entry) { return entry.first == key; });
}

std::vector<PromptRecord> TestPrompter::standingNotices() const {
    std::vector<PromptRecord> out;
    for (const auto& [key, r] : onScreen_)
        if (noticeStanding(key)) out.push_back(r);
    return out;
}

// Reads the history, so notices hidden since are included, unlike in standingNotices().
std::vector<PromptRecord> TestPrompter::notices() const {
    std::vector<PromptRecord> out;
    for (const auto& r : records)
        if (r.kind == QLatin1String("notice")) out.push_back(r);
    return out;
}

std::vector<PromptRecord> TestPrompter::boxes() const {
    std::vector<PromptRecord> out;
    for (const auto& r : records)
        if (r.kind == QLatin1String("msgbox")) out.push_back(r);
    return out;
}

// The pointer leads into records and is good only until another prompt is recorded or clear()
// runs; null when no box was shown.
const PromptRecord* TestPrompter::lastBox() const {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->kind == QLatin1String("msgbox")) return &*it;
    return nullptr;
}

// whileOpen and the notices on screen are kept, so standingNotices() gives the same result
// afterwards.
void TestPrompter::clear() {
    records.clear();
    fileDialogFolders.clear();
    msgAnswers.clear();
    textAnswers.clear();
    colourAnswers.clear();
    fontAnswers.clear();
    printAnswers.clear();
}

}  // namespace zel
