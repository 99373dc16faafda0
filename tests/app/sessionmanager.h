#pragma once
// A small X session manager of the tests' own, on libSM: it listens on a
// local ICE socket (SESSION_MANAGER for the program under test), takes any
// local client without an authority file, and lets a test send the
// messages a desktop sends at a logout (save yourself, interact, die,
// shutdown cancelled) and see what the client answers. Driven by polling
// from the test's thread; one per process (libSM registers its protocol once).

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace zel::test {

class TestSessionManager {
public:
    // What a client told the manager, in order: "register",
    // "interact-request", "interact-done cancel" / "interact-done",
    // "save-yourself-done success" / "save-yourself-done failure", "close".
    struct Client {
        void* conn = nullptr;  // SmsConn
        std::vector<std::string> events;
        bool closed = false;
        bool has(const std::string& event) const;
    };

    static TestSessionManager& instance();
    // The network ids clients connect to ("local/host:/tmp/.ICE-unix/pid,...");
    // empty when the manager could not listen (why in error()).
    const QString& address() const { return address_; }
    const QString& error() const { return error_; }

    // Handles what has arrived, waiting up to `ms` for something to.
    void poll(int ms);
    // Polls until `done` holds or `ms` have passed; whether it held.
    bool waitFor(const std::function<bool()>& done, int ms);

    // The clients that registered since the last forgetClients().
    std::vector<Client>& clients() { return clients_; }
    void forgetClients();
    // Whether an interaction request is granted as it comes (else it waits).
    bool grantInteraction = true;

    // A request to save; `shutdown` false makes it a checkpoint.
    void saveYourself(Client& c, bool interact, bool shutdown = true);
    // The manager goes away under the client: its end of the connection
    // is shut, as when the manager's process is killed.
    void breakConnection(Client& c);
    // The manager reads nothing more from the client: what the client
    // writes from now on meets a connection cut at the other end.
    void stopReading(Client& c);
    void die(Client& c);
    void shutdownCancelled(Client& c);

    // libSM's callbacks, for the manager's own use.
    Client* find(void* conn);
    void addConnection(void* iceConn);

private:
    TestSessionManager();
    QString address_;
    QString error_;
    std::vector<void*> listeners_;    // IceListenObj
    std::vector<void*> connections_;  // IceConn
    std::vector<Client> clients_;
};

}  // namespace zel::test
