/*
 * Fills the settings dialog's Form from the registry settings, the show and the current device
 * lists, and writes it back on OK. loadForm builds the lists, works out which row each MIDI port
 * shows and marks the dialog open; applyOk checks and applies the form in four stages and reaches
 * unloadForm only when they all succeed. In between, optionClicked, chooseFont and chooseColour
 * change settings straight away, while addDevice, removeDevice and moveDevice edit only the buss
 * rows given to them. applyOk relies on the device names, shown positions and awaited flags that
 * loadForm recorded, so a Form has to be loaded before it is applied.
 */
#include "settings/settingsform.h"

#include "api/ibuttonbox.h"
#include "api/iclistview.h"
#include "api/icomments.h"
#include "api/iedit.h"
#include "api/imidiin.h"
#include "api/imidiout.h"
#include "api/isoundengine.h"
#include "api/itonegenerator.h"
#include "api/idsplayer.h"
#include "audio/engine/busses.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/colour.h"
#include "core/declarations.h"
#include "core/midiportnames.h"
#include "core/registrycontrols.h"
#include "core/showevents.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zel::settingsdlg {

namespace {

// Raised by loadForm and cleared by unloadForm, in step with the registry's modalOpen. It stays
// true after a refused or failed OK, because applyOk then returns before unloadForm.
bool g_open = false;

// A device with an empty name is listed under the same text that applyOk refuses as a port choice,
// so it can be seen in the list but not accepted.
QString deviceText(const std::string& name) {
    return name.empty() ? kUnknownDevice : QString::fromStdString(name);
}

void loadBox() {
    declarations::msgBox(QStringLiteral("General Initialization error! There has been a problem with the DS System. "
                                        "It may be possible to continue normally."),
                         MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel Failure"));
}

// Turns a stored value into a list row, or -1 for no selection when it is outside 0 to count - 1.
// With count 4, 3 stays 3 and 4 becomes -1.
int position(int value, int count) { return value >= 0 && value < count ? value : -1; }

// A list's position as a stored 16-bit value.
int16_t stored(int pos) { return static_cast<int16_t>(pos); }

// The leading whole number of a text, 0 when it begins with none.
double leadingNumber(const QString& text) {
    // A sign counts only as the first character, and the scan stops at the first character that is
    // no digit: "-5x" gives -5 and "12.7" gives 12. A lone sign or an empty text fails the
    // conversion and gives 0.
    const QString t = text.trimmed();
    int end = 0;
    while (end < t.size() && (t[end].isDigit() || (end == 0 && (t[end] == u'-' || t[end] == u'+')))) ++end;
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

QString boxTitleDS() { return QStringLiteral("Zel DirectSound"); }

// The callback may be empty, and calling an empty std::function throws, so the test is made here
// once for all callers.
void say(const std::function<void(const QString&)>& status, const QString& text) {
    if (status) status(text);
}

// Renames a row whose name is "Buss " followed by `from` to "Buss " + `to`.
void followDefaultName(BussRow& row, int from, int to) {
    // The match is exact, so only a name still at its default follows the row: going from 3 to 2,
    // "Buss 3" becomes "Buss 2", while "Buss 3 left" keeps its text.
    if (row.description == QStringLiteral("Buss ") + QString::number(from))
        row.description = QStringLiteral("Buss ") + QString::number(to);
}

// A stage of OK: a throw shows the standard error box with the stage's text.
template <class F>
bool stage(const QString& failureText, F&& body) {
    // Whatever the body did before it threw stays done; nothing is rolled back here. The caller
    // learns of the failure only from the false result and has to stop by itself.
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        writeLog("zel.settings", LogLevel::Warning, QStringLiteral("OK failed: ") + QString::fromUtf8(e.what()));
        declarations::showError(QStringLiteral("Settings OK_click"), failureText, QStringLiteral("Settings"));
        return false;
    }
}

// Has no std::exception base, which lets it pass through the catch in stage and reach applyOk's
// own handler. With such a base, a refusal would show a second box and end as Failed instead of
// Refused.
struct Refusal {};

// Does not return: the message is shown first, then the throw leaves the nested lambdas of
// applyOk. Code after a check that calls this can count on the check having passed.
void refuse(const QString& text, const QString& title) {
    declarations::msgBox(text, MsgIcon::Critical, MsgButtons::OK, title);
    throw Refusal{};
}

// Unloads the window, where closeWindow only hides one. The shown flag is cleared even if the
// window was not loaded, so later windowShown tests agree.
void closeToneWindow() {
    WindowRegistry& reg = registry();
    if (reg.windowLoaded(WindowId::toneGenerator)) reg.unloadWindow(WindowId::toneGenerator);
    reg.setWindowShown(WindowId::toneGenerator, false);
}

// When OK writes a box back: the boxes that act at once write nothing at
// OK (their handlers did); the others in the stage that needs them.
enum class WrittenAt { atOnce, midiStage, optionsFirst, optionsLast };

// The ticked boxes that hold one setting each: the load copies every one
// into the form, OK copies each back in its stage, so the two directions
// cannot drift apart.
struct TickedField {
    bool Form::*form;
    bool RegistrySettings::*setting;
    WrittenAt written;
};
// A box of this kind needs one row here for both directions, and its stage decides when other code
// sees the new value. An atOnce box also needs a case in optionClicked, since no writeTicked call
// asks for that group and its value would otherwise be lost.
constexpr TickedField kTickedFields[] = {
    {&Form::audsearch, &RegistrySettings::optionsAudioSearch, WrittenAt::atOnce},
    {&Form::canplay, &RegistrySettings::optionsCueStop, WrittenAt::atOnce},
    {&Form::loadshow, &RegistrySettings::optionsLoadStartup, WrittenAt::atOnce},
    {&Form::loadwork, &RegistrySettings::optionsLoadSpace, WrittenAt::atOnce},
    {&Form::forceplayer, &RegistrySettings::optionsForcePlayer, WrittenAt::atOnce},
    {&Form::gridcheck, &RegistrySettings::optionsCueGrid, WrittenAt::atOnce},
    {&Form::softwareSync, &RegistrySettings::softwareSync, WrittenAt::midiStage},
    // Read by the cue list's appearance, the menu tick and the button box
    // right after they are written.
    {&Form::shiftodrag, &RegistrySettings::optionsHoldShift, WrittenAt::optionsFirst},
    {&Form::fadeshowprog, &RegistrySettings::dsUseProgress, WrittenAt::optionsFirst},
    {&Form::joyEnable, &RegistrySettings::joyControl, WrittenAt::optionsFirst},
    {&Form::joyEnableEx, &RegistrySettings::joyControlEx, WrittenAt::optionsFirst},
    {&Form::cancelLink, &RegistrySettings::cancelGo, WrittenAt::optionsLast},
    {&Form::fireNextCue, &RegistrySettings::fireNext, WrittenAt::optionsLast},
    {&Form::showNext, &RegistrySettings::showNextCue, WrittenAt::optionsLast},
    {&Form::showExpBold, &RegistrySettings::showBoldExpanded, WrittenAt::optionsLast},
    {&Form::cancelAuto, &RegistrySettings::cancelAuto, WrittenAt::optionsLast},
    {&Form::smoothStop, &RegistrySettings::smoothStop, WrittenAt::optionsLast},
    {&Form::mixerCC, &RegistrySettings::sendCC, WrittenAt::optionsLast},
};

// Copies only the boxes tagged with the given stage. applyOk calls it once for each of the three
// groups it writes, so a failure between two calls leaves the later group at its old values.
void writeTicked(const Form& f, WrittenAt stage) {
    RegistrySettings& s = settings();
    for (const TickedField& t : kTickedFields)
        if (t.written == stage) s.*t.setting = f.*t.form;
}

void closeWindow(WindowId id) {
    WindowRegistry& reg = registry();
    if (reg.windowLoaded(id)) reg.hideWindow(id);
    reg.setWindowShown(id, false);
}

}  // namespace

// ---- Lists ------------------------------------------------------------------

QStringList midiOutputList(midi::MidiSystem& system) {
    // If the query throws, the names stay empty and the list falls back to the "none" row and the
    // unknown device.
    std::vector<std::string> names;
    attempt([&] { names = system.outputNames(); });
    return midiOutputList(names);
}

// Row 0 is no device, row 1 the mapper, and devices start at row 2, so device 1 stands at row 3.
// shownPort and applyOk use the same offset of 2; a further fixed row would have to be added there
// too. Without devices, row 1 reads as the unknown device, which OK refuses.
QStringList midiOutputList(const std::vector<std::string>& names) {
    QStringList list{kNoSelectedDevice};
    list << (names.empty() ? kUnknownDevice : QString::fromLatin1(midi::kMapperName.data(),
                                                                   static_cast<int>(midi::kMapperName.size())));
    for (const std::string& n : names) list << deviceText(n);
    return list;
}

QStringList midiInputList(midi::MidiSystem& system) {
    std::vector<std::string> names;
    attempt([&] { names = system.inputNames(); });
    return midiInputList(names);
}

// Inputs have no mapper row, so device 0 stands at row 1 and the offset is 1. With no devices only
// the "none" row is left.
QStringList midiInputList(const std::vector<std::string>& names) {
    QStringList list{kNoSelectedDevice};
    for (const std::string& n : names) list << deviceText(n);
    return list;
}

// Row 0 is omni and row c is channel c, which makes 17 rows, the bound loadForm uses for
// listenChannel.
QStringList listenChannels() {
    QStringList l{QStringLiteral("omni")};
    for (int c = 1; c <= 16; ++c) l << QString::number(c);
    return l;
}

QStringList noteTriggerLabels() { return pcTriggerLabels(true); }

// The blank first row shifts the list by one: row p stands for value p - 1 under either numbering.
// Row 61 reads "60" when zero-based and "61" otherwise, so switching the numbering changes the
// captions and not the stored rows. There are 129 rows, matching the bound in loadForm.
QStringList pcTriggerLabels(bool zeroBased) {
    QStringList l{QString()};
    for (int n = 0; n < 128; ++n) l << QString::number(n + (zeroBased ? 0 : 1));
    return l;
}

// The settings keep an action as its row in this list, so reordering the texts would change what
// saved buttons do. A longer list also needs the bound of 19 in loadForm raised.
QStringList buttonActions() {
    return {QStringLiteral("GO NEXT CUE"),      QStringLiteral("STOP"),          QStringLiteral("STANDBY -"),
            QStringLiteral("STANDBY +"),        QStringLiteral("RESTART SHOW"),  QStringLiteral("CUE BACK"),
            QStringLiteral("SEND CUE"),         QStringLiteral("PREVIEW -"),     QStringLiteral("PREVIEW +"),
            QStringLiteral("GO NEXT ACT"),      QStringLiteral("PAUSE ALL AUDIO"), QStringLiteral("RESUME ALL AUDIO"),
            QStringLiteral("RWD ALL PLAYERS"),  QStringLiteral("FWD ALL PLAYERS"), QStringLiteral("FADE ALL AUDIO"),
            QStringLiteral("GO TRIGLIST 1"),    QStringLiteral("GO TRIGLIST 2"), QStringLiteral("GO TRIGLIST 3"),
            QStringLiteral("GO TRIGLIST 4")};
}

// The setting holds the row and not the rate; loadForm falls back to row 1, "44100".
QStringList optimizeRates() { return {QStringLiteral("22050"), QStringLiteral("44100"), QStringLiteral("48000")}; }

QStringList defaultLevels() {
    return {QStringLiteral("0dB"), QStringLiteral("-6dB"), QStringLiteral("-12dB"), QStringLiteral("-18dB")};
}

// ---- The Audio tab's lists ---------------------------------------------------

std::vector<AvailRow> availableDevices() {
    std::vector<AvailRow> rows;
    for (const ZelDSound::SoundDeviceRow& r : ZelDSound::listSoundDevices())
        rows.push_back({r.position, r.description, r.number, r.identity});
    return rows;
}

// Stands in for an empty buss list so that it still has one line. Its "0" is not a device choice,
// so code that edits or applies rows has to test isPlaceholder first.
BussRow placeholderRow() { return {QString(), kNoDevicesInUse, QString(), QStringLiteral("0"), QString()}; }

// The table has a spare entry at each end, so the busses are entries 1 to size - 2: five entries
// give rows "1." to "3.". The size is made an int before the subtraction; unsigned, a table with
// fewer than two entries would wrap to a huge count.
BussRows showdsdevices(const std::vector<BussEntry>& table) {
    BussRows rows;
    const int count = static_cast<int>(table.size()) - 2;
    for (int i = 1; i <= count; ++i) {
        const BussEntry& b = table[static_cast<std::size_t>(i)];
        QString device = b.deviceName;
        // getSoundDeviceName leaves its answer in ZelDSound::state(), which has to be read right
        // after the call. If the call throws, the name stored in the table stays. A virtual entry
        // is not looked up, because its deviceIndex is a buss number and not a device.
        if (!b.isVirtual)
            attempt([&] {
                ZelDSound::getSoundDeviceName(b.deviceIndex);
                device = ZelDSound::state().deviceName;
            });
        rows.push_back({QString::number(i) + u'.', device, b.bussName, QString::number(b.deviceIndex), b.deviceGuid});
    }
    if (rows.empty()) rows.push_back(placeholderRow());
    return rows;
}

// Returns false for an index outside the available list or a device already in use. Clearing the
// placeholder before the duplicate check loses nothing, since an empty list cannot hold a
// duplicate and the row is then added.
bool addDevice(BussRows& rows, const std::vector<AvailRow>& availList, int avail) {
    if (avail < 0 || avail >= static_cast<int>(availList.size())) return false;
    const AvailRow& a = availList[static_cast<std::size_t>(avail)];
    if (rows.size() == 1 && rows.front().isPlaceholder()) rows.clear();
    // Only device rows keep a device's number; a virtual row's number is a
    // buss, so the programming port can be added any number of times.
    if (!a.isVirtual())
        for (const BussRow& r : rows)
            if (!r.isVirtual() && r.winIndex.toDouble() == a.winEnum.toDouble()) return false;
    // The number comes from the size before the new row goes in: with two rows present the new one
    // is "3." and "Buss 3".
    const int k = static_cast<int>(rows.size()) + 1;
    rows.push_back({QString::number(k) + u'.', a.device, QStringLiteral("Buss ") + QString::number(k), a.winEnum, a.guid});
    return true;
}

// Returns true only if a row was removed. Confirmation is asked for the last real row alone, and
// an empty callback counts as a no.
bool removeDevice(BussRows& rows, int row, const std::function<bool()>& confirmLast) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    if (rows.size() == 1 && rows.front().isPlaceholder()) return false;
    if (rows.size() == 1 && !(confirmLast && confirmLast())) return false;
    rows.erase(rows.begin() + row);
    // Each row's old number is read from its label before the label is rewritten, because
    // followDefaultName needs both. With the first of three rows removed, "2." and "Buss 2" become
    // "1." and "Buss 1".
    for (std::size_t i = 0; i < rows.size(); ++i) {
        BussRow& r = rows[i];
        const int oldNumber = r.label.left(r.label.indexOf(u'.')).toInt();
        followDefaultName(r, oldNumber, static_cast<int>(i) + 1);
        r.label = QString::number(i + 1) + u'.';
    }
    if (rows.empty()) rows.push_back(placeholderRow());
    return true;
}

// Returns the row's new position, or the old one when the move would leave the list, so the caller
// can keep the selection on it. The labels are not swapped, since they number the place and not
// the device. Moving row 0 down carries "Buss 1" to row 1, where it becomes "Buss 2", and the
// other row's "Buss 2" becomes "Buss 1".
int moveDevice(BussRows& rows, int row, int direction) {
    const int n = static_cast<int>(rows.size());
    const int t = row + direction;
    if (n < 2 || row < 0 || row >= n || t < 0 || t >= n) return row;
    BussRow& a = rows[static_cast<std::size_t>(row)];
    BussRow& b = rows[static_cast<std::size_t>(t)];
    std::swap(a.device, b.device);
    std::swap(a.description, b.description);
    std::swap(a.winIndex, b.winIndex);
    std::swap(a.guid, b.guid);
    followDefaultName(b, row + 1, t + 1);
    followDefaultName(a, t + 1, row + 1);
    return t;
}

// ---- Load ---------------------------------------------------------------------

namespace {

using midiportnames::Port;

// Where a port's device is in the form's list: the device the port is open
// on, else the one chosen for it by name, wherever the list has them now;
// the setting's position where no name is known. A port waiting for its
// chosen device, or open on one that has gone, shows none (-1): the device
// at its position now is another one, which the port does not send to.
int shownPort(Form& f, Port port, int setting) {
    // The port's value indexes shownAt and awaited and, for the outputs, is cast to a PortId as
    // well, so both enumerations have to number the outputs alike.
    const std::size_t p = static_cast<std::size_t>(port);
    const bool input = port == Port::In;
    const std::vector<std::string>& devices = input ? f.inDevices : f.outDevices;
    const int first = input ? 1 : 2;  // the list's position of device 0
    // Starts from the stored position, which is the answer for the fixed rows (none, and the
    // mapper for outputs) and the fallback when no case below applies.
    int shown = position(setting, static_cast<int>((input ? f.in : f.outA).size()));
    if (setting >= first) {
        std::string openOn;
        // A port whose device went keeps waiting for it with no device of
        // its own: it sends nowhere, whatever device now stands at its
        // position.
        bool away = false;
        // Should the MIDI system throw before it gives a name, openOn stays empty and away false,
        // and the choice falls to the stored name below.
        attempt([&] {
            midi::MidiSystem& system = platform().midi();
            if (input) {
                openOn = system.input().deviceName();
                away = system.input().peerAway();
            } else {
                openOn = system.port(static_cast<midi::PortId>(p)).deviceName();
                away = system.port(static_cast<midi::PortId>(p)).peerAway();
            }
        });
        // The order of the cases matters: a listed device the port is open on wins, then a missing
        // one shows none, and only a port with neither is looked up by its chosen name. An output
        // open on the second of two devices shows row 2 + 1 = 3, whatever its setting says.
        const auto it = std::find(devices.begin(), devices.end(), openOn);
        bool byPosition = false;
        if (!openOn.empty() && it != devices.end()) {
            shown = first + static_cast<int>(it - devices.begin());
        } else if (!openOn.empty() || away) {
            shown = -1;
            // Tells applyOk that the -1 means a missing device and not a choice of "none", so the
            // setting is kept if the operator leaves the port alone.
            f.awaited[p] = true;
        } else if (const std::optional<int> at = midiportnames::pick(devices, port, setting, &byPosition)) {
            shown = first + *at;
        } else if (midiportnames::chosen(port, setting)) {
            shown = -1;
            f.awaited[p] = true;
        }
    }
    // The baseline applyOk compares with to see whether the operator moved the selection.
    f.shownAt[p] = shown;
    return shown;
}

}  // namespace

// Each device query has its own attempt, so one failing subsystem leaves its list short and the
// rest of the form still loads. The call is not a pure read: it sets the open flags and may
// correct the optimize setting.
Form loadForm() {
    Form f;
    const Show& sh = show();
    RegistrySettings& s = settings();
    // The raw names are kept beside the display list because shownPort and midiportnames::choose
    // work on device indexes, without the fixed rows or the unknown-device text.
    attempt([&] { f.outDevices = platform().midi().outputNames(); });
    f.outA = midiOutputList(f.outDevices);
    f.outB = f.outA;
    attempt([&] { f.inDevices = platform().midi().inputNames(); });
    f.in = midiInputList(f.inDevices);
    attempt([&] { f.avail = availableDevices(); }, loadBox);
    attempt([&] { f.inUse = showdsdevices(sh.bussTable); }, loadBox);
    // showdsdevices already gives a placeholder for a table without busses; this covers the case
    // where it threw and left inUse empty.
    if (f.inUse.empty()) f.inUse.push_back(placeholderRow());
    g_open = true;
    registry().modalOpen = true;

    // At the settings the ports really open at: none for one no device can
    // stand for.
    f.portA = shownPort(f, Port::OutA, midiportnames::usableSetting(Port::OutA));
    f.portB = shownPort(f, Port::OutB, midiportnames::usableSetting(Port::OutB));
    f.midiIn = shownPort(f, Port::In, midiportnames::usableSetting(Port::In));
    f.listen = position(sh.listenChannel, 17);
    f.comm = sh.commPorts;
    for (const TickedField& t : kTickedFields) f.*t.form = s.*t.setting;
    // Values outside 1 to 999 are shown as "200"; the setting itself changes only at OK.
    const int goDebounce = s.goDebounce;
    f.debounceTime = goDebounce < 1 || goDebounce > 999 ? QStringLiteral("200") : QString::number(goDebounce);
    const auto buttons = RegistrySettings::buttonFields(s);
    const auto notes = RegistrySettings::noteTrigFields(s);
    const auto pcs = RegistrySettings::pcTrigFields(s);
    // The bounds are the lengths of buttonActions (19) and pcTriggerLabels (129). A stored value
    // beyond its list shows no selection, and OK then stores -1 for it.
    for (std::size_t i = 0; i < 8; ++i) {
        f.bAction[i] = position(*buttons[i], 19);
        f.noteTrig[i] = position(*notes[i], 129);
        f.pcTrig[i] = position(*pcs[i], 129);
    }
    f.defaultLevel = position(s.defaultLevel, 4);
    f.thru = s.midiThru >= 0 && s.midiThru <= 2 ? s.midiThru : 0;
    // Corrects the setting itself and not just the form, so the new value stands even without OK.
    // The thru value above is corrected in the form alone.
    if (s.optimize < 0 || s.optimize > 2) s.optimize = 1;
    f.optimize = s.optimize;
    // The two PC0 settings hold the opposite of their boxes: 0 means ticked. applyOk turns them
    // round again when it writes them.
    f.cuePC = s.cuePC0 == 0;
    f.systemPC = s.systemPC0 == 0;
    f.networkPort = QString::number(s.netport);
    f.netmaster = s.netmaster;
    f.filterCue = s.netfiltercue;
    f.filterMessage = s.netfiltermessage;
    f.filterCall = s.netfiltercall;
    f.filterWave = s.netfilterwave;
    f.filterUpdate = s.netfilterupdate;
    return f;
}

void unloadForm() {
    g_open = false;
    registry().modalOpen = false;
    // The lamp test ends: the button box performs its actions again.
    attempt([] { win<IButtonBox>().setLampTest(nullptr); });
}

// Returns the text unchanged when its leading number is within 1 to 999, trailing characters
// included, so the caller still has to read the number out: "250ms" comes back as it is, while "0"
// and "abc" become "200".
QString checkedDebounce(const QString& text) {
    QString t = text;
    const double d = leadingNumber(t);
    return d < 1 || d > 999 ? QStringLiteral("200") : text;
}

bool settingsOpen() { return g_open; }

std::optional<int16_t> networkPortNumber(const QString& text) {
    // The whole text must be the number: "12ab" is no port 12.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    const double rounded = std::nearbyint(v);
    if (rounded < -32768 || rounded > 32767) return std::nullopt;
    return static_cast<int16_t>(rounded);
}

// ---- Handlers that act at once ---------------------------------------------------

void optionClicked(Option option, bool ticked) {
    // These are the boxes tagged atOnce in kTickedFields, so OK does not write them again. The two
    // places have to list the same boxes.
    RegistrySettings& s = settings();
    switch (option) {
    case Option::audsearch: s.optionsAudioSearch = ticked; break;
    case Option::canplay: s.optionsCueStop = ticked; break;
    case Option::forceplayer: s.optionsForcePlayer = ticked; break;
    case Option::loadshow: s.optionsLoadStartup = ticked; break;
    case Option::loadwork: s.optionsLoadSpace = ticked; break;
    case Option::gridcheck:
        // Stored before applySettings so that the cue list can pick up the new value.
        s.optionsCueGrid = ticked;
        attempt([] { win<IclistView>().applySettings(); });
        break;
    }
}

int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// The four pointers start at the cue list's font and are moved together for the other targets, so
// one body reads and writes whichever set was chosen.
void chooseFont(FontTarget target) {
    RegistrySettings& s = settings();
    QString* name = &s.cuelistfont;
    std::int32_t* size = &s.cuelistsize;
    bool* bold = &s.cuelistbold;
    bool* italic = &s.cuelistitalic;
    if (target == FontTarget::notes) {
        name = &s.notepadfont, size = &s.notepadsize, bold = &s.notepadbold, italic = &s.notepaditalic;
    } else if (target == FontTarget::message) {
        name = &s.messagefont, size = &s.messagesize, bold = &s.messagebold, italic = &s.messageitalic;
    }
    // Lives until the function returns, so it spans both the prompt and the applying of its
    // result.
    const declarations::MsgBoxStanding box;
    attempt([&] {
        QFont initial(*name);
        // QFont needs a point size above 0, so any other stored value leaves the default size.
        // Such a value can arise here: pointSizeF is -1 for a font sized in pixels.
        if (*size > 0) initial.setPointSize(*size);
        initial.setBold(*bold);
        initial.setItalic(*italic);
        // An empty result leaves all four settings as they were and skips the refresh.
        const std::optional<QFont> chosen = platform().prompter().chooseFont(initial);
        if (!chosen) return;
        *bold = chosen->bold();
        *italic = chosen->italic();
        *name = chosen->family();
        *size = roundHalfEven(chosen->pointSizeF());
        // The network window takes the message font when it is built.
        if (target == FontTarget::cuelist) win<IclistView>().applySettings();
        if (target == FontTarget::notes) win<IComments>().applyAppearance();
    });
}

// value is a reference into the settings, so the assignment below stores the colour directly, and
// it has to come before the window concerned is refreshed.
void chooseColour(ColourTarget target) {
    RegistrySettings& s = settings();
    std::int32_t& value = target == ColourTarget::cuelist ? s.cuelistBackground : s.notesBackground;
    const declarations::MsgBoxStanding box;
    attempt([&] {
        const std::optional<QColor> chosen =
            platform().prompter().chooseColour(colourFromShow(value), QStringLiteral("Cuelist Background Colour"));
        if (!chosen) return;
        std::int32_t c = colourToShow(*chosen);
        if (c == 0) c = 0xFFFFFF;
        value = c;
        if (target == ColourTarget::cuelist)
            win<IclistView>().applySettings();
        else
            win<IComments>().applyAppearance();
    });
}

// ---- OK -------------------------------------------------------------------------

OkResult applyOk(Form& f, const std::function<void(const QString&)>& status) {
    // Failed means a stage threw and showed its error box; Refused means a check showed its own
    // message. Either way the dialog stays open, and what earlier stages applied remains applied.
    const QString general = QStringLiteral("Part of Settings initialisation failed");
    // Each port's setting after OK, and whether the port keeps the one it has.
    std::array<int16_t, 3> settingAfter{};
    std::array<bool, 3> keeps{};
    try {
        // Stage 1: checks; nothing changes but a stopped tone.
        if (!stage(general, [&] {
                // As shown: a port left at none where its setting names no
                // usable device is written none.
                const std::array<int16_t, 3> now = {
                    static_cast<int16_t>(midiportnames::usableSetting(Port::OutA)),
                    static_cast<int16_t>(midiportnames::usableSetting(Port::OutB)),
                    static_cast<int16_t>(midiportnames::usableSetting(Port::In))};
                // The order has to follow the Port values, because these arrays share their index
                // with shownAt, awaited, keeps and settingAfter.
                const std::array<int, 3> pos = {f.portA, f.portB, f.midiIn};
                // A port left as the form showed it keeps its setting when
                // it waits for its device (which the list lacks), and an
                // output keeps it too when its device is listed, at
                // whatever position: that position is no choice of the
                // operator's, and written it could fall on the other
                // output's setting (the device keeps its name under the
                // setting kept). A port the operator changed takes the
                // shown position.
                for (std::size_t p = 0; p < 3; ++p) {
                    // Output A waiting for its device at setting 3 is shown at -1. Left there, it
                    // keeps 3; moved to row 2, it gets 2. The p < 2 test covers the outputs: an
                    // input whose device is listed takes its shown row even when untouched.
                    const bool left = pos[p] == f.shownAt[p];
                    keeps[p] = left && (f.awaited[p] || p < 2);
                    settingAfter[p] = keeps[p] ? now[p] : stored(pos[p]);
                }
                // Kept on the setting the other output is changed to, an
                // output whose device is listed takes its shown position.
                for (std::size_t p = 0; p < 2 && settingAfter[0] == settingAfter[1] && settingAfter[0] > 0; ++p) {
                    // Say A has setting 3 with its device now at row 2, and the operator moves B
                    // to row 3. Both would end at 3, so A gives way and takes 2, and the loop
                    // stops because the two differ. A waiting output has no row to move to, so its
                    // clash goes on to the refusal below.
                    if (!keeps[p] || f.awaited[p]) continue;
                    keeps[p] = false;
                    settingAfter[p] = stored(pos[p]);
                }
                // Both the rows shown and the settings to be written must differ. The > 0 tests
                // let both outputs be none, while sharing the mapper at row 1 is refused like
                // sharing a device.
                if ((f.portA == f.portB && f.portA > 0) || (settingAfter[0] == settingAfter[1] && settingAfter[0] > 0))
                    refuse(QStringLiteral("Output Ports Must Map to Separate Devices!"), QStringLiteral("MIDI Ports"));
                // A port without a selection is at -1, so the row is checked before the list is
                // read.
                const auto text = [](const QStringList& l, int p) { return p >= 0 && p < l.size() ? l[p] : QString(); };
                if (text(f.outA, f.portA) == kUnknownDevice || text(f.outB, f.portB) == kUnknownDevice ||
                    text(f.in, f.midiIn) == kUnknownDevice)
                    refuse(QStringLiteral("The specified MIDI configuration is invalid. Please choose alternative ports."),
                           QStringLiteral("MIDI Ports"));
                // Comes before stage 3 re-initialises the sound devices, so no test tone is
                // running through that.
                if (!win<ISoundEngine>().dsAvailable())
                    closeToneWindow();
                else if (registry().windowShown(WindowId::toneGenerator))
                    win<ItoneGenerator>().stopFromSettings();
            }))
            return OkResult::Failed;

        // Stage 2: MIDI ports and the audio options.
        if (!stage(QStringLiteral("MIDI Error"), [&] {
                Show& sh = show();
                // Each port's setting and the name of its device; a port
                // left waiting for its device keeps both.
                const auto choose = [&](Port port, int16_t& setting, int pos) {
                    const std::size_t p = static_cast<std::size_t>(port);
                    if (f.awaited[p] && keeps[p]) return;
                    setting = settingAfter[p];
                    const bool input = port == Port::In;
                    // Turns the row into a device index: output row 3 is device 1, and the fixed
                    // rows fall below 0. An output that kept its setting still passes its shown
                    // row, so one with setting 3 shown at row 2 goes on as setting 3 with device
                    // 0.
                    midiportnames::choose(port, setting, input ? f.inDevices : f.outDevices, pos - (input ? 1 : 2));
                };
                // All three ports are chosen before anything is opened, since OpenMIDI and
                // MIDIINOpen take no port arguments and have to find the new choices already in
                // place.
                choose(Port::OutA, sh.midiOutA, f.portA);
                choose(Port::OutB, sh.midiOutB, f.portB);
                choose(Port::In, sh.midiInDevice, f.midiIn);
                sh.listenChannel = stored(f.listen);
                win<Imidiout>().OpenMIDI();
                win<Imidiin>().MIDIINOpen();
                applySerialTab(f.comm);
                // Switched from the form's value, because the joyControl setting is written only
                // with optionsFirst in stage 4.
                if (f.joyEnable) win<IButtonBox>().joyEnable();
                else win<IButtonBox>().joyDisable();
                RegistrySettings& s = settings();
                writeTicked(f, WrittenAt::midiStage);
                s.optimize = stored(f.optimize);
                s.defaultLevel = stored(f.defaultLevel);
            }))
            return OkResult::Failed;

        // Stage 3: output busses and sound devices.
        if (!stage(QStringLiteral("Failure in one or more DirectSound objects"), [&] {
                // Only here: the MIDI ports and the audio options above stay applied.
                bool physical = false;
                // Virtual rows are mapped to a physical buss further down, so at least one has to
                // exist.
                for (const BussRow& r : f.inUse) physical = physical || r.guid != kVirtualGuid;
                if (!physical)
                    refuse(QStringLiteral("Cannot have only Virtual Programming Ports in Show. There must be at least "
                                          "one Physical Output to map to!"),
                           boxTitleDS());
                Show& sh = show();
                bool available = false;
                if (!f.inUse.empty() && f.inUse.front().isPlaceholder()) {
                    // The two entries are the spare ones at either end; with none between them the
                    // table has no buss.
                    sh.newBussTable.assign(2, BussEntry{});
                    win<ISoundEngine>().reInitSoundDevices();  // no buss: the engine lets its devices go
                } else {
                    // The 1-based number of the first physical row, with 0 meaning not found yet:
                    // virtual, device, device gives 2. It cannot stay 0, because the check above
                    // refused a list of virtual rows only.
                    int firstPhysical = 0;
                    for (std::size_t i = 0; i < f.inUse.size() && firstPhysical == 0; ++i)
                        if (f.inUse[i].guid != kVirtualGuid) firstPhysical = static_cast<int>(i) + 1;
                    // Row i goes to entry i + 1, and the first and last entries stay blank, the
                    // layout showdsdevices reads back.
                    std::vector<BussEntry> table(f.inUse.size() + 2);
                    for (std::size_t i = 0; i < f.inUse.size(); ++i) {
                        const BussRow& r = f.inUse[i];
                        BussEntry& e = table[i + 1];
                        e.deviceName = r.device;
                        e.deviceGuid = r.guid;
                        e.bussName = r.description;
                        e.isVirtual = r.isVirtual();
                        // The index has two meanings: for a virtual entry the buss it is mapped
                        // to, for a physical one the device number taken from the row's text.
                        e.deviceIndex = e.isVirtual ? static_cast<int16_t>(firstPhysical)
                                                    : static_cast<int16_t>(std::lround(r.winIndex.toDouble()));
                    }
                    // Offered as newBussTable first; the show's own bussTable is replaced only
                    // once the engine has accepted it.
                    sh.newBussTable = table;
                    const int16_t result = win<ISoundEngine>().reInitSoundDevices();
                    // -1 is success. Other results are taken as the table entry that failed,
                    // range-checked before the device name is looked up for the message.
                    if (result != -1) {
                        const QString name = result > 0 && result < static_cast<int>(table.size())
                                                 ? table[static_cast<std::size_t>(result)].deviceName
                                                 : QString();
                        // The engine goes back to the busses the show keeps, so the two agree.
                        sh.newBussTable = sh.bussTable;
                        // Wrapped so that a second failure cannot replace the refusal that
                        // follows, which tells the operator what went wrong.
                        attempt([] { win<ISoundEngine>().reInitSoundDevices(); });
                        refuse(QStringLiteral("Failure in DS Initialisation: ") + name +
                                   QStringLiteral(". Please review device capabilities and re-map."),
                               boxTitleDS());
                    }
                    available = win<ISoundEngine>().dsAvailable();
                }
                // Has to come before checkBussMapping, which counts the busses in this table. A
                // refusal above skips it, so the show keeps its old busses.
                sh.bussTable = sh.newBussTable;
                if (available) {
                    checkBussMapping(status);
                    win<IDSplayer>().updatedsplayer();
                } else {
                    // The engine announced its players gone: their rooms' items follow.
                    closeWindow(WindowId::DSplayer);
                    closeWindow(WindowId::dslist);
                    closeToneWindow();
                }
                if (available && registry().windowShown(WindowId::toneGenerator)) win<ItoneGenerator>().reEnumGen();
            }))
            return OkResult::Failed;

        // Stage 4: network, options and triggers, then the settings are written whole.
        if (!stage(general, [&] {
                RegistrySettings& s = settings();
                // The port is checked before anything of this stage is stored.
                const std::optional<int16_t> port = networkPortNumber(f.networkPort);
                // Caught by stage, which shows the general text. The network, option and trigger
                // settings of this stage are then untouched, but the ports and sound devices from
                // the stages before stay changed.
                if (!port) throw std::runtime_error("network port is not a number: " + f.networkPort.toStdString());
                s.netport = *port;
                s.netmaster = f.netmaster;
                s.netfiltercue = f.filterCue;
                s.netfiltermessage = f.filterMessage;
                s.netfiltercall = f.filterCall;
                s.netfilterwave = f.filterWave;
                s.netfilterupdate = f.filterUpdate;
                writeTicked(f, WrittenAt::optionsFirst);
                win<IclistView>().applySettings();
                // A listener connected directly runs here, when the network values and the
                // optionsFirst boxes are stored but the button actions, debounce time, triggers
                // and optionsLast boxes still have their old values.
                emit showEvents().settingsApplied();
                const auto buttons = RegistrySettings::buttonFields(s);
                for (std::size_t i = 0; i < 8; ++i) *buttons[i] = stored(f.bAction[i]);
                QString debounce = checkedDebounce(f.debounceTime);
                // After checkedDebounce the number is within 1 to 999, so the cast cannot
                // overflow: "250ms" stores 250 and "5000" stores 200. Stored before
                // updateDebounceTime, which gets no value passed in.
                s.goDebounce = static_cast<int16_t>(roundHalfEven(leadingNumber(debounce)));
                win<IButtonBox>().updateDebounceTime();
                const auto notes = RegistrySettings::noteTrigFields(s);
                const auto pcs = RegistrySettings::pcTrigFields(s);
                for (std::size_t i = 0; i < 8; ++i) {
                    *notes[i] = stored(f.noteTrig[i]);
                    *pcs[i] = stored(f.pcTrig[i]);
                }
                s.midiThru = static_cast<int16_t>(f.thru);
                s.systemPC0 = f.systemPC ? 0 : 1;
                // The old value is kept so that the edit window and the cue list are refreshed
                // only when the numbering really changes.
                const int16_t oldCuePC0 = s.cuePC0;
                s.cuePC0 = f.cuePC ? 0 : 1;
                if (s.cuePC0 != oldCuePC0) {
                    win<IEdit>().updatePC();
                    win<IclistView>().refreshCuelist();
                }
                writeTicked(f, WrittenAt::optionsLast);
                // The saves come last so that they include every setting written above. A throw
                // earlier in this stage leaves the changes in memory without reaching them.
                registrycontrols::saveGeneralSettings();
                registrycontrols::saveAppearanceSettings();
                registrycontrols::saveNetworkSettings();
            }))
            return OkResult::Failed;
    } catch (const Refusal&) {
        // The operator has already seen the reason in refuse, so no further box is shown.
        return OkResult::Refused;
    }
    unloadForm();
    return OkResult::Closed;
}

// Needs the new bussTable in place. Outputs count from 0, so with 4 busses output 3 is the last
// valid one, and output 4 gives 5 > 4 and is reported. The scan stops at the first such cue, since
// one is enough to ask the question.
void checkBussMapping(const std::function<void(const QString&)>& status) {
    say(status, QStringLiteral("Checking Buss mapping..."));
    // Lets the status text appear before the scan holds up the event loop. Other pending events
    // run here too.
    QCoreApplication::processEvents();
    const Show& sh = show();
    const int busses = ZelDSound::bussCount(sh.bussTable);
    bool found = false;
    for (int row = 0; row < sh.wavEvents.size2() && !found; ++row)
        for (int p = 1; p <= sh.playerCount && p < sh.wavEvents.size1() && !found; ++p)
            found = sh.wavEvents(p, row).output + 1 > busses;
    // The question is put only when a cue was found, and any answer but Yes leaves the cues as
    // they are.
    if (found &&
        declarations::msgBox(QStringLiteral("Some cues have buss mapping referring to unavailable devices. Remap?"),
                             MsgIcon::None, MsgButtons::YesNo, boxTitleDS()) == MsgAnswer::Yes)
        remapBusses(status);
    say(status, QString());
}

// Moves every output beyond the last buss to output 0, the first buss, and leaves the others
// alone. Cells are read through the const-style access, and edit is called only for those that
// change. The previous outputs are not kept.
void remapBusses(const std::function<void(const QString&)>& status) {
    say(status, QStringLiteral("Re-mapping to available devices..."));
    QCoreApplication::processEvents();
    Show& sh = show();
    const int busses = ZelDSound::bussCount(sh.bussTable);
    for (int row = 0; row < sh.wavEvents.size2(); ++row)
        for (int p = 1; p <= sh.playerCount && p < sh.wavEvents.size1(); ++p)
            if (sh.wavEvents(p, row).output + 1 > busses) sh.wavEvents.edit(p, row).output = 0;
    say(status, QString());
}

}  // namespace zel::settingsdlg
