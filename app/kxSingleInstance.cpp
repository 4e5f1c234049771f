// The hand-over socket: the first program listens; a later one connects, writes its
// link, waits for one byte of acknowledgement and ends.
#include "app/kxSingleInstance.h"

#include "app/kxShellPaths.h"
#include "platform/webkit/cefLayer.h"
#include "foundation/logz.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

logz gInstanceLog("kxSingleInstance");

// The limit is tested after each append, so the text can pass it by at most one 4096-byte buffer
// before the connection is dropped.
constexpr size_t kMaxLinkBytes = 64 * 1024;
// Non-null exactly while this program listens; both the start and the stop test it first.
GSocketService* gService = nullptr;
std::string gSocketPath;
// Called from tasks on the main thread, not from the worker that read the link.
std::function<void(const std::string&)> gReceiver;

// Runs on a worker thread of the service: reads the link, acknowledges it and posts it
// to the main thread. Only a program of the same user may hand a link over.
gboolean onRun(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer)
{
    GSocket* socket = g_socket_connection_get_socket(connection);
    // Five seconds without data end a blocking call; otherwise a silent peer would hold one of the
    // two worker threads.
    g_socket_set_timeout(socket, 5);
    GCredentials* credentials = g_socket_get_credentials(socket, nullptr);
    // Missing credentials count as another user. The connection then ends without the
    // acknowledgement byte, so the sender learns that its link was not taken.
    const bool sameUser = credentials && g_credentials_get_unix_user(credentials, nullptr) == getuid();
    if (credentials)
        g_object_unref(credentials);
    if (!sameUser)
        return TRUE;

    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string link;
    char buffer[4096];
    // The link has no length prefix: the sender closes its writing half, and that end of stream
    // finishes the loop.
    for (;;) {
        const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0)
            break;
        link.append(buffer, static_cast<size_t>(n));
        if (link.size() > kMaxLinkBytes)
            return TRUE; // not a link
    }
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    // The acknowledgement means that the link was received, not that the receiver has acted on it.
    g_output_stream_write_all(out, "1", 1, nullptr, nullptr, nullptr);
    // The link is captured by value because this function returns before the task runs. The
    // receiver is looked up inside the task, so a link still queued when listening stops is
    // dropped.
    CefPostTask(TID_UI, [link] {
        if (gReceiver)
            gReceiver(link);
    });
    return TRUE;
}

} // namespace

std::string kxInstanceSocketPath() { return makeUserTempPath("instance.socket"); }

bool kxHandOverToRunningInstance(const std::string& link)
{
    const std::string path = kxInstanceSocketPath();
    // The socket address has a fixed path field, and the terminating null needs a place too: on
    // Linux, with 108 bytes, 107 characters are the longest path accepted.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return false;
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
    if (!socket)
        return false;
    g_socket_set_timeout(socket, 5);
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    bool taken = false;
    if (g_socket_connect(socket, address, nullptr, nullptr)) {
        size_t sent = 0;
        // One send may take only part of the text, so the loop goes on from the count already
        // sent.
        while (sent < link.size()) {
            const gssize n = g_socket_send(socket, link.data() + sent, link.size() - sent, nullptr, nullptr);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // Closes only the writing half: the listener sees the end of the link while this side can
        // still receive the acknowledgement.
        g_socket_shutdown(socket, FALSE, TRUE, nullptr);
        char ack = 0;
        // A link sent in part, a timeout or any other byte counts as not taken.
        taken = sent == link.size() && g_socket_receive(socket, &ack, 1, nullptr, nullptr) == 1 && ack == '1';
    }
    g_object_unref(address);
    g_object_unref(socket);
    return taken;
}

bool kxListenForHandedLinks(std::function<void(const std::string&)> receiver)
{
    if (gService)
        return false;
    const std::string path = kxInstanceSocketPath();
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        gInstanceLog.printf("the hand-over socket path is too long; links cannot be handed over\n");
        return false;
    }
    // A socket nobody answers on is left over from a program that ended without removing it.
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        GSocket* probe = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
        GSocketAddress* address = g_unix_socket_address_new(path.c_str());
        // Only a live listener accepts the connection; a file left behind refuses it.
        const bool answered = probe && g_socket_connect(probe, address, nullptr, nullptr);
        g_object_unref(address);
        if (probe)
            g_object_unref(probe);
        if (answered)
            return false;
        // Binding fails while a file of that name exists, so the leftover has to go first.
        unlink(path.c_str());
    }
    // At most two connections are handled at the same time, each on its own worker thread.
    GSocketService* service = g_threaded_socket_service_new(2);
    GSocketAddress* address = g_unix_socket_address_new(path.c_str());
    GError* error = nullptr;
    const bool bound = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
    g_object_unref(address);
    if (!bound) {
        gInstanceLog.printf("the hand-over socket cannot be made: %s\n", error ? error->message : "");
        if (error)
            g_error_free(error);
        g_object_unref(service);
        return false;
    }
    // Leaves access to the socket file to its owner, in addition to the user check in onRun.
    chmod(path.c_str(), 0600);
    // The globals are filled before the handler is connected, so a task posted by onRun finds the
    // receiver in place.
    gReceiver = std::move(receiver);
    gSocketPath = path;
    gService = service;
    g_signal_connect(service, "run", G_CALLBACK(onRun), nullptr);
    g_socket_service_start(service);
    return true;
}

void kxStopListeningForHandedLinks()
{
    if (!gService)
        return;
    g_socket_service_stop(gService);
    g_socket_listener_close(G_SOCKET_LISTENER(gService));
    g_object_unref(gService);
    gService = nullptr;
    // Uses the path remembered at the start, so the file removed is the one this program bound.
    unlink(gSocketPath.c_str());
    gReceiver = nullptr;
}
