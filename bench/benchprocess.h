#pragma once
// What the benchmarks of the program's subsystems share: a process as it
// starts for each case, and the short run of the test suite.
#include "core/processstate.h"
#include "core/windowregistry.h"
#include "benchshort.h"
#include "fakes/fakes.h"

namespace bench {

// The process as it starts, with the subsystems a case runs registered and
// quiet stand-ins for every other window and module, as the program has them
// all: a step of a GO that reaches one not registered would be skipped and
// logged, and the figure would leave it out. Google Benchmark calls a case's
// function again for each trial of its iteration count, so each call starts
// from a clean process: registering a subsystem a second time binds its
// commands twice.
class Process {
public:
    template <class Register>
    explicit Process(Register registerSubsystems) {
        zel::resetProcessState();
        registerSubsystems(zel::registry());
        fakes_.standInForUnregistered();
    }
    ~Process() {
        zel::registry().reset();
        fakes_.reset();
        zel::resetProcessState();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    zel::test::Fakes& fakes() { return fakes_; }

private:
    zel::test::Fakes fakes_;
};

}  // namespace bench
