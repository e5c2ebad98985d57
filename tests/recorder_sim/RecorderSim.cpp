/*
 * Runs the recorder's listening side: one thread polls the control listener, an eventfd and the
 * stream listeners, and turns accepted sockets into connection objects that share m_state.
 * Connections call wake() through a callback, and the accept thread then joins and drops those
 * that report finished. Test calls go to the configuration or log in m_state, or look up a
 * connection under m_connectionsMutex and send on it. An object serves for one run: start() binds
 * everything before the thread exists, and stop() joins that thread before it stops the
 * connections.
 */
#include "tests/recorder_sim/RecorderSim.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dvr::sim {

// The configuration has moved into m_state by the time m_audio is built, so the audio settings are
// read back from there. That relies on m_state being declared before m_audio. SimAudio takes its
// settings once here; a later configure() does not reach them.
RecorderSim::RecorderSim(RecorderConfig config)
    : m_state(std::move(config)), m_audio(m_state.config().audio)
{
    // m_state keeps a plain pointer to a sibling member that is destroyed before it, so stop() in
    // the destructor has to end the threads first.
    m_state.setAudio(&m_audio);
    // The last channel of a download past its end: the recorder says so on the
    // control connection that started it.
    m_state.playback().setEndHandler(
        [this](int connection) { sendMessage(connection, RSP_PLAYBACK_END); });
}

RecorderSim::~RecorderSim()
{
    stop();
}

bool RecorderSim::start()
{
    // m_started stays set after stop(), so a second start() is refused. It is set only on success,
    // so a start that failed to bind can be tried again.
    if (m_started) {
        return false;
    }
    const RecorderConfig config = m_state.config();
    if (config.basePort != 0) {
        bindListeners(config, config.basePort);
    } else {
        // Another process may take a port between the search and the bind: retry.
        for (int attempt = 0; attempt < 20 && !m_listener.valid(); ++attempt) {
            // A result of 0 means no free base was found; that still uses up one of the 20
            // attempts.
            const uint16_t base = findFreeBasePort(config.bindAddress);
            if (base != 0)
                bindListeners(config, base);
        }
    }
    // Non-blocking, so neither wake() nor the read in acceptLoop() can hang on the counter.
    m_wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_listener.valid() || !m_wake.valid()) {
        m_listener.reset();
        m_streamListeners.clear();
        m_basePort = 0;
        return false;
    }
    m_started = true;
    m_running = true;
    m_audio.start();
    // Started last because acceptLoop() reads the listeners without a lock; they must not change
    // while it runs.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// Binds the whole port group for one base or reports failure, with m_listener serving as the
// success flag throughout. With base 5000, control is 5017, audio 5018, talk 5019 and channel 3
// streams on 5003. The base must be at most 65516 for base + 19 to fit in 16 bits.
bool RecorderSim::bindListeners(const RecorderConfig& config, uint16_t base)
{
    m_listener = listenTcp(config.bindAddress, static_cast<uint16_t>(base + 17));
    m_streamListeners.clear();
    if (m_listener.valid() &&
        !m_audio.bind(config.bindAddress, static_cast<uint16_t>(base + 18),
                      static_cast<uint16_t>(base + 19)))
        m_listener.reset();
    // At most 16 stream ports, so the last one, base + 16, stays just below the control port.
    const int channels = std::clamp(config.channels, 0, 16);
    for (int c = 1; c <= channels && m_listener.valid(); ++c) {
        // No listener is opened for a closed channel. The list can therefore have gaps, which is
        // why its entries carry their channel number.
        if (config.stream.closedChannels.count(c) != 0)
            continue;
        Fd listener = listenTcp(config.bindAddress, static_cast<uint16_t>(base + c));
        if (!listener.valid()) {
            // Dropping the control listener marks the whole attempt as failed, so start() can go
            // on to another base.
            m_listener.reset();
            m_streamListeners.clear();
            break;
        }
        m_streamListeners.emplace_back(c, std::move(listener));
    }
    m_basePort = m_listener.valid() ? base : 0;
    return m_listener.valid();
}

// Ends the accept thread first, so that no connection can be added or reaped while the lists are
// emptied. A repeated call finds no joinable thread and empty lists. m_wake stays open because
// connections may still call wake() while they stop.
void RecorderSim::stop()
{
    m_stopping = true;
    if (m_acceptThread.joinable()) {
        // The flag is already set, so the poll that this ends sees it and leaves the loop.
        wake();
        ::shutdown(m_listener.get(), SHUT_RDWR);
        m_acceptThread.join();
    }
    std::vector<std::shared_ptr<ControlConnection>> connections;
    {
        std::lock_guard lock(m_connectionsMutex);
        // Taken out under the lock but stopped outside it: stopping waits for threads, and the
        // playback end handler needs the same mutex through find().
        connections.swap(m_connections);
    }
    for (const auto& connection : connections) {
        connection->stop();
    }
    std::vector<std::shared_ptr<StreamConnection>> streams;
    {
        std::lock_guard lock(m_connectionsMutex);
        streams.swap(m_streams);
    }
    for (const auto& stream : streams) {
        stream->stop();
    }
    m_audio.stop();
    // Closed only after the join, since the accept thread polls these descriptors by number.
    m_listener.reset();
    m_streamListeners.clear();
    m_running = false;
}

// Makes the accept thread's poll return. Several calls before the next read add up in the eventfd
// counter and cause a single reaping pass, which is enough because reapFinished() looks at the
// full lists.
void RecorderSim::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
}

// The poll set is built once: index 0 is the control listener, 1 the eventfd, and i + 2 belongs to
// m_streamListeners[i]. The order must match the index arithmetic below.
void RecorderSim::acceptLoop()
{
    std::vector<pollfd> fds;
    fds.push_back({m_listener.get(), POLLIN, 0});
    fds.push_back({m_wake.get(), POLLIN, 0});
    for (const auto& [channel, listener] : m_streamListeners) {
        fds.push_back({listener.get(), POLLIN, 0});
    }
    while (!m_stopping) {
        for (pollfd& fd : fds) {
            fd.revents = 0;
        }
        // There is no timeout, so an idle recorder sleeps until a client connects or wake() is
        // called.
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (m_stopping) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            uint64_t count = 0;
            // The counter is cleared before reaping. A connection that calls wake() during the
            // reaping makes the next poll return at once, so its wake is not lost.
            [[maybe_unused]] const ssize_t n = ::read(m_wake.get(), &count, sizeof count);
            reapFinished();
        }
        if ((fds[0].revents & POLLIN) != 0) {
            accept();
        }
        for (size_t i = 0; i < m_streamListeners.size(); ++i) {
            if ((fds[i + 2].revents & POLLIN) != 0) {
                acceptStream(m_streamListeners[i].first);
            }
        }
    }
}

void RecorderSim::acceptStream(int channel)
{
    const auto at = std::find_if(m_streamListeners.begin(), m_streamListeners.end(),
                                 [channel](const auto& entry) { return entry.first == channel; });
    if (at == m_streamListeners.end()) {
        return;
    }
    Fd socket(::accept4(at->second.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket.valid()) {
        return;
    }
    auto stream =
        std::make_shared<StreamConnection>(channel, std::move(socket), m_state, [this] { wake(); });
    {
        std::lock_guard lock(m_connectionsMutex);
        // Listed before its thread starts, so dropStream() can reach the stream from its first
        // moment.
        m_streams.push_back(stream);
    }
    stream->start();
}

void RecorderSim::accept()
{
    Fd socket(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket.valid()) {
        return;
    }
    // Counted only after a successful accept, so a failed one leaves no gap in the numbering that
    // tests use to pick scripts.
    const int number = m_nextNumber++;
    // The script is looked up once, at accept time; replacing it later affects only connections
    // accepted afterwards.
    const ConnectionScript script = m_state.config().scriptFor(number);
    auto connection = std::make_shared<ControlConnection>(number, std::move(socket), m_state,
                                                          script, [this] { wake(); });
    {
        std::lock_guard lock(m_connectionsMutex);
        // Listed before start(), so find() already knows the number when the connection's thread
        // handles its first message.
        m_connections.push_back(connection);
    }
    connection->start();
}

// Moves finished connections out of the shared lists, then joins them. The partition is stable, so
// the rest stay in accept order: 1, 2, 3 with 2 finished leaves 1, 3. A caller still holding a
// pointer from find() or snapshot() keeps the object alive beyond this.
void RecorderSim::reapFinished()
{
    std::vector<std::shared_ptr<ControlConnection>> finished;
    std::vector<std::shared_ptr<StreamConnection>> finishedStreams;
    {
        std::lock_guard lock(m_connectionsMutex);
        const auto split = std::stable_partition(
            m_connections.begin(), m_connections.end(),
            [](const std::shared_ptr<ControlConnection>& c) { return !c->finished(); });
        finished.assign(split, m_connections.end());
        m_connections.erase(split, m_connections.end());
        const auto streamSplit = std::stable_partition(
            m_streams.begin(), m_streams.end(),
            [](const std::shared_ptr<StreamConnection>& s) { return !s->finished(); });
        finishedStreams.assign(streamSplit, m_streams.end());
        m_streams.erase(streamSplit, m_streams.end());
    }
    // Joined outside the lock: a finishing thread may still be on its way out.
    for (const auto& connection : finished) {
        connection->stop();
    }
    for (const auto& stream : finishedStreams) {
        stream->stop();
    }
}

RecorderConfig RecorderSim::config() const
{
    return m_state.config();
}

// The listening ports were fixed by start(), so changing basePort, channels or closedChannels here
// opens and closes no listener.
void RecorderSim::configure(const std::function<void(RecorderConfig&)>& change)
{
    m_state.edit(change);
}

void RecorderSim::setConnectionScript(int connection, ConnectionScript script)
{
    m_state.edit([&](RecorderConfig& c) { c.scripts[connection] = std::move(script); });
}

void RecorderSim::setDefaultScript(ConnectionScript script)
{
    m_state.edit([&](RecorderConfig& c) { c.defaultScript = std::move(script); });
}

// Setting or clearing the same code twice has no further effect.
void RecorderSim::setSettingFailure(uint32_t code, bool fail)
{
    m_state.edit([&](RecorderConfig& c) {
        if (fail) {
            c.failingSettings.insert(code);
        } else {
            c.failingSettings.erase(code);
        }
    });
}

std::vector<ReceivedMessage> RecorderSim::received() const
{
    return m_state.log().messages();
}

size_t RecorderSim::receivedCount() const
{
    return m_state.log().size();
}

std::vector<uint32_t> RecorderSim::receivedCodes(int connection) const
{
    std::vector<uint32_t> codes;
    for (const ReceivedMessage& m : m_state.log().messages()) {
        // 0 can stand for all connections because numbering starts at 1.
        if (connection == 0 || m.connection == connection) {
            codes.push_back(m.code);
        }
    }
    return codes;
}

std::vector<AnsweredGroup> RecorderSim::answeredGroups() const
{
    return m_state.log().answeredGroups();
}

size_t RecorderSim::countOf(uint32_t code) const
{
    return m_state.log().count(code);
}

// To wait for a new message, take receivedCount() first, trigger the action, then pass that count
// as `from`; an earlier message with the same code is then passed over.
std::optional<ReceivedMessage>
RecorderSim::waitForCommand(uint32_t code, std::chrono::milliseconds limit, size_t from) const
{
    return m_state.log().waitFor(code, limit, from);
}

bool RecorderSim::waitForCommandCount(uint32_t code, size_t count, std::chrono::milliseconds limit,
                                      size_t from) const
{
    return m_state.log().waitForCount(code, count, limit, from);
}

std::vector<std::string> RecorderSim::textLog() const
{
    return m_state.log().lines();
}

size_t RecorderSim::textLogSize() const
{
    return m_state.log().lineCount();
}

bool RecorderSim::waitForTextLine(const std::string& line, std::chrono::milliseconds limit,
                                  size_t from) const
{
    return m_state.log().waitForLine(line, limit, from);
}

int RecorderSim::connectionsAccepted() const
{
    return m_state.log().accepted();
}

int RecorderSim::openConnections() const
{
    return m_state.log().openNow();
}

int RecorderSim::loggedInConnections() const
{
    return m_state.log().loggedInNow();
}

bool RecorderSim::connectionClosed(int connection) const
{
    return m_state.log().closed(connection);
}

bool RecorderSim::waitForConnections(int count, std::chrono::milliseconds limit) const
{
    return m_state.log().waitForAccepted(count, limit);
}

bool RecorderSim::waitForLogins(int count, std::chrono::milliseconds limit) const
{
    return m_state.log().waitForLogins(count, limit);
}

bool RecorderSim::waitForClosed(int connection, std::chrono::milliseconds limit) const
{
    return m_state.log().waitForClosed(connection, limit);
}

// The mask travels as a four-byte body; 0x5 reports channels 1 and 3.
int RecorderSim::sendAlarm(uint32_t mask)
{
    Bytes body;
    appendU32(body, mask);
    return sendToLoggedIn(RSP_ALARM_EVENT, body);
}

int RecorderSim::sendMotion(uint32_t mask)
{
    Bytes body;
    appendU32(body, mask);
    return sendToLoggedIn(RSP_MOTION_EVENT, body);
}

// Works on a snapshot, so the list is not locked while sending. A connection counts only when its
// send reports success, and one accepted after the snapshot is not reached.
int RecorderSim::sendToLoggedIn(uint32_t code, std::span<const uint8_t> body)
{
    int reached = 0;
    for (const auto& connection : snapshot()) {
        if (connection->loggedIn() && connection->send(code, body)) {
            ++reached;
        }
    }
    return reached;
}

// Needs an open connection but, unlike sendToLoggedIn(), no login. An unknown or already reaped
// number gives false.
bool RecorderSim::sendMessage(int connection, uint32_t code, std::span<const uint8_t> body)
{
    const auto target = find(connection);
    return target && !target->finished() && target->send(code, body);
}

bool RecorderSim::sendRaw(int connection, std::span<const uint8_t> bytes)
{
    const auto target = find(connection);
    return target && !target->finished() && target->sendRaw(bytes);
}

bool RecorderSim::dropConnection(int connection)
{
    const auto target = find(connection);
    if (!target || target->finished()) {
        return false;
    }
    // The connection stays in the list until it reports finished and reapFinished() removes it.
    target->drop();
    return true;
}

bool RecorderSim::dropStream(int channel)
{
    bool dropped = false;
    std::lock_guard lock(m_connectionsMutex);
    for (const auto& stream : m_streams) {
        // The loop goes on after a match because a channel may have several stream connections
        // open.
        if (stream->channel() == channel && !stream->finished()) {
            stream->drop();
            dropped = true;
        }
    }
    return dropped;
}

// Returns a shared pointer, so the connection outlives the lock even if it is reaped meanwhile.
// Reaped connections are no longer found, though the log can still be asked about them.
std::shared_ptr<ControlConnection> RecorderSim::find(int connection) const
{
    std::lock_guard lock(m_connectionsMutex);
    for (const auto& c : m_connections) {
        if (c->number() == connection) {
            return c;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<ControlConnection>> RecorderSim::snapshot() const
{
    std::lock_guard lock(m_connectionsMutex);
    return m_connections;
}

} // namespace dvr::sim
