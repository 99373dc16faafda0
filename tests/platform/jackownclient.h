#pragma once
// A JACK client of a test's own (a sink, a source, a recorder, a watch). It
// lives in the test's process beside the program's clients, so libjack's
// process-wide cleanup after one failed client frees it as well: it is opened
// through the owner of the process's clients like the program's, closed here
// only while its generation holds, and otherwise by that owner. Its callbacks go
// through a gate that outlives it, shut when it ends: a client left behind
// may still be run by libjack's threads, and never calls into a test object
// that has gone.

#include "platform/jackserver.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace zel::test {

// A test's guard of the rule of every Use (no open or close of a client on
// a thread that holds one): a test in which the program broke it fails.
class UseRuleKept {
public:
    ~UseRuleKept() {
        EXPECT_EQ(jack::useRuleBreaches(), at_) << "a JACK client was opened or closed inside a use of the clients' handles";
    }

private:
    std::uint64_t at_ = jack::useRuleBreaches();
};

class OwnJackClient {
public:
    OwnJackClient() = default;
    OwnJackClient(const std::string& name, const std::string& server) { open(name, server); }
    ~OwnJackClient() { close(); }
    OwnJackClient(const OwnJackClient&) = delete;
    OwnJackClient& operator=(const OwnJackClient&) = delete;

    // Null when no server answers.
    jack_client_t* open(const std::string& name, const std::string& server) {
        close();
        gate_ = std::make_shared<Gate>();
        client_ = jack::openClient(server, name, jack::ClientCare{{}, gate_, true});
        return client_.handle;
    }
    jack_client_t* get() const { return client_.handle; }
    explicit operator bool() const { return static_cast<bool>(client_); }
    // Whether its generation holds: no client of the process has failed since it opened.
    bool current() const { return client_ && jack::stillOpen(client_); }

    // The callbacks, each called with self only while this object lives.
    // Set before the client is activated.
    void onProcess(JackProcessCallback callback, void* self) {
        gate_->process = callback;
        gate_->self.store(self);
        jack_set_process_callback(client_.handle, &Gate::processThrough, gate_.get());
    }
    void onXrun(JackXRunCallback callback, void* self) {
        gate_->xrun = callback;
        gate_->self.store(self);
        jack_set_xrun_callback(client_.handle, &Gate::xrunThrough, gate_.get());
    }
    void onRegistration(JackClientRegistrationCallback callback, void* self) {
        gate_->registration = callback;
        gate_->self.store(self);
        jack_set_client_registration_callback(client_.handle, &Gate::registrationThrough, gate_.get());
    }

    // Shuts the gate, then closes the client unless its generation is lost.
    void close() {
        if (!client_) return;
        gate_->self.store(nullptr);
        while (gate_->inside.load() > 0) std::this_thread::yield();
        jack::forget(client_);
        jack::closeClient(client_);
        client_ = {};
    }

private:
    struct Gate {
        JackProcessCallback process = nullptr;
        JackXRunCallback xrun = nullptr;
        JackClientRegistrationCallback registration = nullptr;
        std::atomic<void*> self{nullptr};
        std::atomic<int> inside{0};

        // Counts itself in before it looks at self: close() waits for a
        // callback that saw it set.
        struct Inside {
            explicit Inside(Gate* g) : gate(g) { gate->inside.fetch_add(1); }
            ~Inside() { gate->inside.fetch_sub(1); }
            Gate* gate;
        };
        static int processThrough(jack_nframes_t n, void* g) {
            return jack::uncancelled([&] {
                auto* gate = static_cast<Gate*>(g);
                const Inside in(gate);
                void* self = gate->self.load();
                return self ? gate->process(n, self) : 0;
            });
        }
        static int xrunThrough(void* g) {
            return jack::uncancelled([&] {
                auto* gate = static_cast<Gate*>(g);
                const Inside in(gate);
                void* self = gate->self.load();
                return self ? gate->xrun(self) : 0;
            });
        }
        static void registrationThrough(const char* name, int registering, void* g) {
            jack::uncancelled([&] {
                auto* gate = static_cast<Gate*>(g);
                const Inside in(gate);
                if (void* self = gate->self.load()) gate->registration(name, registering, self);
            });
        }
    };

    std::shared_ptr<Gate> gate_;
    jack::OpenedClient client_;
};

}  // namespace zel::test
