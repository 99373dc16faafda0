#include "platform/jackserver.h"

#include "platform/boundedcall.h"
#include "platform/log.h"

#include <jack/jack.h>
#include <jack/thread.h>

#include <algorithm>
#include <array>
#include <climits>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <QStringList>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace zel::jack {

namespace {

void warnJack(const QString& text) { writeLog("zel.platform", LogLevel::Warning, text); }

// The longest the last user of a listing client waits for its server to let
// it go (the program's end): a server that hangs then has it closed whenever
// it answers.
constexpr std::chrono::milliseconds kCloseDeadline{500};

// ---- Closes that leave libjack's lock free -------------------------------
//
// libjack stops a client's notification thread at the client's close by
// cancelling it, asynchronously. That thread holds a lock of the process's
// while it handles another client's arrival or departure on the server, and
// every close of a client tells each client left of a departure. A
// cancellation that lands while the lock is held leaves it held by a thread
// that is gone: every later open and close of the process then waits
// forever (seen when the clients of a lost generation were closed one after
// another on a loaded machine). So each close first waits until the
// notification threads of the process's clients are all back in their read
// with nothing left to read.

// A client's notification thread: the thread its open started that waits
// in a read on a socket its open made.
struct Notifier {
    pid_t tid = 0;
    int fd = -1;
    explicit operator bool() const { return tid != 0; }
};

// What the open of a client brought, to find its notification thread in.
struct Arrivals {
    std::vector<pid_t> threads;
    std::vector<int> sockets;
};

std::vector<int> numbersIn(const char* dir, bool (*keep)(const char* dir, const char* entry)) {
    std::vector<int> out;
    if (DIR* d = opendir(dir)) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' && keep(dir, e->d_name)) out.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    return out;
}

bool anyEntry(const char*, const char*) { return true; }

bool isSocket(const char* dir, const char* entry) {
    char link[64];
    const std::string path = std::string(dir) + "/" + entry;
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    return n >= 7 && std::string_view(link, 7) == "socket:";
}

Arrivals processNow() {
    return {numbersIn("/proc/self/task", &anyEntry), numbersIn("/proc/self/fd", &isSocket)};
}

// The system call a thread waits in, with its first argument: nullopt while
// it runs (or is about to) and when it is gone.
std::optional<std::pair<long, long>> waitingIn(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long nr = -1;
    unsigned long arg = 0;
    if (n <= 0 || std::sscanf(text, "%ld %lx", &nr, &arg) != 2) return std::nullopt;  // "running"
    return std::pair{nr, static_cast<long>(arg)};
}

bool gone(pid_t tid) { return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) != 0; }

// The thread among what an open brought that reads one of its sockets.
Notifier notifierAmong(const Arrivals& before, const Arrivals& after) {
    for (pid_t tid : after.threads) {
        if (std::find(before.threads.begin(), before.threads.end(), tid) != before.threads.end()) continue;
        const auto in = waitingIn(tid);
        if (!in || in->first != SYS_read) continue;
        const int fd = static_cast<int>(in->second);
        if (std::find(after.sockets.begin(), after.sockets.end(), fd) != after.sockets.end() &&
            std::find(before.sockets.begin(), before.sockets.end(), fd) == before.sockets.end())
            return {tid, fd};
    }
    return {};
}

// Whether a notification thread handles nothing: it waits in its read with
// nothing to read, or has ended.
bool quiet(const Notifier& n) {
    const auto in = waitingIn(n.tid);
    if (!in) return gone(n.tid);
    if (in->first != SYS_read || in->second != n.fd) return false;
    int pending = 0;
    return ::ioctl(n.fd, FIONREAD, &pending) == 0 && pending == 0;
}

// How long a close waits for the notification threads to be quiet: a
// loaded machine may keep one from its read for a while; one that never
// gets back (stuck in a callback) must not hold up the close for good.
constexpr std::chrono::milliseconds kQuietDeadline{2000};

// ---- A client's process thread, until it has finished starting -----------

// Which of a client's threads have finished starting. libjack calls a
// client's thread-init callback in its process thread once, before that
// thread handles any other callback, so after libjack's own set-up of it (its
// thread data, its scheduling, and what libjack says when a real-time
// request fails, under a lock of libjack's); it calls it on other threads of
// its own as well (seen: one thread that calls it for several clients), so
// each call notes its thread, and a close looks for the process thread among
// them. Without a lock: the calls count in a futex word that a close waits on.
struct ThreadStart {
    static constexpr std::uint32_t kSlots = 8;
    std::atomic<std::uint32_t> claimed{0};
    // Empty slots hold no thread's id (a thread's id is never zero).
    std::array<std::atomic<pthread_t>, kSlots> threads{};
    std::atomic<std::uint32_t> calls{0};
    std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&calls); }
    bool started(pthread_t thread) const {
        for (const auto& t : threads)
            if (pthread_equal(t.load(std::memory_order_acquire), thread)) return true;
        return false;
    }
};
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<pthread_t>::is_always_lock_free);

// The thread-init callback: on the process thread, before its first cycle
// (and on others of libjack's). Each call takes the next slot, then counts;
// past the slots, it counts only (a client has far fewer threads).
void onThreadStarted(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    uncancelled([start] {
        const std::uint32_t slot = start->claimed.fetch_add(1, std::memory_order_relaxed);
        if (slot < ThreadStart::kSlots) start->threads[slot].store(pthread_self(), std::memory_order_release);
        start->calls.fetch_add(1, std::memory_order_release);
        ::syscall(SYS_futex, start->word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    });
}

// How long a close waits for a process thread libjack left running to finish
// starting before it may be stopped: only a thread that never gets there (a
// machine stopped, a debugger) reaches it.
constexpr std::chrono::seconds kThreadStartDeadline{20};

// Waits until thread has finished starting, at most until the deadline;
// whether it has.
bool awaitStarted(ThreadStart& start, pthread_t thread, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const std::uint32_t seen = start.calls.load(std::memory_order_acquire);
        if (start.started(thread)) return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::syscall(SYS_futex, start.word(), FUTEX_WAIT_PRIVATE, seen, &wait, nullptr, 0);
    }
}

// ---- The owner of the process's clients ---------------------------------

// A client the process has open, from its open until it is closed (by its
// owner, or by the owner of every client once its generation is lost), or
// until libjack has freed it.
struct Owned {
    std::uint64_t id = 0;
    std::uint64_t generation = 0;
    jack_client_t* handle = nullptr;
    std::string name;
    ClientCare care;
    // Its owner let it go: no loss is told for it any more.
    bool forgotten = false;
    // Closed and freed past the owner (libjack's cleanup): never closed again.
    bool freed = false;
    // What its callbacks use, held from its generation's loss until it is
    // closed.
    std::shared_ptr<void> kept;
    // Its notification thread, once found; what its open brought, to find it in.
    Notifier notifier;
    Arrivals before, after;
    // Set once its process thread has finished starting; null where libjack
    // would not take the callback that sets it.
    std::unique_ptr<ThreadStart> start;
};

// What libjack's shutdown callback of a client is given: freed when the
// client is closed, never when libjack freed it.
struct ShutdownTag {
    std::uint64_t generation;
    std::string name;
    std::uint64_t id;
};

// Never destroyed: helper threads and libjack's own use it to the end.
struct Owner {
    std::mutex mutex;
    std::uint64_t generation = 1;
    std::uint64_t nextId = 0;
    std::vector<Owned> clients;
    // What the callbacks of clients libjack freed use, kept for as long as
    // libjack may still run them.
    std::vector<std::shared_ptr<void>> freed;
    // What each client's shutdown callback is given, until the client is closed.
    std::vector<std::unique_ptr<ShutdownTag>> tags;
    std::function<void()> wake;
    std::atomic<std::uint64_t> current{1};
    std::atomic<std::uint64_t> losses{0};
    std::atomic<int> opening{0};
    // When a refused open beside open clients was last logged.
    std::chrono::steady_clock::time_point refusalSaid{};
    // One open (with the closes before it) at a time, so that each knows of
    // every failure before it.
    std::mutex opens;
    // Held shared by each Use, exclusively while the clients of a lost
    // generation are closed.
    std::shared_mutex uses;
};

Owner& owner() {
    static Owner* o = new Owner;
    return *o;
}

// Called under the owner's lock, so that a watch that ends waits for a
// wake on its way (the wake only posts).
void wakeWatch() {
    std::lock_guard lock(owner().mutex);
    if (owner().wake) owner().wake();
}

// The clients that match were closed and freed past the owner: what their
// callbacks use is kept for good, and they are never closed again.
template <class Match>
void markFreed(Match match) {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    for (Owned& c : o.clients) {
        if (c.freed || !match(c)) continue;
        c.freed = true;
        if (!c.kept) c.kept = c.care.keep.lock();
        if (c.kept) o.freed.push_back(std::move(c.kept));
    }
}

// libjack closed and freed every client the process had, at an open
// (its own cleanup once a client has failed): none may be closed again.
// The name of the client this thread is opening through the owner, if any:
// libjack's cleanup runs inside an open, and the log says whose.
thread_local const std::string* tOpening = nullptr;
// What libjack says on the thread of an open through the owner, while it opens.
thread_local std::vector<QString>* tSaid = nullptr;

// What libjack says on other threads while an open through the owner is
// under way, with the thread that said it: the threads the open started (the
// client's own) see its connection break as well as the opening thread does.
struct SaidElsewhere {
    std::mutex mutex;
    std::vector<std::pair<pid_t, QString>>* said = nullptr;
};

SaidElsewhere& saidElsewhere() {
    static SaidElsewhere* s = new SaidElsewhere;
    return *s;
}

// The Uses this thread holds: an open or a close among them breaks the
// rule of every Use (see useRuleBreaches).
thread_local int tUsesHeld = 0;
std::atomic<std::uint64_t> gUseRuleBreaches{0};

// Whether this thread holds a Use as it asks for what (an open or a close of
// the client name): then the breach is counted and logged, and the caller
// does what then (refuses, or leaves the close to a thread of its own)
// instead of waiting.
bool insideAUse(const char* what, const std::string& name, const char* then) {
    if (tUsesHeld == 0) return false;
    gUseRuleBreaches.fetch_add(1, std::memory_order_acq_rel);
    writeLog("zel.platform", LogLevel::Critical,
             QStringLiteral("JACK: %1 of a client (%2) was asked for by a thread that holds a use of the clients' handles, "
                            "where it could wait for ever (a fault of the program's): %3")
                 .arg(QLatin1String(what), QString::fromStdString(name), QLatin1String(then)));
    return true;
}

void freedByLibjack(const QString& message) {
    const QString at = tOpening ? QStringLiteral("at the open of %1").arg(QString::fromStdString(*tOpening))
                                : QStringLiteral("at an open past the program's owner of clients");
    abandon(generation(), QStringLiteral("libjack closed every client of the program (%1, %2)").arg(message, at));
    markFreed([](const Owned&) { return true; });
    // libjack frees them as soon as this returns: every use of their handles
    // under way on another thread ends first, and none begins (their
    // generation is lost). No use waits for an open or a close meanwhile:
    // those are what libjack holds while it cleans up.
    const std::unique_lock<std::shared_mutex> drained(owner().uses);
}

// libjack's own messages, logged: each text once a minute at most (a server
// that is not there gives the same few at each try).
void logJackMessage(const char* text, LogLevel level) {
    const QString message = QString::fromUtf8(text).trimmed();
    if (tSaid) {
        tSaid->push_back(message);
    } else {
        SaidElsewhere& e = saidElsewhere();
        std::lock_guard lock(e.mutex);
        if (e.said) e.said->emplace_back(static_cast<pid_t>(::syscall(SYS_gettid)), message);
    }
    // libjack freeing the program's clients is told every time it happens.
    const bool freed = message.contains(QLatin1String("server was closed but clients are still allocated"));
    if (freed) freedByLibjack(message);
    static std::mutex* mutex = new std::mutex;
    static auto* said = new std::map<QString, std::chrono::steady_clock::time_point>;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(*mutex);
        const auto it = said->find(message);
        if (!freed && it != said->end() && now - it->second < std::chrono::minutes(1)) return;
        (*said)[message] = now;
    }
    writeLog("zel.platform", level, QStringLiteral("JACK (libjack): ") + message);
}

// Called on any thread, libjack's own included.
void onJackError(const char* text) {
    uncancelled([&] { logJackMessage(text, LogLevel::Warning); });
}
void onJackInfo(const char* text) {
    uncancelled([&] { logJackMessage(text, LogLevel::Info); });
}

void onClientShutdown(jack_status_t, const char* reason, void* tag) {
    uncancelled([&] {
        auto* t = static_cast<ShutdownTag*>(tag);
        abandon(t->generation, QStringLiteral("the server ended the connection of %1 (%2)")
                                   .arg(QString::fromStdString(t->name), QString::fromUtf8(reason ? reason : "")));
    });
}

void installMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&onJackError);
        jack_set_info_function(&onJackInfo);
    });
}

// Waits until the notification thread of every client the process has
// open handles nothing (see Notifier), for kQuietDeadline at most.
void awaitQuietNotifiers(const std::string& closing) {
    Owner& o = owner();
    std::vector<Notifier> notifiers;
    {
        std::lock_guard lock(o.mutex);
        for (Owned& c : o.clients) {
            if (c.freed) continue;
            if (!c.notifier) c.notifier = notifierAmong(c.before, c.after);  // it was busy at its open
            if (c.notifier) notifiers.push_back(c.notifier);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + kQuietDeadline;
    while (!std::all_of(notifiers.begin(), notifiers.end(), &quiet)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            warnJack(QStringLiteral("JACK: a client's notifications were still being handled after %1 ms: the close of %2 "
                                    "goes ahead (libjack may be left holding its lock)")
                         .arg(kQuietDeadline.count())
                         .arg(QString::fromStdString(closing)));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <std::size_t N>
bool saidAnyOf(const std::vector<QString>& said, const char* const (&texts)[N]) {
    return std::any_of(said.begin(), said.end(), [&](const QString& m) {
        return std::any_of(std::begin(texts), std::end(texts), [&](const char* t) { return m.contains(QLatin1String(t)); });
    });
}

// Whether a failed open left libjack taking the server for gone for the
// whole process: the connection the open had made to the server broke
// (libjack said on the open's thread, or on a thread the open started, that
// a read or write on the connection failed), whatever bits its status has:
// a connection broken after the server took the client's check comes back
// as a bare failure. A server that refused the client (its name: the
// connection stays sound) or that is not there (nothing was connected)
// leaves the process's other clients as they were.
bool serverTakenForGone(const std::vector<QString>& said) {
    static const char* const broken[] = {"Cannot read socket", "Cannot write socket", "read fail", "write fail",
                                         "CheckRes error", "Server is not running"};
    return saidAnyOf(said, broken);
}

// Whether an open that returned a client had its connection break as it
// opened: a read or write on it failed. Not what libjack says as it cleans
// up inside an open ("Server is not running" and the like), after which the
// open goes on and makes a sound connection.
bool connectionBroke(const std::vector<QString>& said) {
    static const char* const broken[] = {"Cannot read socket", "Cannot write socket", "read fail", "write fail"};
    return saidAnyOf(said, broken);
}

// What became of a client's process thread before its close.
enum class ProcessThread {
    Ended,
    // libjack had left it running and it has not finished starting: the
    // client is left open, its thread with it.
    StillStarting,
};

// Stops a client's process thread and makes sure it has ended. libjack
// ends it only for a client it counts as active, and counts one whose
// activation failed as inactive even where that activation had started the
// thread already: a thread that a loaded machine starts later than libjack
// waits for (a second) goes on past the client's close, waiting on the
// client's wake-up, which the close has taken away; the next wake-up ends
// the process. Such a thread is ended here, as libjack would end it, by a
// cancellation that lands anywhere: never before it has finished starting,
// where libjack may hold a lock of its own that a cancellation would leave
// held. One that does not finish starting in time is left running, and its
// client open for it to wait on.
ProcessThread stopProcessThread(jack_client_t* handle, const std::string& name, ThreadStart* start) {
    jack_deactivate(handle);
    const jack_native_thread_t left = jack_client_thread_id(handle);
    if (left == jack_native_thread_t{}) return ProcessThread::Ended;
    const QString quoted = QString::fromStdString(name);
    if (start && !start->started(left)) {
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: the close of \"%1\" waits for its process thread, which libjack had left running, "
                                "to finish starting")
                     .arg(quoted));
        awaitStarted(*start, left, std::chrono::steady_clock::now() + kThreadStartDeadline);
    }
    if (!start || !start->started(left)) {
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("JACK: the process thread of \"%1\", which libjack had left running, did not finish starting "
                                "within %2 s: it is not stopped in its start, and the client is left open with it")
                     .arg(quoted)
                     .arg(kThreadStartDeadline.count()));
        return ProcessThread::StillStarting;
    }
    jack_client_kill_thread(handle, left);
    writeLog("zel.platform", LogLevel::Warning,
             QStringLiteral("JACK: the process thread of \"%1\", which libjack had left running, was stopped before its close")
                 .arg(quoted));
    return ProcessThread::Ended;
}

// Whether libjack has freed an owned client already, its name and the mark
// of its process thread's start.
struct OwnedNow {
    bool freed = false;
    std::string name;
    ThreadStart* start = nullptr;
};
OwnedNow ownedNow(std::uint64_t id) {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    for (const Owned& c : o.clients)
        if (c.id == id) return {c.freed, c.name, c.start.get()};
    return {};
}

// Closes one client and lets go of all the owner held for it; its process
// thread is stopped first unless stopOwned did (stopped: what became of it
// there; a thread ended is not ended again). A client whose thread is still
// starting is left open, and what libjack may still hand its callbacks is
// kept for good. The caller makes sure nobody uses its handle meanwhile.
void closeOwned(std::uint64_t id, jack_client_t* handle, std::optional<ProcessThread> stopped = std::nullopt) {
    Owner& o = owner();
    const OwnedNow now = ownedNow(id);
    bool leftOpen = false;
    if (!now.freed) {
        awaitQuietNotifiers(now.name);
        const ProcessThread thread = stopped ? *stopped : stopProcessThread(handle, now.name, now.start);
        leftOpen = thread == ProcessThread::StillStarting;
        if (!leftOpen) jack_client_close(handle);
    }
    std::lock_guard lock(o.mutex);
    if (leftOpen) {
        for (Owned& c : o.clients) {
            if (c.id != id) continue;
            (void)c.start.release();
            if (!c.kept) c.kept = c.care.keep.lock();
            if (c.kept) o.freed.push_back(std::move(c.kept));
        }
        for (auto& t : o.tags)
            if (t->id == id) (void)t.release();
    }
    std::erase_if(o.clients, [&](const Owned& c) { return c.id == id; });
    std::erase_if(o.tags, [&](const auto& t) { return !t || t->id == id; });
}

// Stops the process thread of one client, which is closed next. The caller
// makes sure nobody uses its handle meanwhile.
ProcessThread stopOwned(std::uint64_t id, jack_client_t* handle) {
    const OwnedNow now = ownedNow(id);
    return now.freed ? ProcessThread::Ended : stopProcessThread(handle, now.name, now.start);
}

// Closes every client of a lost generation still open, before the open
// (under the owner's opens lock) that follows. Once a client has failed,
// libjack's next open in the process would otherwise close and free them
// itself, the healthy ones on other servers too, while their threads and
// their owners' threads may still be using them. Closing them first leaves
// it nothing to free. A client whose server has failed is closed without a
// word to the server; one on a server that answers is closed as usual.
void closeLostClients() {
    Owner& o = owner();
    {
        std::lock_guard lock(o.mutex);
        if (std::none_of(o.clients.begin(), o.clients.end(), [&](const Owned& c) { return c.generation != o.generation; }))
            return;
    }
    // Every use that began before the loss has ended once this is had, and
    // none of a lost generation begins after it.
    { const std::unique_lock<std::shared_mutex> drained(o.uses); }
    std::vector<std::pair<std::uint64_t, jack_client_t*>> lost;
    {
        std::lock_guard lock(o.mutex);
        for (const Owned& c : o.clients)
            if (c.generation != o.generation) lost.emplace_back(c.id, c.handle);
    }
    const ServerCall call("closing the clients lost with their generation");
    // Every process thread among them stops before any of them is freed. A
    // client's thread wakes the clients it feeds through libjack's one table
    // of wake-ups per process, and a cycle a loaded server began before a
    // client's close may end after it: a thread still running would then
    // write to the wake-up the close has just unmapped.
    std::vector<ProcessThread> threads;
    for (const auto& [id, handle] : lost) threads.push_back(stopOwned(id, handle));
    for (std::size_t i = 0; i < lost.size(); ++i) closeOwned(lost[i].first, lost[i].second, threads[i]);
    writeLog("zel.platform", LogLevel::Info,
             QStringLiteral("JACK: the %1 client(s) lost with their generation are closed before any client opens anew")
                 .arg(lost.size()));
}

}  // namespace

OpenedClient openClient(const std::string& server, const std::string& name, ClientCare care) {
    Owner& o = owner();
    installMessages();
    if (insideAUse("the open", name, "it is refused")) return {};
    o.opening.fetch_add(1, std::memory_order_acq_rel);
    wakeWatch();
    struct Done {
        ~Done() { owner().opening.fetch_sub(1, std::memory_order_acq_rel); }
    } done;
    // After any open or close under way, for as long as it takes: an open
    // that waits for a stopped server waits for as long as it stops, and one
    // beside it would meet libjack's cleanup inside it.
    const std::lock_guard opens(o.opens);
    closeLostClients();
    const std::uint64_t before = generation();
    jack_status_t status{};
    tOpening = &name;
    std::vector<QString> said;
    tSaid = &said;
    std::vector<std::pair<pid_t, QString>> elsewhere;
    {
        std::lock_guard lock(saidElsewhere().mutex);
        saidElsewhere().said = &elsewhere;
    }
    const Arrivals broughtBefore = processNow();
    jack_client_t* c = server.empty()
                           ? jack_client_open(name.c_str(), JackNoStartServer, &status)
                           : jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                              &status, server.c_str());
    const Arrivals broughtAfter = processNow();
    tOpening = nullptr;
    tSaid = nullptr;
    {
        std::lock_guard lock(saidElsewhere().mutex);
        saidElsewhere().said = nullptr;
    }
    // What the open's own threads said: those that were not there before it.
    for (const auto& [tid, message] : elsewhere)
        if (std::find(broughtBefore.threads.begin(), broughtBefore.threads.end(), tid) == broughtBefore.threads.end())
            said.push_back(message);
    if (!c) {
        const QString why = QStringLiteral("a client (%1) could not open (status 0x%2)")
                                .arg(QString::fromStdString(name))
                                .arg(static_cast<unsigned>(status), 0, 16);
        // libjack takes the server for gone for the whole process when the
        // connection it had made broke; it frees every client at the next
        // open then, so every client is closed first, in the program's own
        // order (the next open does it). A refusal (a name, no server under
        // that name, a server that turned the client down) leaves the clients
        // open as they are: only this open failed, and it is tried again.
        if (serverTakenForGone(said)) {
            abandon(before, why);
        } else {
            // Said where it matters (clients of the program go on beside the
            // failed open), at most once a minute: an absent server is asked
            // again and again.
            bool say = false;
            {
                std::lock_guard lock(o.mutex);
                const auto now = std::chrono::steady_clock::now();
                const bool others = std::any_of(o.clients.begin(), o.clients.end(), [&](const Owned& k) {
                    return k.generation == o.generation && !k.freed && !k.forgotten;
                });
                if (others && (o.refusalSaid == std::chrono::steady_clock::time_point{} ||
                               now - o.refusalSaid >= std::chrono::minutes(1))) {
                    o.refusalSaid = now;
                    say = true;
                }
            }
            if (say) warnJack(QStringLiteral("JACK: %1: the other clients go on").arg(why));
        }
        return {};
    }
    // Its notification thread may still be handling what came with the open.
    Notifier notifier = notifierAmong(broughtBefore, broughtAfter);
    for (int i = 0; !notifier && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        notifier = notifierAmong(broughtBefore, broughtAfter);
    }
    // Its process thread, once an activation starts one, marks that it has
    // finished starting, before any callback of its owner's can be set.
    auto start = std::make_unique<ThreadStart>();
    if (jack_set_thread_init_callback(c, &onThreadStarted, start.get()) != 0) {
        warnJack(QStringLiteral("JACK: libjack did not take the start mark of a client's process thread (%1): a thread it "
                                "leaves running is left with its client at the close")
                     .arg(QString::fromStdString(name)));
        start.reset();
    }
    OpenedClient opened;
    opened.handle = c;
    ShutdownTag* tag = nullptr;
    {
        std::lock_guard lock(o.mutex);
        // A cleanup during the open abandoned the generation it began in:
        // the new client belongs to the one after.
        opened.generation = o.generation;
        opened.id = ++o.nextId;
        o.clients.push_back(Owned{opened.id, opened.generation, c, jack_get_client_name(c), std::move(care), false, false, {},
                                  notifier, broughtBefore, broughtAfter, std::move(start)});
        tag = o.tags.emplace_back(std::make_unique<ShutdownTag>(ShutdownTag{opened.generation, jack_get_client_name(c), opened.id})).get();
    }
    jack_on_info_shutdown(c, &onClientShutdown, tag);
    // Its connection broke while it opened (on one of its own threads): libjack
    // takes the server for gone as for a failed open.
    if (connectionBroke(said))
        abandon(opened.generation, QStringLiteral("the connection of a client (%1) broke as it opened").arg(QString::fromStdString(name)));
    return opened;
}

void forget(const OpenedClient& client) {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    for (Owned& c : o.clients)
        if (c.id == client.id) c.forgotten = true;
}

bool stillOpen(const OpenedClient& client) {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    return std::any_of(o.clients.begin(), o.clients.end(),
                       [&](const Owned& c) { return c.id == client.id && !c.freed && c.generation == o.generation; });
}

bool closeClient(const OpenedClient& client) {
    Owner& o = owner();
    std::string name;
    {
        std::lock_guard lock(o.mutex);
        for (const Owned& c : o.clients)
            if (c.id == client.id) name = c.name;
    }
    if (insideAUse("the close", name, "it is left to a thread of its own")) {
        std::thread([client] {
            const RunningCall running;
            closeClient(client);
        }).detach();
        return false;
    }
    // One at a time with the opens, never beside one, however long it waits
    // for its server: libjack's cleanup inside an open frees every client,
    // and a close beside it would free one twice. Callers are threads that
    // may wait (the UI thread gives up on them after its deadline).
    std::unique_lock opens(o.opens, std::try_to_lock);
    if (!opens.owns_lock()) {
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: the close of a client waits for a client open under way"));
        opens.lock();
    }
    {
        std::lock_guard lock(o.mutex);
        // Its own generation now: a bystander may have been carried into a later one.
        const auto it = std::find_if(o.clients.begin(), o.clients.end(), [&](const Owned& c) { return c.id == client.id; });
        if (it == o.clients.end() || it->freed || it->generation != o.generation) return false;
    }
    closeOwned(client.id, client.handle);
    return true;
}

std::uint64_t generation() { return owner().current.load(std::memory_order_acquire); }

bool current(std::uint64_t g) { return g == generation(); }

std::uint64_t losses() { return owner().losses.load(std::memory_order_acquire); }

void abandon(std::uint64_t g, const QString& why, bool byLibjack) {
    Owner& o = owner();
    QStringList names;
    std::vector<std::function<void()>> tell;
    {
        std::lock_guard lock(o.mutex);
        if (g != o.generation) return;
        bool any = false;
        for (Owned& c : o.clients) {
            if (c.generation != g) continue;
            if (c.care.bystander && !byLibjack) {
                c.generation = g + 1;
                continue;
            }
            any = true;
            // Kept before any owner can see its client lost and let go of its share.
            c.kept = c.care.keep.lock();
            if (c.forgotten) continue;
            names << QString::fromStdString(c.name);
            if (c.care.lost) tell.push_back(c.care.lost);
        }
        if (!any) return;
        ++o.generation;
        o.current.store(o.generation, std::memory_order_release);
    }
    o.losses.fetch_add(1, std::memory_order_acq_rel);
    warnJack(QStringLiteral("JACK: %1: every JACK client of the program (%2) counts as lost at once and none of them is "
                            "used again; sound and MIDI are opened anew as soon as the server answers")
                 .arg(why, names.join(QStringLiteral(", "))));
    for (const auto& lost : tell) lost();
}

Use::Use(std::uint64_t g, bool wait) {
    std::shared_mutex& m = owner().uses;
    if (wait) {
        m.lock_shared();
        locked_ = true;
    } else {
        locked_ = m.try_lock_shared();
    }
    ok_ = locked_ && current(g);
    if (locked_) ++tUsesHeld;
}

Use::~Use() {
    if (!locked_) return;
    --tUsesHeld;
    owner().uses.unlock_shared();
}

std::uint64_t useRuleBreaches() { return gUseRuleBreaches.load(std::memory_order_acquire); }

std::vector<std::pair<std::string, jack_client_t*>> openClients() {
    std::lock_guard lock(owner().mutex);
    std::vector<std::pair<std::string, jack_client_t*>> out;
    for (const Owned& c : owner().clients)
        if (c.generation == owner().generation && !c.forgotten && !c.freed) out.emplace_back(c.name, c.handle);
    return out;
}

void closeBehindTheOwner(const std::string& name) {
    // As libjack's own closes: never beside an open.
    const std::lock_guard opens(owner().opens);
    for (const auto& [n, h] : openClients()) {
        if (n != name) continue;
        jack_client_t* const handle = h;
        jack_client_close(handle);
        markFreed([&](const Owned& c) { return c.handle == handle && c.name == name; });
    }
}

void onWatchWanted(std::function<void()> wake) {
    std::lock_guard lock(owner().mutex);
    owner().wake = std::move(wake);
}

namespace {

OpenedClient openListing(const std::string& server) {
    const ServerCall call("opening the listing client");
    return openClient(server, "zel-enum-" + std::to_string(getpid()));
}

// Closes the listing client the program lets go, unless its generation is lost.
void closeListing(const OpenedClient& c) {
    forget(c);
    const ServerCall call("closing the listing client");
    closeClient(c);
}

// ---- Calls that wait for a server -------------------------------------

struct Waiting {
    std::string what;
    std::chrono::steady_clock::time_point since;
};

struct Calls {
    std::mutex mutex;
    std::uint64_t next = 0;
    std::map<std::uint64_t, Waiting> waiting;
    bool reported = false;
};

std::atomic<bool> heldUpNow{false};

// Never destroyed: helper threads may still hold calls at the process's end.
Calls& calls() {
    static Calls* c = new Calls;
    return *c;
}

// Never destroyed either: systems may let go of their listing clients on
// helper threads at any time.
struct Shared {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<ListingClient>> byServer;
};

Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

}  // namespace

struct ListingClient::State {
    std::string server;
    std::mutex mutex;
    std::condition_variable settled;
    OpenedClient handle;
    // An open on its thread, and since when.
    bool opening = false;
    std::chrono::steady_clock::time_point openingSince{};
    // The last user let go: an open that answers now is closed at once.
    bool ended = false;
    int opened = 0;
};

ListingClient::ListingClient(std::string server) : state_(std::make_shared<State>()) { state_->server = std::move(server); }

std::shared_ptr<ListingClient> ListingClient::of(const std::string& server) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (auto existing = s.byServer[server].lock()) return existing;
    std::shared_ptr<ListingClient> made(new ListingClient(server));
    s.byServer[server] = made;
    return made;
}

ListingClient::~ListingClient() {
    OpenedClient h;
    {
        std::lock_guard lock(state_->mutex);
        state_->ended = true;
        h = std::exchange(state_->handle, OpenedClient{});
    }
    if (!h) return;
    // A client of a lost generation is the owner of every client's to close.
    if (!current(h.generation)) return;
    if (!finishWithin(kCloseDeadline, [h] { closeListing(h); }))
        warnJack(QStringLiteral("JACK: the server did not let the listing client go within %1 ms: it is left to close")
                     .arg(kCloseDeadline.count()));
}

bool ListingClient::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->opening;
}

int ListingClient::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

void ListingClient::look(std::chrono::milliseconds deadline, const std::function<void(jack_client_t*)>& read) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.handle && !current(s.handle.generation)) {
        // Lost with its generation: never touched here again (the owner of
        // every client closes it).
        s.handle = OpenedClient{};
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: the listing client was lost with the program's other clients; the devices are "
                                "looked for through a new one once the server answers"));
    }
    if (!s.handle && !s.opening) {
        s.opening = true;
        s.openingSince = std::chrono::steady_clock::now();
        std::thread([state = state_] {
            // The process does not wait for an open at its end.
            const RunningCall running;
            const OpenedClient h = openListing(state->server);
            std::unique_lock lock(state->mutex);
            state->opening = false;
            if (h) ++state->opened;
            if (h && state->ended) {
                lock.unlock();
                closeListing(h);
                return;
            }
            state->handle = h;
            state->settled.notify_all();
        }).detach();
    }
    if (s.opening) s.settled.wait_until(lock, s.openingSince + deadline, [&] { return !s.opening; });
    if (!s.handle) return;
    // The UI thread looks too: it never waits for an open that may free the handle.
    const Use use(s.handle.generation, false);
    if (use) read(s.handle.handle);
}

void ListingClient::peekAt(const std::function<void(jack_client_t*)>& read) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.handle) return;
    const Use use(s.handle.generation, false);
    if (use) read(s.handle.handle);
}

// ---- ServerCall ---------------------------------------------------------

ServerCall::ServerCall(std::string what, std::chrono::steady_clock::time_point since) {
    Calls& c = calls();
    {
        std::lock_guard lock(c.mutex);
        id_ = ++c.next;
        c.waiting.emplace(id_, Waiting{std::move(what), since});
    }
    wakeWatch();
}

ServerCall::~ServerCall() {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    c.waiting.erase(id_);
    // What is sent is refused only while a call is held up: once the last
    // such call has returned (the program's own open of a client the server
    // held), it is taken again at once, not only after the next report. The
    // report still tells the operator that the server answers again.
    if (!heldUpNow.load(std::memory_order_acquire)) return;
    const auto now = std::chrono::steady_clock::now();
    if (std::none_of(c.waiting.begin(), c.waiting.end(),
                     [&](const auto& w) { return now - w.second.since >= kHeldUpAfter; }))
        heldUpNow.store(false, std::memory_order_release);
}

std::optional<HeldUpReport> heldUpReport() {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    const auto now = std::chrono::steady_clock::now();
    const Waiting* oldest = nullptr;
    for (const auto& [id, w] : c.waiting)
        if (!oldest || w.since < oldest->since) oldest = &w;
    const bool heldUp = oldest && now - oldest->since >= kHeldUpAfter;
    heldUpNow.store(heldUp, std::memory_order_release);
    if (heldUp == c.reported) return std::nullopt;
    c.reported = heldUp;
    if (!heldUp) {
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: every call to the server has returned again: the server answers this program "
                                "again, and its JACK sound and MIDI go on"));
        return HeldUpReport{};
    }
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - oldest->since).count();
    warnJack(
        QStringLiteral("JACK: a call to the server (%1) has not returned for %2 s: this program may be holding the "
                       "server up for every program that uses it. If it does not return, restarting the program "
                       "frees its JACK sound and MIDI")
            .arg(QString::fromStdString(oldest->what))
            .arg(waited));
    return HeldUpReport{true, QStringLiteral("The JACK server has not answered this program for %1 s. If it does not "
                                             "answer again, restarting the program frees its JACK sound and MIDI.")
                                  .arg(waited)};
}

bool heldUp() { return heldUpNow.load(std::memory_order_acquire); }

// ---- The watch ----------------------------------------------------------

struct ClientWatch::Entry {
    WatchedClient client;
    // UI thread: its progress when it last moved; the server's frame at the
    // last look, and the frames the watch has seen the server run since the
    // progress last moved (see kWatchGap).
    bool seen = false;
    std::int64_t seenProgress = 0;
    jack_nframes_t lookedFrame = 0;
    std::chrono::steady_clock::time_point lookedAt{};
    std::int64_t ranWithout = 0;
    bool lost = false;
    // Its owner let it go (set before the client closes): a port that
    // leaves the server then is no loss.
    std::atomic<bool> ended{false};
};

namespace {

struct Watched {
    std::mutex mutex;
    std::vector<std::shared_ptr<ClientWatch::Entry>> entries;
};

// Never destroyed: devices may end on helper threads at the process's end.
Watched& watched() {
    static Watched* w = new Watched;
    return *w;
}

// The server's clock as its listing client reads it.
struct Progress {
    jack_nframes_t frame = 0;
    jack_nframes_t rate = 0;
    bool listed = true;
};

std::optional<Progress> progressOf(const std::string& server, const std::string& port) {
    std::shared_ptr<ListingClient> listing;
    {
        std::lock_guard lock(shared().mutex);
        const auto it = shared().byServer.find(server);
        if (it != shared().byServer.end()) listing = it->second.lock();
    }
    if (!listing) return std::nullopt;
    return listing->peek<Progress>([&](jack_client_t* c) {
        return Progress{jack_last_frame_time(c), jack_get_sample_rate(c), port.empty() || jack_port_by_name(c, port.c_str())};
    });
}

// UI thread: the servers' clocks as last seen moving.
struct ServerClock {
    jack_nframes_t frame = 0;
    std::chrono::steady_clock::time_point movedAt{};
};

struct Servers {
    std::map<std::string, ServerClock> clocks;
    bool reported = false;
};

Servers& servers() {
    static Servers* s = new Servers;
    return *s;
}

}  // namespace

ClientWatch::ClientWatch(WatchedClient client) : entry_(std::make_shared<Entry>()) {
    entry_->client = std::move(client);
    {
        std::lock_guard lock(watched().mutex);
        watched().entries.push_back(entry_);
    }
    wakeWatch();
}

ClientWatch::~ClientWatch() {
    entry_->ended.store(true, std::memory_order_release);
    std::lock_guard lock(watched().mutex);
    std::erase(watched().entries, entry_);
}

std::optional<StillReport> watchTick() {
    std::vector<std::shared_ptr<ClientWatch::Entry>> entries;
    {
        std::lock_guard lock(watched().mutex);
        entries = watched().entries;
    }
    for (const auto& e : entries) {
        const WatchedClient& c = e->client;
        if (c.tick) c.tick();
        // Lost with its generation already: nothing more to tell.
        if (e->lost || !current(c.generation)) continue;
        const std::optional<Progress> p = progressOf(c.server, c.port);
        // No listing client of its generation yet: nothing to compare with.
        if (!p) continue;
        const std::int64_t progress = c.progress();
        const bool moved = !e->seen || progress != e->seenProgress;
        const auto looked = std::chrono::steady_clock::now();
        const auto ran = static_cast<std::int32_t>(p->frame - e->lookedFrame);
        const bool gap = looked - e->lookedAt > kWatchGap;
        e->lookedFrame = p->frame;
        e->lookedAt = looked;
        if (p->listed && moved) {
            e->seen = true;
            e->seenProgress = progress;
            e->ranWithout = 0;
            continue;
        }
        e->ranWithout = gap ? 0 : e->ranWithout + ran;
        const bool notRun = p->rate > 0 && e->ranWithout >= p->rate * std::chrono::duration<double>(kNotRunFor).count();
        if (p->listed && !notRun) continue;
        if (e->ended.load(std::memory_order_acquire)) continue;
        e->lost = true;
        abandon(c.generation,
                p->listed ? QStringLiteral("the server has run its cycles for %1 ms without running %2")
                                .arg(kNotRunFor.count())
                                .arg(QString::fromStdString(c.what))
                          : QStringLiteral("the server no longer lists %1 (closed under the program or dropped)")
                                .arg(QString::fromStdString(c.what)),
                false);
    }

    // The servers' own clocks: those the program looks at.
    Servers& sv = servers();
    std::vector<std::string> names;
    {
        std::lock_guard lock(shared().mutex);
        for (const auto& [name, listing] : shared().byServer)
            if (!listing.expired()) names.push_back(name);
    }
    const auto now = std::chrono::steady_clock::now();
    bool still = false;
    std::erase_if(sv.clocks, [&](const auto& c) { return std::find(names.begin(), names.end(), c.first) == names.end(); });
    for (const std::string& name : names) {
        const std::optional<Progress> p = progressOf(name, {});
        if (!p) {
            sv.clocks.erase(name);
            continue;
        }
        auto [it, added] = sv.clocks.try_emplace(name, ServerClock{p->frame, now});
        if (added || it->second.frame != p->frame) it->second = ServerClock{p->frame, now};
        else if (now - it->second.movedAt >= kStillAfter) still = true;
    }
    if (still == sv.reported) return std::nullopt;
    sv.reported = still;
    if (!still) {
        writeLog("zel.platform", LogLevel::Info, QStringLiteral("JACK: the server runs its cycles again"));
        return StillReport{};
    }
    warnJack(QStringLiteral("JACK: the server has run no cycle for %1 ms: its sound and MIDI are held back; a start "
                            "that waits longer than %2 ms is dropped, not sent late; what ends a sound goes out late")
                 .arg(kStillAfter.count())
                 .arg(kNotRunFor.count()));
    return StillReport{true, QStringLiteral("The JACK server runs no cycles: no sound or MIDI goes out through it until it "
                                            "does. A start it holds back for more than 2 seconds is dropped, not played late; what ends a "
                                            "sound (Note Off, All Notes Off, MMC Stop) goes out when it runs again.")};
}

bool watchWanted() {
    {
        std::lock_guard lock(owner().mutex);
        if (!owner().clients.empty()) return true;
    }
    if (owner().opening.load(std::memory_order_acquire) > 0) return true;
    {
        std::lock_guard lock(watched().mutex);
        if (!watched().entries.empty()) return true;
    }
    {
        Calls& c = calls();
        std::lock_guard lock(c.mutex);
        if (!c.waiting.empty() || c.reported) return true;
    }
    // UI thread, as watchTick.
    return servers().reported;
}

}  // namespace zel::jack
