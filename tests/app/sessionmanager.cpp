/*
 * Runs an X session manager inside the test process on SMlib and ICElib, and keeps a log of what
 * its clients send. poll() accepts connections and hands incoming messages to the libraries, which
 * call the callbacks set in newClient(). Those add event strings to the client's record, which
 * tests read through has() or a waitFor() condition. No thread runs here, so callbacks fire only
 * while poll() is processing messages.
 */
#include "app/sessionmanager.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

// Last: they define Bool and Status as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace zel::test {

namespace {

TestSessionManager* self() { return &TestSessionManager::instance(); }

// A test's manager takes every local client: no authority file is shared.
Bool acceptAnyHost(char*) { return True; }

// libICE's default ends the process on a broken connection.
void ignoreIceIOError(IceConn) {}

// A client gets a fresh ID even when it offers one from an earlier session. Its record starts
// here, so find() returns null for a connection that has not registered yet.
Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    if (previousId) std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    const Status s = SmsRegisterClientReply(conn, id);
    std::free(id);
    self()->clients().push_back({conn, {"register"}, false});
    return s;
}

// Events from a connection without a record are dropped, for example after forgetClients().
void record(SmsConn conn, const std::string& event) {
    if (auto* c = self()->find(conn)) c->events.push_back(event);
}

// The request is logged even when it is not granted; the client then gets no answer and keeps
// waiting.
void interactRequest(SmsConn conn, SmPointer, int) {
    record(conn, "interact-request");
    if (self()->grantInteraction) SmsInteract(conn);
}
void interactDone(SmsConn conn, SmPointer, Bool cancel) {
    record(conn, cancel ? "interact-done cancel" : "interact-done");
}
// Does nothing, so a save starts only from saveYourself(). It must still exist, because libSM
// calls it when a client asks for a save.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Grants phase 2 at once, without waiting for other clients to finish their first phase.
void saveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void saveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    record(conn, success ? "save-yourself-done success" : "save-yourself-done failure");
}
// SmsCleanUp() frees conn, so the record is updated first. Once closed is set, the record's conn
// must not be passed to libSM again.
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    record(conn, "close");
    if (auto* c = self()->find(conn)) c->closed = true;
    SmFreeReasons(count, reasons);
    // The ICE connection goes once the client has closed its end (poll()).
    SmsCleanUp(conn);
}
// The callback owns both the properties and the array holding them. No property is kept, which is
// why getProperties() answers with an empty list.
void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    std::free(props);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveYourselfRequest;
    cb->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    return 1;
}

}  // namespace

// Matches the whole string: "save-yourself-done" does not find "save-yourself-done success".
bool TestSessionManager::Client::has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
}

TestSessionManager& TestSessionManager::instance() {
    static TestSessionManager manager;
    return manager;
}

// SmsInitialize() registers the session protocol with libICE, so it comes before listening. A
// failed step leaves its message in error_ and returns with address_ empty.
TestSessionManager::TestSessionManager() {
    IceSetIOErrorHandler(ignoreIceIOError);
    char error[256] = {};
    if (!SmsInitialize("zel-test", "1.0", newClient, nullptr, acceptAnyHost, sizeof error, error)) {
        error_ = QStringLiteral("SmsInitialize: ") + QString::fromLocal8Bit(error);
        return;
    }
    int count = 0;
    IceListenObj* objs = nullptr;
    if (!IceListenForConnections(&count, &objs, sizeof error, error)) {
        error_ = QStringLiteral("IceListenForConnections: ") + QString::fromLocal8Bit(error);
        return;
    }
    // Only the local socket: a test's clients run on this machine.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(objs[i], acceptAnyHost);
        char* id = IceGetListenConnectionString(objs[i]);
        // rfind() from position 0 is a prefix test: an ID starting "local/" passes, one starting
        // "tcp/" does not. Sockets that fail it are still polled, just not advertised.
        if (id && std::string(id).rfind("local/", 0) == 0) local.push_back(objs[i]);
        std::free(id);
        listeners_.push_back(objs[i]);
    }
    // With no local socket this returns null, which becomes an empty address_ and sets the error
    // below.
    char* ids = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    address_ = QString::fromLocal8Bit(ids);
    std::free(ids);
    if (address_.isEmpty()) error_ = QStringLiteral("no local ICE socket");
}

TestSessionManager::Client* TestSessionManager::find(void* conn) {
    for (Client& c : clients_)
        if (c.conn == conn) return &c;
    return nullptr;
}

void TestSessionManager::addConnection(void* iceConn) { connections_.push_back(iceConn); }

// Drops the records only; the connections stay open and are still polled.
void TestSessionManager::forgetClients() { clients_.clear(); }

// Listeners come first in fds, then connections: with 2 listeners, fds[3] is connections_[1]. A
// timeout or a failed poll returns without doing anything.
void TestSessionManager::poll(int ms) {
    std::vector<pollfd> fds;
    for (void* l : listeners_) fds.push_back({IceGetListenConnectionNumber(static_cast<IceListenObj>(l)), POLLIN, 0});
    for (void* c : connections_) fds.push_back({IceConnectionNumber(static_cast<IceConn>(c)), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), ms) <= 0) return;
    const std::size_t listening = listeners_.size();
    std::vector<void*> gone;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (i < listening) {
            IceAcceptStatus status;
            IceConn conn = IceAcceptConnection(static_cast<IceListenObj>(listeners_[i]), &status);
            if (!conn) continue;
            // The connection's setup runs to its end here: a test client
            // answers at once.
            IceConnectStatus cs = IceConnectPending;
            QElapsedTimer t;
            t.start();
            // IceProcessMessages() blocks until a message comes, so the 20 seconds are checked
            // only between messages.
            while ((cs = IceConnectionStatus(conn)) == IceConnectPending && t.elapsed() < 20000) {
                if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) break;
            }
            if (IceConnectionStatus(conn) == IceConnectAccepted) addConnection(conn);
            else IceCloseConnection(conn);
            continue;
        }
        auto* conn = static_cast<IceConn>(connections_[i - listening]);
        if (IceProcessMessages(conn, nullptr, nullptr) != IceProcessMessagesSuccess) gone.push_back(conn);
    }
    // Removal waits until the loop above ends, as erasing earlier would shift the connections that
    // i - listening points to. Connections accepted meanwhile are appended, so they do no harm.
    for (void* g : gone) {
        connections_.erase(std::remove(connections_.begin(), connections_.end(), g), connections_.end());
        IceSetShutdownNegotiation(static_cast<IceConn>(g), False);
        IceCloseConnection(static_cast<IceConn>(g));
    }
}

// Checks done() before the time, so a condition that already holds succeeds without polling. The
// wait can overrun by a slice: with ms = 120 and no traffic, polls end near 50, 100 and 150, and
// done() gets a last check before false is returned.
bool TestSessionManager::waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        poll(50);
    }
    return true;
}

// Only sends the request; the client's answer is logged during a later poll(). SmsSaveYourself()
// takes shutdown before the interact style, the reverse of this method.
void TestSessionManager::saveYourself(Client& c, bool interact, bool shutdown) {
    SmsSaveYourself(static_cast<SmsConn>(c.conn), SmSaveBoth, shutdown ? True : False,
                    interact ? SmInteractStyleAny : SmInteractStyleNone, False);
}

// Shuts the socket down but leaves the descriptor open for libICE to close. No close message
// arrives, so the record's closed flag stays false.
void TestSessionManager::breakConnection(Client& c) {
    ::shutdown(IceConnectionNumber(SmsGetIceConnection(static_cast<SmsConn>(c.conn))), SHUT_RDWR);
}

// Shuts only the receiving half, so unlike with breakConnection() the sending half stays open.
void TestSessionManager::stopReading(Client& c) {
    ::shutdown(IceConnectionNumber(SmsGetIceConnection(static_cast<SmsConn>(c.conn))), SHUT_RD);
}

// Asks the client to exit; "close" is logged once its closing message has been processed.
void TestSessionManager::die(Client& c) { SmsDie(static_cast<SmsConn>(c.conn)); }

void TestSessionManager::shutdownCancelled(Client& c) { SmsShutdownCancelled(static_cast<SmsConn>(c.conn)); }

}  // namespace zel::test
